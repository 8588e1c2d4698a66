/*
 * Turns source events into value changes on a target and keeps the process-wide record of
 * registered and armed targets. A listener posts each event to the message dispatcher with a weak
 * handle; deliver later locks that handle, checks its target pointer and calls handleEvent, which
 * changes the value and then notifies the target's observers. The registry functions share one
 * state object, change it under its mutex and announce the change after releasing it.
 */
#include "core/control/targets/KXGenericParameterTarget.h"

#include "core/messaging/KXPortableMessageDispatcher.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace
{
// The mutex guards the three containers, which do not own their targets. It is not recursive, so
// code holding it must not call the registry functions.
struct LearnState
{
    KXNotificationCenter centre { true };
    std::mutex mutex;
    std::map<std::string, KXGenericParameterTarget*> byAddress;
    // Compared by pointer only and never dereferenced, so isLiveTarget can be asked about a
    // pointer whose target is already gone.
    std::set<const KXGenericParameterTarget*> live;
    std::vector<KXGenericParameterTarget*> armed;
};

LearnState& getLearnState()
{
    // Kept to the end of the process: targets may still unregister from static destructors.
    static auto* state = new LearnState();
    return *state;
}

// Created at load, as the process's other process-wide objects.
[[maybe_unused]] const auto& kLearnStateAtLoad = getLearnState();
} // namespace

KXGenericParameterTarget::KXGenericParameterTarget() : mHandle (std::make_shared<Handle>())
{
    mHandle->target = this;
}

// Leaves byAddress and live alone: getAddress is pure virtual at this level, so a derived class
// has to unregister in its own destructor, while its override still works.
KXGenericParameterTarget::~KXGenericParameterTarget()
{
    stopEventDelivery();

    auto& state = getLearnState();
    bool armedChanged = false;
    {
        std::lock_guard lock (state.mutex);
        const auto before = state.armed.size();
        std::erase (state.armed, this);
        armedChanged = state.armed.size() != before;
    }
    if (armedChanged)
        state.centre.postNotification (kLearnNotifyArmedTargetsChanged);

    // Comes after the cut above, so an event the source posted late finds a null target and does
    // not reach handleEvent.
    mEventSource.reset();
}

void KXGenericParameterTarget::stopEventDelivery()
{
    std::lock_guard lock (mHandle->mutex);
    mHandle->target = nullptr;
}

void KXGenericParameterTarget::handleEvent (KXGenericEventSource::EventType type, double value)
{
    switch (type)
    {
        case KXGenericEventSource::kEventSet:
            if (std::isfinite (value))
                setValue (value);
            break;
        case KXGenericEventSource::kEventStepUp: stepRelative (value); break;
        case KXGenericEventSource::kEventStepDown: stepRelative (-value); break;
        // Any non-zero value toggles to 0.0: 0.3 gives 0.0, and the next toggle gives 1.0.
        case KXGenericEventSource::kEventToggle: setValue (getValue() == 0.0 ? 1.0 : 0.0); break;
        case KXGenericEventSource::kEventTrigger: trigger (value); break;
        default: break;
    }
    // Sent even when the switch changed nothing, as for a non-finite set value or an unhandled
    // type.
    notify ((uint64_t) type);
}

void KXGenericParameterTarget::setEventSource (std::unique_ptr<KXGenericEventSource> source)
{
    mEventSource = std::move (source);
    mEventSourceEnabled = mEventSource == nullptr || mEventSource->isEnabled();
    eventSourceChanged();
    getLearnNotificationCenter().postNotification (kLearnNotifyEventSourceChanged);
}

