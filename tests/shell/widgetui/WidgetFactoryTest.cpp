/*
 * Checks the factory that turns a descriptor, a numeric type code with optional data, into a
 * primary widget and for some codes a secondary one. descriptorOf() fills in a minimal descriptor,
 * KXWidgetFactory::create() builds from it, and the tests cast the results to look at class and
 * settings. The tests that create widgets do so on the message thread; the one that walks the
 * factory's table creates none and runs directly. No test depends on another: they share just the
 * helpers and one constant knob style.
 */
#include "displays/histories/KXDetectorGainHistory.h"
#include "displays/histories/KXMeterHistory.h"
#include "displays/histories/KXPitchHistory.h"
#include "displays/impulse/KXImpulseDisplayWidget.h"
#include "displays/knee/KXGateKneeDiagramWidget.h"
#include "displays/knee/YVKneeDiagramWidget.h"
#include "displays/meters/KXLEDBarGraph.h"
#include "displays/meters/KXMeterCalibrationWidget.h"
#include "displays/meters/KXMeterWidget.h"
#include "displays/transfer/KXTransferDisplayData.h"
#include "displays/transfer/KXTransferFunctionWidget.h"
#include "displays/xover/KXXoverTransferFunctionWidget.h"
#include "shell/widgetui/KXWidgetFactory.h"
#include "support/GuiTestHelpers.h"
#include "widgets/buttons/KXGraphicToggleButton.h"
#include "shell/panels/KXUpdateCheckWidget.h"
#include "widgets/colour/KXColorSwatchWidget.h"
#include "widgets/buttons/KXHelpToggleButton.h"
#include "widgets/buttons/KXListenToggleButton.h"
#include "widgets/buttons/KXMultiSwitch.h"
#include "widgets/buttons/KXPillToggleButton.h"
#include "widgets/buttons/KXRadioSelector.h"
#include "widgets/buttons/KXToggleButton.h"
#include "widgets/controls/KXKnobStripWidget.h"
#include "widgets/controls/KXKnobWidget.h"
#include "widgets/controls/KXMultiFrameControl.h"
#include "widgets/controls/KXParameterReadoutWidget.h"
#include "widgets/decor/KXBevelWidget.h"
#include "widgets/decor/KXBoxWidget.h"
#include "widgets/decor/KXDividerWidget.h"
#include "widgets/decor/KXDotMatrixFontDrawerWidget.h"
#include "widgets/decor/KXImageWidget.h"
#include "widgets/decor/KXLabelWidget.h"
#include "widgets/header/KXHeaderBarCompareButton.h"
#include "widgets/header/KXPresetCommandPopupMenuWidget.h"
#include "widgets/header/KXPresetCycleButtonWidget.h"
#include "widgets/header/KXPresetPopupMenuWidget.h"
#include "widgets/faders/KXFaderWidget.h"
#include "widgets/faders/KXHorizontalFaderWidget.h"
#include "widgets/menus/KX2PaneButton.h"
#include "widgets/menus/KX3PaneButton.h"
#include "widgets/menus/KX3PaneButton_SML.h"
#include "widgets/menus/KXEqFilterTypeSelectorWidget.h"
#include "widgets/menus/KXFlatMenuGridWidget.h"
#include "widgets/menus/KXFlatPopupMenuWidget.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <typeinfo>

using namespace KXTest;

namespace
{
// Only the type code and the data pointer vary; the rest is null or zero. The data is passed by
// address, so it has to stay alive at least until create() has returned.
KXWidgetDescriptor descriptorOf (uint32_t type, const void* data = nullptr)
{
    // The values are matched to the fields by position, so a field added in the middle of
    // KXWidgetDescriptor would shift those after it.
    return { 0x74657374 /* 'test' */, type, nullptr, data, 0, nullptr, 0, nullptr, 0 };
}

// Accepts subclasses of W as well; a null pointer gives false.
template <typename W>
bool isA (KXWidget* w)
{
    return dynamic_cast<W*> (w) != nullptr;
}

// Compares the object's own class, so a subclass fails. Code 16's gate diagram, for instance, can
// also be cast to KXKneeDiagramWidget, and with isA it would pass as code 15.
template <typename W>
bool isExactly (KXWidget* w)
{
    // The null test must come first: typeid on a dereferenced null pointer throws std::bad_typeid.
    return w != nullptr && typeid (*w) == typeid (W);
}

bool isEditable (KXWidget& w)
{
    // A missing property counts as not editable; a present one has to equal 1.
    return w.getProperties().contains ("EditableComponent") && (int) w.getProperties()["EditableComponent"] == 1;
}

// Lives as long as the program, so descriptors can point to it freely. TypeSettingsAreApplied
// expects the arc style 2 given here.
const KXKnobStripStyle kStyle { -1, 2, 255, 255, 255, 255, 0.1f, 0.1f, 1, 0, 0x7F };
} // namespace

