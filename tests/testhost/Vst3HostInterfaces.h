#pragma once

// The host's side of the VST3 interfaces a plug-in calls: streams, parameter changes, the host
// context, the component handler and the frame of a view. Used by Vst3Host.cpp only.
#include "HostThreads.h"
#include "Output.h"
#include "RunLoop.h"
#include "XWindows.h"

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace KXTestHost::Vst3
{
using namespace Steinberg;

inline std::string toAscii (const Vst::String128 s)
{
    std::string result;
    for (int i = 0; i < 128 && s[i] != 0; ++i)
        result += s[i] < 128 ? (char) s[i] : '?';
    return result;
}

inline bool sameIid (const TUID a, const TUID b) { return FUnknownPrivate::iidEqual (a, b); }

/** Counting for the host's interfaces. Objects the plug-in is handed are never deleted: a
    plug-in may hold them longer than it should, and a stale call must not find freed memory. */
template <typename Base>
class HostObject : public Base
{
public:
    uint32 PLUGIN_API addRef() override { return ++mReferences; }
    uint32 PLUGIN_API release() override { return --mReferences; }

private:
    std::atomic<uint32> mReferences { 1 };
};

//==============================================================================
/** A growable stream in memory, as hosts pass for states. */
class MemoryStream final : public IBStream
{
public:
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (sameIid (iid, IBStream::iid) || sameIid (iid, FUnknown::iid))
        {
            addRef();
            *obj = static_cast<IBStream*> (this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return ++mReferences; }
    uint32 PLUGIN_API release() override { return --mReferences; } // lives on the host's stack

    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        const int64 available = std::max<int64> (0, (int64) mData.size() - mPosition);
        const int64 n = std::clamp<int64> (numBytes, 0, available);
        if (n > 0)
            std::memcpy (buffer, mData.data() + mPosition, (size_t) n);
        mPosition += n;
        if (numBytesRead != nullptr)
            *numBytesRead = (int32) n;
        return kResultOk;
    }

    tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        if (numBytes < 0 || buffer == nullptr)
            return kInvalidArgument;
        if ((int64) mData.size() < mPosition + numBytes)
            mData.resize ((size_t) (mPosition + numBytes));
        std::memcpy (mData.data() + mPosition, buffer, (size_t) numBytes);
        mPosition += numBytes;
        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;
        return kResultOk;
    }

    tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override
    {
        int64 base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? mPosition : (int64) mData.size();
        if (base + pos < 0)
            return kInvalidArgument;
        mPosition = base + pos;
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

    MemoryStream() = default;
    explicit MemoryStream (std::vector<char> data) : mData (std::move (data)) {}

    size_t size() const { return mData.size(); }
    const std::vector<char>& data() const { return mData; }
    void rewind() { mPosition = 0; }

private:
    std::vector<char> mData;
    int64 mPosition = 0;
    uint32 mReferences = 1;
};

//==============================================================================
/** The points of one parameter in one block, offsets rising: what a host's automation lane hands
    the processor. A value set between blocks is one point at offset 0; Ardour 7.3 plays
    automation as a point at the block's start, one at each event inside it and one at offset
    numSamples, in every block while the lane plays. Fixed room: the audio thread fills it. */
class ParamQueue final : public HostObject<Vst::IParamValueQueue>
{
public:
    static constexpr int32 kCapacity = 64;

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        *obj = (sameIid (iid, Vst::IParamValueQueue::iid) || sameIid (iid, FUnknown::iid)) ? this : nullptr;
        return *obj != nullptr ? kResultOk : kNoInterface;
    }
    Vst::ParamID PLUGIN_API getParameterId() override { return mId; }
    int32 PLUGIN_API getPointCount() override { return mCount; }
    tresult PLUGIN_API getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& value) override
    {
        if (index < 0 || index >= mCount)
            return kResultFalse;
        sampleOffset = mPoints[(size_t) index].offset;
        value = mPoints[(size_t) index].value;
        return kResultOk;
    }
    /** As the SDK's host queue does: a point at an offset already there replaces its value, one
        before the last point is refused (the offsets must rise). */
    tresult PLUGIN_API addPoint (int32 sampleOffset, Vst::ParamValue value, int32& index) override
    {
        index = -1;
        if (mCount > 0 && mPoints[(size_t) mCount - 1].offset == sampleOffset)
        {
            mPoints[(size_t) mCount - 1].value = value;
            index = mCount - 1;
            return kResultOk;
        }
        if (sampleOffset < 0 || mCount == kCapacity || (mCount > 0 && sampleOffset < mPoints[(size_t) mCount - 1].offset))
            return kResultFalse;
        mPoints[(size_t) mCount] = { sampleOffset, value };
        index = mCount++;
        return kResultOk;
    }

    /** Empties the queue and gives it to id. */
    void reset (Vst::ParamID id)
    {
        mId = id;
        mCount = 0;
    }

