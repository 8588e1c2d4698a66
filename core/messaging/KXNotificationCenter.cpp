/*
 * Delivers integer ids to registered targets, either at once, when a group hold ends, or through
 * one posted message. These routes meet in notifyLocked, which walks a snapshot of the targets and
 * checks each pointer against the live sets before using it, so handlers may add, remove or delete
 * targets meanwhile. Target and centre point at each other, and either side can break the link;
 * the calls that do so re-enter the other side and stop when nothing is left to undo.
 */
#include "core/messaging/KXNotificationCenter.h"

#include "core/messaging/KXPortableMessage.h"
#include "core/messaging/KXPortableMessageDispatcher.h"

#include <vector>

/** The posted delivery of a centre's deferred ids. */
class KXSimpleDeferredAsyncNotification : public KXPortableMessage
{
public:
    explicit KXSimpleDeferredAsyncNotification (KXNotificationCenter* centre) : mCentre (centre) {}

    void deliver() override
    {
        // A cancelled message must not touch mCentre: the centre's destructor cancels it, and the
        // message may outlive the centre.
        if (mValid)
            mCentre->deliverDeferred (this);
    }

    void cancel() override { mValid = false; }

private:
    KXNotificationCenter* mCentre;
    bool mValid = true;
};

//==============================================================================
KXNotificationTarget::KXNotificationTarget (KXNotificationCenter* centre)
{
    // addTarget stores the pointer back through setNotificationCenter, which resolves to this
    // class's version during construction, even if a subclass overrides it.
    if (centre != nullptr)
        centre->addTarget (this);
}

void KXNotificationTarget::setNotificationCenter (KXNotificationCenter* centre)
{
    if (mCentre != nullptr && mCentre != centre)
    {
        auto* old = mCentre;
        // Cleared first so that the nested removeTarget, which still finds us registered, erases
        // us without calling back here.
        mCentre = nullptr;
        old->removeTarget (this);
        // removeTarget only acts on targets that still name it; make sure the set forgets us.
    }
    mCentre = centre;
}

KXNotificationTarget::~KXNotificationTarget()
{
    if (mCentre != nullptr)
        mCentre->removeTarget (this);
}

//==============================================================================
KXNotificationCenter::KXNotificationCenter (bool serialised) : mSerialised (serialised) {}

KXNotificationCenter::~KXNotificationCenter()
{
    auto guard = lock();
    if (mPending != nullptr)
        mPending->cancel();
    mPending = nullptr;
    // With the set emptied first, the removeTarget each target calls in return finds nothing
    // registered and leaves at once.
    const auto targets = mTargets;
    mTargets.clear();
    for (auto* t : targets)
        t->setNotificationCenter (nullptr);
}

KXNotificationCenter::Lock KXNotificationCenter::lock() const
{
    // An unserialised centre gets an empty lock that owns no mutex, so guards cost no locking
    // there.
    return mSerialised ? Lock (mMutex) : Lock();
}

void KXNotificationCenter::beginNotificationGroup()
{
    auto guard = lock();
    mHold.retain();
}

void KXNotificationCenter::endNotificationGroup (bool discard)
{
    auto guard = lock();
    if (! mHold.release())
        return;

    // Taken out before sending: a handler that raises the id being sent queues it into the fresh
    // set, not the one being walked.
    auto queued = std::move (mQueued);
    mQueued.clear();
    if (! discard)
        for (auto id : queued)
            notifyLocked (id);
}

void KXNotificationCenter::addTarget (KXNotificationTarget* target)
{
    if (target == nullptr)
        return;
    auto guard = lock();
    // A new target can get the address of a deleted one; a stale entry would make a running
    // dispatch skip it.
    mRemoved.erase (target);
    if (mTargets.insert (target).second)
        target->setNotificationCenter (this);
}

void KXNotificationCenter::removeTarget (KXNotificationTarget* target)
{
    if (target == nullptr)
        return;
    auto guard = lock();
    const bool registered = mTargets.count (target) != 0;
    if (target->getNotificationCenter() != this && ! registered)
        return;
    mRemoved.insert (target);
    if (registered)
    {
        mTargets.erase (target);
        if (target->getNotificationCenter() == this)
            target->setNotificationCenter (nullptr);
    }
}