TEST (WidgetFactory, EachRegisteredCodeMakesItsWidgetClass)
{
    onMessageThread ([] {
        struct Row
        {
            uint32_t code;
            // Holds an isA or isExactly instance, so the loop can test every row in the same way.
            std::function<bool (KXWidget*)> primaryIs;
            // Null unless a row names its data; the two knob strip codes, 1 and 32, do.
            const void* data = nullptr;
        };
        // The order of the rows has no meaning. Several codes share a class, such as 2 and 39 or
        // 22 and 51, so this table proves the class alone; what sets such codes apart is tested in
        // TypeSettingsAreApplied. isExactly stands where a subclass must not pass.
        const Row rows[] = {
            { 0, isA<KXKnobWidget> },
            { 40, isA<KXPresetPopupMenuWidget> },
            { 41, isA<KXPresetCommandPopupMenuWidget> },
            { 42, isExactly<KXHeaderBarWidget> },
            { 43, isExactly<KXHeaderBarButtonWidget> },
            { 44, isA<KXHeaderBarCompareButton> },
            { 45, isA<KXPresetCycleButtonWidget> },
            { 54, isA<KXMultiFrameControl> },
            { 57, isA<KXDotMatrixFontDrawerWidget> },
            { 1, isA<KXKnobStripWidget>, &kStyle },
            { 2, isA<KXToggleButton> },
            { 3, isA<KXListenToggleButton> },
            { 7, isA<KXEqFilterTypeSelectorWidget> },
            { 8, isExactly<KXPopupMenuWidget> },
            { 17, isExactly<KXPopupMenuWidget> },
            { 23, isA<KXFlatPopupMenuWidget> },
            { 24, isA<KXFlatPopupMenuWidget> },
            { 28, isA<KX3PaneButton> },
            { 29, isA<KX3PaneButton_SML> },
            { 30, isA<KX2PaneButton> },
            { 33, isA<KXHelpToggleButton> },
            { 34, isA<KXUpdateCheckWidget> }, // makes no request: test runs switch the update check off
            { 38, isA<KXTextToggleButton> },
            { 39, isA<KXToggleButton> },
            { 48, isExactly<KXPopupMenuWidget> },
            { 55, isA<KXFlatMenuGridWidget> },
            { 56, isA<KXColorSwatchWidget> },
            { 59, isA<KXMultiSwitch> },
            { 14, isA<KXTransferFunctionWidget> },
            { 15, isExactly<KXKneeDiagramWidget> },
            { 16, isA<KXGateKneeDiagramWidget> },
            { 18, isA<KXMeterWidget> },
            { 20, isA<KXMeterCalibrationWidget> },
            { 31, isA<KXMeterHistory> },
            { 35, isA<KXImpulseDisplayWidget> },
            { 36, isA<KXXoverTransferFunctionWidget> },
            { 37, isA<KXPitchHistory> },
            { 49, isA<KXDetectorGainHistory> },
            { 53, isA<YVKneeDiagramWidget> },
            { 58, isA<KXLEDBarGraph> },
            { 6, isA<KXLabelWidget> },
            { 11, isA<KXDividerWidget> },
            { 12, isA<KXBevelWidget> },
            { 13, isA<KXBoxWidget> },
            { 19, isA<KXImageWidget> },
            { 27, isA<KXParameterReadoutWidget> },
            { 32, isA<KXKnobStripWidget>, &kStyle },
            { 46, isA<KXGraphicToggleButton> },
            { 47, isA<KXPillToggleButton> },
            { 50, isA<KXRadioSelector> },
            { 22, isA<KXFaderWidget> },
            { 51, isA<KXFaderWidget> },
            { 52, isA<KXHorizontalFaderWidget> },
        };
        for (const auto& row : rows)
        {
            const auto d = descriptorOf (row.code, row.data);
            auto made = KXWidgetFactory::create (&d);
            // An ASSERT because the widget is dereferenced below. It ends the loop, so the rows
            // after a failing one are not tried.
            ASSERT_NE (made.primary, nullptr) << row.code;
            EXPECT_TRUE (row.primaryIs (made.primary.get())) << row.code;
            // Checked both ways: codes 32 and 22 must bring a second widget and the other rows
            // must not.
            EXPECT_EQ (made.secondary != nullptr, row.code == 32 || row.code == 22) << row.code;
            // Every widget but the bevel can be moved in the layout edit mode.
            EXPECT_EQ (isEditable (*made.primary), row.code != 12) << row.code;
        }
    });
}

