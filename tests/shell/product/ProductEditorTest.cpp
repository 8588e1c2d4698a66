// The product's editor panel bound to a real instance of the product.
//
// The golden picture golden/SorvikSoundStudiosDIUI_100.png is the panel at 100 % as it paints
// over the artwork the build draws. When the artwork or the panel's look changes on purpose,
// draw it again and review the new picture before committing it:
//
//     KX_UPDATE_GOLDEN=1 xvfb-run -a -s "-noreset" build/tests/shell/shell_tests --gtest_filter='ProductEditor.*Golden*'

#include "core/model/IQRAPlugIn.h"
#include "core/model/IQRAPlugInType.h"
#include "core/model/IQRAPlugInTypeGroup.h"
#include "core/model/QRAPlugInEnvironment.h"
#include "core/model/type/KXResourcePaths.h"
#include "core/support/KXCodes.h"
#include "core/support/KXPreferences.h"
#include "dsp/product/SorvikSoundStudiosDIPlugInTypeGroup.h"
#include "shell/product/SorvikSoundStudiosDIUI.h"
#include "shell/view/KXPlugInUIParameterHandler.h"
#include "support/GuiTestHelpers.h"
#include "support/ProductRegisters.h"
#include "tests/shell/view/PlugInUITestSupport.h"
#include "tests/widgets/controls/ControlTestSupport.h"
#include "widgets/base/KXPopupTextWidget.h"
#include "widgets/buttons/KXPillToggleButton.h"
#include "widgets/controls/KXKnobStripWidget.h"
#include "widgets/decor/KXBevelWidget.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>
#include <filesystem>
#include <string>
#include <thread>
#include <memory>

using namespace KXTest;

