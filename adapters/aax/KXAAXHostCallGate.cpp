/*
 * Counts the threads that are inside host calls so that closing can wait for them. A Pass checks
 * the gate and enters under its lock, and a per-thread list tells nested passes from the outermost
 * one, which alone changes the count.
 */
#include "adapters/aax/KXAAXHostCallGate.h"

#include <algorithm>
#include <vector>

namespace
{
/** The gates whose passes the thread is inside, once per pass. */
thread_local std::vector<const KXAAXHostCallGate*> tPasses;
} // namespace

KXAAXHostCallGate::~KXAAXHostCallGate() = default;

int KXAAXHostCallGate::passesOnThisThread() const
{
    return static_cast<int> (std::count (tPasses.begin(), tPasses.end(), this));
}

KXAAXHostCallGate::Pass::Pass (KXAAXHostCallGate& gate) : mGate (gate)
{
    const std::lock_guard<std::mutex> lock (gate.mLock);
    if (! gate.mOpen)
        return;
    mOpen = true;
    mOutermost = gate.passesOnThisThread() == 0;
    if (mOutermost)
        ++gate.mThreadsInside;
    tPasses.push_back (&gate);
}

KXAAXHostCallGate::Pass::~Pass()
{
    if (! mOpen)
        return;
    // The search runs from the back to remove the innermost entry; base() of the following reverse
    // iterator points at that same element.
    const auto it = std::find (tPasses.rbegin(), tPasses.rend(), &mGate);
    if (it != tPasses.rend())
        tPasses.erase (std::next (it).base());
    if (! mOutermost)
        return;
    const std::lock_guard<std::mutex> lock (mGate.mLock);
    --mGate.mThreadsInside;
    mGate.mPassEnded.notify_all();
}

void KXAAXHostCallGate::open()
{
    const std::lock_guard<std::mutex> lock (mLock);
    mOpen = true;
}

void KXAAXHostCallGate::close()
{
    std::unique_lock<std::mutex> lock (mLock);
    mOpen = false;
    // The closing thread's own pass, if it is inside one, ends after this returns.
    const int own = passesOnThisThread() > 0 ? 1 : 0;
    // If the closing thread and one other are inside, the count is 2 and own is 1, so the wait
    // ends once the other thread leaves.
    mPassEnded.wait (lock, [&] { return mThreadsInside <= own; });
}

bool KXAAXHostCallGate::isOpen() const
{
    const std::lock_guard<std::mutex> lock (mLock);
    return mOpen;
}