void KXNotificationCenter::deleteAllTargets()
{
    std::set<KXNotificationTarget*> targets;
    {
        // Only the swap runs under this lock. The entries in mRemoved keep a dispatch in progress
        // from calling targets deleted below.
        auto guard = lock();
        targets.swap (mTargets);
        for (auto* t : targets)
            mRemoved.insert (t);
    }
    for (auto* t : targets)
        delete t;
}

bool KXNotificationCenter::isRegistered (const KXNotificationTarget* target) const
{
    auto guard = lock();
    return mTargets.count (const_cast<KXNotificationTarget*> (target)) != 0;
}

size_t KXNotificationCenter::getNumTargets() const
{
    auto guard = lock();
    return mTargets.size();
}

void KXNotificationCenter::notify (uint64_t id)
{
    auto guard = lock();
    notifyLocked (id);
}

void KXNotificationCenter::finishDispatch (uint64_t id)
{
    mDispatching.erase (id);
    // Only the outermost dispatch may forget removals: an outer dispatch still walks a snapshot
    // that can hold a target deleted inside a nested one.
    if (--mDispatchDepth == 0)
        mRemoved.clear();
}

void KXNotificationCenter::notifyLocked (uint64_t id)
{
    // Only the same id is held back: a handler of 5 that notifies 7 runs 7 at once, at depth 2,
    // while notifying 5 again queues it.
    if (mHold.isHeld() || mDispatching.count (id) != 0)
    {
        mQueued.insert (id);
        return;
    }

    mDispatching.insert (id);
    ++mDispatchDepth;
    const std::vector<KXNotificationTarget*> snapshot (mTargets.begin(), mTargets.end());
    try
    {
        for (auto* t : snapshot)
            if (mRemoved.count (t) == 0 && mTargets.count (t) != 0)
                t->handleNotification (id);
    }
    catch (...)
    {
        finishDispatch (id);
        throw;
    }
    finishDispatch (id);
}

void KXNotificationCenter::notifyWithArguments (uint64_t id, ...)
{
    auto guard = lock();
    // Dropped, not queued: the variable arguments do not outlive this call.
    if (mHold.isHeld() || mDispatching.count (id) != 0)
        return;

    mDispatching.insert (id);
    ++mDispatchDepth;
    const std::vector<KXNotificationTarget*> snapshot (mTargets.begin(), mTargets.end());
    va_list args;
    va_start (args, id);
    try
    {
        for (auto* t : snapshot)
        {
            if (mRemoved.count (t) != 0 || mTargets.count (t) == 0)
                continue;
            va_list copy;
            // Reading a va_list consumes it, so each target gets its own copy.
            va_copy (copy, args);
            t->handleNotificationWithArguments (id, copy);
            va_end (copy);
            // Checked again because the first handler may have removed or deleted this target.
            if (mTargets.count (t) != 0 && mRemoved.count (t) == 0)
                t->handleNotification (id);
        }
    }
    catch (...)
    {
        va_end (args);
        // Without this the id would stay marked as dispatching, and later calls with it would be
        // dropped or only queued.
        finishDispatch (id);
        throw;
    }
    va_end (args);
    finishDispatch (id);
}

void KXNotificationCenter::postNotification (uint64_t id)
{
    auto guard = lock();
    // A set, so posting 3, 3, 1 before the delivery sends 1, then 3, once each.
    mDeferred.insert (id);
    if (mPending != nullptr)
        return;

    auto* delivery = new KXSimpleDeferredAsyncNotification (this);
    mPending = delivery;
    // A refused post has already destroyed the delivery; never keep pointing at it. The ids stay
    // waiting for the next post that gets through.
    if (KXPortableMessageDispatcher::getInstance().dispatch (delivery, true) == nullptr)
        mPending = nullptr;
}

void KXNotificationCenter::deliverDeferred (KXSimpleDeferredAsyncNotification* delivery)
{
    auto guard = lock();
    if (mPending == delivery)
        mPending = nullptr;
    // Ids posted by handlers from here on start a new set and, with mPending cleared, a new
    // delivery. If a group is open, notifyLocked moves these ids to mQueued.
    auto ids = std::move (mDeferred);
    mDeferred.clear();
    for (auto id : ids)
        notifyLocked (id);
}
