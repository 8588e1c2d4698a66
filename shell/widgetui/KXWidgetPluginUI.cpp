/*
 * Turns the layout, widget and help tables into placed widgets and keeps them in step with one
 * plug-in instance. buildUI fills the lookup maps, then each area goes through addWidget, the
 * factory and installWidget, which records every bound slot in mBindings under its parameter
 * index. Values from the instance come in through parameterChanged or parametersChanged and reach
 * the widgets by way of mBindings. User changes go out through the notification targets that
 * installWidget attaches. mOwnedWidgets owns the widgets, while the live list, the pending set,
 * the control map and the bindings hold plain pointers to them.
 */
#include "shell/widgetui/KXWidgetPluginUI.h"

#include "core/control/targets/KXPluginParameterTarget.h"
#include "core/model/IQRAPlugIn.h"
#include "core/parameters/KXParameterSetAuxEntry.h"
#include "displays/meters/KXMeterWidget.h"
#include "shell/view/IKXPlugInUIHost.h"
#include "shell/widgetui/KXLayoutTable.h"
#include "shell/widgetui/KXParameterValueNames.h"
#include "shell/widgetui/KXWidgetFactory.h"
#include "shell/widgetui/PluginUIParameterNT.h"
#include "widgets/base/KXWidget.h"
#include "widgets/controls/KXParameterReadoutWidget.h"
#include "widgets/menus/KXPopupMenuWidget.h"
#include "widgets/theme/KXTheme.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
constexpr uint32_t kFaderType = 22;
constexpr uint32_t kFlatPopupType = 23;
constexpr int kReadoutThemeColour = 7;
// Milliseconds. The test in idle is "<=", so a call 15 ms after the last tick is dropped and one
// after 16 ms runs.
constexpr double kIdleInterval = 15.0;

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
int roundToPixel (double v)
{
    return (int) std::lround (v);
}

/** Types whose item names are the parameter's value texts. */
bool takesValueTexts (uint32_t type)
{
    return type == 7 || type == 8 || type == 17 || type == 23 || type == 24 || type == 48 || type == 50;
}

/** Popup menu types whose item names are the formatted values 0 .. max. */
bool takesFormattedValues (uint32_t type)
{
    // Types 23, 24 and 48 are in both lists. installWidget sets the formatted values last, so for
    // a popup menu of these types they come after the value texts.
    return type == 23 || type == 24 || type == 48 || type == 55;
}
} // namespace

// No widget is made here; that waits for buildUI. The lambda calls the virtual selectionChanged,
// so a subclass's override hears of lasso changes.
KXWidgetPluginUI::KXWidgetPluginUI (IQRAPlugIn* plugIn,
                                    IQRAPlugInEnvironment* environment,
                                    KXTableRef<VNQControlAreaDescriptor> layout,
                                    KXTableRef<KXWidgetDescriptor> widgets,
                                    KXTableRef<KXWidgetHelpEntry> help)
    : KXPlugInUI (plugIn, environment),
      mLayoutTable (layout),
      mWidgetTable (widgets),
      mHelpTable (help),
      mReadoutTextColour (KXTheme::getInstance().getColour (kReadoutThemeColour)),
      mLassoSource (*this, [this] { selectionChanged(); })
{
}

KXWidgetPluginUI::~KXWidgetPluginUI()
{
    // The edit mode's overlays sit inside the widgets: gone before the widgets are.
    setEditMode (false);
    mLassoComponent.reset();
    // The containers of plain pointers are emptied before the owning vector, so none of them
    // refers to a deleted widget while the widgets go.
    mLiveWidgets.clear();
    mPendingWidgets.clear();
    mControlMap.clear();
    mBindings.clear();
    mOwnedWidgets.clear();
}

//==============================================================================
void KXWidgetPluginUI::prepareTables()
{
    mDescriptorMap.clear();
    // The map keeps pointers to the table's own records, so those records must outlive it. Help
    // entries are copied instead.
    for (const auto& d : mWidgetTable)
        mDescriptorMap[d.id] = &d;
    mHelpMap.clear();
    for (const auto& h : mHelpTable)
        mHelpMap[h.id] = h;
}