TEST (WidgetFactory, TypeSettingsAreApplied)
{
    onMessageThread ([] {
        auto d = descriptorOf (32, &kStyle);
        auto knob = KXWidgetFactory::create (&d);
        // A borrowed pointer: the result in knob owns the widget and has to outlive strip.
        auto* strip = dynamic_cast<KXKnobStripWidget*> (knob.primary.get());
        ASSERT_NE (strip, nullptr);
        // Code 1 below gets the same style yet allows text entry, so the difference comes from the
        // type code and not from the data.
        EXPECT_FALSE (strip->isTextEntryAllowed());
        EXPECT_EQ (strip->getArcStyle(), 2);
        // The second widget is a value readout, checked for the same text colour setting as a
        // readout made on its own with code 27.
        auto* readout = dynamic_cast<KXParameterReadoutWidget*> (knob.secondary.get());
        ASSERT_NE (readout, nullptr);
        EXPECT_TRUE (readout->usesTextColour());
        EXPECT_TRUE (isEditable (*readout));

        d = descriptorOf (1, &kStyle);
        // The temporary result owns the widget until the end of the full expression, so calling
        // through it in one statement is valid; a pointer kept from it would dangle.
        EXPECT_TRUE (KXWidgetFactory::create (&d).primary->isTextEntryAllowed());

        d = descriptorOf (27);
        EXPECT_TRUE (KXWidgetFactory::create (&d).primary->usesTextColour());

        // Lamp buttons take their style from the data; 39 is momentary.
        const KXToggleButtonStyle lamp { 0, 0, 255, 255, 2, true };
        for (uint32_t code : { 2u, 38u, 39u })
        {
            d = descriptorOf (code, &lamp);
            auto made = KXWidgetFactory::create (&d);
            // Casting to a reference throws std::bad_cast for another class instead of yielding
            // null, so no check follows.
            auto& button = dynamic_cast<KXToggleButton&> (*made.primary);
            EXPECT_EQ (button.getLampColour(), juce::Colours::blue) << code;
            EXPECT_TRUE (button.isValueMode()) << code;
            // The three codes share the data, so being momentary must come from code 39 itself.
            EXPECT_EQ (button.isMomentary(), code == 39) << code;
        }
        // Without data the lamp falls back to an opaque orange: red 255, green 128, blue 0.
        d = descriptorOf (2);
        EXPECT_EQ (dynamic_cast<KXToggleButton&> (*KXWidgetFactory::create (&d).primary).getLampColour(), juce::Colour (0xffff8000));

        // The flat popups always show their arrow; 24 aligns its text left.
        for (uint32_t code : { 23u, 24u })
        {
            d = descriptorOf (code);
            auto made = KXWidgetFactory::create (&d);
            auto& flat = dynamic_cast<KXFlatPopupMenuWidget&> (*made.primary);
            // A single item leaves nothing to choose between, and the arrow must still be shown.
            flat.setItemNames ({ "a" });
            EXPECT_TRUE (flat.isArrowShown()) << code;
            EXPECT_FALSE (flat.doesClickCycle()) << code;
            // The left flag must be set for 24 and clear for 23.
            EXPECT_EQ (flat.getTextJustification().testFlags (juce::Justification::left), code == 24) << code;
        }

        // Panel faders have the large cap and take no typed value; 22 carries a readout.
        for (uint32_t code : { 22u, 51u })
        {
            d = descriptorOf (code);
            auto made = KXWidgetFactory::create (&d);
            auto& fader = dynamic_cast<KXFaderWidget&> (*made.primary);
            EXPECT_TRUE (fader.hasLargeKnob()) << code;
            EXPECT_FALSE (fader.isTextEntryAllowed()) << code;
            // Code 51 makes the same fader but no second widget, so the readout is looked at for
            // 22 alone.
            if (code == 22)
            {
                // The cast also gives null when there is no second widget, so the ASSERT below
                // covers both a missing and a wrong one.
                auto* readout = dynamic_cast<KXParameterReadoutWidget*> (made.secondary.get());
                ASSERT_NE (readout, nullptr);
                EXPECT_TRUE (readout->usesTextColour());
            }
        }
        d = descriptorOf (52);
        auto bar = KXWidgetFactory::create (&d);
        // The highlight has to be switched off for this code, even though the descriptor carries
        // no data.
        EXPECT_FALSE (dynamic_cast<KXHorizontalFaderWidget&> (*bar.primary).isHighlightShown());

        // The bitmap knob uses the large frames; the multi-frame control comes without a
        // description; the dot-matrix display has 16 columns and 2 rows.
        d = descriptorOf (0);
        EXPECT_EQ (dynamic_cast<KXKnobWidget&> (*KXWidgetFactory::create (&d).primary).getStyle(), 0);
        d = descriptorOf (54);
        // Null here is the expected result: the control exists but has no frames described yet.
        EXPECT_EQ (dynamic_cast<KXMultiFrameControl&> (*KXWidgetFactory::create (&d).primary).getStyle(), nullptr);
        d = descriptorOf (57);
        auto dots = KXWidgetFactory::create (&d);
        EXPECT_EQ (dynamic_cast<KXDotMatrixFontDrawerWidget&> (*dots.primary).getColumns(), 16);
        EXPECT_EQ (dynamic_cast<KXDotMatrixFontDrawerWidget&> (*dots.primary).getRows(), 2);

        d = descriptorOf (47);
        auto pill = KXWidgetFactory::create (&d);
        // The expected colour is looked up rather than written out, so a changed palette entry
        // does not break the test, while a different choice of entry does.
        EXPECT_EQ (dynamic_cast<KXPillToggleButton&> (*pill.primary).getOnColour(), KXPillToggleButton::getPillColour (4));
    });
}

