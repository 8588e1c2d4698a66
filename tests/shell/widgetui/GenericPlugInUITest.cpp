// The generic editor over the product's own parameters and over fakes with other sets.
#include "core/model/IQRAPlugIn.h"
#include "core/model/IQRAPlugInType.h"
#include "core/model/IQRAPlugInTypeGroup.h"
#include "core/model/QRAPlugInEnvironment.h"
#include "core/support/KXCodes.h"
#include "dsp/product/SorvikSoundStudiosDIPlugInTypeGroup.h"
#include "shell/widgetui/KXLogParameterTextTransformer.h"
#include "shell/widgetui/KXPlugInGenericUI.h"
#include "support/DisplayPreparation.h"
#include "support/GuiTestHelpers.h"
#include "tests/core/model/FakePlugIn.h"
#include "tests/widgets/controls/ControlTestSupport.h"
#include "widgets/buttons/KXGraphicToggleButton.h"
#include "widgets/controls/KXKnobStripWidget.h"
#include "widgets/menus/KXFlatPopupMenuWidget.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace KXTest;

namespace
{
using KXTest::displayPrepared;

/** A mono instance of the product and the generic editor the environment makes for it. */
struct ProductGenericUI
{
    // Declared first because the group is created with its address, and so destroyed after the
    // group and the UI.
    QRAPlugInEnvironment environment;
    std::unique_ptr<IQRAPlugInTypeGroup> group { createPlugInTypeGroup (&environment) };
    IQRAPlugIn* plugIn = nullptr;
    std::unique_ptr<KXPlugInGenericUI> ui;

    ProductGenericUI()
    {
        // Has to come before createGenericPlugInUI, which makes the editor that is registered
        // here.
        registerGenericPlugInUI();
        plugIn = group->getPlugInType (0)->createPlugInInstance();
        // The cast gives null if the environment makes no editor or one of another class, so tests
        // check ui before using it.
        ui.reset (dynamic_cast<KXPlugInGenericUI*> (environment.createGenericPlugInUI (plugIn)));
    }

    ~ProductGenericUI()
    {
        // The editor works on the instance, so it is deleted before the instance is released.
        ui.reset();
        plugIn->release();
    }

    int indexOf (const char* id) { return (int) plugIn->findParameterIndex (fourCCFromString (id)); }
    KXWidget* widgetOf (const char* id)
    {
        // Widgets are keyed by parameter index. A parameter without a control has no entry, which
        // is returned as null.
        const auto found = ui->getWidgets().find (indexOf (id));
        return found != ui->getWidgets().end() ? found->second : nullptr;
    }
};

/** Parameters of any count, taper and maximum; names "P0", "P1", ... */
class TablePlugIn : public FakePlugInBase
{
public:
    struct Parameter
    {
        uint32_t id;
        uint32_t taper;
        double max;
    };
    std::vector<Parameter> parameters;
    // 0 leaves the choice to the editor, which then uses rows of eight, as the test with nine
    // knobs shows.
    int columns = 0;

    int32_t getNumParameters() override { return (int32_t) parameters.size(); }
    uint32_t getParameterId (int32_t i) override { return parameters[(size_t) i].id; }
    int32_t findParameterIndex (uint32_t id) override
    {
        for (size_t i = 0; i < parameters.size(); ++i)
            if (parameters[i].id == id)
                return (int32_t) i;
        // Tells the caller that no parameter has this id.
        return -1;
    }
    uint32_t getParameterTaper (int32_t i) override { return parameters[(size_t) i].taper; }
    double getParameterMax (int32_t i) override { return parameters[(size_t) i].max; }
    int32_t getGenericUIColumns() override { return columns; }
    void copyParameterName (int32_t i, char* buffer, int32_t size) override { std::snprintf (buffer, (size_t) size, "P%d", (int) i); }
    // The appended x marks texts that came from the instance: 3.0 becomes "3x", which the menu
    // test looks for.
    void formatParameterValue (int32_t, double v, char* buffer, int32_t size) override { std::snprintf (buffer, (size_t) size, "%gx", v); }
};

struct FakeGenericUI
{
    // Declared before ui, which holds its address, so it is destroyed after it.
    TablePlugIn plugIn;
    std::unique_ptr<KXPlugInGenericUI> ui;

