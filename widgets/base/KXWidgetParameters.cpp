// KXWidget: the parameter road (binding, values, gestures, indicators, learn targets).
#include "widgets/base/KXWidget.h"

#include "core/control/targets/KXGenericParameterTarget.h"
#include "core/model/IKXParameterController.h"
#include "core/model/IKXPlugInUI.h"
#include "widgets/base/KXWidgetNotificationTarget.h"

#include <cstdio>

namespace
{
// One switch shared by all widgets. It sits beside each slot's own flag, so flags set while it is
// off are kept and show once it is on again.
bool parameterIndicatorsShown = true;

// False for a negative slot and for a vector not sized yet, which is what lets the getters below
// fall back to a fixed value.
template <typename T>
bool inRange (const std::vector<T>& v, int slot)
{
    return slot >= 0 && static_cast<size_t> (slot) < v.size();
}
} // namespace

// Changes only the shared switch; no widget is repainted from here.
void KXWidget::setParameterIndicatorsEnabled (bool enabled) { parameterIndicatorsShown = enabled; }

void KXWidget::setParameterController (IKXParameterController* controller)
{
    // The old controller lets go of the widget before the new one takes it, so two never hold it
    // at once. Null just detaches.
    if (mParameterController != nullptr)
        mParameterController->detachWidget (this);
    mParameterController = controller;
    if (mParameterController != nullptr)
        mParameterController->attachWidget (this);
}

void KXWidget::bindParameter (int slot, int parameter)
{
    const int n = getNumParameters();
    // A changed slot count drops every binding and indicator, not just the new slots'. With slots
    // 0 and 1 bound to 7 and 9 and the count grown to 3, binding slot 2 to 4 leaves -1, -1, 4, so
    // the caller has to bind all the slots again.
    if (mParameterIndices.size() != static_cast<size_t> (n))
    {
        mParameterIndices.assign (static_cast<size_t> (juce::jmax (0, n)), -1);
        mIndicatorFlags.assign (mParameterIndices.size(), false);
        mIndicatorCodes.assign (mParameterIndices.size(), 0);
    }
    if (slot >= 0 && slot < n)
        mParameterIndices[static_cast<size_t> (slot)] = parameter;
}

int KXWidget::getParameterIndex (int slot) const
{
    // The table keeps the size of the last bindParameter call while the slot count may have
    // changed since, so the slot must pass both limits.
    if (slot >= getNumParameters() || ! inRange (mParameterIndices, slot))
        return -1;
    return mParameterIndices[static_cast<size_t> (slot)];
}

double KXWidget::getParameterValue (int slot)
{
    if (mParameterIndices.empty() || mParameterController == nullptr)
        return 0.0;
    return mParameterController->getParameterValue (static_cast<uint32_t> (getParameterIndex (slot)));
}

// The value is not stored here, only announced, and without notify nothing happens at all. An
// unbound widget tells its notification targets. A bound one under a plug-in UI tells the
// controller, or the targets when it has no controller. A bound one without a plug-in UI reaches
// the value listeners alone; these run last in each case.
void KXWidget::setParameterValueAt (int slot, double value, bool notify)
{
    if (! notify)
        return;

    if (mParameterIndices.empty())
    {
        // The arguments travel as varargs, unchecked by the compiler: their order and types must
        // stay widget, int, double, as KXWidgetNotificationTarget reads them.
        mNotificationCenter.notifyWithArguments (KXWidgetNotificationTarget::kWidgetValueChanged, this, slot, value);
    }
    else if (auto* ui = findPlugInUI())
    {
        const auto id = static_cast<uint32_t> (getParameterIndex (slot));
        const bool inUse = ui->beginUse (id, &value);
        if (mParameterController != nullptr)
        {
            // The depth goes up and down again around the notification, so the two calls must stay
            // paired. Passing this names the widget the change came from.
            mParameterController->adjustEditDepth (true);
            mParameterController->notifyParameterChanged (id, value, this);
            mParameterController->adjustEditDepth (false);
        }
        else
        {
            mNotificationCenter.notifyWithArguments (KXWidgetNotificationTarget::kWidgetValueChanged, this, slot, value);
        }
        // Only a use that beginUse granted is ended.
        if (inUse)
            ui->endUse (id, value);
    }

    // A listener may remove listeners or the widget's owner may react by rebuilding: iterate a copy.
    const auto listeners = valueListeners;
    for (const auto& listener : listeners)
        if (listener)
            listener (this);
}