TEST (WidgetFactory, CodesWithoutAWidgetMakeNothing)
{
    onMessageThread ([] {
        // A null descriptor is valid input and gives an empty result.
        EXPECT_EQ (KXWidgetFactory::create (nullptr).primary, nullptr);
        // Nothing by design, and outside the code range.
        for (uint32_t code : { 4u, 5u, 9u, 10u, 21u, 25u, 26u, 60u, 61u, 1000u })
        {
            const auto d = descriptorOf (code);
            const auto made = KXWidgetFactory::create (&d);
            // For these codes an empty result is the right answer, so both widgets are checked for
            // null.
            EXPECT_EQ (made.primary, nullptr) << code;
            EXPECT_EQ (made.secondary, nullptr) << code;
        }
        // Every code below 60 that the table does not list makes nothing either (and logs).
        for (uint32_t code = 0; code < KXWidgetFactory::kNumTypeCodes; ++code)
        {
            // Codes with an entry are skipped here: they either make a widget or point to
            // nothing(), and other checks cover them.
            if (KXWidgetFactory::findEntry (code) != nullptr)
                continue;
            const auto d = descriptorOf (code);
            EXPECT_EQ (KXWidgetFactory::create (&d).primary, nullptr) << code;
        }
    });
}

// Walks the table itself and creates no widget, so it needs no message thread.
TEST (WidgetFactory, TheTableListsEachCodeOnceInOrder)
{
    std::set<uint32_t> seen;
    // Starts at 0, which is also a valid code. The check below therefore exempts the first entry,
    // as 0 > 0 would fail for it.
    uint32_t previous = 0;
    for (auto* e = KXWidgetFactory::begin(); e != KXWidgetFactory::end(); ++e)
    {
        EXPECT_LT (e->typeCode, KXWidgetFactory::kNumTypeCodes);
        // insert() reports false in its second value when the code was already there, so a
        // duplicate is named even if the order check fails as well.
        EXPECT_TRUE (seen.insert (e->typeCode).second) << e->typeCode;
        EXPECT_TRUE (e == KXWidgetFactory::begin() || e->typeCode > previous) << e->typeCode;
        // An entry that makes no widget still needs a function, nothing(), so make can be called
        // without a null test.
        EXPECT_NE (e->make, nullptr) << e->typeCode;
        previous = e->typeCode;
    }
    for (uint32_t code : { 4u, 5u, 9u, 10u, 21u, 25u, 26u })
    {
        // The entry is dereferenced next, so a missing one has to stop the test.
        ASSERT_NE (KXWidgetFactory::findEntry (code), nullptr) << code;
        // create() gives an empty result both for these codes and for unlisted ones; comparing the
        // function's address shows that the entry is there on purpose.
        EXPECT_EQ (KXWidgetFactory::findEntry (code)->make, &KXWidgetFactory::nothing) << code;
    }
}

