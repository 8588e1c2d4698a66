#pragma once

#include "core/control/events/KXGenericEventSource.h"
#include "core/messaging/KXNotificationCenter.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

/** Something an event source can drive: a value with its range and taper, a name for display
    and an address that identifies it. It turns the events of its (owned) event source into
    value changes and tells its own observers of each handled event (id = the event type).

    Targets register by address in a process-wide registry, and the user interface may arm
    some of them (the ones a mapping is being made for). Registry and arming changes are
    announced on the learn notification centre. The registry and the armed list are safe to use
    from any thread; a target's value operations and handleEvent run on the message thread.

    Events from a source reach the target through makeEventListener: the listener posts each
    event to the message thread holding only a weak handle, so an event posted for a target
    that is destroyed before delivery does nothing.
*/
class KXGenericParameterTarget : public KXNotificationCenter
{
public:
    /** Notification ids of the learn centre. */
    static constexpr uint64_t kLearnNotifyArmedTargetsChanged = 2000;
    static constexpr uint64_t kLearnNotifyTargetsChanged = 2003;
    static constexpr uint64_t kLearnNotifyEventSourceChanged = 2004;

    KXGenericParameterTarget();

    /** Leaves the armed list (posting 2000 when it changed), deletes the event source and
        cuts every event still on its way to this target. */
    ~KXGenericParameterTarget() override;

    /** Hook: the event source was replaced. */
    virtual void eventSourceChanged() {}

    virtual std::string getAddress() = 0;

    /** The address unless overridden. */
    virtual std::string getDisplayName() { return getAddress(); }

    virtual int getNumNameComponents() = 0;
    virtual std::string getNameComponent (int level) = 0;
    virtual std::string getGroupName() = 0;
    virtual std::string getValueText() = 0;
    virtual double getMaximum() = 0;
    virtual double getMinimum() = 0;
    virtual double getDefault() = 0;

    /** The taper code, which is also the transformer mode. */
    virtual uint32_t getMode() = 0;
    virtual double getStep() = 0;
    virtual double getScaler() = 0;
    virtual int getUnitType() = 0;
    virtual std::string getUnitText() = 0;
    virtual double getValue() = 0;
    virtual void setValue (double value) = 0;
    virtual void trigger (double /*value*/) {}

    /** Sets, steps, toggles or triggers the value; then notify (type). A set value that is not
        finite changes nothing. Message thread. */
    virtual void handleEvent (KXGenericEventSource::EventType type, double value);

    //==============================================================================
    /** Deletes the previous source, takes source (may be null), caches its enabled flag, calls
        eventSourceChanged and posts 2004. Not while events are delivered to the target. */
    void setEventSource (std::unique_ptr<KXGenericEventSource> source);
    KXGenericEventSource* getEventSource() const { return mEventSource.get(); }

    /** The source's enabled flag as it was when the source was set (true without one). */
    bool isEventSourceEnabled() const { return mEventSourceEnabled; }

    /** Moves the value by delta in the normalised units of the source's transformer, clamped to
        the target's range; does nothing without a source or without a usable mapping. */
    void stepRelative (double delta);

    /** A listener for an event source: posts each event to the message thread, where it reaches
        handleEvent while this target lives. Callable from any thread. */
    KXGenericEventSource::Listener makeEventListener();

    //==============================================================================
    /** Enters target under its address (replacing another target of that address) and posts
        2003. Null does nothing. */
    static void registerTarget (KXGenericParameterTarget* target);

    /** Forgets target; when it is the one registered under its address, erases that entry and
        sends 2003 at once. */
    static void unregisterTarget (KXGenericParameterTarget* target);

    /** The target registered under address, or null. */
    static KXGenericParameterTarget* findTarget (const std::string& address);

    /** Whether target is registered and not yet unregistered. */
    static bool isLiveTarget (const KXGenericParameterTarget* target);

    /** Arms exactly target; posts 2000 unless that was already so. */
    static void setArmedTarget (KXGenericParameterTarget* target);

    /** Arms exactly targets, in that order; posts 2000 unless that was already so. */
    static void setArmedTargets (const std::vector<KXGenericParameterTarget*>& targets);

    static std::vector<KXGenericParameterTarget*> getArmedTargets();

    /** The process-wide centre of the learn notifications (safe to post to from any thread). */
    static KXNotificationCenter& getLearnNotificationCenter();

protected:
    /** Cuts events on their way to this target, waiting for one being delivered. A derived class
        calls it first in its destructor, so that no event reaches a half-destroyed target. */
    void stopEventDelivery();

private:
    struct Handle
    {
        std::recursive_mutex mutex;
        KXGenericParameterTarget* target = nullptr;
    };

    static void deliver (const std::weak_ptr<Handle>& handle, KXGenericEventSource::EventType type, double value);

    std::shared_ptr<Handle> mHandle;
    bool mEventSourceEnabled = true;
    std::unique_ptr<KXGenericEventSource> mEventSource;
};
