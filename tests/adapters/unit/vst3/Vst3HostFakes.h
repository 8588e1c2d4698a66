#pragma once

// Small stand-ins for what a VST 3 host hands an effect: an in-memory stream (optionally with
// stream attributes), an attribute list, a component handler that records what it is told,
// parameter-change queues, and audio buffers for ProcessData.

#include "adapters/vst3/KXShellVST3.h"
#include "core/messaging/KXPortableMessageDispatcher.h"
#include "tests/support/MessageThreadHelpers.h"

#include "base/source/fobject.h"
#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstattributes.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"

#include <juce_core/juce_core.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace KXVst3Test
{
using namespace Steinberg;
using namespace Steinberg::Vst;

inline std::string toUtf8 (const TChar* text)
{
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)))
        .toStdString();
}

inline std::vector<TChar> toUtf16 (const std::string& text)
{
    std::vector<TChar> out (text.size() * 2 + 2, 0);
    juce::String::fromUTF8 (text.c_str())
        .copyToUTF16 (reinterpret_cast<juce::CharPointer_UTF16::CharType*> (out.data()), out.size() * sizeof (TChar));
    return out;
}

//==============================================================================
/** Strings and integers by key. */
class FakeAttributeList : public FObject, public IAttributeList
{
public:
    tresult PLUGIN_API setInt (AttrID id, int64 value) override
    {
        mInts[id] = value;
        return kResultTrue;
    }
    tresult PLUGIN_API getInt (AttrID id, int64& value) override
    {
        auto it = mInts.find (id);
        if (it == mInts.end())
            return kResultFalse;
        value = it->second;
        return kResultTrue;
    }
    tresult PLUGIN_API setFloat (AttrID, double) override { return kResultFalse; }
    tresult PLUGIN_API getFloat (AttrID, double&) override { return kResultFalse; }
    tresult PLUGIN_API setString (AttrID id, const TChar* string) override
    {
        mStrings[id] = toUtf8 (string);
        return kResultTrue;
    }
    tresult PLUGIN_API getString (AttrID id, TChar* string, uint32 sizeInBytes) override
    {
        auto it = mStrings.find (id);
        if (it == mStrings.end())
            return kResultFalse;
        const auto utf16 = toUtf16 (it->second);
        const size_t units = std::min<size_t> (utf16.size(), sizeInBytes / sizeof (TChar));
        std::copy_n (utf16.begin(), units, string);
        if (units > 0)
            string[units - 1] = 0;
        return kResultTrue;
    }
    tresult PLUGIN_API setBinary (AttrID, const void*, uint32) override { return kResultFalse; }
    tresult PLUGIN_API getBinary (AttrID, const void*&, uint32&) override { return kResultFalse; }

    void putString (const std::string& key, const std::string& value) { mStrings[key] = value; }
    void putInt (const std::string& key, int64 value) { mInts[key] = value; }

    OBJ_METHODS (FakeAttributeList, FObject)
    DEFINE_INTERFACES
        DEF_INTERFACE (IAttributeList)
    END_DEFINE_INTERFACES (FObject)
    REFCOUNT_METHODS (FObject)

private:
    std::map<std::string, std::string> mStrings;
    std::map<std::string, int64> mInts;
};