bool KXWidgetPluginUI::buildUI()
{
    // addWidget reads the help map and the loop below reads the descriptor map, so both must be
    // filled first.
    prepareTables();
    for (const auto& area : mLayoutTable)
    {
        // An area whose code has no descriptor is skipped without a widget.
        const auto found = mDescriptorMap.find (area.id);
        if (found != mDescriptorMap.end())
            addWidget (*found->second, area.top, area.left, area.width, area.height);
    }
    mBuilt = true;
    // The bounds are the extents that installWidget gathered during the loop, so the size can be
    // set only after it.
    const auto bounds = getUIBounds();
    setSize (bounds.right, bounds.bottom);
    for (auto& w : mOwnedWidgets)
        w->setBufferedRendering (mBufferedRendering);
    return true;
}

void KXWidgetPluginUI::createWidget (const KXWidgetDescriptor* d, std::unique_ptr<KXWidget>& primary, std::unique_ptr<KXWidget>& secondary)
{
    auto made = KXWidgetFactory::create (d);
    primary = std::move (made.primary);
    secondary = std::move (made.secondary);
}

// The readout, if the factory made one, is installed before the main widget. Both share the help
// entry of d.id, and either may be missing without stopping the other.
void KXWidgetPluginUI::addWidget (const KXWidgetDescriptor& d, int top, int left, int width, int height)
{
    const auto help = mHelpMap.find (d.id);
    const KXWidgetHelpEntry* helpEntry = help != mHelpMap.end() ? &help->second : nullptr;

    std::unique_ptr<KXWidget> primary, secondary;
    createWidget (&d, primary, secondary);

    if (secondary != nullptr)
    {
        // By default the readout sits directly above the control with the same width: a control at
        // top 100 gets a readout at 84, 16 high.
        int t = top - mReadoutHeight, l = left, w = width;
        if (d.type == kFaderType)
        {
            // Dividing by the scale keeps the offset near 9 screen pixels. For top 100 it gives 91
            // at scale 1 and 95 at scale 2 (95.5 cut). The result is stored as a design position,
            // so the scale in force during the build decides it.
            t = (int) ((double) top - 9.0 / mScale);
            l = left - 3;
            w = width + 6;
        }
        if (auto* r = dynamic_cast<KXParameterReadoutWidget*> (secondary.get()))
        {
            r->setTextColour (mReadoutTextColour);
            r->setFontStyleFlags (0);
        }
        // Only the code differs in the copy, so the readout is bound to the same parameters as its
        // control and follows the same changes.
        auto flipped = d;
        flipped.id = secondaryCode (d.id);
        if (auto* installed = installWidget (std::move (secondary), flipped, t, l, w, mReadoutHeight, helpEntry))
            mControlMap[flipped.id] = installed;
    }

    if (primary != nullptr)
    {
        if (auto* installed = installWidget (std::move (primary), d, top, left, width, height, helpEntry))
        {
            // bindWidgetSources must stand first: with d.live in front, the short circuit would
            // leave the sources of a live widget unbound. Readouts do not enter the live list
            // here.
            if (bindWidgetSources (installed, d) || d.live != 0)
                mLiveWidgets.push_back (installed);
            mControlMap[d.id] = installed;
        }
    }
}