    explicit FakeGenericUI (std::vector<TablePlugIn::Parameter> parameters, int columns = 0)
    {
        // The table must be filled before buildUI, which creates the controls from it. The editor
        // gets no environment here.
        plugIn.parameters = std::move (parameters);
        plugIn.columns = columns;
        ui = std::make_unique<KXPlugInGenericUI> (&plugIn, nullptr);
        EXPECT_TRUE (ui->buildUI());
    }

    std::vector<juce::Rectangle<int>> bounds() const
    {
        std::vector<juce::Rectangle<int>> all;
        // Follows the order of the widget container, which the layout tests read as parameter
        // index order.
        for (const auto& [index, w] : ui->getWidgets())
            all.push_back (w->getBounds());
        return all;
    }
};

// Makes linear parameters with a maximum of 1, which the editor shows as knobs. Adding i to the
// code gives each one a different id.
std::vector<TablePlugIn::Parameter> knobs (int count)
{
    std::vector<TablePlugIn::Parameter> all;
    for (int i = 0; i < count; ++i)
        all.push_back ({ KXFourCC ("kn00") + (uint32_t) i, 0, 1.0 });
    return all;
}
} // namespace

TEST (GenericPlugInUI, TheProductGetsOneRowOfThreeControls)
{
    onMessageThread ([] {
        ProductGenericUI g;
        ASSERT_NE (g.ui, nullptr);
        ASSERT_TRUE (g.ui->buildUI());
        EXPECT_TRUE (g.ui->isBuilt());

        // Master Bypass and AB Blend get none; Drive, Comp and OS Ratio one each, in index order
        // at x 56, 125 and 194 (a row of 3 is 222 wide, centred on 125), y 45.
        ASSERT_EQ (g.ui->getWidgets().size(), 3u);
        EXPECT_EQ (g.widgetOf ("mbyp"), nullptr);
        EXPECT_EQ (g.widgetOf ("abBl"), nullptr);
        struct Row
        {
            const char* id;
            const char* name;
            int centreX;
        };
        for (const auto& row : { Row { "driv", "Drive", 56 }, Row { "thrs", "Comp", 125 }, Row { "sOSe", "OS Ratio", 194 } })
        {
            auto* w = g.widgetOf (row.id);
            ASSERT_NE (w, nullptr) << row.id;
            // The control is 64 by 70 around its centre. For Drive that means x = 56 - 32 = 24 and
            // y = 45 - 35 = 10.
            EXPECT_EQ (w->getBounds(), juce::Rectangle<int> (row.centreX - 32, 10, 64, 70)) << row.id;
            EXPECT_EQ (w->getName(), row.name) << row.id;
            EXPECT_EQ (w->getControlId(), fourCCFromString (row.id)) << row.id;
            EXPECT_TRUE (w->getProperties().contains ("EditableComponent")) << row.id;
            EXPECT_EQ (w->getParentComponent(), g.ui.get()) << row.id;
        }
        auto* drive = dynamic_cast<KXKnobStripWidget*> (g.widgetOf ("driv"));
        ASSERT_NE (drive, nullptr);
        EXPECT_NE (dynamic_cast<KXKnobStripWidget*> (g.widgetOf ("thrs")), nullptr);
        EXPECT_EQ (drive->getArcStyle(), 2);
        EXPECT_EQ (drive->getArcColour(), juce::Colour (179, 187, 188));
        EXPECT_EQ (drive->getTaper(), 0);
        EXPECT_EQ (drive->getParameterMin (0), g.plugIn->getParameterMin (g.indexOf ("driv")));
        EXPECT_EQ (drive->getParameterMax (0), g.plugIn->getParameterMax (g.indexOf ("driv")));
        // Compared with a tolerance, since the widget's value need not match the instance's to the
        // last digit.
        EXPECT_NEAR (drive->getCurrentValue (0), g.plugIn->getParameterValue (g.indexOf ("driv")), 1e-5);

        // The oversampling exponent runs above 1: a menu of the instance's value texts.
        const int os = g.indexOf ("sOSe");
        ASSERT_GT (g.plugIn->getParameterMax (os), 1.0);
        auto* menu = dynamic_cast<KXFlatPopupMenuWidget*> (g.widgetOf ("sOSe"));
        ASSERT_NE (menu, nullptr);
        // One item for each whole value from 0 up to and including the maximum, hence the added 1.
        EXPECT_EQ ((double) menu->getItems().size(), g.plugIn->getParameterMax (os) + 1.0);

        // Content (24, 10) to (226, 80), plus a margin of 10.
        EXPECT_EQ (g.ui->getContentBounds(), juce::Rectangle<int> (24, 10, 202, 70));
        const auto b = g.ui->getUIBounds();
        // The margin is added to the right and bottom edges of the content: 226 + 10 and 80 + 10.
        // On the left and top the area starts at 0.
        EXPECT_EQ (b.right, 236);
        EXPECT_EQ (b.bottom, 90);
        EXPECT_EQ (g.ui->getBounds(), juce::Rectangle<int> (0, 0, 236, 90));

        // Each entry lists top, left, width and height, so y comes before x. The left edges 24, 93
        // and 162 are 69 apart, the distance between columns.
        EXPECT_EQ (g.ui->getLayoutDump(), "static const\nVNQControlAreaDescriptor = control_areas[] = {\n"
                                          "\t{'driv', {  10,   24,   64,   70}},\n"
                                          "\t{'thrs', {  10,   93,   64,   70}},\n"
                                          "\t{'sOSe', {  10,  162,   64,   70}},\n"
                                          "};\n");
    });
}