//==============================================================================
/** A seekable in-memory IBStream; with attributes it also offers IStreamAttributes. */
class FakeStream : public FObject, public IBStream, public IStreamAttributes
{
public:
    FakeStream() = default;
    explicit FakeStream (std::vector<uint8_t> bytes) : mBytes (std::move (bytes)) {}

    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        if (onRead)
            onRead();
        const auto available = static_cast<int64> (mBytes.size()) - mPosition;
        const auto n = static_cast<int32> (std::max<int64> (0, std::min<int64> (numBytes, available)));
        if (n > 0)
            std::memcpy (buffer, mBytes.data() + mPosition, static_cast<size_t> (n));
        mPosition += n;
        if (numBytesRead != nullptr)
            *numBytesRead = n;
        return kResultOk;
    }
    tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        if (numBytes < 0)
            return kInvalidArgument;
        const auto end = static_cast<size_t> (mPosition + numBytes);
        if (mBytes.size() < end)
            mBytes.resize (end);
        std::memcpy (mBytes.data() + mPosition, buffer, static_cast<size_t> (numBytes));
        mPosition += numBytes;
        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;
        return kResultOk;
    }
    tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override
    {
        int64 target = pos;
        if (mode == kIBSeekCur)
            target = mPosition + pos;
        else if (mode == kIBSeekEnd)
            target = static_cast<int64> (mBytes.size()) + pos;
        if (target < 0)
            return kInvalidArgument;
        mPosition = target;
        if (result != nullptr)
            *result = mPosition;
        return kResultOk;
    }
    tresult PLUGIN_API tell (int64* pos) override
    {
        if (pos == nullptr)
            return kInvalidArgument;
        *pos = mPosition;
        return kResultOk;
    }

    tresult PLUGIN_API getFileName (String128) override { return kResultFalse; }
    IAttributeList* PLUGIN_API getAttributes() override { return mAttributes; }

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (iid, IStreamAttributes::iid) && mAttributes == nullptr)
        {
            *obj = nullptr;
            return kNoInterface;
        }
        QUERY_INTERFACE (iid, obj, IBStream::iid, IBStream)
        QUERY_INTERFACE (iid, obj, IStreamAttributes::iid, IStreamAttributes)
        return FObject::queryInterface (iid, obj);
    }
    REFCOUNT_METHODS (FObject)
    OBJ_METHODS (FakeStream, FObject)

    /** Gives the stream an attribute list holding "StateType" = stateType. */
    void setStateType (const std::string& stateType)
    {
        mAttributes = owned (new FakeAttributeList());
        mAttributes->putString ("StateType", stateType);
    }

    const std::vector<uint8_t>& bytes() const { return mBytes; }

    /** Runs at the start of each read (a host that is slow to hand the state over). */
    std::function<void()> onRead;
    int64 position() const { return mPosition; }
    void rewind() { mPosition = 0; }

private:
    std::vector<uint8_t> mBytes;
    int64 mPosition = 0;
    IPtr<FakeAttributeList> mAttributes;
};

//==============================================================================
/** Records what the effect tells its host, and on which thread restartComponent came. A test
    may give it something to do inside restartComponent, as a host would. */
class RecordingHandler : public FObject, public IComponentHandler, public IComponentHandler2
{
public:
    struct Edit
    {
        char kind; // 'b', 'p' or 'e'
        ParamID id;
        ParamValue value;
    };

    tresult PLUGIN_API beginEdit (ParamID id) override { return record ({ 'b', id, 0.0 }); }
    tresult PLUGIN_API performEdit (ParamID id, ParamValue value) override { return record ({ 'p', id, value }); }
    tresult PLUGIN_API endEdit (ParamID id) override { return record ({ 'e', id, 0.0 }); }
    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        {
            std::lock_guard<std::mutex> lock (mLock);
            mRestarts.push_back (flags);
            mRestartsOnUiThread.push_back (std::this_thread::get_id() == mUiThread);
            mRestartThreads.push_back (std::this_thread::get_id());
            noteThread();
        }
        if (onRestart)
            onRestart();
        return kResultOk;
    }

    // IComponentHandler2: only setDirty is answered, as a host that keeps a "modified" mark does.
    tresult PLUGIN_API setDirty (TBool state) override
    {
        std::lock_guard<std::mutex> lock (mLock);
        mDirtyCalls.push_back (state != 0);
        mDirtyAfterRestarts.push_back (mRestarts.size());
        noteThread();
        return kResultOk;
    }
    tresult PLUGIN_API requestOpenEditor (FIDString) override { return kResultFalse; }
    tresult PLUGIN_API startGroupEdit() override { return kNotImplemented; }
    tresult PLUGIN_API finishGroupEdit() override { return kNotImplemented; }

    /** Each setDirty's argument, in order. */
    std::vector<bool> dirtyCalls()
    {
        std::lock_guard<std::mutex> lock (mLock);
        return mDirtyCalls;
    }
    /** For each setDirty, how many restartComponent calls had come before it. */
    std::vector<size_t> dirtyAfterRestarts()
    {
        std::lock_guard<std::mutex> lock (mLock);
        return mDirtyAfterRestarts;
    }

    /** Runs inside restartComponent, after the call was recorded. Set it before the effect can
        call. */
    std::function<void()> onRestart;

    std::vector<Edit> edits()
    {
        std::lock_guard<std::mutex> lock (mLock);
        return mEdits;
    }
    /** The thread of each edit, in order. */
    std::vector<std::thread::id> editThreads()
    {
        std::lock_guard<std::mutex> lock (mLock);
        return mEditThreads;
    }
    std::vector<int32> restarts()
    {
        std::lock_guard<std::mutex> lock (mLock);
        return mRestarts;
    }
    /** For each restartComponent, whether it came on the host's UI thread (the thread that made
        this handler, which hands it over). */
    std::vector<bool> restartThreads()
    {
        std::lock_guard<std::mutex> lock (mLock);
        return mRestartsOnUiThread;
    }

    /** The calls (edits, restarts, setDirty) that came on another thread than the host's UI
        thread. */
    int callsOffUiThread()
    {
        std::lock_guard<std::mutex> lock (mLock);
        return mCallsOffUiThread;
    }
    std::vector<std::thread::id> restartThreadIds()
    {
        std::lock_guard<std::mutex> lock (mLock);
        return mRestartThreads;
    }

    // A count of its own: the effect may drop its copy of the handler on the host's UI thread
    // while the test drops another, and the SDK's base class reads its count without a barrier.
    uint32 PLUGIN_API addRef() override { return ++mReferences; }
    uint32 PLUGIN_API release() override
    {
        const uint32 left = --mReferences;
        if (left == 0)
            delete this;
        return left;
    }

    OBJ_METHODS (RecordingHandler, FObject)
    DEFINE_INTERFACES
        DEF_INTERFACE (IComponentHandler)
        DEF_INTERFACE (IComponentHandler2)
    END_DEFINE_INTERFACES (FObject)