namespace
{
// Run outside CTest (which points HOME into the build tree), the preference files still stay
// out of the account running the tests.
const bool homeIsTemporary = [] {
    // Plain POSIX: this runs before JUCE's own statics are made.
    if (std::getenv ("XDG_CONFIG_HOME") == nullptr)
    {
        std::string folder = (std::filesystem::temp_directory_path() / "kx-shell-home-XXXXXX").string();
        if (::mkdtemp (folder.data()) != nullptr)
        {
            ::setenv ("HOME", folder.c_str(), 1);
            ::setenv ("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
        }
    }
    return true;
}();

constexpr uint32_t kComp = KXFourCC ("thrs");

/** A controller that hands every value to the instance, as a host adapter does. */
/** Stores a magnification for the next panel and takes it out again. */
struct StoredMagnification
{
    explicit StoredMagnification (const juce::var& value) { getGlobalPreferences()->setValue (SorvikSoundStudiosDIUI::kMagnificationKey, value); }
    ~StoredMagnification() { getGlobalPreferences()->removeValue (SorvikSoundStudiosDIUI::kMagnificationKey); }
};

/** A mono instance of the product with its editor, made the way a host's editor asks for it. */
struct ProductPanel
{
    QRAPlugInEnvironment environment;
    std::unique_ptr<IQRAPlugInTypeGroup> group { createPlugInTypeGroup (&environment) };
    IQRAPlugIn* plugIn = nullptr;
    std::unique_ptr<SorvikSoundStudiosDIUI> ui;
    ApplyingController controller;

    ProductPanel()
    {
        registerSorvikSoundStudiosDIUI();
        plugIn = group->getPlugInType (0)->createPlugInInstance();
        ui.reset (dynamic_cast<SorvikSoundStudiosDIUI*> (plugIn->createPlugInUI (0)));
        controller.plugIn = plugIn;
    }

    ~ProductPanel()
    {
        ui.reset();
        plugIn->release();
        // Building the panel switched the indicators off for the whole process.
        KXWidget::setParameterIndicatorsEnabled (true);
    }

    void build()
    {
        ASSERT_NE (ui, nullptr);
        ASSERT_TRUE (ui->buildUI());
        ui->setParameterController (&controller);
    }

    double valueOf (uint32_t id) { return plugIn->getParameterValue (plugIn->findParameterIndex (id)); }
};

juce::Image paintPanel (juce::Component& panel)
{
    juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
    juce::Graphics g (image);
    panel.paintEntireComponent (g, true);
    return image;
}
} // namespace

TEST (ProductEditor, TablesDescribeThePanel)
{
    using UI = SorvikSoundStudiosDIUI;
    const VNQControlAreaDescriptor layout[] = {
        { KXFourCC ("bvl1"), 0, 0, 618, 334 },   { KXFourCC ("driv"), 22, 539, 64, 64 }, { KXFourCC ("thrs"), 90, 539, 64, 64 },
        { KXFourCC ("uiMd"), 86, 498, 38, 42 }, { KXFourCC ("uiM2"), 76, 80, 39, 42 },
    };
    ASSERT_EQ (std::size (UI::kLayout), std::size (layout));
    for (size_t i = 0; i < std::size (layout); ++i)
        EXPECT_EQ (std::memcmp (&UI::kLayout[i], &layout[i], sizeof (layout[i])), 0) << i;

    struct WidgetRow
    {
        const char* id;
        uint32_t type;
        const char* label;
        const char* parameter;
    };
    const WidgetRow widgets[] = {
        { "bvl1", 12, "FaderEdge", nullptr }, { "driv", 1, "Drive", "driv" }, { "thrs", 1, "Comp", "thrs" },
        { "sOSe", 23, "Oversample: ", "sOSe" }, { "uiMd", 47, " ", nullptr }, { "uiM2", 47, " ", nullptr },
    };
    ASSERT_EQ (std::size (UI::kWidgets), std::size (widgets));
    for (size_t i = 0; i < std::size (widgets); ++i)
    {
        const auto& d = UI::kWidgets[i];
        EXPECT_EQ (d.id, fourCCFromString (widgets[i].id)) << i;
        EXPECT_EQ (d.type, widgets[i].type) << i;
        EXPECT_STREQ (d.label, widgets[i].label) << i;
        EXPECT_EQ (d.parameterCount, widgets[i].parameter != nullptr ? 1 : 0) << i;
        if (widgets[i].parameter != nullptr)
            EXPECT_EQ (d.parameterIds[0], fourCCFromString (widgets[i].parameter)) << i;
        EXPECT_EQ (d.sourceCount, 0) << i;
        EXPECT_EQ (d.live, 0) << i;
    }
    EXPECT_EQ (UI::kWidgets[1].data, &UI::kDriveStyle);
    EXPECT_EQ (UI::kWidgets[2].data, &UI::kCompStyle);

    for (const auto* style : { &UI::kDriveStyle, &UI::kCompStyle })
    {
        EXPECT_EQ (style->imageIndex, -1);
        EXPECT_EQ ((std::array<int, 4> { style->arcRed, style->arcGreen, style->arcBlue, style->arcAlpha }), (std::array<int, 4> { 255, 255, 255, 255 }));
        EXPECT_FLOAT_EQ (style->ringWidth, 0.1f);
        EXPECT_FLOAT_EQ (style->ringGap, 0.1f);
        EXPECT_EQ (style->labelPosition, 1);
        EXPECT_EQ (style->taper, 0);
        EXPECT_EQ (style->presenceFlags, 0x7Fu);
    }
    EXPECT_EQ (UI::kDriveStyle.arcStyle, 3);
    EXPECT_EQ (UI::kCompStyle.arcStyle, 2);

    ASSERT_EQ (std::size (UI::kHelp), 3u);
    EXPECT_EQ (UI::kHelp[0].id, KXFourCC ("driv"));
    EXPECT_STREQ (UI::kHelp[0].text, "Set the Drive gain (in dB) into the transformer. Drive gain is compensated after transformer to maintain consistent level independent of drive.");
    EXPECT_EQ (UI::kHelp[1].id, kComp);
    EXPECT_STREQ (UI::kHelp[1].text, "Set the Threshold (in -dB) for the compressor. The higher the setting the sooner the compressor will kick in.");
    EXPECT_EQ (UI::kHelp[2].id, 0u);
    EXPECT_EQ (UI::kHelp[2].text, nullptr);
}

TEST (ProductEditor, TheProductTypeMakesThePanelWithItsControls)
{
    onMessageThread ([] {
        ProductPanel p;
        p.build();
        auto& ui = *p.ui;
        EXPECT_EQ (ui.getPlugIn(), p.plugIn);
        EXPECT_EQ (ui.getBounds(), juce::Rectangle<int> (0, 0, 618, 334));
        EXPECT_EQ (ui.getMagnification(), 100);
        EXPECT_EQ (ui.getMagnificationChoices(), (std::vector<int> { 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160, 170, 180, 190, 200 }));
        EXPECT_EQ (ui.getColour(), juce::Colours::white);

        auto* drive = dynamic_cast<KXKnobStripWidget*> (ui.findWidget (KXFourCC ("driv")));
        auto* comp = dynamic_cast<KXKnobStripWidget*> (ui.findWidget (kComp));
        ASSERT_NE (drive, nullptr);
        ASSERT_NE (comp, nullptr);
        EXPECT_EQ (drive->getBounds(), juce::Rectangle<int> (539, 22, 64, 64));
        EXPECT_EQ (comp->getBounds(), juce::Rectangle<int> (539, 90, 64, 64));
        EXPECT_EQ (drive->getArcStyle(), 3);
        EXPECT_EQ (comp->getArcStyle(), 2);
        EXPECT_EQ (drive->getName(), "Drive");
        EXPECT_EQ (comp->getName(), "Comp");
        EXPECT_TRUE (drive->getTooltip().startsWith ("Set the Drive gain"));
        EXPECT_NEAR (drive->getCurrentValue (0), p.valueOf (KXFourCC ("driv")), 1e-6);
        // Type 1 brings no readout, and the oversampling menu has no place on the panel.
        EXPECT_EQ (ui.findWidget (KXFourCC ("Driv")), nullptr);
        EXPECT_EQ (ui.findWidget (KXFourCC ("sOSe")), nullptr);
        EXPECT_NE (dynamic_cast<KXBevelWidget*> (ui.findWidget (KXFourCC ("bvl1"))), nullptr);

        // The click areas lie above everything else.
        auto* top = dynamic_cast<KXPillToggleButton*> (ui.findWidget (KXFourCC ("uiMd")));
        auto* bottom = dynamic_cast<KXPillToggleButton*> (ui.findWidget (KXFourCC ("uiM2")));
        ASSERT_NE (top, nullptr);
        ASSERT_NE (bottom, nullptr);
        EXPECT_EQ (ui.getIndexOfChildComponent (bottom), ui.getNumChildComponents() - 1);
        ui.setVisible (true);
        EXPECT_EQ (ui.getComponentAt (500, 90), top);
        EXPECT_EQ (bottom->getBounds(), juce::Rectangle<int> (80, 76, 39, 42));

        // Host control highlights are never drawn on this panel.
        EXPECT_EQ (ui.setParameterHighlight (KXFourCC ("driv"), true, 2), 0);
        EXPECT_EQ (drive->getParameterIndicatorCode (0), 2u);
        EXPECT_FALSE (drive->isParameterIndicatorShown (0));
    });
}

TEST (ProductEditor, DraggingTheDriveKnobChangesDriveThroughTheController)
{
    onMessageThread ([] {
        ProductPanel p;
        p.build();
        auto* drive = p.ui->findWidget (KXFourCC ("driv"));
        ASSERT_NE (drive, nullptr);
        const double before = p.valueOf (KXFourCC ("driv"));
        const double compBefore = p.valueOf (kComp);
        p.controller.log.clear();

        drive->mouseDown (mouseAt (*drive, { 32, 40 }));
        drive->mouseDrag (mouseAt (*drive, { 32, 10 }, juce::ModifierKeys::leftButtonModifier, { 32, 40 }, true));
        drive->mouseUp (mouseAt (*drive, { 32, 10 }, {}, { 32, 40 }, true));

        const double after = p.valueOf (KXFourCC ("driv"));
        EXPECT_GT (after, before);
        EXPECT_EQ (p.valueOf (kComp), compBefore);
        ASSERT_GE (p.controller.log.size(), 3u);
        EXPECT_EQ (p.controller.log.front(), "touch driv");
        EXPECT_EQ (p.controller.log.back(), "release driv");
        EXPECT_GT (countOf (p.controller.log, "value driv " + juce::String (after, 2).toStdString() + " widget"), 0);
        // The change came back from the instance and left the dragged knob where the user put it.
        EXPECT_NEAR (drive->getCurrentValue (0), after, 1e-6);
    });
}

TEST (ProductEditor, AValueTheInstanceTookWhileTheKnobWasHeldShowsOnceItIsLetGo)
{
    onMessageThread ([] {
        ProductPanel p;
        p.build();
        auto* drive = p.ui->findWidget (KXFourCC ("driv"));
        ASSERT_NE (drive, nullptr);
        const int index = (int) p.plugIn->findParameterIndex (KXFourCC ("driv"));

        drive->mouseDown (mouseAt (*drive, { 32, 40 }));
        drive->mouseDrag (mouseAt (*drive, { 32, 10 }, juce::ModifierKeys::leftButtonModifier, { 32, 40 }, true));
        const double dragged = p.valueOf (KXFourCC ("driv"));
        ASSERT_NE (dragged, 6.0);

        // A host's lane sets Drive while the user still holds the knob: the knob stays under the
        // mouse, and shows the lane's value once let go, as the instance runs it.
        p.plugIn->setParameterValue (index, 6.0, false);
        EXPECT_NEAR (drive->getCurrentValue (0), dragged, 1e-6);
        drive->mouseUp (mouseAt (*drive, { 32, 10 }, {}, { 32, 40 }, true));
        EXPECT_EQ (p.valueOf (KXFourCC ("driv")), 6.0);
        EXPECT_NEAR (drive->getCurrentValue (0), 6.0, 1e-6);
        EXPECT_EQ (drive->getValueText (0), "6.00");
    });
}

TEST (ProductEditor, TheKnobsEndOnWhatTheBlendLeftWhicheverThreadStoredItLast)
{
    // A host's lane moves the blend to B. The ticker thread stores a value the lane handed over
    // near its end; then, before the timer brought that to the editor, the host's UI thread
    // (JUCE's message thread while the host's run loop drives our editor) stores the lane's
    // last value: the host sets it, or a save stores what was handed over.
    using KXTest::Product::kBlendId;
    using KXTest::Product::kDriveId;
    struct Case
    {
        const char* name;
        std::function<void (IQRAPlugIn&, int32_t, double)> storeOnUIThread;
    };
    const Case cases[] = {
        { "the host sets the blend", [] (IQRAPlugIn& plugIn, int32_t blend, double value) { plugIn.setParameterValue (blend, value, false); } },
        { "a save stores what the lane handed over",
          [] (IQRAPlugIn& plugIn, int32_t blend, double value) {
              plugIn.handOverHostParameterValue (blend, value);
              plugIn.applyHostParameterValues (nullptr);
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        onMessageThread ([&] {
            ProductPanel p;
            p.build();
            KXTest::Product::setUserRegisters (*p.plugIn);
            const int32_t blend = p.plugIn->findParameterIndex (kBlendId);

            // The message thread is busy here throughout: the timer delivers nothing in between.
            std::thread ([&] {
                p.plugIn->handOverHostParameterValue (blend, 0.92);
                p.plugIn->applyHostParameterValues (nullptr);
            }).join();
            ASSERT_NE (p.valueOf (kDriveId), 24.0);
            c.storeOnUIThread (*p.plugIn, blend, 1.0);
            ASSERT_EQ (p.valueOf (kDriveId), 24.0);
            ASSERT_EQ (p.valueOf (kComp), 20.0);
            p.ui->getParameterHandler()->flushPendingChanges(); // the timer's work

            for (const uint32_t id : { kDriveId, kComp })
            {
                auto* knob = p.ui->findWidget (id);
                ASSERT_NE (knob, nullptr);
                EXPECT_NEAR (knob->getCurrentValue (0), p.valueOf (id), 1e-6) << (id == kComp ? "Comp" : "Drive");
            }
        });
    }
}

TEST (ProductEditor, ACtrlClickOnAKnobOpensOneTextBoxAndItsValueStays)
{
    constexpr uint32_t kDrive = KXFourCC ("driv");
    const auto openBoxes = [] (juce::Component& panel) {
        int n = 0;
        for (auto* child : panel.getChildren())
            n += dynamic_cast<KXPopupTextWidget*> (child) != nullptr;
        return n;
    };
    std::unique_ptr<ProductPanel> p;
    onMessageThread ([&] {
        p = std::make_unique<ProductPanel>();
        p->build();
        p->controller.takesMouseDown = false; // as the formats' editors answer a left click
        auto* drive = p->ui->findWidget (kDrive);
        ASSERT_NE (drive, nullptr);

        // Ctrl+click without a drag.
        drive->mouseDown (mouseAt (*drive, { 32, 30 }, withButton (juce::ModifierKeys::ctrlModifier)));
        drive->mouseUp (mouseAt (*drive, { 32, 30 }, juce::ModifierKeys::ctrlModifier));
        ASSERT_EQ (openBoxes (*p->ui), 1);
        auto* box = drive->getOpenTextEntry();
        ASSERT_NE (box, nullptr);
        EXPECT_TRUE (box->isCurrentlyModal());

        box->insertTextAtCaret ("12");
        EXPECT_TRUE (box->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
        EXPECT_EQ (openBoxes (*p->ui), 0);
        EXPECT_DOUBLE_EQ (p->valueOf (kDrive), 12.0);
    });
    ASSERT_TRUE (flushMessageThread());
    onMessageThread ([&] {
        // Nothing left open to put the old value back.
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
        EXPECT_DOUBLE_EQ (p->valueOf (kDrive), 12.0);
        p.reset();
    });
}

TEST (ProductEditor, TheClickAreasFlipTheBackgroundWithoutChangingState)
{
    onMessageThread ([] {
        ProductPanel p;
        p.build();
        EXPECT_TRUE (p.ui->isShowingTop());
        auto* area = dynamic_cast<KXPillToggleButton*> (p.ui->findWidget (KXFourCC ("uiMd")));
        ASSERT_NE (area, nullptr);
        for (bool expectedTop : { false, true })
        {
            area->mouseDown (mouseAt (*area, { 5, 5 }));
            area->mouseUp (mouseAt (*area, { 5, 5 }, {}));
            EXPECT_EQ (p.ui->isShowingTop(), expectedTop);
            EXPECT_EQ (area->getState(), 0);
        }
        auto* other = dynamic_cast<KXPillToggleButton*> (p.ui->findWidget (KXFourCC ("uiM2")));
        other->mouseDown (mouseAt (*other, { 5, 5 }));
        other->mouseUp (mouseAt (*other, { 5, 5 }, {}));
        EXPECT_FALSE (p.ui->isShowingTop());
        EXPECT_EQ (other->getState(), 0);
    });
}

TEST (ProductEditor, TheStoredMagnificationSizesThePanel)
{
    onMessageThread ([] {
        {
            StoredMagnification stored (150);
            ProductPanel p;
            p.build();
            EXPECT_EQ (p.ui->getMagnification(), 150);
            EXPECT_FLOAT_EQ (p.ui->getScale(), 1.5f);
            EXPECT_EQ (p.ui->getUIBounds(), (KXRect { 0, 0, 927, 501 }));
            EXPECT_EQ (p.ui->getBounds(), juce::Rectangle<int> (0, 0, 927, 501));
            EXPECT_EQ (p.ui->findWidget (KXFourCC ("driv"))->getBounds(), juce::Rectangle<int> (809, 33, 96, 96));
            // Reading it wrote nothing back.
            EXPECT_EQ (getGlobalPreferences()->getIntValue (SorvikSoundStudiosDIUI::kMagnificationKey), 150);
        }
        // A value the zoom menu never offers counts as 100.
        for (const juce::var& bad : { juce::var (20), juce::var (39), juce::var (201), juce::var (5000), juce::var (-150), juce::var ("huge") })
        {
            StoredMagnification stored (bad);
            EXPECT_EQ (SorvikSoundStudiosDIUI::readStoredMagnification(), 100) << bad.toString();
        }
        for (int good : { 40, 200 })
        {
            StoredMagnification stored (good);
            EXPECT_EQ (SorvikSoundStudiosDIUI::readStoredMagnification(), good);
        }
        EXPECT_EQ (SorvikSoundStudiosDIUI::readStoredMagnification(), 100);
    });
}

TEST (ProductEditor, ANewMagnificationResizesAsksTheHostAndIsKept)
{
    struct SmallHost : RecordingHost
    {
        void getAvailableSize (int& w, int& h) override { w = 1000, h = 1000; }
    };

    onMessageThread ([] {
        StoredMagnification stored (100);
        ProductPanel p;
        p.build();
        SmallHost host;
        p.ui->setUIHost (&host);
        p.ui->setMagnification (150);
        EXPECT_EQ (p.ui->getBounds(), juce::Rectangle<int> (0, 0, 927, 501));
        EXPECT_EQ (countOf (host.log, "bounds 927x501"), 1);
        EXPECT_EQ (getGlobalPreferences()->getIntValue (SorvikSoundStudiosDIUI::kMagnificationKey), 150);

        // 200 % would not fit 1000 pixels: the scale stops at 1000 / 618.
        host.log.clear();
        p.ui->setMagnification (200);
        EXPECT_NEAR (p.ui->getScale(), 1000.0 / 618.0, 1e-5);
        EXPECT_LE (p.ui->getWidth(), 1000);
        EXPECT_EQ (getGlobalPreferences()->getIntValue (SorvikSoundStudiosDIUI::kMagnificationKey), 200);
        p.ui->setUIHost (nullptr);
    });
}

TEST (ProductEditor, EveryKnobsValueTextStaysInsideItsRingAtEveryValueAndZoom)
{
    // The widest texts each knob shows: both ends of its range, a negative and a two-digit value.
    struct Case
    {
        uint32_t id;
        double value;
    };
    const Case cases[] = { { KXFourCC ("driv"), -24.0 }, { KXFourCC ("driv"), -12.0 }, { KXFourCC ("driv"), -0.01 },
                           { KXFourCC ("driv"), 0.0 },   { KXFourCC ("driv"), 24.0 },  { kComp, 0.0 },
                           { kComp, 38.88 },             { kComp, 40.0 } };

    onMessageThread ([&cases] {
        std::vector<int> zooms;
        {
            ProductPanel p;
            zooms = p.ui->getMagnificationChoices();
        }
        ASSERT_FALSE (zooms.empty());
        for (const int zoom : zooms)
        {
            StoredMagnification stored (zoom);
            ProductPanel p;
            p.build();
            for (const auto& c : cases)
            {
                auto* knob = dynamic_cast<KXKnobStripWidget*> (p.ui->findWidget (c.id));
                ASSERT_NE (knob, nullptr);
                knob->setParameterValue (c.value, 0, false);
                const auto what = knob->getValueText (0) + " at " + juce::String (zoom) + " %";

                // The text is what the knob paints beyond the same knob with its text transparent.
                const auto withText = paintPanel (*knob);
                knob->setTextColour (juce::Colours::transparentBlack);
                knob->setUseTextColour (true);
                const auto withoutText = paintPanel (*knob);
                knob->setUseTextColour (false);

                // Clear of the ring: every pixel the text touches has its centre a pixel inside
                // the ring's inner edge.
                const auto centre = knob->getKnobCentre();
                const float clear = knob->getInnerRadius() - 1.0f;
                int left = knob->getWidth(), right = -1, outside = 0;
                for (int y = 0; y < withText.getHeight(); ++y)
                    for (int x = 0; x < withText.getWidth(); ++x)
                        if (withText.getPixelAt (x, y) != withoutText.getPixelAt (x, y))
                        {
                            left = std::min (left, x);
                            right = std::max (right, x);
                            outside += juce::Point<float> ((float) x + 0.5f, (float) y + 0.5f).getDistanceFrom (centre) > clear;
                        }
                EXPECT_EQ (outside, 0) << what;
                // Still a text to read: it spans more than half the room inside the ring.
                EXPECT_GT (right + 1 - left, clear) << what;
            }
        }
    });
}

#ifdef KX_BUNDLES_DIR
namespace
{
/** Relative luminance of an sRGB colour (WCAG 2). */
double luminance (juce::Colour c)
{
    const auto linear = [] (juce::uint8 v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow ((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear (c.getRed()) + 0.7152 * linear (c.getGreen()) + 0.0722 * linear (c.getBlue());
}

double contrastRatio (juce::Colour a, juce::Colour b)
{
    const double la = luminance (a), lb = luminance (b);
    return (std::max (la, lb) + 0.05) / (std::min (la, lb) + 0.05);
}

int difference (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
}

/** The worst contrast of text against what lies under it: the text is what `withText` adds to
    `under` inside area; its colour is that of its most strongly covered pixel, and it is held
    against the background under each of its well covered pixels. 0 when area holds no text. */
double worstTextContrast (const juce::Image& withText, const juce::Image& under, juce::Rectangle<int> area,
                          const std::function<bool (juce::Point<int>)>& belongs)
{
    int strongest = 0;
    juce::Colour text;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (belongs ({ x, y }))
                if (const int d = difference (withText.getPixelAt (x, y), under.getPixelAt (x, y)); d > strongest)
                {
                    strongest = d;
                    text = withText.getPixelAt (x, y);
                }
    if (strongest == 0)
        return 0.0;
    double worst = std::numeric_limits<double>::max();
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (belongs ({ x, y }) && difference (withText.getPixelAt (x, y), under.getPixelAt (x, y)) * 2 >= strongest)
                worst = std::min (worst, contrastRatio (text, under.getPixelAt (x, y)));
    return worst;
}
} // namespace

TEST (ProductEditor, TheKnobsValuesAndNamesReadOnTheArtworkUnderThem)
{
    onMessageThread ([] {
        KX::setResourcesFolderForTesting (KX_BUNDLES_DIR "/WQTarvelDI_VST3.vst3/Contents/Resources");
        StoredMagnification stored (100);
        ProductPanel p;
        p.build();
        auto& ui = *p.ui;
        std::vector<KXKnobStripWidget*> knobs;
        for (const auto id : { KXFourCC ("driv"), kComp })
        {
            knobs.push_back (dynamic_cast<KXKnobStripWidget*> (ui.findWidget (id)));
            ASSERT_NE (knobs.back(), nullptr);
        }
        for (const bool top : { true, false })
        {
            ASSERT_EQ (ui.isShowingTop(), top);
            // Three pictures: the panel, without the knobs' names, without the knobs.
            const auto full = paintPanel (ui);
            std::vector<juce::String> names;
            for (auto* knob : knobs)
            {
                names.push_back (knob->getName());
                knob->setName ({});
            }
            const auto unnamed = paintPanel (ui);
            for (auto* knob : knobs)
                knob->setVisible (false);
            const auto bare = paintPanel (ui);
            for (size_t i = 0; i < knobs.size(); ++i)
            {
                knobs[i]->setVisible (true);
                knobs[i]->setName (names[i]);
            }

            for (auto* knob : knobs)
            {
                const auto bounds = knob->getBounds();
                const auto centre = knob->getKnobCentre() + bounds.getPosition().toFloat();
                const float inside = knob->getInnerRadius() - 1.0f; // the value, clear of the ring
                const auto everywhere = [] (juce::Point<int>) { return true; };
                const auto inRing = [centre, inside] (juce::Point<int> q) { return q.toFloat().getDistanceFrom (centre) < inside; };
                const double name = worstTextContrast (full, unnamed, bounds, everywhere);
                const double value = worstTextContrast (unnamed, bare, bounds, inRing);
                // WCAG's least contrast for normal text.
                EXPECT_GE (name, 4.5) << knob->getName().toStdString() << (top ? " top" : " bottom");
                EXPECT_GE (value, 4.5) << knob->getName().toStdString() << (top ? " top" : " bottom");
            }
            ui.toggleBackground();
        }
        KX::setResourcesFolderForTesting ("");
    });
}

TEST (ProductEditor, ThePanelAt100PercentMatchesItsGoldenPicture)
{
    onMessageThread ([] {
        KX::setResourcesFolderForTesting (KX_BUNDLES_DIR "/WQTarvelDI_VST3.vst3/Contents/Resources");
        StoredMagnification stored (100);
        ProductPanel p;
        p.build();
        const auto picture = paintPanel (*p.ui);
        KX::setResourcesFolderForTesting ("");

        const auto golden = juce::File (KX_SHELL_GOLDEN_DIR).getChildFile ("SorvikSoundStudiosDIUI_100.png");
        if (std::getenv ("KX_UPDATE_GOLDEN") != nullptr)
        {
            golden.deleteFile();
            juce::FileOutputStream out (golden);
            ASSERT_TRUE (out.openedOk());
            ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, out));
            GTEST_SKIP() << "drew " << golden.getFullPathName();
        }

        const auto expected = juce::ImageFileFormat::loadFrom (golden);
        ASSERT_TRUE (expected.isValid()) << golden.getFullPathName();
        ASSERT_EQ (expected.getBounds(), picture.getBounds());

        // Anti-aliased text and rescaling may move a channel by a few steps; anything more, on more
        // than a sliver of the panel, is a real change.
        int differing = 0;
        for (int y = 0; y < picture.getHeight(); ++y)
            for (int x = 0; x < picture.getWidth(); ++x)
            {
                const auto a = picture.getPixelAt (x, y), b = expected.getPixelAt (x, y);
                const int d = std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                          std::abs (a.getBlue() - b.getBlue()), std::abs (a.getAlpha() - b.getAlpha()) });
                differing += d > 24;
            }
        EXPECT_LE (differing, picture.getWidth() * picture.getHeight() / 200) << "pixels that differ from " << golden.getFullPathName();

        // Not a blank panel: the photograph is there.
        EXPECT_NE (picture.getPixelAt (300, 160), juce::Colour (juce::Colours::white));
    });
}
#endif