TEST (GenericPlugInUI, ADragOnAKnobReachesTheInstanceAndHostValuesComeBack)
{
    onMessageThread ([] {
        ProductGenericUI g;
        ASSERT_TRUE (g.ui->buildUI());
        const int driveIndex = g.indexOf ("driv");
        auto* drive = dynamic_cast<KXKnobStripWidget*> (g.widgetOf ("driv"));
        ASSERT_NE (drive, nullptr);
        const double min = g.plugIn->getParameterMin (driveIndex), max = g.plugIn->getParameterMax (driveIndex);
        // Starts the knob at its minimum, so the expected value after the drag follows from the
        // drag distance alone.
        g.ui->parameterChanged (driveIndex, min);
        EXPECT_NEAR (drive->getCurrentValue (0), min, 1e-5);

        drive->mouseDown (mouseAt (*drive, { 32, 40 }));
        drive->mouseDrag (mouseAt (*drive, { 32, 15 }, juce::ModifierKeys::leftButtonModifier, { 32, 40 }, true)); // 25 up: 0.1
        // A drag of 25 pixels covers a tenth of the range, whatever the parameter's limits are.
        const double expected = min + 0.1 * (max - min);
        EXPECT_NEAR (g.plugIn->getParameterValue (driveIndex), expected, (max - min) * 0.01);

        // While the user holds the knob the instance's values do not move it.
        g.ui->parameterChanged (driveIndex, max);
        EXPECT_NEAR (drive->getCurrentValue (0), expected, (max - min) * 0.01);
        // The release ends the hold. The same host value that was ignored a moment ago then moves
        // the knob.
        drive->mouseUp (mouseAt (*drive, { 32, 15 }, {}));
        g.ui->parameterChanged (driveIndex, max);
        EXPECT_NEAR (drive->getCurrentValue (0), max, 1e-5);
    });
}

TEST (GenericPlugInUI, RowsOfEightWithTheLastRowCentredOnItsOwn)
{
    onMessageThread ([] {
        FakeGenericUI nine (knobs (9));
        const auto b = nine.bounds();
        ASSERT_EQ (b.size(), 9u);
        // A row of 8 is 567 wide, centred on 283: x = 283 - 273 + 69 column + 32.
        for (int column = 0; column < 8; ++column)
            EXPECT_EQ (b[(size_t) column], juce::Rectangle<int> (10 + 69 * column, 10, 64, 70)) << column;
        // The last row holds one, centred: 283 - 32 + 32.
        EXPECT_EQ (b[8], juce::Rectangle<int> (283 - 32, 92, 64, 70));

        // The instance may ask for fewer columns; fewer controls than columns make a short row.
        FakeGenericUI three (knobs (5), 3);
        const auto c = three.bounds();
        ASSERT_EQ (c.size(), 5u);
        // This comes to 56. A full row of three is placed as in the product's editor, where Drive
        // has the same centre.
        EXPECT_EQ (c[0].getCentreX(), 125 - 101 + 32);
        // The second row holds two controls. The given row widths fit 69 per control plus 15, so
        // two need 153; half of that, rounded down, is 76, less 10 gives the 66. Vertically the
        // row starts at 92, and 92 + 35 = 127.
        EXPECT_EQ (c[3].getCentre(), juce::Point<int> (125 - 66 + 32, 127));
        EXPECT_EQ (c[4].getCentreX(), 125 - 66 + 69 + 32);

        // The second entry has the taper and range of an ordinary knob and still gets no control,
        // so these two are left out by their ids. An editor without controls still counts as
        // built.
        FakeGenericUI none ({ { KXFourCC ("mbyp"), 2, 1.0 }, { KXFourCC ("abBl"), 0, 1.0 } });
        EXPECT_TRUE (none.ui->getWidgets().empty());
        EXPECT_TRUE (none.ui->isBuilt());
    });
}