private:
    struct Point
    {
        int32 offset;
        Vst::ParamValue value;
    };

    Vst::ParamID mId = 0;
    std::array<Point, kCapacity> mPoints {};
    int32 mCount = 0;
};

class ParamChanges final : public HostObject<Vst::IParameterChanges>
{
public:
    static constexpr int kCapacity = 32;

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        *obj = (sameIid (iid, Vst::IParameterChanges::iid) || sameIid (iid, FUnknown::iid)) ? this : nullptr;
        return *obj != nullptr ? kResultOk : kNoInterface;
    }
    int32 PLUGIN_API getParameterCount() override { return mCount; }
    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
    {
        return index >= 0 && index < mCount ? &mQueues[(size_t) index] : nullptr;
    }
    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID& id, int32& index) override
    {
        index = -1;
        for (int i = 0; i < mCount; ++i)
            if (mQueues[(size_t) i].getParameterId() == id)
            {
                index = i;
                return &mQueues[(size_t) i];
            }
        if (mCount == kCapacity)
            return nullptr;
        mQueues[(size_t) mCount].reset (id);
        index = mCount++;
        return &mQueues[(size_t) index];
    }

    /** The queue of id, emptied (null when there is no room for another parameter). */
    ParamQueue* emptyQueue (Vst::ParamID id)
    {
        int32 index = -1;
        if (addParameterData (id, index) == nullptr)
            return nullptr;
        mQueues[(size_t) index].reset (id);
        return &mQueues[(size_t) index];
    }

    /** Sets the value of id for this block, one point at offset 0 (the last change wins). */
    void set (Vst::ParamID id, double value)
    {
        int32 index = -1;
        if (auto* queue = emptyQueue (id))
            queue->addPoint (0, value, index);
    }
    void clear() { mCount = 0; }

private:
    std::array<ParamQueue, kCapacity> mQueues;
    int mCount = 0;
};

/** Changes from the UI and automation threads on their way to the audio thread. */
class ParamInbox
{
public:
    void push (Vst::ParamID id, double value)
    {
        std::lock_guard<std::mutex> guard (mLock);
        mPending.emplace_back (id, value);
    }

    /** Drops what is pending: a state the host loads supersedes the values it queued before. */
    void drop()
    {
        std::lock_guard<std::mutex> guard (mLock);
        mPending.clear();
    }

    /** Moves what is pending into changes (audio thread; never waits for the lock). */
    void drainInto (ParamChanges& changes)
    {
        changes.clear();
        std::unique_lock<std::mutex> guard (mLock, std::try_to_lock);
        if (! guard.owns_lock())
            return;
        for (const auto& [id, value] : mPending)
            changes.set (id, value);
        mPending.clear();
    }

private:
    std::mutex mLock;
    std::vector<std::pair<Vst::ParamID, double>> mPending;
};

//==============================================================================
/** A lock of the host's own around some of its calls into the plug-in, not recursive, which other
    host functions take too: held, a call back into the host from inside that call on the same
    thread would wait for ever. Here a waiter gives up after its limit and is counted instead. */
class HostLock
{
public:
    /** Holds the lock for its lifetime, when asked to. */
    class Held
    {
    public:
        Held (HostLock& lock, bool hold) : mLock (hold ? &lock : nullptr)
        {
            if (mLock == nullptr)
                return;
            std::unique_lock<std::mutex> guard (mLock->mMutex);
            mLock->mFree.wait (guard, [this] { return ! mLock->mHeld; });
            mLock->mHeld = true;
        }
        ~Held()
        {
            if (mLock != nullptr)
                mLock->release();
        }
        Held (const Held&) = delete;
        Held& operator= (const Held&) = delete;

    private:
        HostLock* mLock;
    };

