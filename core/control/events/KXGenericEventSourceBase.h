#pragma once

#include "core/control/events/KXGenericEventSource.h"

#include <atomic>
#include <mutex>

/** The parts every event source shares: listener, names, transformer, the enabled flag and the
    has-received-event flag, and the path of an event to the listener.

    The transformer is set up on the message thread before the source is bound to a listener and
    is read on the input thread: change it only while no listener is set.
*/
class KXGenericEventSourceBase : public KXGenericEventSource
{
public:
    KXGenericEventSourceBase();
    ~KXGenericEventSourceBase() override;

    void setName (const std::string& name) override;
    std::string getName() const;

    /** Logs the binding (level 4), then stores the listener and its name. */
    void setEventListener (Listener listener, const std::string& listenerName) override;

    bool hasReceivedEvent() override { return mHasReceivedEvent.load(); }
    KXEventTransformer& getTransformer() override { return mTransformer; }
    bool isEnabled() override { return mEnabled.load(); }
    void setEnabled (bool enabled) override { mEnabled = enabled; }

    /** Writes "transformer" and "enabled". */
    void toJSON (nlohmann::json& out) override;

    /** Marks an event as received; when the source is enabled, has a listener and the last event
        matches the assignment, passes the event on (a set value transformed first). Events whose
        value is not finite are dropped. */
    void sendEvent (EventType type, double value);

    /** Calls the listener; throws std::bad_function_call when none is set. */
    void callListener (EventType type, double value);

protected:
    void setHasReceivedEvent (bool received) { mHasReceivedEvent = received; }

    KXEventTransformer mTransformer;

private:
    Listener getListener (std::string* listenerName = nullptr) const;

    mutable std::mutex mMutex; // listener and names: set on the message thread, read on the input thread
    Listener mListener;
    std::string mListenerName;
    std::string mSourceName;
    std::atomic<bool> mEnabled { true };
    std::atomic<bool> mHasReceivedEvent { false };
};