void KXGenericParameterTarget::stepRelative (double delta)
{
    if (mEventSource == nullptr)
        return;

    const auto& transformer = mEventSource->getTransformer();
    // At position 0.95 a delta of 0.1 gives 1.05, which is clamped to 1.0 below before it is
    // mapped back to a value.
    const double position = transformer.toNormalised (getValue()) + delta;
    if (! std::isfinite (position))
        return;

    double value = transformer.toValue (std::clamp (position, 0.0, 1.0));
    if (! std::isfinite (value))
        return;

    // The transformer's range and step rounding may reach past the parameter's own range.
    const double lo = getMinimum();
    const double hi = getMaximum();
    // std::clamp is undefined when lo is above hi, so a reversed or non-finite range leaves the
    // value as the transformer gave it.
    if (std::isfinite (lo) && std::isfinite (hi) && lo <= hi)
        value = std::clamp (value, lo, hi);
    setValue (value);
}

KXGenericEventSource::Listener KXGenericParameterTarget::makeEventListener()
{
    std::weak_ptr<Handle> handle = mHandle;
    return [handle] (KXGenericEventSource::EventType type, double value) {
        KXPortableMessageDispatcher::getInstance().post (
            makePortableLambdaMessage ([handle, type, value] { deliver (handle, type, value); }));
    };
}

void KXGenericParameterTarget::deliver (const std::weak_ptr<Handle>& weak, KXGenericEventSource::EventType type, double value)
{
    auto handle = weak.lock();
    if (handle == nullptr)
        return;
    // Held throughout handleEvent, which is what makes stopEventDelivery on another thread wait.
    // The local shared pointer keeps the mutex alive until this lock is released.
    std::lock_guard lock (handle->mutex);
    if (handle->target != nullptr)
        handle->target->handleEvent (type, value);
}

//==============================================================================
KXNotificationCenter& KXGenericParameterTarget::getLearnNotificationCenter()
{
    return getLearnState().centre;
}

void KXGenericParameterTarget::registerTarget (KXGenericParameterTarget* target)
{
    if (target == nullptr)
        return;
    auto& state = getLearnState();
    const auto address = target->getAddress();
    {
        std::lock_guard lock (state.mutex);
        state.byAddress[address] = target;
        state.live.insert (target);
    }
    state.centre.postNotification (kLearnNotifyTargetsChanged);
}

void KXGenericParameterTarget::unregisterTarget (KXGenericParameterTarget* target)
{
    auto& state = getLearnState();
    if (target == nullptr)
        return;
    const auto address = target->getAddress();
    bool erased = false;
    {
        std::lock_guard lock (state.mutex);
        state.live.erase (target);
        // The pointer check matters when another target has since registered under the same
        // address: that newer entry stays, and no notification is sent.
        if (auto it = state.byAddress.find (address); it != state.byAddress.end() && it->second == target)
        {
            state.byAddress.erase (it);
            erased = true;
        }
    }
    // Observers hear of it before the target is gone.
    if (erased)
        state.centre.notify (kLearnNotifyTargetsChanged);
}

KXGenericParameterTarget* KXGenericParameterTarget::findTarget (const std::string& address)
{
    auto& state = getLearnState();
    std::lock_guard lock (state.mutex);
    auto it = state.byAddress.find (address);
    return it != state.byAddress.end() ? it->second : nullptr;
}

bool KXGenericParameterTarget::isLiveTarget (const KXGenericParameterTarget* target)
{
    auto& state = getLearnState();
    std::lock_guard lock (state.mutex);
    return state.live.count (target) > 0;
}

void KXGenericParameterTarget::setArmedTarget (KXGenericParameterTarget* target)
{
    setArmedTargets ({ target });
}

void KXGenericParameterTarget::setArmedTargets (const std::vector<KXGenericParameterTarget*>& targets)
{
    auto& state = getLearnState();
    {
        std::lock_guard lock (state.mutex);
        // Order counts: going from {A, B} to {B, A} is a change and is announced.
        if (state.armed == targets)
            return;
        state.armed = targets;
    }
    state.centre.postNotification (kLearnNotifyArmedTargetsChanged);
}

std::vector<KXGenericParameterTarget*> KXGenericParameterTarget::getArmedTargets()
{
    auto& state = getLearnState();
    std::lock_guard lock (state.mutex);
    return state.armed;
}