// Gestures on a slot may nest, and only the outermost pair is reported: begin, begin, end, end
// takes the count through 1, 2, 1, 0, and the host hears the first begin and the last end.
void KXWidget::beginParameterGesture (int slot)
{
    const int n = getNumParameters();
    if (slot < 0 || slot >= n)
        return;
    // Growing the table keeps the counts of gestures still open and starts new slots at 0.
    mTouchCounts.resize (static_cast<size_t> (n), 0);
    ++mWidgetTouchCount;
    if (++mTouchCounts[static_cast<size_t> (slot)] != 1)
        return;

    KXGenericParameterTarget::setArmedTargets (mLearnTargets);

    if (! mParameterIndices.empty())
    {
        const auto id = static_cast<uint32_t> (getParameterIndex (slot));
        // The plug-in UI goes before the controller and gets the id translated to its own index,
        // while the controller gets the id itself. endParameterGesture must choose in the same
        // order, or a touch would be released somewhere else.
        if (auto* ui = findPlugInUI())
            ui->beginParameterGesture (ui->getParameterIndex (id));
        else if (mParameterController != nullptr)
            mParameterController->touchParameter (id);
    }
    if (gestureHandler)
        gestureHandler (this, true, static_cast<unsigned> (slot));
}

void KXWidget::endParameterGesture (int slot)
{
    const int n = getNumParameters();
    if (slot < 0 || slot >= n)
        return;
    mTouchCounts.resize (static_cast<size_t> (n), 0);

    // Developer output: an unbalanced end is a bug in the calling control. The counts go back
    // to 0, so that the slot's next gesture still reaches the host.
    auto& count = mTouchCounts[static_cast<size_t> (slot)];
    const bool stray = --count < 0;
    if (stray)
        std::printf ("Error: param[%d] touches = %d\n", slot, count);
    if (--mWidgetTouchCount < 0)
    {
        std::printf ("Error: widget touches = %d\n", mWidgetTouchCount);
        mWidgetTouchCount = 0;
    }
    // No begin was reported for a stray end, so neither the host nor the gesture handler is told
    // of it.
    if (stray)
    {
        std::fflush (stdout);
        count = 0;
        return;
    }
    if (count != 0)
        return;

    if (! mParameterIndices.empty())
    {
        const auto id = static_cast<uint32_t> (getParameterIndex (slot));
        if (auto* ui = findPlugInUI())
            ui->endParameterGesture (ui->getParameterIndex (id));
        else if (mParameterController != nullptr)
            mParameterController->releaseParameter (id);
    }
    if (gestureHandler)
        gestureHandler (this, false, static_cast<unsigned> (slot));
}

bool KXWidget::isParameterTouched (int slot) const
{
    if (inRange (mTouchCounts, slot))
        return mTouchCounts[static_cast<size_t> (slot)] != 0;
    // A slot without a count of its own, such as -1, asks about the widget as a whole.
    return mWidgetTouchCount != 0;
}

void KXWidget::setSlotValue (std::vector<double>& values, int slot, double value) const
{
    const int n = getNumParameters();
    if (n <= 0)
        return;
    // Setting one slot creates entries for all of them, filled with 0.0. If slot 2 of 3 gets the
    // first maximum, slots 0 and 1 then read 0.0 and no longer the 1.0 that getParameterMax
    // returns for a missing entry, so set every slot's maximum.
    values.resize (static_cast<size_t> (n), 0.0);
    if (inRange (values, slot))
        values[static_cast<size_t> (slot)] = value;
}

