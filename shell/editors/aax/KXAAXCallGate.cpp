#include "shell/editors/aax/KXAAXCallGate.h"

#include <algorithm>
#include <vector>

namespace
{
/** The gates whose passes the thread is inside, once per pass. */
thread_local std::vector<const KXAAXCallGate*> tPasses;
} // namespace

KXAAXCallGate::~KXAAXCallGate() = default;

int KXAAXCallGate::passesOnThisThread() const
{
    return static_cast<int> (std::count (tPasses.begin(), tPasses.end(), this));
}

KXAAXCallGate::Pass::Pass (KXAAXCallGate& gate) : mGate (gate)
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

KXAAXCallGate::Pass::~Pass()
{
    if (! mOpen)
        return;
    const auto it = std::find (tPasses.rbegin(), tPasses.rend(), &mGate);
    if (it != tPasses.rend())
        tPasses.erase (std::next (it).base());
    if (! mOutermost)
        return;
    const std::lock_guard<std::mutex> lock (mGate.mLock);
    --mGate.mThreadsInside;
    mGate.mPassEnded.notify_all();
}

void KXAAXCallGate::open()
{
    const std::lock_guard<std::mutex> lock (mLock);
    mOpen = true;
}

void KXAAXCallGate::close()
{
    std::unique_lock<std::mutex> lock (mLock);
    mOpen = false;
    // The closing thread's own pass, if it is inside one, ends after this returns.
    const int own = passesOnThisThread() > 0 ? 1 : 0;
    mPassEnded.wait (lock, [&] { return mThreadsInside <= own; });
}

bool KXAAXCallGate::isOpen() const
{
    const std::lock_guard<std::mutex> lock (mLock);
    return mOpen;
}