private:
    void noteThread() // with mLock held
    {
        if (std::this_thread::get_id() != mUiThread)
            ++mCallsOffUiThread;
    }

    tresult record (Edit edit)
    {
        std::lock_guard<std::mutex> lock (mLock);
        mEdits.push_back (edit);
        mEditThreads.push_back (std::this_thread::get_id());
        noteThread();
        return kResultOk;
    }

    std::mutex mLock;
    std::vector<Edit> mEdits;
    std::vector<std::thread::id> mEditThreads;
    std::vector<int32> mRestarts;
    std::vector<bool> mRestartsOnUiThread;
    std::vector<std::thread::id> mRestartThreads;
    const std::thread::id mUiThread = std::this_thread::get_id();
    int mCallsOffUiThread = 0;
    std::vector<bool> mDirtyCalls;
    std::vector<size_t> mDirtyAfterRestarts;
    std::atomic<uint32> mReferences { 1 };
};

//==============================================================================
class FakeQueue : public FObject, public IParamValueQueue
{
public:
    explicit FakeQueue (ParamID id) : mId (id) {}

    ParamID PLUGIN_API getParameterId() override { return mId; }
    int32 PLUGIN_API getPointCount() override { return static_cast<int32> (mPoints.size()); }
    tresult PLUGIN_API getPoint (int32 index, int32& offset, ParamValue& value) override
    {
        if (index < 0 || index >= getPointCount())
            return kResultFalse;
        offset = mPoints[static_cast<size_t> (index)].first;
        value = mPoints[static_cast<size_t> (index)].second;
        if (index == mReadPoint && mOnRead)
            std::exchange (mOnRead, {})();
        return kResultTrue;
    }
    /** Runs action once, on the reading thread, when the plug-in first reads point (a host's
        other thread calling in while a block reads its queues). */
    void onFirstRead (int32 point, std::function<void()> action)
    {
        mReadPoint = point;
        mOnRead = std::move (action);
    }
    /** Room for count points, so that adding them allocates nothing. */
    void reserve (size_t count) { mPoints.reserve (count); }

    tresult PLUGIN_API addPoint (int32 offset, ParamValue value, int32& index) override
    {
        mPoints.emplace_back (offset, value);
        index = getPointCount() - 1;
        return kResultTrue;
    }