TEST (WidgetFactory, DisplaysTakeTheirDataAndSettings)
{
    onMessageThread ([] {
        // Knee diagrams: the curve colour as four ints 0..255; green without data.
        const int red[] = { 255, 0, 0, 255 };
        auto d = descriptorOf (15, red);
        auto knee = KXWidgetFactory::create (&d);
        EXPECT_EQ (dynamic_cast<KXKneeDiagramWidget&> (*knee.primary).getTraceColour(), (KXDrawColour { 1.0, 0.0, 0.0, 1.0 }));
        // The two diagrams differ in the type of their block: 2 here, 1 for the gate made below.
        EXPECT_EQ (dynamic_cast<KXKneeDiagramWidget&> (*knee.primary).getBlock().type, 2u);
        d = descriptorOf (16);
        auto gate = KXWidgetFactory::create (&d);
        // 0.9375 is 15/16, which binary floating point holds exactly, so the equality test is
        // sound. The cast to the base class works because the gate diagram derives from it.
        EXPECT_EQ (dynamic_cast<KXKneeDiagramWidget&> (*gate.primary).getTraceColour(), (KXDrawColour { 0.0, 0.9375, 0.0, 1.0 }));
        EXPECT_EQ (dynamic_cast<KXKneeDiagramWidget&> (*gate.primary).getBlock().type, 1u);

        d = descriptorOf (31);
        auto history = KXWidgetFactory::create (&d);
        EXPECT_TRUE (dynamic_cast<KXMeterHistory&> (*history.primary).hasOpaqueBackground());
        d = descriptorOf (49);
        EXPECT_EQ (dynamic_cast<KXDetectorGainHistory&> (*KXWidgetFactory::create (&d).primary).getHistoryLength(), 20.0);

        d = descriptorOf (58);
        auto leds = KXWidgetFactory::create (&d);
        EXPECT_EQ (dynamic_cast<KXLEDBarGraph&> (*leds.primary).getSegmentCount(), 10);
        // 4095 is 0xFFF, the twelve lowest bits set.
        EXPECT_EQ (dynamic_cast<KXLEDBarGraph&> (*leds.primary).getLitMask(), 4095u);

        // The crossover and transfer-function displays: band count, mode and colours from their
        // record; no bands without one.
        const int32_t colours[] = { 255, 0, 0, 255, 0, 0, 255, 255, 0, 255, 0, 255 };
        // The record holds the address of the array and not its contents, so the colours must stay
        // in scope while widgets are made from it.
        const KXTransferDisplayData xoverData { 2, colours };
        d = descriptorOf (36, &xoverData);
        EXPECT_EQ (dynamic_cast<KXXoverTransferFunctionWidget&> (*KXWidgetFactory::create (&d).primary).getBandCount(), 2);
        // The top bit asks for kernel mode and the low bits carry the band count. As a signed
        // number this is -2147483645, so the count of 3 expected below comes out only if the flag
        // is masked off.
        const KXTransferDisplayData eqData { 3 | (int32_t) 0x80000000, colours };
        d = descriptorOf (14, &eqData);
        auto eq = KXWidgetFactory::create (&d);
        EXPECT_EQ (dynamic_cast<KXTransferFunctionWidget&> (*eq.primary).getBandCount(), 3);
        EXPECT_TRUE (dynamic_cast<KXTransferFunctionWidget&> (*eq.primary).isKernelMode());
        // 21 parameters with three bands against 6 without a record, as checked next: the number
        // is settled from the data when the widget is made.
        EXPECT_EQ (eq.primary->getNumParameters(), 21);
        d = descriptorOf (14);
        EXPECT_EQ (KXWidgetFactory::create (&d).primary->getNumParameters(), 6);
        d = descriptorOf (36);
        // Without a record the display must still be created, with zero bands.
        EXPECT_EQ (dynamic_cast<KXXoverTransferFunctionWidget&> (*KXWidgetFactory::create (&d).primary).getBandCount(), 0);

        d = descriptorOf (18);
        auto meter = KXWidgetFactory::create (&d);
        EXPECT_EQ (meter.primary->getNumParameters(), 2);
        // JUCE keeps such an object for a component that is buffered to an image; null means that
        // painting goes straight to the target.
        EXPECT_EQ (meter.primary->getCachedComponentImage(), nullptr); // never buffered
    });
}
