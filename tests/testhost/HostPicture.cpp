/*
 * Stores the host's view of a plug-in and stamps notices with the circumstances of the thread that
 * delivers them. One mutex guards values, latency and notices, and readers get copies, so they can
 * go through them while other threads keep recording. The automation mark is kept per thread,
 * outside that mutex, and record() reads it on the calling thread.
 */
#include "HostPicture.h"

#include "AudioThread.h"
#include "HostThreads.h"
#include "Output.h"

namespace KXTestHost
{
namespace
{
// A count rather than a flag, so nested scopes stay active until the outermost one ends.
thread_local int tHostAutomationDepth = 0;
}

HostAutomationScope::HostAutomationScope() { ++tHostAutomationDepth; }
HostAutomationScope::~HostAutomationScope() { --tHostAutomationDepth; }
bool HostAutomationScope::active() { return tHostAutomationDepth > 0; }

std::string HostPicture::Notice::describe() const
{
    std::string what = call;
    if (call.find ("restartComponent") != std::string::npos)
        what += text ("(0x%x)", (unsigned) flags);
    else if (index >= 0)
        what += text ("(%d, %.6f)", index, value);
    what += " on " + thread;
    if (onUiThread)
        what += " [UI thread]";
    if (onAudioThread)
        what += " [audio thread]";
    // A plug-in call also raises the general host-call depth, so this narrower case must be tested
    // first.
    if (insidePluginCall)
        what += " [inside a host call]";
    else if (insideHostCall)
        what += " [inside a run-loop callback]";
    if (duringHostAutomation)
        what += " [during the host's automation]";
    return what;
}

void HostPicture::reset (std::vector<double> values, int latency)
{
    // Held across all three changes, so no notice slips in between the new values and the
    // clearing.
    std::lock_guard<std::mutex> guard (mLock);
    mValues = std::move (values);
    mLatency = latency;
    mNotices.clear();
}

void HostPicture::setValue (int index, double value)
{
    std::lock_guard<std::mutex> guard (mLock);
    // An index outside the current values is ignored.
    if (index >= 0 && index < (int) mValues.size())
        mValues[(size_t) index] = value;
}

void HostPicture::setValues (std::vector<double> values)
{
    std::lock_guard<std::mutex> guard (mLock);
    mValues = std::move (values);
}

void HostPicture::setLatency (int latency)
{
    std::lock_guard<std::mutex> guard (mLock);
    mLatency = latency;
}

std::vector<double> HostPicture::values() const
{
    std::lock_guard<std::mutex> guard (mLock);
    return mValues;
}

int HostPicture::latency() const
{
    std::lock_guard<std::mutex> guard (mLock);
    return mLatency;
}

void HostPicture::record (Notice notice)
{
    // These describe the calling thread and overwrite what the caller put there. They are gathered
    // before the lock is taken, which keeps the locked part down to the append.
    notice.thread = currentThreadLabel();
    notice.onUiThread = onUiThread();
    notice.onAudioThread = AudioThread::isAudioThread();
    notice.insideHostCall = HostCallScope::depth() > 0;
    notice.insidePluginCall = HostCallScope::pluginCallDepth() > 0;
    notice.duringHostAutomation = HostAutomationScope::active();
    std::lock_guard<std::mutex> guard (mLock);
    mNotices.push_back (std::move (notice));
}

std::vector<HostPicture::Notice> HostPicture::notices() const
{
    std::lock_guard<std::mutex> guard (mLock);
    return mNotices;
}

void HostPicture::clearNotices()
{
    std::lock_guard<std::mutex> guard (mLock);
    mNotices.clear();
}
} // namespace KXTestHost