KXWidget* KXWidgetPluginUI::installWidget (std::unique_ptr<KXWidget> w, const KXWidgetDescriptor& d,
                                           int top, int left, int width, int height, const KXWidgetHelpEntry* help)
{
    auto* plugIn = getPlugIn();
    // Refused installs still end here: the widget dies with the unique_ptr instead of leaking.
    if (plugIn == nullptr || w == nullptr)
        return nullptr;

    w->setSampleRate ((float) getSampleRate());

    if (d.parameterCount > 0 && d.parameterIds != nullptr)
    {
        // Used only by widgets with several parameters: slot number to parameter index, handed to
        // their one notification target after the loop.
        std::map<uint32_t, int> slots;
        for (int i = 0; i < d.parameterCount; ++i)
        {
            const uint32_t id = d.parameterIds[i];
            // The slot number still advances, so ids { A, unused, B } bind slots 0 and 2.
            if (id == KXWidgetDescriptor::kUnusedId)
                continue;
            const int index = plugIn->findParameterIndex (id);
            // Only the first slot of a widget with one or two parameters supplies the generic
            // target. setPlugIn applies the same rule, so change both together.
            if ((d.parameterCount == 1 || d.parameterCount == 2) && i == 0)
                w->setGenericParameterTarget (plugIn->getParameterTarget (index));
            w->bindParameter (i, (int) id);
            w->setDisplayResolution (plugIn->getParameterStep (index), i);
            w->setDisplayScale (plugIn->getParameterScale (index), i);
            if (takesValueTexts (d.type))
                w->setItemNames (getParameterValueTexts (index));
            w->setParameterMin (plugIn->getParameterMin (index), i);
            w->setParameterMax (plugIn->getParameterMax (index), i);
            w->setParameterDefault (plugIn->getParameterDefault (index), i);
            // The false flag sets the value silently, so a value read from the instance is not
            // sent back to it.
            w->setParameterValue (plugIn->getParameterValue (index), i, false);
            // Without a label the parameter names the widget. With several parameters the name is
            // set once per bound slot, so the last one stays.
            if (d.label == nullptr || d.label[0] == 0)
            {
                char name[128] = {};
                plugIn->copyParameterName (index, name, (int32_t) sizeof (name));
                // Ends the text within the buffer whatever the copy did, which leaves at most 127
                // bytes of name.
                name[sizeof (name) - 1] = 0;
                w->setName (juce::String::fromUTF8 (name));
            }
            // A multimap, since one parameter can drive several widgets, such as a control and its
            // readout.
            mBindings.emplace (index, std::make_pair (w.get(), i));
            // The plain new is deliberate about ownership: the target deletes itself when the
            // widget's notification centre lets it go. It is added after the starting value has
            // been set.
            if (d.parameterCount == 1)
                w->addNotificationTarget (new PluginUIParameterNT (this, index));
            else
                slots[(uint32_t) i] = index;
            if (takesFormattedValues (d.type) && dynamic_cast<KXPopupMenuWidget*> (w.get()) != nullptr)
                w->setItemNames (getFormattedParameterValues (*plugIn, index));
        }
        if (d.parameterCount > 1)
            w->addNotificationTarget (new PluginUIParameterMultipleNT (this, std::move (slots)));
    }

    // A flat popup with a label keeps out of both naming steps: the parameter name above is used
    // only when the label is empty.
    if (d.label != nullptr && d.label[0] != 0 && d.type != kFlatPopupType)
        w->setName (juce::String::fromUTF8 (d.label));
    w->setControlId (d.id);
    if (help != nullptr && help->text != nullptr)
        w->setTooltip (juce::String::fromUTF8 (help->text));

    // The unscaled area is kept on the widget so that setScale starts from design pixels each time
    // and rounding errors do not add up.
    w->setLayoutBounds ({ left, top, width, height });
    const double s = mScale;
    const int x = roundToPixel (left * s);
    const int y = roundToPixel (top * s);
    // The far edges are rounded rather than the size, so neighbours meet exactly. At scale 1.5,
    // left 1 and width 1 give x 2 and right 3, and a neighbour at left 2 starts at 3.
    const int right = roundToPixel ((left + width) * s);
    const int bottom = roundToPixel ((top + height) * s);
    w->setWidgetBounds (x, y, right - x, bottom - y);

    // The extents only grow here, and readouts count too. buildUI and setScale read them through
    // the bounds getters.
    mScaledWidth = std::max (mScaledWidth, right);
    mScaledHeight = std::max (mScaledHeight, bottom);
    mDesignWidth = std::max (mDesignWidth, left + width);
    mDesignHeight = std::max (mDesignHeight, top + height);

    // The plain pointer is taken before the move empties w; it is what the caller enters in its
    // maps.
    auto* installed = w.get();
    addAndMakeVisible (installed);
    mOwnedWidgets.push_back (std::move (w));
    return installed;
}

