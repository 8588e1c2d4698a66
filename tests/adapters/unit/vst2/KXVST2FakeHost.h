#pragma once

#include "adapters/vst2/KXShellVST.h"
#include "core/messaging/KXPortableMessageDispatcher.h"
#include "platform/vst2/KXVst2Abi.h"
#include "support/MessageThreadHelpers.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace KXTest
{
/** One call an effect made to its host. */
struct HostCall
{
    int32_t opcode;
    int32_t index;
    VstIntPtr value;
    float opt;
    bool onMessageThread; ///< made on the library's message thread
    std::thread::id thread; ///< the thread it was made on
    bool insideHostCall; ///< made inside a host call of the effect's on that thread
};

/**
    A VST2 host callback that records every call and answers the few an effect needs: the
    version, optional time information and canDo texts. The callback is a plain function, so the
    host in use is a process-wide pointer: one FakeHost at a time.
*/
class FakeHost
{
public:
    FakeHost() { current() = this; }
    ~FakeHost() { current() = nullptr; }

    FakeHost (const FakeHost&) = delete;
    FakeHost& operator= (const FakeHost&) = delete;

    audioMasterCallback callback() const { return &FakeHost::dispatch; }

    /** Makes audioMasterGetTime answer a record with this tempo and position (null otherwise). */
    void giveTimeInfo (double tempo, double samplePosition, double ppqPosition = 0.0)
    {
        std::lock_guard<std::mutex> lock (mLock);
        mTimeInfo = std::make_unique<VstTimeInfo>();
        std::memset (mTimeInfo.get(), 0, sizeof (VstTimeInfo));
        mTimeInfo->tempo = tempo;
        mTimeInfo->samplePos = samplePosition;
        mTimeInfo->ppqPos = ppqPosition;
        mTimeInfo->sampleRate = 44100.0;
        mTimeInfo->flags = kVstPpqPosValid | kVstTempoValid;
    }

    std::vector<HostCall> calls() const
    {
        std::lock_guard<std::mutex> lock (mLock);
        return mCalls;
    }

    /** The calls with one opcode, in order. */
    std::vector<HostCall> callsOf (int32_t opcode) const
    {
        std::vector<HostCall> found;
        for (const auto& call : calls())
            if (call.opcode == opcode)
                found.push_back (call);
        return found;
    }

    void clear()
    {
        std::lock_guard<std::mutex> lock (mLock);
        mCalls.clear();
    }

    /** Runs inside the host callback for each call with this opcode, after it was recorded and
        outside the host's lock, as a host reacts to a call (null: nothing). */
    void onCall (int32_t opcode, std::function<void()> fn)
    {
        std::lock_guard<std::mutex> lock (mLock);
        mReactions[opcode] = std::move (fn);
    }

    /** Makes the host answer every call with this opcode with result, after its reaction ran,
        instead of its usual answer. */
    void answerWith (int32_t opcode, VstIntPtr result)
    {
        std::lock_guard<std::mutex> lock (mLock);
        mAnswers[opcode] = result;
    }

private:
    static FakeHost*& current()
    {
        static FakeHost* host = nullptr;
        return host;
    }

    static VstIntPtr dispatch (AEffect*, int opcode, int index, VstIntPtr value, void* ptr, float opt)
    {
        FakeHost* host = current();
        if (host == nullptr)
            return 0;

        std::function<void()> reaction;
        {
            std::lock_guard<std::mutex> lock (host->mLock);
            host->mCalls.push_back ({ opcode, index, value, opt, KXPortableMessageDispatcher::isMessageThread(), std::this_thread::get_id(),
                                      KXShellVSTEffectBase::isInsideHostCall() });
            if (const auto it = host->mReactions.find (opcode); it != host->mReactions.end())
                reaction = it->second;
        }
        if (reaction)
            reaction();

        std::lock_guard<std::mutex> lock (host->mLock);
        if (const auto it = host->mAnswers.find (opcode); it != host->mAnswers.end())
            return it->second;

        switch (opcode)
        {
            case audioMasterVersion: return 2400;
            case audioMasterGetTime: return reinterpret_cast<VstIntPtr> (host->mTimeInfo.get());
            case audioMasterCanDo:
                return ptr != nullptr && std::strcmp (static_cast<const char*> (ptr), "sendVstTimeInfo") == 0 ? 1 : 0;
            case audioMasterAutomate:
            case audioMasterBeginEdit:
            case audioMasterEndEdit:
            case KXVST2::audioMasterIOChanged:
                return 1;
            default: return 0;
        }
    }

    mutable std::mutex mLock;
    std::vector<HostCall> mCalls;
    std::map<int32_t, std::function<void()>> mReactions;
    std::map<int32_t, VstIntPtr> mAnswers;
    std::unique_ptr<VstTimeInfo> mTimeInfo;
};

/** An effect made the way the entry point makes it (constructor, then finishSetup). */
template <typename Effect = KXShellVST>
std::unique_ptr<Effect> makeEffect (const FakeHost& host)
{
    auto effect = std::make_unique<Effect> (host.callback());
    effect->finishSetup();
    return effect;
}

/** A speaker arrangement with room for the classic eight speakers. */
struct Arrangement
{
    explicit Arrangement (int32_t numChannels, int32_t type = -1)
        : storage (offsetof (VstSpeakerArrangement, speakers) + 8 * sizeof (VstSpeakerProperties), 0)
    {
        get()->numChannels = numChannels;
        get()->type = type >= 0 ? type : (numChannels == 2 ? kSpeakerArrStereo : kSpeakerArrMono);
    }

    VstSpeakerArrangement* get() { return reinterpret_cast<VstSpeakerArrangement*> (storage.data()); }

    std::vector<unsigned char> storage;
};

/** Waits (a few seconds at most) until the condition holds. */
inline bool waitUntil (const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (5);
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}

/** Waits until the values handed over by setParameter have reached the instance (the
    host-value tick applies them on the ticker thread); false after a few seconds. */
inline bool settle (KXShellVSTEffectBase& effect)
{
    // A tick that took them may still be applying them: it is done once the count of finished
    // ticks has grown past what it was when nothing was pending any more.
    if (! waitUntil ([&] { return ! effect.hasPendingHostValues(); }))
        return false;
    const uint64_t ticks = effect.getHostValueTicks();
    return waitUntil ([&] { return effect.getHostValueTicks() > ticks; });
}

/** The record's initial delay as a host reads it from a thread of its own, while the effect's
    threads may write it (one 32-bit load). */
inline VstInt32 recordedLatency (AudioEffect& effect)
{
    return std::atomic_ref<VstInt32> (effect.getAeffect()->initialDelay).load (std::memory_order_relaxed);
}

/** Calls the effect's record dispatcher, as a host does. */
inline VstIntPtr dispatch (AudioEffect& effect, int32_t opcode, int32_t index = 0, VstIntPtr value = 0,
                           void* ptr = nullptr, float opt = 0.0f)
{
    AEffect* record = effect.getAeffect();
    return record->dispatcher (record, opcode, index, value, ptr, opt);
}
} // namespace KXTest
