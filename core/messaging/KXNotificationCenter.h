#pragma once

#include "core/messaging/KXRefCount.h"

#include <cstdarg>
#include <cstdint>
#include <mutex>
#include <set>

class KXNotificationCenter;
class KXSimpleDeferredAsyncNotification;

/** An observer of one KXNotificationCenter. */
class KXNotificationTarget
{
public:
    /** Registers with centre when one is given. */
    explicit KXNotificationTarget (KXNotificationCenter* centre = nullptr);

    /** Leaves the old centre (when it differs) and remembers the new one (null allowed). */
    virtual void setNotificationCenter (KXNotificationCenter* centre);

    /** Unregisters from its centre. */
    virtual ~KXNotificationTarget();

    virtual void handleNotification (uint64_t /*id*/) {}

    /** args are the arguments that followed id in notifyWithArguments; read them with va_arg. */
    virtual void handleNotificationWithArguments (uint64_t /*id*/, va_list /*args*/) {}

    KXNotificationCenter* getNotificationCenter() const { return mCentre; }

    KXNotificationTarget (const KXNotificationTarget&) = delete;
    KXNotificationTarget& operator= (const KXNotificationTarget&) = delete;

private:
    KXNotificationCenter* mCentre = nullptr;
};

/** Sends integer notification ids to a set of targets, at once or coalesced on the message thread.

    Ids raised while the centre is held (beginNotificationGroup) or while the same id is being
    dispatched are queued and sent, in ascending order, when the outermost group ends. Ids posted
    with postNotification are collected and sent once each by a single later delivery on the
    message thread.

    A centre is used on the message thread. One that other threads post to as well is constructed
    with serialised = true: every call then takes a recursive lock, so a post and a delivery never
    run at the same time.
*/
class KXNotificationCenter
{
public:
    explicit KXNotificationCenter (bool serialised = false);

    /** Cancels a pending delivery and detaches every target. */
    virtual ~KXNotificationCenter();

    virtual void beginNotificationGroup();

    /** Ends a group; the outermost end sends the queued ids, unless discard drops them. Throws
        std::underflow_error ("KXRefCount over-released") without a matching begin. */
    virtual void endNotificationGroup (bool discard);

    void addTarget (KXNotificationTarget* target);
    void removeTarget (KXNotificationTarget* target);

    /** Takes every target out of the centre and deletes it. */
    void deleteAllTargets();

    void notify (uint64_t id);
    void notifyWithArguments (uint64_t id, ...);
    void postNotification (uint64_t id);

    bool isRegistered (const KXNotificationTarget* target) const;
    size_t getNumTargets() const;

    KXNotificationCenter (const KXNotificationCenter&) = delete;
    KXNotificationCenter& operator= (const KXNotificationCenter&) = delete;

private:
    friend class KXSimpleDeferredAsyncNotification;
    using Lock = std::unique_lock<std::recursive_mutex>;

    Lock lock() const;
    void notifyLocked (uint64_t id);
    void finishDispatch (uint64_t id);
    void deliverDeferred (KXSimpleDeferredAsyncNotification* delivery);

    std::set<KXNotificationTarget*> mTargets;
    std::set<KXNotificationTarget*> mRemoved;
    std::set<uint64_t> mDispatching;
    std::set<uint64_t> mQueued;
    std::set<uint64_t> mDeferred;
    KXRefCount mHold;
    KXSimpleDeferredAsyncNotification* mPending = nullptr;
    int mDispatchDepth = 0;
    const bool mSerialised;
    mutable std::recursive_mutex mMutex;
};