    OBJ_METHODS (FakeQueue, FObject)
    DEFINE_INTERFACES
        DEF_INTERFACE (IParamValueQueue)
    END_DEFINE_INTERFACES (FObject)
    REFCOUNT_METHODS (FObject)

private:
    ParamID mId;
    std::vector<std::pair<int32, ParamValue>> mPoints;
    int32 mReadPoint = -1;
    std::function<void()> mOnRead;
};

/** Parameter changes; a queue added as null stands for a host that hands out a null queue. */
class FakeChanges : public FObject, public IParameterChanges
{
public:
    int32 PLUGIN_API getParameterCount() override { return static_cast<int32> (mQueues.size()); }
    IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
    {
        if (index < 0 || index >= getParameterCount())
            return nullptr;
        return mQueues[static_cast<size_t> (index)];
    }
    IParamValueQueue* PLUGIN_API addParameterData (const ParamID& id, int32& index) override
    {
        // Prepared, as a host's output changes: each parameter's queue made beforehand, found by id.
        for (size_t q = 0; q < mPrepared; ++q)
            if (mQueues[q]->getParameterId() == id)
            {
                index = static_cast<int32> (q);
                return mQueues[q];
            }
        mQueues.push_back (owned (new FakeQueue (id)));
        index = getParameterCount() - 1;
        return mQueues.back();
    }

    /** A queue for each of ids with room for points points, made now: adding to them allocates
        nothing. */
    void prepare (const std::vector<ParamID>& ids, size_t points)
    {
        for (const ParamID id : ids)
        {
            mQueues.push_back (owned (new FakeQueue (id)));
            mQueues.back()->reserve (points);
        }
        mPrepared = mQueues.size();
    }

    void addNullQueue() { mQueues.push_back (nullptr); }

    OBJ_METHODS (FakeChanges, FObject)
    DEFINE_INTERFACES
        DEF_INTERFACE (IParameterChanges)
    END_DEFINE_INTERFACES (FObject)
    REFCOUNT_METHODS (FObject)

private:
    std::vector<IPtr<FakeQueue>> mQueues;
    size_t mPrepared = 0;
};

//==============================================================================
/** ProcessData over owned buffers: a main input and output of `channels`, optionally a mono
    side-chain input. */
struct AudioFixture
{
    AudioFixture (int32 channels, int32 samples, bool sideChain = false)
        : inputStore (static_cast<size_t> (channels), std::vector<float> (static_cast<size_t> (samples), 0.25f)),
          outputStore (static_cast<size_t> (channels), std::vector<float> (static_cast<size_t> (samples), 0.0f)),
          sideStore (static_cast<size_t> (samples), 0.0f)
    {
        for (auto& c : inputStore)
            inputPointers.push_back (c.data());
        for (auto& c : outputStore)
            outputPointers.push_back (c.data());
        sidePointer = sideStore.data();

        buses[0].numChannels = channels;
        buses[0].channelBuffers32 = inputPointers.data();
        buses[1].numChannels = 1;
        buses[1].channelBuffers32 = &sidePointer;
        output.numChannels = channels;
        output.channelBuffers32 = outputPointers.data();

        data.processMode = kRealtime;
        data.symbolicSampleSize = kSample32;
        data.numSamples = samples;
        data.numInputs = sideChain ? 2 : 1;
        data.numOutputs = 1;
        data.inputs = buses;
        data.outputs = &output;
        data.processContext = &context;
        context.sampleRate = 44100.0;
    }

    std::vector<std::vector<float>> inputStore;
    std::vector<std::vector<float>> outputStore;
    std::vector<float> sideStore;
    std::vector<float*> inputPointers;
    std::vector<float*> outputPointers;
    float* sidePointer = nullptr;
    AudioBusBuffers buses[2] {};
    AudioBusBuffers output {};
    ProcessContext context {};
    ProcessData data {};
};

//==============================================================================
/** The handlers a fake host's run loop holds: registered per descriptor, each entry counted. */
class RunLoopHandlers
{
public:
    using Entry = std::pair<Linux::FileDescriptor, IPtr<Linux::IEventHandler>>;

    tresult add (Linux::IEventHandler* handler, Linux::FileDescriptor fd)
    {
        if (handler == nullptr)
            return kInvalidArgument;
        std::lock_guard<std::mutex> lock (mLock);
        mEntries.emplace_back (fd, IPtr<Linux::IEventHandler> (handler));
        return kResultOk;
    }