    /** Holds the lock for its lifetime when it is free at construction (held() tells); never
        waits, as a host's process thread takes its process lock. */
    class TryHeld
    {
    public:
        explicit TryHeld (HostLock& lock)
        {
            std::lock_guard<std::mutex> guard (lock.mMutex);
            if (lock.mHeld)
                return;
            lock.mHeld = true;
            mLock = &lock;
        }
        ~TryHeld()
        {
            if (mLock != nullptr)
                mLock->release();
        }
        TryHeld (const TryHeld&) = delete;
        TryHeld& operator= (const TryHeld&) = delete;

        bool held() const { return mLock != nullptr; }

    private:
        HostLock* mLock = nullptr;
    };

    /** Waits until nobody holds the lock (as taking and releasing it would), at most limit;
        false, counted, when the limit passed. */
    bool waitUntilFree (std::chrono::milliseconds limit)
    {
        std::unique_lock<std::mutex> guard (mMutex);
        if (mFree.wait_for (guard, limit, [this] { return ! mHeld; }))
            return true;
        ++mTimeouts;
        return false;
    }

    int64_t timeouts() const
    {
        std::lock_guard<std::mutex> guard (mMutex);
        return mTimeouts;
    }

private:
    void release()
    {
        {
            std::lock_guard<std::mutex> guard (mMutex);
            mHeld = false;
        }
        mFree.notify_all();
    }

    mutable std::mutex mMutex;
    std::condition_variable mFree;
    bool mHeld = false;
    int64_t mTimeouts = 0;
};

//==============================================================================
class HostContext final : public HostObject<Vst::IHostApplication>
{
public:
    explicit HostContext (bool offersRunLoop) : mOffersRunLoop (offersRunLoop) {}

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (sameIid (iid, Vst::IHostApplication::iid) || sameIid (iid, FUnknown::iid))
        {
            addRef();
            *obj = static_cast<Vst::IHostApplication*> (this);
            return kResultOk;
        }
        if (mOffersRunLoop && sameIid (iid, Linux::IRunLoop::iid))
            return RunLoop::instance().queryInterface (iid, obj);
        *obj = nullptr;
        return kNoInterface;
    }

    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        const char* ours = "kx_test_host";
        for (int i = 0;; ++i)
        {
            name[i] = (Vst::TChar) ours[i];
            if (ours[i] == 0)
                break;
        }
        return kResultOk;
    }

    tresult PLUGIN_API createInstance (TUID, TUID, void** obj) override
    {
        *obj = nullptr;
        return kResultFalse;
    }

private:
    bool mOffersRunLoop;
};

