#pragma once

// The VST2 effect as the tests of what its host hears drive it: the host's habit and its threads
// (a UI thread's call, an audio thread's block at a clock the test sets), and hooks into the
// effect's own calls.

#include "adapters/vst2/KXShellVST.h"
#include "core/model/IQRAPlugIn.h"
#include "tests/adapters/unit/common/PlugInOwnChanges.h"
#include "tests/adapters/unit/vst2/KXVST2FakeHost.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace KXTest
{
/** An effect whose vendor-specific call runs a test's work: the editor's work as it runs in a
    real host, on the host's UI thread inside one of its calls (effEditIdle drives the editor). */
class HookedVST : public KXShellVST
{
public:
    using KXShellVST::KXShellVST;
    ~HookedVST() override { stopWatchdog(); }

    std::function<void()> inside;

    /** The clock the effect reads (the watchdog's and the news's), set by a test; 0: the real one. */
    std::atomic<int64_t> clock { 0 };

    int64_t getCurrentTicks() override
    {
        const int64_t ticks = clock.load();
        return ticks != 0 ? ticks : KXShellVST::getCurrentTicks();
    }

    VstIntPtr vendorSpecific (VstInt32 selector, VstIntPtr value, void* ptr, float opt) override
    {
        if (! inside)
            return KXShellVST::vendorSpecific (selector, value, ptr, opt);
        inside();
        return 0;
    }

    /** Runs action once, on the thread that stores the host's values (the tick, or the end of a
        host call), right before it stores the value the host set for index, normalized: what a
        host does on its own threads meanwhile. Armed while no other hook is. */
    void whileStoring (int32_t index, float normalized, std::function<void()> action)
    {
        mStoringIndex = index;
        mStoringValue = normalized;
        mStoringAction = std::move (action);
        mStoringArmed.store (true, std::memory_order_release);
    }

    /** Whether the hook whileStoring armed has run. */
    bool storingHookRan() const { return ! mStoringArmed.load (std::memory_order_acquire); }

    void willStoreHostValue (int32_t index, double value) override
    {
        if (mStoringArmed.load (std::memory_order_acquire) && index == mStoringIndex
            && parameterValueToNormalized (index, static_cast<float> (value)) == mStoringValue)
        {
            mStoringAction();
            mStoringArmed.store (false, std::memory_order_release);
        }
    }

private:
    std::atomic<bool> mStoringArmed { false };
    int32_t mStoringIndex = -1;
    float mStoringValue = 0.0f;
    std::function<void()> mStoringAction;
};

struct Vst2NewsFixture
{
    /** updateDisplayAnswer: the host's habit, its answer to audioMasterUpdateDisplay (0: it reads
        nothing, as Ardour and MusE; 1: it re-reads every value, as Qtractor). resumed: the host
        switches the effect on from this thread (effMainsChanged), where the effect asks for the
        habit. */
    explicit Vst2NewsFixture (VstIntPtr updateDisplayAnswer = 0, bool resumed = true)
    {
        host.answerWith (KXVST2::audioMasterUpdateDisplay, updateDisplayAnswer);
        dispatch (*effect, effOpen);
        dispatch (*effect, effSetSampleRate, 0, 0, nullptr, 44100.0f);
        dispatch (*effect, effSetBlockSize, 0, 64);
        if (resumed)
            dispatch (*effect, effMainsChanged, 0, 1);
        setter.set = [this] (int32_t index, double normalized) {
            effect->setParameter (index, static_cast<float> (normalized));
            EXPECT_TRUE (settle (*effect));
        };
        setter.settleEdits = [this] { EXPECT_TRUE (settle (*effect)); };
    }

    ~Vst2NewsFixture() { effect->close(); } // effClose would delete the effect, which the test owns

    IQRAPlugIn& plugIn() const { return *effect->getPlugIn(); }

    /** The host's UI thread makes one call (an idle, as hosts do while the editor is open). */
    std::thread::id idleOnNewHostThread()
    {
        std::thread::id id;
        std::thread ([&] {
            id = std::this_thread::get_id();
            dispatch (*effect, effEditIdle);
        }).join();
        return id;
    }

    std::vector<float> normalizedValues() const
    {
        std::vector<float> values;
        for (int32_t i = 0; i < plugIn().getNumParameters(); ++i)
            values.push_back (static_cast<float> (plugIn().parameterValueToNormalized (i, plugIn().getParameterValue (i))));
        return values;
    }

    FakeHost host;
    std::unique_ptr<HookedVST> effect = makeEffect<HookedVST> (host);
    HostValueSetter setter;
};

/** One block on a thread of the host's own, as its audio thread plays, with the effect's clock at
    seconds; answers the thread's id. */
inline std::thread::id blockAt (Vst2NewsFixture& f, double seconds)
{
    f.effect->clock.store (juce::Time::secondsToHighResolutionTicks (100.0 + seconds));
    std::thread::id id;
    std::thread ([&] {
        id = std::this_thread::get_id();
        float left[64] = {}, right[64] = {};
        float* inputs[] = { left, right };
        float* outputs[] = { left, right };
        f.effect->processReplacing (inputs, outputs, 64);
    }).join();
    return id;
}

/** The registers apart (A: Drive 0.2, B: Drive 0.8, B active), the host told of it, then one block
    played and nothing heard since. */
inline void playWithABApart (Vst2NewsFixture& f)
{
    hostSetsABApart (f.plugIn(), f.setter);
    f.idleOnNewHostThread();
    blockAt (f, 0.0);
    f.host.clear();
}

/** The host's automation from its audio thread, as it plays: values set, then the parameter side
    has stored them. */
inline void automateFromAudioThread (Vst2NewsFixture& f, std::initializer_list<std::pair<int32_t, float>> values)
{
    std::thread ([&] {
        for (const auto& [index, value] : values)
            f.effect->setParameter (index, value);
    }).join();
    EXPECT_TRUE (settle (*f.effect));
}

inline float normalizedNow (Vst2NewsFixture& f, int32_t index)
{
    return static_cast<float> (f.plugIn().parameterValueToNormalized (index, f.plugIn().getParameterValue (index)));
}
} // namespace KXTest
