/*
 * Carries an event from the input thread to the listener and holds the state that sources share.
 * sendEvent notes the arrival, copies the listener under the mutex, then applies the enabled flag,
 * the derived class's assignment test and the transformer before calling out. A derived source
 * must therefore store the event that matchesAssignment examines before it calls sendEvent.
 */
#include "core/control/events/KXGenericEventSourceBase.h"

#include "core/support/KXLog.h"

#include <nlohmann/json.hpp>

#include <cmath>

KXGenericEventSourceBase::KXGenericEventSourceBase() = default;
KXGenericEventSourceBase::~KXGenericEventSourceBase() = default;

void KXGenericEventSourceBase::setName (const std::string& name)
{
    std::lock_guard lock (mMutex);
    mSourceName = name;
}

std::string KXGenericEventSourceBase::getName() const
{
    std::lock_guard lock (mMutex);
    return mSourceName;
}

void KXGenericEventSourceBase::setEventListener (Listener listener, const std::string& listenerName)
{
    std::lock_guard lock (mMutex);
    // mSourceName is read directly because getName would lock the same non-recursive mutex a
    // second time.
    logMessage (4, "[%p - %s] KXGenericEventSourceBase::setEventListener '%s' (not empty = %d)\n",
                (void*) this, mSourceName.c_str(), listenerName.c_str(), listener ? 1 : 0);
    mListener = std::move (listener);
    mListenerName = listenerName;
}

KXGenericEventSource::Listener KXGenericEventSourceBase::getListener (std::string* listenerName) const
{
    std::lock_guard lock (mMutex);
    if (listenerName != nullptr)
        *listenerName = mListenerName;
    return mListener;
}

void KXGenericEventSourceBase::toJSON (nlohmann::json& out)
{
    out["transformer"] = {
        { "max", mTransformer.getMaximum() },
        { "min", mTransformer.getMinimum() },
        { "mode", mTransformer.getMode() },
        { "scaler", mTransformer.getScaler() },
        { "step", mTransformer.getStep() },
    };
    out["enabled"] = isEnabled();
}

void KXGenericEventSourceBase::sendEvent (EventType type, double value)
{
    // Set ahead of the checks, so an event that is then filtered out still counts as received.
    mHasReceivedEvent = true;

    std::string listenerName;
    // A copy: the message thread may replace the listener while this one runs.
    auto listener = getListener (&listenerName);
    if (! isEnabled() || ! listener)
        return;
    if (! matchesAssignment())
        return;

    logMessage (4, "[%p - %s] KXGenericEventSourceBase::sendEvent (%d, %g) -> '%s'\n",
                (void*) this, getName().c_str(), (int) type, value, listenerName.c_str());

    // Only set values are mapped: steps stay in normalised units, and an unusable range yields
    // NaN, which the next check drops.
    if (type == kEventSet)
        value = mTransformer.toValue (value);
    if (! std::isfinite (value))
        return;

    listener (type, value);
}

void KXGenericEventSourceBase::callListener (EventType type, double value)
{
    auto listener = getListener();
    listener (type, value);
}