//==============================================================================
class ComponentHandler final : public Vst::IComponentHandler, public Vst::IComponentHandler2
{
public:
    explicit ComponentHandler (std::shared_ptr<ParamInbox> inbox) : mInbox (std::move (inbox)) {}

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (sameIid (iid, Vst::IComponentHandler::iid) || sameIid (iid, FUnknown::iid))
            *obj = static_cast<Vst::IComponentHandler*> (this);
        else if (sameIid (iid, Vst::IComponentHandler2::iid))
            *obj = static_cast<Vst::IComponentHandler2*> (this);
        else
        {
            *obj = nullptr;
            return kNoInterface;
        }
        addRef();
        return kResultOk;
    }
    uint32 PLUGIN_API addRef() override { return ++mReferences; }
    uint32 PLUGIN_API release() override { return --mReferences; }

    tresult PLUGIN_API beginEdit (Vst::ParamID) override
    {
        callLog().record ("IComponentHandler::beginEdit");
        return kResultOk;
    }
    tresult PLUGIN_API performEdit (Vst::ParamID id, Vst::ParamValue value) override
    {
        callLog().record ("IComponentHandler::performEdit");
        mInbox->push (id, value); // a host hands the edit on to the processor
        std::lock_guard<std::recursive_mutex> guard (mListenerLock);
        if (mOnEdit)
            mOnEdit (id, value);
        return kResultOk;
    }
    tresult PLUGIN_API endEdit (Vst::ParamID) override
    {
        callLog().record ("IComponentHandler::endEdit");
        return kResultOk;
    }
    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        std::string what = "IComponentHandler::restartComponent(";
        what += (flags & Vst::kLatencyChanged) ? "kLatencyChanged" : "";
        if (flags & ~Vst::kLatencyChanged)
            what += text ("%s0x%x", (flags & Vst::kLatencyChanged) ? "|" : "", (unsigned) (flags & ~Vst::kLatencyChanged));
        what += ")";
        callLog().record (what);
        if (flags & Vst::kLatencyChanged)
            ++mLatencyRestarts;
        std::lock_guard<std::recursive_mutex> guard (mListenerLock);
        if (mOnRestart)
            mOnRestart (flags);
        return kResultOk;
    }
    tresult PLUGIN_API setDirty (TBool state) override
    {
        callLog().record (state ? "IComponentHandler2::setDirty(true)" : "IComponentHandler2::setDirty(false)");
        std::lock_guard<std::recursive_mutex> guard (mListenerLock);
        if (mOnDirty)
            mOnDirty (state != 0);
        return kResultOk;
    }
    tresult PLUGIN_API requestOpenEditor (FIDString) override
    {
        callLog().record ("IComponentHandler2::requestOpenEditor");
        return kResultFalse;
    }
    tresult PLUGIN_API startGroupEdit() override
    {
        callLog().record ("IComponentHandler2::startGroupEdit");
        return kResultOk;
    }
    tresult PLUGIN_API finishGroupEdit() override
    {
        callLog().record ("IComponentHandler2::finishGroupEdit");
        return kResultOk;
    }

    std::atomic<int64_t> mLatencyRestarts { 0 };

    /** What the instance makes of an edit, a restart and a "modified" notice (its picture of the
        plug-in), called on the plug-in's calling thread; cleared (empty functions) before the
        instance goes. */
    void setListener (std::function<void (Vst::ParamID, Vst::ParamValue)> onEdit, std::function<void (int32)> onRestart,
                      std::function<void (bool)> onDirty = {})
    {
        std::lock_guard<std::recursive_mutex> guard (mListenerLock);
        mOnEdit = std::move (onEdit);
        mOnRestart = std::move (onRestart);
        mOnDirty = std::move (onDirty);
    }

private:
    std::shared_ptr<ParamInbox> mInbox;
    // Recursive: a listener reads the plug-in back, which may answer with another notice.
    std::recursive_mutex mListenerLock;
    std::function<void (Vst::ParamID, Vst::ParamValue)> mOnEdit;
    std::function<void (int32)> mOnRestart;
    std::function<void (bool)> mOnDirty;
    std::atomic<uint32> mReferences { 1 };
};

//==============================================================================
/** The frame of one view: offers the run loop, follows resizeView on the UI thread. */
class PlugFrame final : public HostObject<IPlugFrame>
{
public:
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (sameIid (iid, IPlugFrame::iid) || sameIid (iid, FUnknown::iid))
        {
            addRef();
            *obj = static_cast<IPlugFrame*> (this);
            return kResultOk;
        }
        if (sameIid (iid, Linux::IRunLoop::iid))
            return RunLoop::instance().queryInterface (iid, obj);
        *obj = nullptr;
        return kNoInterface;
    }

    tresult PLUGIN_API resizeView (IPlugView* view, ViewRect* newSize) override
    {
        callLog().record ("IPlugFrame::resizeView");
        if (view == nullptr || newSize == nullptr)
            return kInvalidArgument;
        const ViewRect size = *newSize;
        line ("  resizeView %d x %d on %s%s", size.getWidth(), size.getHeight(), currentThreadLabel().c_str(),
              onUiThread() ? "" : " (not the UI thread: applied there later)");
        if (! onUiThread())
        {
            // Never touch the host's windows from a plug-in's thread.
            RunLoop::instance().post ([this, size] { apply (size); });
            return kResultTrue;
        }
        if (mResizing)
            return kResultFalse;
        apply (size);
        return kResultTrue;
    }

    void apply (ViewRect size)
    {
        if (mView == nullptr)
            return;
        mResizing = true;
        if (mWindow != nullptr)
            mWindow->resize (size.getWidth(), size.getHeight());
        {
            HostCallScope scope;
            Watchdog::Step watch ("IPlugView::onSize", std::chrono::seconds (5));
            mView->onSize (&size);
        }
        mResizing = false;
    }

    IPlugView* mView = nullptr; // null once the view is gone
    HostWindow* mWindow = nullptr;

private:
    bool mResizing = false;
};
} // namespace KXTestHost::Vst3