    /** Removes one registration of the handler per call, as Steinberg's editorhost does: a
        handler registered for two descriptors needs two calls. */
    tresult remove (Linux::IEventHandler* handler)
    {
        std::lock_guard<std::mutex> lock (mLock);
        const auto it = std::find_if (mEntries.begin(), mEntries.end(), [handler] (const auto& entry) { return entry.second == handler; });
        if (it == mEntries.end())
            return kResultFalse;
        mEntries.erase (it);
        return kResultOk;
    }

    tresult addTimer (Linux::ITimerHandler* handler, Linux::TimerInterval ms)
    {
        if (handler == nullptr || ms == 0)
            return kInvalidArgument;
        std::lock_guard<std::mutex> lock (mLock);
        mTimers.push_back ({ IPtr<Linux::ITimerHandler> (handler), std::chrono::milliseconds (ms), std::chrono::steady_clock::now() });
        return kResultOk;
    }

    tresult removeTimer (Linux::ITimerHandler* handler)
    {
        std::lock_guard<std::mutex> lock (mLock);
        const auto it = std::find_if (mTimers.begin(), mTimers.end(), [handler] (const auto& t) { return t.handler == handler; });
        if (it == mTimers.end())
            return kResultFalse;
        mTimers.erase (it);
        return kResultOk;
    }

    std::vector<Entry> snapshot()
    {
        std::lock_guard<std::mutex> lock (mLock);
        return mEntries;
    }

    size_t count()
    {
        std::lock_guard<std::mutex> lock (mLock);
        return mEntries.size();
    }

    size_t timerCount()
    {
        std::lock_guard<std::mutex> lock (mLock);
        return mTimers.size();
    }

    /** Whether a handler is also called when its descriptor is only writable (as editorhost
        selects every descriptor for writing: the handlers are then called all the time). */
    void setCallWhenWritable (bool on) { mCallWhenWritable = on; }

    /** Number of handler calls made. */
    int getCalls() const { return mCalls; }

    /** Polls the descriptors up to timeoutMs (waits that long when there are none), calls the
        handler of each ready one, then the timers that are due. */
    void serveOnce (int timeoutMs)
    {
        const auto handlers = snapshot();
        std::vector<pollfd> fds;
        const short events = mCallWhenWritable ? POLLIN | POLLOUT : POLLIN;
        for (const auto& entry : handlers)
            fds.push_back ({ entry.first, events, 0 });
        if (::poll (fds.data(), fds.size(), timeoutMs) > 0)
            for (size_t i = 0; i < fds.size(); ++i)
                if ((fds[i].revents & events) != 0)
                {
                    ++mCalls;
                    handlers[i].second->onFDIsSet (fds[i].fd);
                }

        std::vector<IPtr<Linux::ITimerHandler>> due;
        {
            std::lock_guard<std::mutex> lock (mLock);
            const auto now = std::chrono::steady_clock::now();
            for (auto& t : mTimers)
                if (now - t.last >= t.interval)
                {
                    t.last = now;
                    due.push_back (t.handler);
                }
        }
        for (auto& handler : due)
            handler->onTimer();
    }

private:
    struct Timer
    {
        IPtr<Linux::ITimerHandler> handler;
        std::chrono::milliseconds interval;
        std::chrono::steady_clock::time_point last;
    };

    std::mutex mLock;
    std::vector<Entry> mEntries;
    std::vector<Timer> mTimers;
    std::atomic<bool> mCallWhenWritable { false };
    std::atomic<int> mCalls { 0 };
};

//==============================================================================
/** A host context that offers the host's Linux run loop, served by a UI thread of its own: each
    registered handler is called there when its descriptor is readable. Call stop() before the
    last release. */
class FakeRunLoopHost : public FObject, public Linux::IRunLoop
{
public:
    FakeRunLoopHost() : mThread ([this] { serve(); }) {}

    ~FakeRunLoopHost() override { stop(); }

    void stop()
    {
        mStop = true;
        if (mThread.joinable())
            mThread.join();
    }

    std::thread::id uiThread() const { return mThread.get_id(); }

    size_t handlerCount() { return mHandlers.count(); }

    tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        return mHandlers.add (handler, fd);
    }
    tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override { return mHandlers.remove (handler); }
    tresult PLUGIN_API registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval ms) override { return mHandlers.addTimer (handler, ms); }
    tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* handler) override { return mHandlers.removeTimer (handler); }

    OBJ_METHODS (FakeRunLoopHost, FObject)
    DEFINE_INTERFACES
        DEF_INTERFACE (Linux::IRunLoop)
    END_DEFINE_INTERFACES (FObject)
    REFCOUNT_METHODS (FObject)

private:
    void serve()
    {
        while (! mStop)
            mHandlers.serveOnce (5);
    }

    RunLoopHandlers mHandlers;
    std::atomic<bool> mStop { false };
    std::thread mThread;
};

//==============================================================================
/** A call a host makes on its UI thread for its own display: a value's text. */
inline void hostUiCall (KXShellVST3& effect)
{
    String128 text {};
    effect.getParamStringByValue (0, 0.0, text);
}

/** Without a run loop in the host context and no editor attached, what the effect tells its host
    waits for the host's next call on its UI thread (the thread that handed the handler over, the
    caller's): the message thread's work first (twice: a delivery that found a host call open is
    posted again as that call ends), then such a call. */
/** The thread our library runs JUCE's messages on while no host drives them. */
inline std::thread::id messageThreadId()
{
    std::thread::id id;
    KXTest::runOnMessageThread ([&id] { id = std::this_thread::get_id(); });
    return id;
}

/** How many of restarts carry flag. */
inline size_t countRestartsWith (const std::vector<int32>& restarts, int32 flag)
{
    size_t n = 0;
    for (const int32 flags : restarts)
        n += (flags & flag) != 0 ? 1 : 0;
    return n;
}

inline bool deliverPending (KXShellVST3& effect)
{
    const bool flushed = KXTest::flushMessageThread() && KXTest::flushMessageThread();
    hostUiCall (effect);
    return flushed;
}

/** A host's own lock around its calls into the plug-in, which its restartComponent takes too, as
    Ardour 7.3 holds its process lock around setState. Not recursive: a call back into the host from
    inside the host's call would wait for ever; this one gives up after a deadline and counts it. */
class HostCallLock
{
public:
    /** Holds the lock on the calling thread for fn (the host's call into the plug-in). */
    template <typename Fn>
    auto around (Fn&& fn)
    {
        std::unique_lock<std::mutex> guard (mLock);
        mHeld = true;
        guard.unlock();
        struct Release
        {
            HostCallLock& lock;
            ~Release()
            {
                {
                    std::lock_guard<std::mutex> g (lock.mLock);
                    lock.mHeld = false;
                }
                lock.mFree.notify_all();
            }
        } release { *this };
        return fn();
    }

    /** What the host's restartComponent does first: waits for the lock, at most limit. */
    void takeBriefly (std::chrono::milliseconds limit = std::chrono::milliseconds (2000))
    {
        std::unique_lock<std::mutex> guard (mLock);
        if (! mFree.wait_for (guard, limit, [this] { return ! mHeld; }))
            ++mTimedOut;
    }

    /** Waits that gave up: the plug-in called back into the host from inside the host's call. */
    int timedOut()
    {
        std::lock_guard<std::mutex> guard (mLock);
        return mTimedOut;
    }

private:
    std::mutex mLock;
    std::condition_variable mFree;
    bool mHeld = false;
    int mTimedOut = 0;
};

struct EffectHolder
{
    explicit EffectHolder (FUnknown* context = nullptr) : effect (owned (new KXShellVST3()))
    {
        effect->initialize (context);
    }

    ~EffectHolder()
    {
        if (effect != nullptr)
            effect->terminate();
    }

    void setup (double sampleRate, int32 maxBlock, int32 mode = kRealtime)
    {
        ProcessSetup setup {};
        setup.processMode = mode;
        setup.symbolicSampleSize = kSample32;
        setup.maxSamplesPerBlock = maxBlock;
        setup.sampleRate = sampleRate;
        effect->setupProcessing (setup);
    }

    KXShellVST3* operator->() const { return effect.get(); }

    IPtr<KXShellVST3> effect;
};
} // namespace KXVst3Test