// Runs at install and again from setPlugIn, because the meter states belong to the instance.
// Unused ids and ids the instance does not know are passed over, and the source's position in the
// list stays its meter slot.
bool KXWidgetPluginUI::bindWidgetSources (KXWidget* w, const KXWidgetDescriptor& d)
{
    auto* plugIn = getPlugIn();
    if (plugIn == nullptr || w == nullptr || d.sourceIds == nullptr)
        return false;
    bool bound = false;
    for (int i = 0; i < d.sourceCount; ++i)
    {
        const uint32_t id = d.sourceIds[i];
        if (id == KXWidgetDescriptor::kUnusedId)
            continue;
        const uint32_t aux = plugIn->findAuxEntryIndex (id);
        if (aux == 0xFFFFFFFFu)
            continue;
        w->setMeterSource (i, plugIn->getAuxEntryState ((int32_t) aux));
        bound = true;

        // Meters of gain reduction (kinds 2 to 4) grow from the far end, in orange.
        const auto* entry = plugIn->getAuxEntry ((int32_t) aux);
        if (auto* meter = dynamic_cast<KXMeterWidget*> (w); meter != nullptr && entry != nullptr && entry->words[0] >= 2
                                                           && entry->words[0] <= 4)
            meter->setMeterStyle (true, true, juce::Colour (0xFFFF9B00));
    }
    return bound;
}

//==============================================================================
void KXWidgetPluginUI::setScale (float requested, bool force)
{
    // Taken as a copy before the extents are zeroed below. Without a host or with an empty design
    // the limit stays at 1000, which also avoids dividing by zero.
    const auto design = getDesignBounds();
    double limit = 1000.0;
    if (auto* host = getUIHost(); host != nullptr && design.getWidth() > 0 && design.getHeight() > 0)
    {
        int aw = 0, ah = 0;
        host->getAvailableSize (aw, ah);
        // The tighter direction wins: 800 x 600 available for a 1000 x 500 design gives min (0.8,
        // 1.2), so a request of 1.0 becomes 0.8.
        limit = std::min ((double) aw / design.getWidth(), (double) ah / design.getHeight());
    }
    const auto s = (float) std::min ((double) requested, limit);
    if (! force && s == mScale)
        return;

    mScale = s;
    // The extents are maxima and could not shrink unless they restart from zero.
    mScaledWidth = mScaledHeight = mDesignWidth = mDesignHeight = 0;
    for (auto* child : getChildren())
    {
        // Children that are not widgets, such as the lasso, have no layout bounds and are skipped.
        auto* w = dynamic_cast<KXWidget*> (child);
        if (w == nullptr)
            continue;
        const auto r = w->getLayoutBounds();
        w->setWidgetBounds (roundToPixel (r.getX() * s), roundToPixel (r.getY() * s),
                            roundToPixel (r.getWidth() * s), roundToPixel (r.getHeight() * s));
        // Hidden widgets are still moved and sized, but they do not count towards the UI or design
        // size, nor therefore towards the next call's limit.
        if (w->isVisible())
        {
            mScaledWidth = std::max (mScaledWidth, (int) ((float) r.getRight() * s));
            mScaledHeight = std::max (mScaledHeight, (int) ((float) r.getBottom() * s));
            mDesignWidth = std::max (mDesignWidth, r.getRight());
            mDesignHeight = std::max (mDesignHeight, r.getBottom());
        }
    }
}

KXRect KXWidgetPluginUI::getUIBounds() { return { 0, 0, mScaledWidth, mScaledHeight }; }
KXRect KXWidgetPluginUI::getDesignBounds() { return { 0, 0, mDesignWidth, mDesignHeight }; }