void KXWidget::setParameterDefault (double value, int slot) { setSlotValue (mDefaults, slot, value); }
void KXWidget::setParameterMin (double value, int slot) { setSlotValue (mMinimums, slot, value); }
void KXWidget::setParameterMax (double value, int slot) { setSlotValue (mMaximums, slot, value); }

double KXWidget::getParameterDefault (int slot) const
{
    return inRange (mDefaults, slot) ? mDefaults[static_cast<size_t> (slot)] : 0.0;
}

double KXWidget::getParameterMin (int slot) const
{
    return inRange (mMinimums, slot) ? mMinimums[static_cast<size_t> (slot)] : 0.0;
}

double KXWidget::getParameterMax (int slot) const
{
    return inRange (mMaximums, slot) ? mMaximums[static_cast<size_t> (slot)] : 1.0;
}

double KXWidget::clampParameterValue (int slot, double value) const
{
    // The maximum is applied last and wins if the limits cross. In the default range 0 to 1, 1.7
    // becomes 1.0 and -0.3 becomes 0.0.
    return juce::jmin (juce::jmax (value, getParameterMin (slot)), getParameterMax (slot));
}

void KXWidget::setParameterIndicator (int slot, bool on, unsigned code)
{
    // The flags get their size in bindParameter, so an indicator set before any binding is
    // dropped; the slot is refreshed either way.
    if (slot >= 0 && slot < getNumParameters() && inRange (mIndicatorFlags, slot))
    {
        mIndicatorFlags[static_cast<size_t> (slot)] = on;
        mIndicatorCodes[static_cast<size_t> (slot)] = code;
    }
    refreshParameter (slot);
}

bool KXWidget::isParameterIndicatorShown (int slot) const
{
    return parameterIndicatorsShown && slot >= 0 && slot < getNumParameters() && inRange (mIndicatorFlags, slot)
           && mIndicatorFlags[static_cast<size_t> (slot)];
}

// Returns the stored code even while the indicator is hidden, so ask isParameterIndicatorShown
// first.
unsigned KXWidget::getParameterIndicatorCode (int slot) const
{
    return inRange (mIndicatorCodes, slot) ? mIndicatorCodes[static_cast<size_t> (slot)] : 0u;
}

bool KXWidget::offerMouseDownToController (int parameter, const juce::MouseEvent& event)
{
    return mParameterController != nullptr
           && mParameterController->handleParameterMouseDown (static_cast<uint32_t> (parameter), event);
}

void KXWidget::setGenericParameterTarget (KXGenericParameterTarget* target)
{
    // Holds one target at most. The list is armed at the first touch of a slot, so a target set
    // during a gesture waits for the next one.
    mLearnTargets.clear();
    if (target != nullptr)
        mLearnTargets.push_back (target);
}

void KXWidget::addNotificationTarget (KXNotificationTarget* target) { mNotificationCenter.addTarget (target); }
void KXWidget::deleteNotificationTargets() { mNotificationCenter.deleteAllTargets(); }

IKXPlugInUI* KXWidget::findPlugInUI()
{
    // Once found, the UI is remembered and the parents are not searched again. A failed search is
    // not remembered, so a widget that has no parent yet can ask again later.
    if (mPlugInUI != nullptr)
        return mPlugInUI;
    for (auto* c = getParentComponent(); c != nullptr; c = c->getParentComponent())
        if (auto* ui = dynamic_cast<IKXPlugInUI*> (c))
            return mPlugInUI = ui;
    return nullptr;
}

bool KXWidget::isEditInProgress()
{
    if (mParameterController != nullptr && mParameterController->isEditing())
        return true;
    if (auto* ui = findPlugInUI())
        return ui->isInUse();
    return false;
}
