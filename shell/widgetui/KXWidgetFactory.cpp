/*
 * Turns a widget descriptor into the widget, or pair of widgets, that its type code stands for. A
 * constant table links each code to a small maker function; create checks the descriptor, has
 * findEntry look up the code, runs the maker and marks the result for the layout edit mode. The
 * makers read nothing of the descriptor but its data pointer, so label, parameters and sources are
 * left for the caller to apply. The widgets come back in owning pointers, and apart from the
 * constant table nothing is kept between calls.
 */
#include "shell/widgetui/KXWidgetFactory.h"

#include "core/support/KXCodes.h"
#include "core/support/KXLog.h"

#include "displays/histories/KXDetectorGainHistory.h"
#include "displays/histories/KXMeterHistory.h"
#include "displays/histories/KXPitchHistory.h"
#include "displays/impulse/KXImpulseDisplayWidget.h"
#include "displays/knee/KXGateKneeDiagramWidget.h"
#include "displays/knee/KXKneeDiagramWidget.h"
#include "displays/knee/YVKneeDiagramWidget.h"
#include "displays/meters/KXLEDBarGraph.h"
#include "displays/meters/KXMeterCalibrationWidget.h"
#include "displays/meters/KXMeterWidget.h"
#include "displays/transfer/KXTransferDisplayData.h"
#include "displays/transfer/KXTransferFunctionWidget.h"
#include "displays/xover/KXXoverTransferFunctionWidget.h"

#include "shell/panels/KXUpdateCheckWidget.h"

#include "widgets/buttons/KXGraphicToggleButton.h"
#include "widgets/buttons/KXHelpToggleButton.h"
#include "widgets/buttons/KXListenToggleButton.h"
#include "widgets/buttons/KXMultiSwitch.h"
#include "widgets/buttons/KXPillToggleButton.h"
#include "widgets/buttons/KXRadioSelector.h"
#include "widgets/buttons/KXToggleButton.h"

#include "widgets/colour/KXColorSwatchWidget.h"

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

#include "widgets/faders/KXFaderWidget.h"
#include "widgets/faders/KXHorizontalFaderWidget.h"

#include "widgets/header/KXHeaderBarButtonWidget.h"
#include "widgets/header/KXHeaderBarCompareButton.h"
#include "widgets/header/KXHeaderBarWidget.h"
#include "widgets/header/KXPresetCommandPopupMenuWidget.h"
#include "widgets/header/KXPresetCycleButtonWidget.h"
#include "widgets/header/KXPresetPopupMenuWidget.h"

#include "widgets/menus/KX2PaneButton.h"
#include "widgets/menus/KX3PaneButton.h"
#include "widgets/menus/KX3PaneButton_SML.h"
#include "widgets/menus/KXEqFilterTypeSelectorWidget.h"
#include "widgets/menus/KXFlatMenuGridWidget.h"
#include "widgets/menus/KXFlatPopupMenuWidget.h"
#include "widgets/menus/KXPopupMenuWidget.h"

#include <algorithm>
#include <iterator>