void KXWidgetPluginUI::availableSizeChanged() { magnificationChanged(); }

std::string KXWidgetPluginUI::getLayoutDump()
{
    std::vector<KXLayoutTableRow> rows;
    const double s = mScale;
    for (auto* child : getChildren())
    {
        auto* w = dynamic_cast<KXWidget*> (child);
        if (w == nullptr)
            continue;
        const auto b = w->getBounds();
        // Converts back to design pixels rounding outwards, so the row covers the whole widget. At
        // scale 2, x 21 and width 10 give left 10 and width ceil (5 + 10.5) - 10 = 6.
        const int left = (int) std::floor (b.getX() / s);
        const int top = (int) std::floor (b.getY() / s);
        const int width = (int) std::ceil (b.getWidth() / s + b.getX() / s) - left;
        const int height = (int) std::ceil (b.getHeight() / s + b.getY() / s) - top;
        rows.push_back ({ w->getControlId(), top, left, width, height });
    }
    return formatLayoutTable (rows);
}

void KXWidgetPluginUI::dumpLayout()
{
    std::fputs (getLayoutDump().c_str(), stdout);
    std::fflush (stdout);
}

//==============================================================================
void KXWidgetPluginUI::setParameterController (IKXParameterController* controller)
{
    mParameterController = controller;
    for (auto& w : mOwnedWidgets)
        w->setParameterController (controller);
}

// Points the existing widgets at another instance without rebuilding. mBindings keeps the indices
// found at install time, so the new instance must number its parameters the same way.
bool KXWidgetPluginUI::setPlugIn (IQRAPlugIn* plugIn)
{
    if (! KXPlugInUI::setPlugIn (plugIn))
        return false;
    if (plugIn != nullptr)
    {
        for (const auto& [code, widget] : mControlMap)
        {
            const auto found = mDescriptorMap.find (code);
            // The map also holds readouts under their flipped codes, which need not have a
            // descriptor.
            if (found == mDescriptorMap.end())
                continue;
            const auto& d = *found->second;
            if ((d.parameterCount == 1 || d.parameterCount == 2) && d.parameterIds != nullptr
                && d.parameterIds[0] != KXWidgetDescriptor::kUnusedId)
                widget->setGenericParameterTarget (plugIn->getParameterTarget (plugIn->findParameterIndex (d.parameterIds[0])));
            bindWidgetSources (widget, d);
        }
    }
    // Targets and sources are switched first, then the values are refreshed.
    refreshAllParameters();
    return true;
}

void KXWidgetPluginUI::setSampleRate (const double& sampleRate)
{
    KXPlugInUI::setSampleRate (sampleRate);
    for (auto& w : mOwnedWidgets)
        w->setSampleRate ((float) sampleRate);
}

void KXWidgetPluginUI::idle()
{
    const auto now = juce::Time::currentTimeMillis();
    if ((double) (now - mLastIdleTick) <= kIdleInterval)
        return;
    // Stored before the instance check, so the interval also applies while there is no instance.
    mLastIdleTick = now;
    auto* plugIn = getPlugIn();
    if (plugIn == nullptr)
        return;
    // Polled before the loop so that the live widgets draw from the records of this tick.
    plugIn->pollMeters();
    for (auto* w : mLiveWidgets)
        if (w->isVisible())
            w->updateFromParameter();
}

void KXWidgetPluginUI::parameterChanged (int index, double value)
{
    KXPlugInUI::parameterChanged (index, value);
    showParameterValue (index, value);
    // Inside a batch the pending flags stay set until parametersChanged clears them together.
    if (! mInBatch)
        finishPendingUpdates();
}

void KXWidgetPluginUI::parameterGestureEnded (int index)
{
    // A value the instance took while the user held the control (a host's lane playing, the
    // blend) was not shown then; nothing brings it again once the control is let go.
    if (auto* plugIn = getPlugIn(); plugIn != nullptr && ! mInBatch)
    {
        showParameterValue (index, plugIn->getParameterValue (index));
        finishPendingUpdates();
    }
}