TEST (GenericPlugInUI, TaperAndRangePickTheControl)
{
    onMessageThread ([] {
        // Taper 2 appears twice on purpose: with a maximum of 1 it becomes a toggle button, with a
        // maximum of 3 a menu. Tapers 0, 1, 3 and 4 become knobs.
        FakeGenericUI ui ({ { KXFourCC ("lin "), 0, 1.0 },
                            { KXFourCC ("log "), 1, 1.0 },
                            { KXFourCC ("onof"), 2, 1.0 },
                            { KXFourCC ("menu"), 2, 3.0 },
                            { KXFourCC ("k3  "), 3, 1.0 },
                            { KXFourCC ("pow4"), 4, 1.0 },
                            { KXFourCC ("odd "), 7, 1.0 } });
        const auto& w = ui.ui->getWidgets();
        ASSERT_EQ (w.size(), 6u); // taper 7 gets none
        // Keys remain parameter indices, so the skipped parameter leaves a gap instead of moving
        // others.
        EXPECT_EQ (w.count (6), 0u);
        for (int i : { 0, 1, 4, 5 })
            EXPECT_NE (dynamic_cast<KXKnobStripWidget*> (w.find (i)->second), nullptr) << i;
        EXPECT_NE (dynamic_cast<KXGraphicToggleButton*> (w.find (2)->second), nullptr);
        auto* menu = dynamic_cast<KXFlatPopupMenuWidget*> (w.find (3)->second);
        ASSERT_NE (menu, nullptr);
        // The values 0, 1, 2 and 3 give four items, so item 3 shows the maximum.
        ASSERT_EQ ((int) menu->getItems().size(), 4);
        EXPECT_STREQ (menu->getItemName (3), "3x");

        // dB texts only for the logarithmic knob; no style sets a taper.
        auto& lin = dynamic_cast<KXKnobStripWidget&> (*w.find (0)->second);
        // Casting to a reference throws if the widget is of another class, so a wrong control ends
        // the test here.
        auto& log = dynamic_cast<KXKnobStripWidget&> (*w.find (1)->second);
        EXPECT_EQ (dynamic_cast<KXLogParameterTextTransformer*> (&lin.getTextTransformer()), nullptr);
        EXPECT_NE (dynamic_cast<KXLogParameterTextTransformer*> (&log.getTextTransformer()), nullptr);
        EXPECT_EQ (log.getTaper(), 0);
        EXPECT_EQ (w.find (1)->second->getName(), "P1");
    });
}

TEST (GenericPlugInUI, LogarithmicTextsAreDecibels)
{
    KXLogParameterTextTransformer t;
    // The text is 20 * log10 of the value: 1.0 gives 0, 10.0 gives 20 and 0.1 gives -20. The
    // second argument is the number of decimals.
    EXPECT_EQ (t.formatValue (1.0, 1), "0.0");
    EXPECT_EQ (t.formatValue (10.0, 1), "20.0");
    EXPECT_EQ (t.formatValue (0.1, 0), "-20");
    // Zero and negative values have no logarithm. The tiny negative one shows that the sign
    // decides, not a rounded magnitude.
    for (double silent : { 0.0, -1.0, -1e-300 })
        EXPECT_EQ (t.formatValue (silent, 2), "-inf") << silent;
    bool ok = false;
    EXPECT_NEAR (t.parseText ("20", ok), 10.0, 1e-9);
    EXPECT_TRUE (ok);
    // The inverse of the formatting: 10 to the power of -6.0206 / 20 is about 0.5.
    EXPECT_NEAR (t.parseText ("-6.0206", ok), 0.5, 1e-5);
    // ok is still true from the previous call, so the parser has to clear it itself when the text
    // is not a number.
    t.parseText ("loud", ok);
    EXPECT_FALSE (ok);
    // A readable number whose result is too large for a double: 10 to the power of 1e300 / 20
    // overflows. It is reported as a failure with the value 0, not as infinity.
    EXPECT_EQ (t.parseText ("1e300", ok), 0.0);
    EXPECT_FALSE (ok);
}