namespace KXWidgetFactory
{
namespace
{
// Has to stay equal to the table's code for KXBevelWidget: create compares against it, and with
// another number the panel's frame would get the edit mark.
constexpr uint32_t kBevelType = 12;

// The cast is unchecked: the type code alone decides what data must point to. Codes 1 and 32 read
// a KXKnobStripStyle, 2, 38 and 39 a KXToggleButtonStyle, 14 and 36 a KXTransferDisplayData, 15
// and 16 an int, 19 a KXImageDescription and 34 characters, while 35 passes the pointer on
// untyped. A table that pairs a code with another kind of data compiles all the same. Null stays
// null: 14 and 36 then use a default KXTransferDisplayData, the other makers hand the null to the
// widget's constructor.
template <typename Data>
const Data* dataOf (const KXWidgetDescriptor& d)
{
    return static_cast<const Data*> (d.data);
}

/** The readout placed above a knob or fader. */
std::unique_ptr<KXWidget> readout()
{
    // Codes 22 and 32 return this readout as a second widget beside their fader or knob, code 27
    // returns it alone. Each call makes a new one, so no two controls share a readout.
    auto r = std::make_unique<KXParameterReadoutWidget> (0);
    r->setUseTextColour (true);
    return r;
}

/** The vertical fader of panels: the large cap, its value typed in its readout, not on it. */
std::unique_ptr<KXWidget> fader()
{
    // Used by code 22, which adds a readout, and by code 51, which does not; text entry on the
    // fader is off in both. Code 32 treats its knob the same way, turning off text entry because
    // the readout stands beside it.
    auto f = std::make_unique<KXFaderWidget>();
    f->setLargeKnob (true);
    f->setTextEntryAllowed (false);
    return f;
}

// clang-format off
/** The factory's table, one line per type code in code order; see the header for how to
    register. Placeholders name the widget a code stands for until it is registered. */
const Entry kWidgetMakers[] = {

    { 0, [] (const KXWidgetDescriptor&) -> Made { return { std::make_unique<KXKnobWidget> (0) }; } },

    { 1, [] (const KXWidgetDescriptor& d) -> Made { return { std::make_unique<KXKnobStripWidget> (dataOf<KXKnobStripStyle> (d)) }; } },

    { 2, [] (const KXWidgetDescriptor& d) -> Made { return { std::make_unique<KXToggleButton> (dataOf<KXToggleButtonStyle> (d)) }; } },

    { 3, [] (const KXWidgetDescriptor&) -> Made { return { std::make_unique<KXListenToggleButton>() }; } },

    { 4, nothing },

    { 5, nothing },

    { 6, [] (const KXWidgetDescriptor&) -> Made { return { std::make_unique<KXLabelWidget>() }; } },

    { 7, [] (const KXWidgetDescriptor&) -> Made { return { std::make_unique<KXEqFilterTypeSelectorWidget>() }; } },

    { 8, [] (const KXWidgetDescriptor&) -> Made { return { std::make_unique<KXPopupMenuWidget>() }; } },

    { 9, nothing },

    { 10, nothing },

    { 11, [] (const KXWidgetDescriptor&) -> Made { return { std::make_unique<KXDividerWidget>() }; } },

    { 12, [] (const KXWidgetDescriptor&) -> Made { return { std::make_unique<KXBevelWidget>() }; } },

    { 13, [] (const KXWidgetDescriptor&) -> Made { return { std::make_unique<KXBoxWidget>() }; } },

    { 14, [] (const KXWidgetDescriptor& d) -> Made { const auto data = d.data != nullptr ? *dataOf<KXTransferDisplayData> (d) : KXTransferDisplayData {}; return { std::make_unique<KXTransferFunctionWidget> (data.config, data.bandColours) }; } },

    { 15, [] (const KXWidgetDescriptor& d) -> Made { return { std::make_unique<KXKneeDiagramWidget> (dataOf<int> (d)) }; } },

    { 16, [] (const KXWidgetDescriptor& d) -> Made { return { std::make_unique<KXGateKneeDiagramWidget> (dataOf<int> (d)) }; } },

    { 17, [] (const KXWidgetDescriptor&) -> Made { return { std::make_unique<KXPopupMenuWidget>() }; } },

    { 18, [] (const KXWidgetDescriptor&) -> Made { return { std::make_unique<KXMeterWidget> (nullptr, false) }; } },

    { 19, [] (const KXWidgetDescriptor& d) -> Made { return { std::make_unique<KXImageWidget> (dataOf<KXImageDescription> (d)) }; } },

    { 20, [] (const KXWidgetDescriptor&) -> Made { return { std::make_unique<KXMeterCalibrationWidget> (false) }; } },

    { 21, nothing },

    { 22, [] (const KXWidgetDescriptor&) -> Made { return { fader(), readout() }; } },

    { 23, [] (const KXWidgetDescriptor&) -> Made { auto m = std::make_unique<KXFlatPopupMenuWidget> (juce::String()); m->setAlwaysShowArrow (true); return { std::move (m) }; } },

    { 24, [] (const KXWidgetDescriptor&) -> Made { auto m = std::make_unique<KXFlatPopupMenuWidget> (juce::String()); m->setAlwaysShowArrow (true); m->setHorizontalTextAlignment (0); return { std::move (m) }; } },

    { 25, nothing },

    { 26, nothing },

    { 27, [] (const KXWidgetDescriptor&) -> Made { return { readout() }; } },

    { 28, [] (const KXWidgetDescriptor&) -> Made { return { std::make_unique<KX3PaneButton>() }; } },

    { 29, [] (const KXWidgetDescriptor&) -> Made { return { std::make_unique<KX3PaneButton_SML>() }; } },

    { 30, [] (const KXWidgetDescriptor&) -> Made { return { std::make_unique<KX2PaneButton>() }; } },

    { 31, [] (const KXWidgetDescriptor&) -> Made { auto h = std::make_unique<KXMeterHistory> (3.0); h->setOpaqueBackground (true); return { std::move (h) }; } },

    { 32, [] (const KXWidgetDescriptor& d) -> Made { auto k = std::make_unique<KXKnobStripWidget> (dataOf<KXKnobStripStyle> (d)); k->setTextEntryAllowed (false); k->setEphemeralReadout (false, 1); return { std::move (k), readout() }; } },

    { 33, [] (const KXWidgetDescriptor&) -> Made { return { std::make_unique<KXHelpToggleButton>() }; } },

    { 34, [] (const KXWidgetDescriptor& d) -> Made { return { std::make_unique<KXUpdateCheckWidget> (dataOf<char> (d)) }; } },

    { 35, [] (const KXWidgetDescriptor& d) -> Made { return { std::make_unique<KXImpulseDisplayWidget> (d.data) }; } },

    { 36, [] (const KXWidgetDescriptor& d) -> Made { const auto data = d.data != nullptr ? *dataOf<KXTransferDisplayData> (d) : KXTransferDisplayData {}; return { std::make_unique<KXXoverTransferFunctionWidget> (data.config, data.bandColours) }; } },

    { 37, [] (const KXWidgetDescriptor&) -> Made { return { std::make_unique<KXPitchHistory> (3.0) }; } },

    { 38, [] (const KXWidgetDescriptor& d) -> Made { return { std::make_unique<KXTextToggleButton> (dataOf<KXToggleButtonStyle> (d)) }; } },

    { 39, [] (const KXWidgetDescriptor& d) -> Made { auto b = std::make_unique<KXToggleButton> (dataOf<KXToggleButtonStyle> (d)); b->setMomentary (true); return { std::move (b) }; } },

    { 40, [] (const KXWidgetDescriptor&) -> Made { return { std::make_unique<KXPresetPopupMenuWidget>() }; } },

    { 41, [] (const KXWidgetDescriptor&) -> Made { return { std::make_unique<KXPresetCommandPopupMenuWidget>() }; } },

    { 42, [] (const KXWidgetDescriptor&) -> Made { return { std::make_unique<KXHeaderBarWidget>() }; } },

    { 43, [] (const KXWidgetDescriptor&) -> Made { return { std::make_unique<KXHeaderBarButtonWidget>() }; } },

    { 44, [] (const KXWidgetDescriptor&) -> Made { return { std::make_unique<KXHeaderBarCompareButton>() }; } },

    { 45, [] (const KXWidgetDescriptor&) -> Made { return { std::make_unique<KXPresetCycleButtonWidget>() }; } },

    { 46, [] (const KXWidgetDescriptor&) -> Made { auto b = std::make_unique<KXGraphicToggleButton>(); b->setImageSet (4); b->setAbbreviateLabel (false); return { std::move (b) }; } },

    { 47, [] (const KXWidgetDescriptor&) -> Made { auto b = std::make_unique<KXPillToggleButton>(); b->setColourIndex (4); return { std::move (b) }; } },

    { 48, [] (const KXWidgetDescriptor&) -> Made { return { std::make_unique<KXPopupMenuWidget>() }; } },

    { 49, [] (const KXWidgetDescriptor&) -> Made { return { std::make_unique<KXDetectorGainHistory> (20.0) }; } },

    { 50, [] (const KXWidgetDescriptor&) -> Made { return { std::make_unique<KXRadioSelector>() }; } },

    { 51, [] (const KXWidgetDescriptor&) -> Made { return { fader() }; } },

    { 52, [] (const KXWidgetDescriptor&) -> Made { auto f = std::make_unique<KXHorizontalFaderWidget>(); f->setShowHighlight (false); return { std::move (f) }; } },

    { 53, [] (const KXWidgetDescriptor&) -> Made { return { std::make_unique<YVKneeDiagramWidget>() }; } },

    { 54, [] (const KXWidgetDescriptor&) -> Made { return { std::make_unique<KXMultiFrameControl> (nullptr) }; } },

    { 55, [] (const KXWidgetDescriptor&) -> Made { return { std::make_unique<KXFlatMenuGridWidget>() }; } },

    { 56, [] (const KXWidgetDescriptor&) -> Made { return { std::make_unique<KXColorSwatchWidget> (juce::Colour()) }; } },

    { 57, [] (const KXWidgetDescriptor&) -> Made { return { std::make_unique<KXDotMatrixFontDrawerWidget> (16, 2) }; } },

    { 58, [] (const KXWidgetDescriptor&) -> Made { return { std::make_unique<KXLEDBarGraph>() }; } },

    { 59, [] (const KXWidgetDescriptor&) -> Made { return { std::make_unique<KXMultiSwitch>() }; } },

};
// clang-format on
} // namespace

// The maker of codes 4, 5, 9, 10, 21, 25 and 26. It returns a Made with both pointers null, so
// create marks nothing and the caller gets no widget. Since the entry exists and its maker is not
// null, create logs no error for these codes, unlike for a code that has no entry.
Made nothing (const KXWidgetDescriptor&)
{
    return {};
}

// begin and end cover the whole table, end being one past the last entry. The table is constant
// and lives as long as the program, so pointers into it stay valid.
const Entry* begin() { return std::begin (kWidgetMakers); }
const Entry* end() { return std::end (kWidgetMakers); }

// Searches by the stored code, not by position, so a moved line or a gap does no harm; of two
// lines with the same code the first wins. Code 22 is found after 23 comparisons, and an unknown
// code gives null. Codes are not unique to a class: 8, 17 and 48 all make a KXPopupMenuWidget, and
// 23 and 24 differ only in the text alignment that 24 sets.
const Entry* findEntry (uint32_t typeCode)
{
    const auto found = std::find_if (begin(), end(), [typeCode] (const Entry& e) { return e.typeCode == typeCode; });
    return found != end() ? found : nullptr;
}

Made create (const KXWidgetDescriptor* d)
{
    // A null descriptor or a code out of range gives an empty result without a log line. type is
    // unsigned, so a negative number stored in it counts as too large. A table line with a code of
    // kNumTypeCodes or more would never be reached, so the constant has to grow with the table.
    if (d == nullptr || d->type >= kNumTypeCodes)
        return {};

    const auto* entry = findEntry (d->type);
    // Here the code is in range but has no maker. The log names the control by its four
    // characters, and the caller gets two null pointers, so it must check before use.
    if (entry == nullptr || entry->make == nullptr)
    {
        logMessage (1, "Error: no widget of type %u is part of this build; control '%s' is left out\n",
                    d->type, fourCharCodeToString (d->id).c_str());
        return {};
    }

    // For code 22 both fader and readout get the mark, for code 12 nothing does, and for code 4
    // there is nothing to mark. KXSelectableLassoSource::isSelectable looks for this same
    // property, so the bevel cannot be caught by the lasso either.
    auto made = entry->make (*d);
    // The layout edit mode moves what carries this mark; the bevel is the panel's frame and stays.
    if (made.primary != nullptr && d->type != kBevelType)
        made.primary->getProperties().set ("EditableComponent", 1);
    // The readout carries its own mark, so it can be selected apart from its fader or knob. No
    // type test is needed, as the bevel's maker returns a single widget.
    if (made.secondary != nullptr)
        made.secondary->getProperties().set ("EditableComponent", 1);
    return made;
}
} // namespace KXWidgetFactory