void KXWidgetPluginUI::showParameterValue (int index, double value)
{
    const auto range = mBindings.equal_range (index);
    for (auto it = range.first; it != range.second; ++it)
    {
        auto* w = it->second.first;
        const int slot = it->second.second;
        // The user's own drag wins over the value that comes back from the instance.
        if (w->isParameterTouched (slot))
            continue;
        // The flag goes up before the value changes, and finishPendingUpdates takes it down. An
        // index with no bindings leaves the loop without doing anything.
        w->setUpdatesPending (true);
        mPendingWidgets.insert (w);
        w->setParameterValue (value, slot, false);
    }
}

// indices and values run in parallel and must both hold count elements. A widget with three slots
// changed in one batch has its pending flag cleared once, not three times.
void KXWidgetPluginUI::parametersChanged (int count, const int* indices, const double* values)
{
    mInBatch = true;
    for (int i = 0; i < count; ++i)
        parameterChanged (indices[i], values[i]);
    finishPendingUpdates();
    // Reset only after the flush, so a parameterChanged call made during it does not start a flush
    // of its own.
    mInBatch = false;
}

void KXWidgetPluginUI::finishPendingUpdates()
{
    // The set is swapped out first, so a widget added while the flags are being cleared lands in
    // the fresh set and does not disturb the loop.
    const auto pending = std::exchange (mPendingWidgets, {});
    for (auto* w : pending)
        w->setUpdatesPending (false);
}

int KXWidgetPluginUI::setParameterHighlight (uint32_t id, bool on, int colourCode)
{
    auto* plugIn = getPlugIn();
    if (plugIn == nullptr)
        return 0;
    // Marks each bound slot, so a control and its readout light up together. The result is 0 in
    // every case.
    const auto range = mBindings.equal_range (plugIn->findParameterIndex (id));
    for (auto it = range.first; it != range.second; ++it)
        it->second.first->setParameterIndicator (it->second.second, on, (unsigned) colourCode);
    return 0;
}

//==============================================================================
KXWidget* KXWidgetPluginUI::findWidget (uint32_t code) const
{
    const auto found = mControlMap.find (code);
    return found != mControlMap.end() ? found->second : nullptr;
}

std::vector<std::pair<KXWidget*, int>> KXWidgetPluginUI::getBindings (int index) const
{
    std::vector<std::pair<KXWidget*, int>> result;
    const auto range = mBindings.equal_range (index);
    for (auto it = range.first; it != range.second; ++it)
        result.push_back (it->second);
    return result;
}

//==============================================================================
void KXWidgetPluginUI::mouseDown (const juce::MouseEvent& e)
{
    // Edit mode takes the mouse before the lasso does, here and in the drag and release handlers.
    if (isEditMode())
    {
        KXEditContainer::mouseDown (e);
        return;
    }
    if (! mLassoSelection)
        return;
    mLassoComponent = std::make_unique<juce::LassoComponent<KXSelectable*>>();
    // The lasso has to be a child of this component before beginLasso, which works in its parent's
    // coordinates.
    addAndMakeVisible (*mLassoComponent);
    mLassoComponent->beginLasso (e, &mLassoSource);
}

void KXWidgetPluginUI::mouseDrag (const juce::MouseEvent& e)
{
    if (isEditMode())
        KXEditContainer::mouseDrag (e);
    else if (mLassoComponent != nullptr)
        mLassoComponent->dragLasso (e);
}

void KXWidgetPluginUI::mouseUp (const juce::MouseEvent& e)
{
    if (isEditMode())
        KXEditContainer::mouseUp (e);
    else if (mLassoComponent != nullptr)
    {
        // The lasso lives for one drag: it is ended first, then deleted, and a drag or release
        // without one does nothing.
        mLassoComponent->endLasso();
        mLassoComponent.reset();
    }
}
