#include "shell/editors/aax/KXAAXCallGate.h"

#include <algorithm>
#include <vector>

namespace
{
/** What the thread is in, innermost last: a pass of a gate, or a HostCall made from one (no
    pass: the thread was out in the host from there on). */
struct Stay
{
    const KXAAXCallGate* gate;
    KXAAXCallGate::Pass* pass;
};
thread_local std::vector<Stay> tStays;

void leave (const KXAAXCallGate* gate, const KXAAXCallGate::Pass* pass)
{
    const auto it = std::find_if (tStays.rbegin(), tStays.rend(), [&] (const Stay& stay) { return stay.gate == gate && stay.pass == pass; });
    if (it != tStays.rend())
        tStays.erase (std::next (it).base());
}
} // namespace

KXAAXCallGate::~KXAAXCallGate() = default;

bool KXAAXCallGate::countsOnThisThread() const
{
    // The innermost stay of this gate decides: a pass counts the thread in, a HostCall out.
    const auto it = std::find_if (tStays.rbegin(), tStays.rend(), [this] (const Stay& stay) { return stay.gate == this; });
    return it != tStays.rend() && it->pass != nullptr;
}

void KXAAXCallGate::closePassesOnThisThread() const
{
    for (const auto& stay : tStays)
        if (stay.gate == this && stay.pass != nullptr)
            stay.pass->mOpen = false;
}

KXAAXCallGate::Pass::Pass (KXAAXCallGate& gate) : mGate (gate)
{
    const std::lock_guard<std::mutex> lock (gate.mLock);
    if (! gate.mOpen)
        return;
    mEntered = true;
    mOpen = true;
    mCounted = ! gate.countsOnThisThread();
    if (mCounted)
        ++gate.mThreadsInside;
    tStays.push_back ({ &gate, this });
}

KXAAXCallGate::Pass::~Pass()
{
    if (! mEntered)
        return;
    leave (&mGate, this);
    if (! mCounted)
        return;
    const std::lock_guard<std::mutex> lock (mGate.mLock);
    --mGate.mThreadsInside;
    mGate.mPassEnded.notify_all();
}

KXAAXCallGate::HostCall::HostCall (Pass& pass) : mPass (pass)
{
    auto& gate = pass.mGate;
    const std::lock_guard<std::mutex> lock (gate.mLock);
    // A close under way on another thread waits for this pass: a call the host may hold until
    // that thread is free is not begun.
    if (! pass.mOpen || ! gate.mOpen)
        return;
    mOut = true;
    mUncounted = gate.countsOnThisThread();
    if (mUncounted)
    {
        --gate.mThreadsInside;
        gate.mPassEnded.notify_all();
    }
    ++gate.mHostCalls;
    tStays.push_back ({ &gate, nullptr });
}

KXAAXCallGate::HostCall::~HostCall()
{
    if (! mOut)
        return;
    auto& gate = mPass.mGate;
    leave (&gate, nullptr);
    const std::lock_guard<std::mutex> lock (gate.mLock);
    --gate.mHostCalls;
    // Back in our own code inside the pass: a close from now on waits for it again.
    if (mUncounted)
        ++gate.mThreadsInside;
    if (! gate.mOpen)
        gate.closePassesOnThisThread();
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
    closePassesOnThisThread();
    // The closing thread's own pass, if it counts as inside, ends after this returns.
    const int own = countsOnThisThread() ? 1 : 0;
    mPassEnded.wait (lock, [&] { return mThreadsInside <= own; });
}

bool KXAAXCallGate::isOpen() const
{
    const std::lock_guard<std::mutex> lock (mLock);
    return mOpen;
}

bool KXAAXCallGate::hasHostCallInProgress() const
{
    const std::lock_guard<std::mutex> lock (mLock);
    return mHostCalls > 0;
}
