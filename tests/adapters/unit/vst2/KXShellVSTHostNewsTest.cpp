// What a VST2 host hears when the plug-in changes values or its latency by itself: one
// audioMasterAutomate per changed value and one ioChanged, inside the host's next call on its
// thread, with getParameter answering the new values by then. What the host set itself is never
// sent back. A chunk it loads is told as a load: audioMasterUpdateDisplay first, and value by value
// only to a host that answers 0 (it reads nothing back).
#include "adapters/common/KXHostValueWords.h"
#include "core/model/IKXParameterController.h"
#include "core/model/IQRAPlugIn.h"
#include "core/model/QRAPlugIn.h"
#include "core/parameters/IKXParameterValues.h"
#include "support/KXRealtimeChecker.h"
#include "support/MessageThreadHelpers.h"
#include "support/ProductParameters.h"
#include "tests/adapters/unit/common/PlugInOwnChanges.h"
#include "tests/adapters/unit/common/SteppedEchoClock.h"
#include "tests/adapters/unit/vst2/KXVST2FakeHost.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <algorithm>
#include <functional>
#include <future>
#include <initializer_list>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace KXTest;

namespace
{
using KXTest::Product::kBlendIndex;
using KXTest::Product::kCompIndex;
using KXTest::Product::kDriveIndex;
using KXTest::Product::kOversamplingIndex;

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
        host call), when it converts the value it took for index, normalized, to store it: what a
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

    float normalizedToParameterValue (VstInt32 index, float normalized) override
    {
        if (mStoringArmed.load (std::memory_order_acquire) && index == mStoringIndex && normalized == mStoringValue)
        {
            mStoringAction();
            mStoringArmed.store (false, std::memory_order_release);
        }
        return KXShellVST::normalizedToParameterValue (index, normalized);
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

/** The indices whose value differs between two pictures, in order. */
std::vector<int32_t> differing (const std::vector<float>& a, const std::vector<float>& b)
{
    std::vector<int32_t> found;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (std::abs (a[i] - b[i]) > 1.0e-6f)
            found.push_back (static_cast<int32_t> (i));
    return found;
}

std::vector<int32_t> indicesOf (const std::vector<HostCall>& calls)
{
    std::vector<int32_t> indices;
    for (const auto& call : calls)
        indices.push_back (call.index);
    return indices;
}
} // namespace

TEST (Vst2HostNewsThreads, WhatThePlugInChangesByItselfIsAutomatedValueByValueOnTheHostsThread)
{
    for (const auto& c : ownChanges())
    {
        SCOPED_TRACE (c.name);
        Vst2NewsFixture f;
        c.prepare (f.plugIn(), f.setter);
        ASSERT_TRUE (settle (*f.effect));
        f.idleOnNewHostThread();
        const auto before = f.normalizedValues();
        const VstInt32 delayBefore = f.effect->getAeffect()->initialDelay;
        f.host.clear();

        std::map<int32_t, float> readAtAutomate;
        f.host.onCall (audioMasterAutomate, [&] {
            const auto calls = f.host.callsOf (audioMasterAutomate);
            readAtAutomate[calls.back().index] = f.effect->getParameter (calls.back().index);
        });

        // The editor's work, inside the host's call on its UI thread.
        f.effect->inside = [&] { c.change (f.plugIn()); };
        std::thread::id hostThread;
        std::thread ([&] {
            hostThread = std::this_thread::get_id();
            dispatch (*f.effect, effVendorSpecific);
        }).join();
        f.effect->inside = nullptr;
        // An edit the editor made travels the host's way (handed over, applied within
        // milliseconds); what it changes besides the value (the latency) the host's next call
        // brings.
        ASSERT_TRUE (settle (*f.effect));
        const auto nextCallThread = f.idleOnNewHostThread();
        f.host.onCall (audioMasterAutomate, nullptr);
        const auto onHostThread = [&] (std::thread::id id) { return id == hostThread || id == nextCallThread; };
        const auto after = f.normalizedValues();
        const auto changed = differing (before, after);
        ASSERT_FALSE (changed.empty());

        // The host's picture: what it had, and each automate.
        auto picture = before;
        const auto automates = f.host.callsOf (audioMasterAutomate);
        for (const auto& call : automates)
        {
            picture[static_cast<size_t> (call.index)] = call.opt;
            EXPECT_TRUE (onHostThread (call.thread));
            EXPECT_TRUE (call.insideHostCall);
        }
        for (size_t i = 0; i < after.size(); ++i)
            EXPECT_NEAR (picture[i], after[i], 1e-6) << "the host's picture of parameter " << i;
        auto told = indicesOf (automates);
        std::sort (told.begin(), told.end());
        EXPECT_EQ (told, changed) << "one automate per changed value, none for the others";
        for (const auto& [index, value] : readAtAutomate)
            EXPECT_NEAR (value, after[static_cast<size_t> (index)], 1e-6) << "getParameter answered the old value of " << index;

        const auto ioChanged = f.host.callsOf (KXVST2::audioMasterIOChanged);
        EXPECT_EQ (ioChanged.size(), c.changesLatency ? 1u : 0u);
        for (const auto& call : ioChanged)
            EXPECT_TRUE (onHostThread (call.thread));
        if (c.changesLatency)
            EXPECT_NE (f.effect->getAeffect()->initialDelay, delayBefore);
        EXPECT_EQ (f.effect->getAeffect()->initialDelay, static_cast<VstInt32> (f.plugIn().getLatencySamples()));

        f.host.clear();
        f.idleOnNewHostThread();
        EXPECT_TRUE (f.host.calls().empty()) << "one notice per change";
    }
}

TEST (Vst2HostNewsThreads, AChangeOutsideAnyHostCallWaitsForTheHostsNextCall)
{
    Vst2NewsFixture f;
    hostSetsFourTimesAndDrive (f.plugIn(), f.setter);
    f.idleOnNewHostThread();
    f.host.clear();

    // A change made on our own thread (a MIDI-mapped controller, the instance's own work).
    ASSERT_TRUE (runOnMessageThread ([&] {
        QRAPlugInSnapshot* snapshot = f.plugIn().createDefaultSnapshotRecord();
        ASSERT_NE (snapshot, nullptr);
        f.plugIn().restoreSnapshot (snapshot, 1);
        QRAPlugInSnapshot::destroy (snapshot);
    }));
    ASSERT_TRUE (flushMessageThread());
    EXPECT_TRUE (f.host.calls().empty()) << "the host was called outside a call of its own";

    const auto hostThread = f.idleOnNewHostThread();
    const auto automates = f.host.callsOf (audioMasterAutomate);
    ASSERT_FALSE (automates.empty());
    EXPECT_EQ (f.host.callsOf (KXVST2::audioMasterIOChanged).size(), 1u);
    for (const auto& call : f.host.calls())
        EXPECT_EQ (call.thread, hostThread);
    EXPECT_EQ (f.effect->getAeffect()->initialDelay, 0);
}

// A host that reads the record after every block (Ardour) may make no call of its own for a long
// time. Whoever changes the oversampling outside the host's calls, the record follows by itself,
// without a word to the host; a host that waits for ioChanged hears of it once, in its next call,
// and reads the new latency there. A change undone before that call leaves it nothing to hear.
TEST (Vst2HostNewsThreads, TheRecordFollowsALatencyChangeAtOnceAndTheHostHearsOfItInItsNextCall)
{
    using Step = std::function<void (Vst2NewsFixture&)>;
    struct Way
    {
        std::string name;
        Step prepare, change;
        Step undo; ///< before the host's next call (null: none)
    };
    const auto automate = [] (float normalized) {
        return [normalized] (Vst2NewsFixture& f) {
            std::thread ([&] { f.effect->setParameter (kOversamplingIndex, normalized); }).join();
        };
    };
    std::vector<Way> ways { { "the host's automation", [] (Vst2NewsFixture&) {}, automate (1.0f), nullptr },
                            { "the host's automation, undone before its next call", [] (Vst2NewsFixture&) {}, automate (1.0f),
                              automate (0.0f) } };
    // The instance's own changes, made outside any host call (here on the message thread).
    for (const auto& own : ownChanges())
        if (own.changesLatency)
            ways.push_back ({ own.name, [own] (Vst2NewsFixture& f) { own.prepare (f.plugIn(), f.setter); },
                              [own] (Vst2NewsFixture& f) { ASSERT_TRUE (runOnMessageThread ([&] { own.change (f.plugIn()); })); },
                              nullptr });

    for (const auto& way : ways)
    {
        SCOPED_TRACE (way.name);
        Vst2NewsFixture f;
        way.prepare (f);
        ASSERT_TRUE (settle (*f.effect));
        f.idleOnNewHostThread();
        const VstInt32 before = recordedLatency (*f.effect);
        ASSERT_EQ (before, static_cast<VstInt32> (f.plugIn().getLatencySamples()));
        f.host.clear();

        way.change (f);
        ASSERT_TRUE (settle (*f.effect));
        const auto latency = static_cast<VstInt32> (f.plugIn().getLatencySamples());
        ASSERT_NE (latency, before);
        EXPECT_TRUE (waitUntil ([&] { return recordedLatency (*f.effect) == latency; }))
            << "the record still holds " << recordedLatency (*f.effect);
        if (way.undo)
        {
            way.undo (f);
            ASSERT_TRUE (settle (*f.effect));
            EXPECT_TRUE (waitUntil ([&] { return recordedLatency (*f.effect) == before; }));
        }
        EXPECT_TRUE (f.host.callsOf (KXVST2::audioMasterIOChanged).empty()) << "the host was called outside a call of its own";

        std::vector<VstInt32> readAtIOChanged;
        f.host.onCall (KXVST2::audioMasterIOChanged, [&] { readAtIOChanged.push_back (recordedLatency (*f.effect)); });
        const auto hostThread = f.idleOnNewHostThread();
        const auto told = f.host.callsOf (KXVST2::audioMasterIOChanged);
        if (way.undo)
            EXPECT_TRUE (told.empty()) << "the host's latency is the plug-in's again";
        else
        {
            ASSERT_EQ (told.size(), 1u);
            EXPECT_EQ (told[0].thread, hostThread);
            EXPECT_TRUE (told[0].insideHostCall);
            EXPECT_EQ (readAtIOChanged, (std::vector<VstInt32> { latency }));
        }
        f.host.clear();
        f.idleOnNewHostThread();
        EXPECT_TRUE (f.host.callsOf (KXVST2::audioMasterIOChanged).empty()) << "one notice per change";
        f.host.onCall (KXVST2::audioMasterIOChanged, nullptr);
    }
}

/** One block on a thread of the host's own, as its audio thread plays, with the effect's clock at
    seconds; answers the thread's id. */
std::thread::id blockAt (Vst2NewsFixture& f, double seconds)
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
void playWithABApart (Vst2NewsFixture& f)
{
    hostSetsABApart (f.plugIn(), f.setter);
    f.idleOnNewHostThread();
    blockAt (f, 0.0);
    f.host.clear();
}

/** The host's automation from its audio thread, as it plays: values set, then the parameter side
    has stored them. */
void automateFromAudioThread (Vst2NewsFixture& f, std::initializer_list<std::pair<int32_t, float>> values)
{
    std::thread ([&] {
        for (const auto& [index, value] : values)
            f.effect->setParameter (index, value);
    }).join();
    EXPECT_TRUE (settle (*f.effect));
}

float normalizedNow (Vst2NewsFixture& f, int32_t index)
{
    return static_cast<float> (f.plugIn().parameterValueToNormalized (index, f.plugIn().getParameterValue (index)));
}

/** How a host takes the news of values: its answer to audioMasterUpdateDisplay. */
struct HostHabit
{
    const char* name;
    VstIntPtr updateDisplayAnswer;
};

// Ardour and MusE answer 0 to updateDisplay and read nothing (audioMasterAutomate moves their
// controls and the values they save); Qtractor re-reads every value and says so, and would keep
// each audioMasterAutomate as an undoable edit of the user's while its automation plays. Its
// updateDisplay handler runs its parameter form's widget code on the calling thread.
const HostHabit kHostHabits[] = { { "a host that reads nothing on updateDisplay", 0 }, { "a host that re-reads on updateDisplay", 1 } };

TEST (Vst2HostNewsThreads, WhatTheHostsBlendMovesReachesItsPictureAsEachHostKeepsIt)
{
    for (const auto& h : kHostHabits)
    {
        SCOPED_TRACE (h.name);
        Vst2NewsFixture f (h.updateDisplayAnswer);
        hostSetsABApart (f.plugIn(), f.setter);
        // Comp apart too, at a value whose float and double conversions differ in the last bits
        // (28.8 dB): the host hears exactly what getParameter answers.
        f.setter.set (kCompIndex, 0.72);
        f.idleOnNewHostThread();
        double seconds = 0.0;
        for (const float blend : { 0.5f, 0.0f, 1.0f })
        {
            SCOPED_TRACE (testing::Message() << "AB Blend " << blend);
            blockAt (f, seconds);
            f.host.clear();
            const float driveBefore = f.effect->getParameter (kDriveIndex);
            automateFromAudioThread (f, { { kBlendIndex, blend } });
            const float drive = normalizedNow (f, kDriveIndex);
            ASSERT_NE (drive, driveBefore) << "the blend moved Drive";
            EXPECT_EQ (f.effect->getParameter (kDriveIndex), drive) << "getParameter answers what the blend moved";

            // The block right after the move tells a host that takes automates alone (its Write
            // lane gets the point there); one that re-reads hears nothing on its audio thread.
            std::map<int32_t, float> readAtAutomate;
            f.host.onCall (audioMasterAutomate, [&] {
                const auto calls = f.host.callsOf (audioMasterAutomate);
                readAtAutomate[calls.back().index] = f.effect->getParameter (calls.back().index);
            });
            const auto audioThread = blockAt (f, seconds + 0.01);
            f.host.onCall (audioMasterAutomate, nullptr);
            EXPECT_TRUE (f.host.callsOf (KXVST2::audioMasterUpdateDisplay).empty()) << "audioMasterUpdateDisplay from the audio thread";
            auto automates = f.host.callsOf (audioMasterAutomate);
            if (h.updateDisplayAnswer != 0)
            {
                EXPECT_TRUE (automates.empty()) << "the host re-reads; an automate would be an edit of the user's";
                // Its next call on its UI thread (the idle of our editor, its parameter form's
                // display text) re-reads.
                const auto uiThread = f.idleOnNewHostThread();
                const auto displays = f.host.callsOf (KXVST2::audioMasterUpdateDisplay);
                ASSERT_EQ (displays.size(), 1u);
                EXPECT_EQ (displays[0].thread, uiThread);
                EXPECT_TRUE (f.host.callsOf (audioMasterAutomate).empty());
            }
            else
            {
                ASSERT_EQ (indicesOf (automates), (std::vector<int32_t> { kDriveIndex, kCompIndex })) << "the blend itself is the host's own";
                EXPECT_EQ (automates[0].opt, drive);
                EXPECT_EQ (automates[1].opt, f.effect->getParameter (kCompIndex));
                EXPECT_NEAR (automates[1].opt, normalizedNow (f, kCompIndex), 1.0e-6);
                EXPECT_EQ (automates[0].thread, audioThread);
                EXPECT_EQ (readAtAutomate[kDriveIndex], drive);
            }

            // Told once: later blocks and calls have nothing more to say.
            f.host.clear();
            blockAt (f, seconds + 0.5);
            EXPECT_TRUE (f.host.calls().empty());
            f.idleOnNewHostThread();
            EXPECT_TRUE (f.host.callsOf (KXVST2::audioMasterUpdateDisplay).empty());
            EXPECT_TRUE (f.host.callsOf (audioMasterAutomate).empty());
            seconds += 1.0;
        }
    }
}

// The habit is the host's answer on a thread other than its audio thread: a host may answer
// otherwise before it has set the effect up (Qtractor answers 0 until its plug-in is registered),
// and updateDisplay runs host UI code. Until it is known the news waits for the host's next call
// there; a call the host makes on its audio thread (MusE's effCanBeAutomated before its block)
// asks and tells nothing.
TEST (Vst2HostNewsThreads, TheHostsHabitIsLearnedOffItsAudioThreadAndTheNewsWaitsForIt)
{
    for (const auto& h : kHostHabits)
    {
        SCOPED_TRACE (h.name);
        Vst2NewsFixture f (h.updateDisplayAnswer, false);
        hostSetsABApart (f.plugIn(), f.setter);
        f.idleOnNewHostThread(); // the registers' own news
        blockAt (f, 0.0);
        f.host.clear();

        automateFromAudioThread (f, { { kBlendIndex, 0.5f } });
        f.effect->clock.store (juce::Time::secondsToHighResolutionTicks (100.5));
        for (int b = 0; b < 3; ++b)
        {
            std::thread ([&] {
                float left[64] = {}, right[64] = {};
                float* inputs[] = { left, right };
                float* outputs[] = { left, right };
                f.effect->processReplacing (inputs, outputs, 64);
                EXPECT_EQ (dispatch (*f.effect, effCanBeAutomated, kDriveIndex), 1);
            }).join();
        }
        EXPECT_TRUE (f.host.calls().empty()) << "the host was called on its audio thread before its habit was known";

        const auto uiThread = f.idleOnNewHostThread();
        const auto displays = f.host.callsOf (KXVST2::audioMasterUpdateDisplay);
        ASSERT_EQ (displays.size(), 1u) << "the habit is asked for with the news, on the host's UI thread";
        EXPECT_EQ (displays[0].thread, uiThread);
        const auto automates = f.host.callsOf (audioMasterAutomate);
        if (h.updateDisplayAnswer != 0)
            EXPECT_TRUE (automates.empty());
        else
        {
            ASSERT_EQ (indicesOf (automates), (std::vector<int32_t> { kDriveIndex }));
            EXPECT_EQ (automates[0].thread, uiThread);
        }

        // Known now: the next move reaches a host that reads nothing from its next block.
        f.host.clear();
        automateFromAudioThread (f, { { kBlendIndex, 1.0f } });
        blockAt (f, 1.0);
        EXPECT_TRUE (f.host.callsOf (KXVST2::audioMasterUpdateDisplay).empty()) << "audioMasterUpdateDisplay from the audio thread";
        EXPECT_EQ (f.host.callsOf (audioMasterAutomate).size(), h.updateDisplayAnswer != 0 ? 0u : 1u);
        f.idleOnNewHostThread();
        EXPECT_EQ (f.host.callsOf (KXVST2::audioMasterUpdateDisplay).size(), h.updateDisplayAnswer != 0 ? 1u : 0u)
            << "a host that reads nothing is asked once; one that re-reads hears each news so";
    }
}

TEST (Vst2HostNewsThreads, TheHostsOwnIdleCallTellsAtOnceAndTheRateHoldsAcrossBothThreads)
{
    Vst2NewsFixture f;
    playWithABApart (f);

    automateFromAudioThread (f, { { kBlendIndex, 0.5f } });
    const auto uiThread = f.idleOnNewHostThread();
    auto automates = f.host.callsOf (audioMasterAutomate);
    ASSERT_EQ (indicesOf (automates), std::vector<int32_t> { kDriveIndex });
    EXPECT_EQ (automates[0].thread, uiThread);
    EXPECT_TRUE (automates[0].insideHostCall);

    // The next move within the same 50 ms waits, whichever thread comes first.
    f.host.clear();
    automateFromAudioThread (f, { { kBlendIndex, 1.0f } });
    f.idleOnNewHostThread();
    EXPECT_TRUE (f.host.callsOf (audioMasterAutomate).empty());
    blockAt (f, 0.2);
    automates = f.host.callsOf (audioMasterAutomate);
    ASSERT_EQ (indicesOf (automates), std::vector<int32_t> { kDriveIndex });
    EXPECT_EQ (automates[0].opt, normalizedNow (f, kDriveIndex));
}

// MusE hears each audioMasterAutomate as an edit of its own and sets the value back with
// setParameter in a later block, after its automation moved the blend on. The echo repeats what
// the plug-in told: it never undoes what the blend moved since, and at the end of the ramp the
// plug-in runs B's values, whichever the host sets first in its block.
TEST (Vst2HostNewsThreads, AHostsEchoOfWhatItWasToldNeverUndoesWhatTheBlendMovedSince)
{
    const struct
    {
        const char* name;
        bool echoFirst; // the echo before the blend's next value in the block, or after it
    } orders[] = { { "the echo set before the blend's next value", true }, { "the echo set after the blend's next value", false } };

    // Ramps of a few lengths, so that the ramp's last value comes right after a telling, whatever
    // the pace of the tellings.
    for (const auto& o : orders)
    for (const int rampBlocks : { 10, 11, 12 })
    {
        SCOPED_TRACE (testing::Message() << o.name << ", a ramp over " << rampBlocks << " blocks");
        Vst2NewsFixture f;
        f.effect->clock.store (juce::Time::secondsToHighResolutionTicks (100.0));
        hostSetsABApart (f.plugIn(), f.setter);
        f.setter.set (kCompIndex, 0.72);
        const float driveAtB = normalizedNow (f, kDriveIndex), compAtB = normalizedNow (f, kCompIndex);
        f.setter.set (kBlendIndex, 1.0);
        f.setter.set (kBlendIndex, 0.0);
        f.idleOnNewHostThread();
        ASSERT_NE (normalizedNow (f, kDriveIndex), driveAtB);

        // What the host heard in a block, set back in the next one.
        std::vector<std::pair<int32_t, float>> heard;
        f.host.onCall (audioMasterAutomate, [&] {
            const auto call = f.host.callsOf (audioMasterAutomate).back();
            heard.emplace_back (call.index, call.opt);
        });
        int echoes = 0;
        double seconds = 1.0;
        for (int b = 0; b <= rampBlocks + 4; ++b)
        {
            // The ramp's blocks 60 ms apart (each may tell), then blocks at AB Blend 1.
            const float blend = std::min (1.0f, static_cast<float> (b) / static_cast<float> (rampBlocks));
            auto echo = std::exchange (heard, {});
            echoes += static_cast<int> (echo.size());
            std::thread ([&] {
                if (o.echoFirst)
                    for (const auto& [index, value] : echo)
                        f.effect->setParameter (index, value);
                if (b <= rampBlocks)
                    f.effect->setParameter (kBlendIndex, blend);
                if (! o.echoFirst)
                    for (const auto& [index, value] : echo)
                        f.effect->setParameter (index, value);
            }).join();
            // An echo that is dropped wakes nothing: only a block with a blend value waits for the
            // tick that stores it.
            if (b <= rampBlocks)
                ASSERT_TRUE (settle (*f.effect));
            else
                ASSERT_TRUE (waitUntil ([&] { return ! f.effect->hasPendingHostValues(); }));
            blockAt (f, seconds);
            seconds += 0.06;
        }
        f.host.onCall (audioMasterAutomate, nullptr);
        EXPECT_GE (echoes, 5) << "the host heard the ramp as it played";
        const auto near = [&] (int32_t index, float value) { return std::abs (normalizedNow (f, index) - value) <= 1.0e-6f; };
        EXPECT_TRUE (waitUntil ([&] { return near (kDriveIndex, driveAtB) && near (kCompIndex, compAtB); }))
            << "the plug-in runs Drive " << normalizedNow (f, kDriveIndex) << " and Comp " << normalizedNow (f, kCompIndex)
            << " at AB Blend 1, not B's " << driveAtB << " and " << compAtB;
        // The host's last word of each is what getParameter answers.
        const auto automates = f.host.callsOf (audioMasterAutomate);
        for (const int32_t index : { kDriveIndex, kCompIndex })
        {
            const auto last = std::find_if (automates.rbegin(), automates.rend(), [index] (const HostCall& c) { return c.index == index; });
            ASSERT_NE (last, automates.rend());
            EXPECT_EQ (last->opt, f.effect->getParameter (index)) << "the host's last word of parameter " << index;
            EXPECT_NEAR (last->opt, normalizedNow (f, index), 1.0e-6);
        }

        // The host's own Drive afterwards is still the host's, even one it was told before.
        const float toldDrive = f.effect->getParameter (kDriveIndex);
        automateFromAudioThread (f, { { kDriveIndex, 0.3f } });
        EXPECT_FLOAT_EQ (normalizedNow (f, kDriveIndex), 0.3f);
        automateFromAudioThread (f, { { kDriveIndex, toldDrive } });
        EXPECT_EQ (f.effect->getParameter (kDriveIndex), toldDrive);
    }
}

// MusE sets its lane's value for each slice of 256 samples right before the slice, and runs a
// block's slices back to back; the parameter side stores, off its audio thread, the value it took
// before. So the ramp's last value may come while the one before it is being stored, and then the
// lane holds still: MusE sets nothing more. Wherever the last value lands, the plug-in ends with
// what it makes of Drive and Comp, answers them and runs with them.
TEST (Vst2HostNewsThreads, TheLastValueOfTheHostsBlendMovesDriveAndCompWhileTheOneBeforeIsBeingStored)
{
    const struct
    {
        const char* name;
        bool whileStoring; // the last value set while the one before is being stored, else after it
    } cases[] = { { "the ramp's last value set while the step before it is being stored", true },
                  { "the ramp's last value set after the step before it was stored", false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Vst2NewsFixture f;
        hostSetsABApart (f.plugIn(), f.setter);
        f.setter.set (kCompIndex, 0.72);
        const float driveAtB = normalizedNow (f, kDriveIndex), compAtB = normalizedNow (f, kCompIndex);
        const double plainDriveAtB = f.plugIn().getParameterValue (kDriveIndex);
        const double plainCompAtB = f.plugIn().getParameterValue (kCompIndex);
        f.setter.set (kBlendIndex, 1.0);
        f.setter.set (kBlendIndex, 0.0);
        ASSERT_NE (normalizedNow (f, kDriveIndex), driveAtB);

        const auto hostSetsBlend = [&f] (float blend) {
            std::thread ([&f, blend] { f.effect->setParameter (kBlendIndex, blend); }).join();
        };
        if (c.whileStoring)
        {
            f.effect->whileStoring (kBlendIndex, 0.99f, [&] { hostSetsBlend (1.0f); });
            hostSetsBlend (0.99f);
        }
        else
        {
            hostSetsBlend (0.99f);
            ASSERT_TRUE (settle (*f.effect));
            hostSetsBlend (1.0f);
        }
        ASSERT_TRUE (settle (*f.effect));
        ASSERT_TRUE (f.effect->storingHookRan());

        EXPECT_FLOAT_EQ (normalizedNow (f, kBlendIndex), 1.0f);
        EXPECT_NEAR (normalizedNow (f, kDriveIndex), driveAtB, 1.0e-6) << "Drive of the blend's step before";
        EXPECT_NEAR (normalizedNow (f, kCompIndex), compAtB, 1.0e-6) << "Comp of the blend's step before";
        EXPECT_NEAR (f.effect->getParameter (kDriveIndex), driveAtB, 1.0e-6) << "what the host reads back";
        EXPECT_NEAR (f.effect->getParameter (kCompIndex), compAtB, 1.0e-6) << "what the host reads back";
        EXPECT_NEAR (f.plugIn().getLatestParameterValue (kDriveIndex), plainDriveAtB, 1.0e-6) << "what the engine runs";
        EXPECT_NEAR (f.plugIn().getLatestParameterValue (kCompIndex), plainCompAtB, 1.0e-6) << "what the engine runs";
    }
}

// Qtractor applies its own automation on its GUI thread (its 66 ms timer: setParameter) and its
// parameter form then shows the new value (effGetParamDisplay) in the same turn; while it is
// stopped (after a rewind) it calls nothing more. What the value moved reaches such a host in that
// very call, whichever host it is.
TEST (Vst2HostNewsThreads, WhatAValueSetOnTheHostsUiThreadMovedIsToldInItsNextCallThere)
{
    for (const auto& h : kHostHabits)
    {
        SCOPED_TRACE (h.name);
        Vst2NewsFixture f (h.updateDisplayAnswer);
        playWithABApart (f);
        std::thread::id uiThread;
        std::thread ([&] {
            uiThread = std::this_thread::get_id();
            f.effect->setParameter (kBlendIndex, 0.5f);
            char text[64] = {};
            dispatch (*f.effect, effGetParamDisplay, kBlendIndex, 0, text);
        }).join();
        const auto displays = f.host.callsOf (KXVST2::audioMasterUpdateDisplay);
        const auto automates = f.host.callsOf (audioMasterAutomate);
        if (h.updateDisplayAnswer != 0)
        {
            ASSERT_EQ (displays.size(), 1u) << "the form's call re-read nothing";
            EXPECT_EQ (displays[0].thread, uiThread);
            EXPECT_TRUE (automates.empty());
        }
        else
        {
            EXPECT_TRUE (displays.empty());
            ASSERT_EQ (indicesOf (automates), (std::vector<int32_t> { kDriveIndex }));
            EXPECT_EQ (automates[0].thread, uiThread);
        }
        EXPECT_EQ (f.effect->getParameter (kDriveIndex), normalizedNow (f, kDriveIndex));
    }
}

// Qtractor, stopped: its GUI thread sets the blend (a rewind, the wrap of a loop), shows the value
// in its parameter form and then calls nothing more for a long while. Each move is re-read in the
// form's call, however soon after the one before, and the form re-reads what the plug-in runs.
TEST (Vst2HostNewsThreads, AHostThatRereadsHearsEachMoveItsUiThreadShowsHoweverCloseTogether)
{
    Vst2NewsFixture f (1);
    playWithABApart (f);
    float rereadDrive = -1.0f;
    f.host.onCall (KXVST2::audioMasterUpdateDisplay, [&] { rereadDrive = f.effect->getParameter (kDriveIndex); });
    std::thread ([&] {
        for (const auto& [milliseconds, blend] : { std::pair { 0, 0.5f }, std::pair { 10, 1.0f }, std::pair { 20, 0.0f } })
        {
            SCOPED_TRACE (milliseconds);
            f.effect->clock.store (juce::Time::secondsToHighResolutionTicks (200.0 + milliseconds / 1000.0));
            f.host.clear();
            f.effect->setParameter (kBlendIndex, blend);
            char text[64] = {};
            dispatch (*f.effect, effGetParamDisplay, kBlendIndex, 0, text);
            EXPECT_EQ (f.host.callsOf (KXVST2::audioMasterUpdateDisplay).size(), 1u) << "the form's call re-read nothing";
            EXPECT_EQ (rereadDrive, normalizedNow (f, kDriveIndex));
        }
    }).join();
    f.host.onCall (KXVST2::audioMasterUpdateDisplay, nullptr);
}

// The tick, woken by the host's setParameter, may have taken the value and be storing it as the
// host's next call on that thread ends: that call waits for it and tells what it moved.
TEST (Vst2HostNewsThreads, AMoveTheTickIsStoringAsTheHostsCallEndsIsToldInThatCall)
{
    Vst2NewsFixture f (1);
    playWithABApart (f);
    ASSERT_TRUE (settle (*f.effect));

    std::atomic<bool> set { false }, held { false }, callReturned { false };
    std::promise<void> reached, release;
    std::shared_future<void> released = release.get_future().share();
    // Holds the tick once it took the value, inside its store, before it posts what moved.
    f.effect->setLatencyFollowHook ([&, released] {
        if (set.load() && ! f.effect->hasPendingHostValues() && ! held.exchange (true))
        {
            reached.set_value();
            released.wait();
        }
    });

    std::thread ui ([&] {
        set.store (true);
        f.effect->setParameter (kBlendIndex, 0.5f);
        reached.get_future().wait();
        char text[64] = {};
        dispatch (*f.effect, effGetParamDisplay, kBlendIndex, 0, text);
        callReturned.store (true);
    });
    // Let go once the host's call has returned, or has waited a while for the tick.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (300);
    while (! callReturned.load() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    release.set_value();
    ui.join();
    f.effect->setLatencyFollowHook (nullptr);

    EXPECT_EQ (f.host.callsOf (KXVST2::audioMasterUpdateDisplay).size(), 1u) << "the host's call ended before the tick posted the news";
    EXPECT_EQ (f.effect->getParameter (kDriveIndex), normalizedNow (f, kDriveIndex));
}

// JUCE's VST2 host asks for a parameter's text (effGetParamDisplay) from inside the effect's
// audioMasterAutomate, on the thread the automate came on. On the audio thread that call is no
// outermost host call of its own: its end neither locks nor allocates (what waits for a host call,
// here the latency check the blend's automation noted, goes in the host's next call elsewhere).
TEST (Vst2HostNewsThreads, AHostsCallFromInsideTheNewsOnItsAudioThreadNeitherLocksNorAllocates)
{
    Vst2NewsFixture f;
    playWithABApart (f);

    RealtimeChecker checker;
    char text[64] = {};
    int asked = 0;
    f.host.onCall (audioMasterAutomate, [&] {
        const auto index = f.host.callsOf (audioMasterAutomate).back().index;
        checker.markCurrentThread();
        dispatch (*f.effect, effGetParamDisplay, index, 0, text);
        checker.unmarkCurrentThread();
        ++asked;
    });
    automateFromAudioThread (f, { { kBlendIndex, 0.5f } });
    const auto audioThread = blockAt (f, 0.2);
    f.host.onCall (audioMasterAutomate, nullptr);

    ASSERT_GT (asked, 0) << "the news went from the block";
    EXPECT_NE (text[0], '\0');
    const RealtimeCounts counts = checker.counts();
    EXPECT_EQ (counts.allocations, 0u);
    EXPECT_EQ (counts.locks, 0u);
    EXPECT_EQ (counts.lockWaits, 0u);
    for (const auto& call : f.host.calls())
        EXPECT_TRUE (call.opcode == audioMasterAutomate || call.opcode == audioMasterGetTime)
            << "host opcode " << call.opcode << " from the block";
    for (const auto& call : f.host.calls())
        EXPECT_EQ (call.thread, audioThread);
}

TEST (Vst2HostNewsThreads, TheHostsOwnAutomationIsNeverSentBack)
{
    const struct
    {
        const char* name;
        bool oneBatch; // the blend and the later value stored by one tick, or by two
    } orders[] = { { "Comp and Drive set after the blend, stored with it", true }, { "... stored by a later tick", false } };

    for (const auto& o : orders)
    {
        SCOPED_TRACE (o.name);
        Vst2NewsFixture f;
        playWithABApart (f);

        if (o.oneBatch)
            automateFromAudioThread (f, { { kBlendIndex, 0.5f }, { kCompIndex, 0.4f }, { kDriveIndex, 0.3f } });
        else
        {
            automateFromAudioThread (f, { { kBlendIndex, 0.5f } });
            automateFromAudioThread (f, { { kCompIndex, 0.4f }, { kDriveIndex, 0.3f } });
        }
        ASSERT_FLOAT_EQ (normalizedNow (f, kDriveIndex), 0.3f) << "the host's Drive came last";
        blockAt (f, 0.2);
        f.idleOnNewHostThread();
        EXPECT_TRUE (f.host.callsOf (audioMasterAutomate).empty());
        EXPECT_TRUE (f.host.callsOf (KXVST2::audioMasterUpdateDisplay).empty());
    }
}

/** The state a host saved: Drive at 6 dB and Comp at 3, Bypass as it is. (One fake host at a
    time: the saving effect is gone before the loading one is made.) */
std::vector<uint8_t> chunkWithDriveAndComp()
{
    Vst2NewsFixture saved;
    saved.setter.set (kDriveIndex, saved.plugIn().parameterValueToNormalized (kDriveIndex, 6.0));
    saved.setter.set (kCompIndex, saved.plugIn().parameterValueToNormalized (kCompIndex, 3.0));
    void* data = nullptr;
    const auto size = dispatch (*saved.effect, effGetChunk, 0, 0, &data);
    EXPECT_GT (size, 0);
    if (size <= 0)
        return {};
    return std::vector<uint8_t> (static_cast<uint8_t*> (data), static_cast<uint8_t*> (data) + size);
}

TEST (Vst2HostNewsThreads, AChunkTheHostLoadsReachesEachHostAsALoadAndLeavesNothingToUndo)
{
    const auto chunk = chunkWithDriveAndComp();
    ASSERT_FALSE (chunk.empty());

    // How hosts answer audioMasterUpdateDisplay: some read every value again and say so (any
    // automate would be an undoable edit there), others answer 0 and read nothing (only automates
    // move their controls).
    struct Habit
    {
        const char* name;
        bool rereads;
    };
    for (const Habit habit : { Habit { "re-reads on updateDisplay", true }, Habit { "answers 0, reads nothing", false } })
    {
        SCOPED_TRACE (habit.name);
        Vst2NewsFixture f;
        editInEditor (f.plugIn(), f.setter, kDriveIndex, -4.0);
        f.idleOnNewHostThread();
        ASSERT_TRUE (f.plugIn().canUndo());
        const auto before = f.normalizedValues();
        f.host.clear();

        // The host's picture: what it had, then what it reads or hears.
        auto picture = before;
        f.host.answerWith (KXVST2::audioMasterUpdateDisplay, habit.rereads ? 1 : 0);
        f.host.onCall (KXVST2::audioMasterUpdateDisplay, [&] {
            if (habit.rereads)
                for (size_t i = 0; i < picture.size(); ++i)
                    picture[i] = f.effect->getParameter (static_cast<VstInt32> (i));
        });
        std::vector<float> driveAtAutomate;
        f.host.onCall (audioMasterAutomate, [&] { driveAtAutomate.push_back (f.effect->getParameter (kDriveIndex)); });
        std::thread::id loader;
        std::thread ([&] {
            loader = std::this_thread::get_id();
            EXPECT_EQ (dispatch (*f.effect, effSetChunk, 0, VstIntPtr (chunk.size()), const_cast<uint8_t*> (chunk.data())), 1);
        }).join();
        f.host.onCall (audioMasterAutomate, nullptr);
        f.host.onCall (KXVST2::audioMasterUpdateDisplay, nullptr);

        const auto after = f.normalizedValues();
        ASSERT_EQ (differing (before, after), (std::vector<int32_t> { kDriveIndex, kCompIndex }));
        const auto updates = f.host.callsOf (KXVST2::audioMasterUpdateDisplay);
        ASSERT_EQ (updates.size(), 1u) << "the load is told once, before any value";
        EXPECT_EQ (updates[0].thread, loader);
        EXPECT_TRUE (updates[0].insideHostCall);

        const auto automates = f.host.callsOf (audioMasterAutomate);
        if (habit.rereads)
            EXPECT_TRUE (automates.empty()) << "a host that read the values again took each automate as the user's edit";
        else
        {
            EXPECT_EQ (indicesOf (automates), differing (before, after));
            ASSERT_FALSE (driveAtAutomate.empty());
            EXPECT_FLOAT_EQ (driveAtAutomate[0], after[kDriveIndex]);
        }
        for (const auto& call : automates)
        {
            picture[static_cast<size_t> (call.index)] = call.opt;
            EXPECT_EQ (call.thread, loader);
        }
        const auto calls = f.host.calls();
        const auto firstUpdate = std::find_if (calls.begin(), calls.end(),
                                               [] (const HostCall& c) { return c.opcode == KXVST2::audioMasterUpdateDisplay; });
        EXPECT_TRUE (std::none_of (calls.begin(), firstUpdate, [] (const HostCall& c) { return c.opcode == audioMasterAutomate; }))
            << "an automate came before updateDisplay";
        for (size_t i = 0; i < after.size(); ++i)
            EXPECT_NEAR (picture[i], after[i], 1e-6) << "the host's picture of parameter " << i;
        EXPECT_FALSE (f.plugIn().canUndo()) << "the host's load is no step of ours to undo";
        EXPECT_FALSE (f.plugIn().canRedo());

        // Nothing is left to tell later, and a chunk that changes no value tells nothing.
        f.host.clear();
        f.idleOnNewHostThread();
        EXPECT_EQ (dispatch (*f.effect, effSetChunk, 0, VstIntPtr (chunk.size()), const_cast<uint8_t*> (chunk.data())), 1);
        EXPECT_TRUE (f.host.callsOf (audioMasterAutomate).empty());
        EXPECT_TRUE (f.host.callsOf (KXVST2::audioMasterUpdateDisplay).empty());

        // The host setting values itself brings nothing back.
        f.effect->setParameter (kCompIndex, 0.9f);
        ASSERT_TRUE (settle (*f.effect));
        f.idleOnNewHostThread();
        EXPECT_TRUE (f.host.callsOf (audioMasterAutomate).empty());

        // What the plug-in changes by itself afterwards is the user's edit for either host.
        f.host.clear();
        f.effect->inside = [&] { editInEditor (f.plugIn(), f.setter, kDriveIndex, 9.0); };
        dispatch (*f.effect, effVendorSpecific);
        f.effect->inside = nullptr;
        ASSERT_TRUE (settle (*f.effect));
        f.idleOnNewHostThread();
        EXPECT_EQ (indicesOf (f.host.callsOf (audioMasterAutomate)), (std::vector<int32_t> { kDriveIndex }));
        EXPECT_TRUE (f.host.callsOf (KXVST2::audioMasterUpdateDisplay).empty());
    }
}

// Who set a value last wins: what the plug-in told the host (an edit of the editor's) and the host's
// own setParameter, as hosts interleave them. An echo comes within a few blocks and once; a value
// of the host's own after that is its word, even one equal to something it was told.
TEST (Vst2HostNewsThreads, WhoSetAValueLastWins)
{
    enum Kind
    {
        kTold,  // the editor's edit: the host hears it (audioMasterAutomate)
        kSet,   // the host's setParameter on its audio thread
        kBlocks, // value: that many blocks
        kRest    // value: that many milliseconds pass with no block (a host at rest)
    };
    struct Step
    {
        Kind kind;
        float value;
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        float expected;
    };
    const auto life = static_cast<float> (KX::KXHostValueWords::kEchoLifeBlocks);
    const auto lifeMs = static_cast<float> (KX::KXHostValueWords::kEchoLifeMs);
    const Case cases[] {
        { "typed 0.3 then 0.6, their echoes, then the host's 0.3", { { kTold, 0.3f }, { kTold, 0.6f }, { kSet, 0.3f }, { kSet, 0.6f }, { kSet, 0.3f } }, 0.3f },
        { "typed 0.3 then 0.6 in a host that never echoes, then its lane at 0.3", { { kTold, 0.3f }, { kTold, 0.6f }, { kBlocks, life + 1.0f }, { kSet, 0.3f } }, 0.3f },
        { "the echo of a value the user went past a block later", { { kTold, 0.3f }, { kTold, 0.6f }, { kBlocks, 1.0f }, { kSet, 0.3f } }, 0.6f },
        { "an echo never comes twice", { { kTold, 0.3f }, { kTold, 0.6f }, { kSet, 0.3f }, { kBlocks, 1.0f }, { kSet, 0.6f }, { kSet, 0.3f } }, 0.3f },
        // MusE sets its control's stale value between the automate and its echo, then sets its last
        // word again once getParameter answers otherwise.
        { "a stale value between the tellings and their echoes", { { kTold, 0.3f }, { kTold, 0.6f }, { kSet, 0.1f }, { kSet, 0.3f }, { kSet, 0.6f } }, 0.6f },
        // Qtractor runs no blocks while stopped, never echoes, and its undo puts back a value the
        // plug-in told before.
        { "a host at rest that never echoes undoes to an earlier told value", { { kTold, 0.3f }, { kTold, 0.6f }, { kRest, lifeMs + 1.0f }, { kSet, 0.3f } }, 0.3f },
        { "a host at rest echoes within the echo's life", { { kTold, 0.3f }, { kTold, 0.6f }, { kRest, lifeMs }, { kSet, 0.3f } }, 0.6f },
    };
    KXTest::SteppedEchoClock clock; // moves only where a row says so
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Vst2NewsFixture f;
        double seconds = 1.0;
        for (const auto& step : c.steps)
        {
            switch (step.kind)
            {
                case kTold:
                    // The host hears the edit in its next call on its UI thread.
                    f.effect->setParameterAutomated (kDriveIndex, step.value);
                    f.idleOnNewHostThread();
                    break;
                case kSet:
                    std::thread ([&] { f.effect->setParameter (kDriveIndex, step.value); }).join();
                    ASSERT_TRUE (settle (*f.effect));
                    break;
                case kBlocks:
                    for (int b = 0; b < static_cast<int> (step.value); ++b, seconds += 0.01)
                        blockAt (f, seconds);
                    break;
                case kRest:
                    clock.advance (static_cast<uint32_t> (step.value));
                    break;
            }
        }
        EXPECT_NEAR (normalizedNow (f, kDriveIndex), c.expected, 1.0e-6);
        EXPECT_EQ (f.effect->getParameter (kDriveIndex), normalizedNow (f, kDriveIndex));
    }
}

namespace
{
/** Whether a thread other than the calling one finds the instance's parameter lock free. */
bool parameterLockFreeElsewhere (IQRAPlugIn& plugIn)
{
    auto& lock = dynamic_cast<QRAPlugIn&> (plugIn).getParameterValues()->getParameterLock();
    bool free = false;
    std::thread ([&] {
        if (lock.try_lock())
        {
            free = true;
            lock.unlock();
        }
    }).join();
    return free;
}
} // namespace

// The plug-in's own edits: a gesture in the editor, which runs on the library's message thread
// until the host first idles it, and an undo step, which holds the instance's parameter lock
// while it edits. A host may format each value it hears of inside audioMasterAutomate
// (effGetParamDisplay); made from a thread of ours that call is the outermost one and applies the
// host's values under the instance lock, which the ticker takes before the parameter lock. The
// host hears each edit only in a call of its own on its thread, in the order made, and the
// parameter lock comes free while its thread is held inside each of them.
TEST (Vst2HostNewsThreads, ThePlugInsOwnEditsReachTheHostInItsOwnCallInOrderWithNoLockOfOursHeld)
{
    struct Way
    {
        const char* name;
        bool insideHostCall; ///< made inside the host's call on its thread, else on our message thread
        std::function<void (IQRAPlugIn&)> edit;
        std::vector<int32_t> heard; ///< what the host hears of it, in order
    };
    // The editor's drag, as its view hands it to the instance's controller: the host hears its
    // last value, the one getParameter answers.
    const auto gesture = [] (IQRAPlugIn& plugIn) {
        IKXParameterController* controller = plugIn.getParameterController();
        ASSERT_NE (controller, nullptr);
        controller->touchParameter (KXTest::Product::kDriveId);
        for (const double value : { 7.0, 8.0, 9.0 })
            controller->notifyParameterChanged (KXTest::Product::kDriveId, value, nullptr);
        controller->releaseParameter (KXTest::Product::kDriveId);
    };
    const auto undo = [] (IQRAPlugIn& plugIn) {
        ASSERT_TRUE (plugIn.canUndo());
        plugIn.undo();
    };
    const std::vector<int32_t> editOpcodes { audioMasterBeginEdit, audioMasterAutomate, audioMasterEndEdit };
    const std::vector<int32_t> valueOnly { audioMasterAutomate };
    const Way ways[] = { { "a gesture on our thread", false, gesture, editOpcodes },
                         { "an undo step on our thread", false, undo, valueOnly },
                         { "a gesture inside the host's call", true, gesture, editOpcodes },
                         { "an undo step inside the host's call", true, undo, valueOnly } };

    for (const auto& way : ways)
    {
        SCOPED_TRACE (way.name);
        Vst2NewsFixture f;
        editInEditor (f.plugIn(), f.setter, kDriveIndex, 6.0); // the step an undo takes back
        f.idleOnNewHostThread();
        f.host.clear();

        struct Heard
        {
            int32_t opcode;
            bool lockCameFree;
            std::string shown; ///< what the host showed of an automated value
        };
        std::vector<Heard> heard;
        for (const int32_t opcode : editOpcodes)
            f.host.onCall (opcode, [&f, &heard, opcode] {
                // Held here until the parameter lock comes free (at once unless a tick holds it a
                // moment); never while the calling thread itself holds it.
                const bool free = waitUntil ([&] { return parameterLockFreeElsewhere (f.plugIn()); });
                char text[KXVST2::kVstMaxParamStrLen + 1] = {};
                // Formatting under the parameter lock would wait for the ticker for good.
                if (opcode == audioMasterAutomate && free)
                    dispatch (*f.effect, effGetParamDisplay, kDriveIndex, 0, text);
                heard.push_back ({ opcode, free, text });
            });

        std::thread::id hostThread;
        if (way.insideHostCall)
        {
            f.effect->inside = [&] { way.edit (f.plugIn()); };
            std::thread ([&] {
                hostThread = std::this_thread::get_id();
                dispatch (*f.effect, effVendorSpecific);
            }).join();
            f.effect->inside = nullptr;
        }
        else
        {
            ASSERT_TRUE (runOnMessageThread ([&] { way.edit (f.plugIn()); }));
            EXPECT_TRUE (f.host.calls().empty()) << "the host was called from our own thread";
            hostThread = f.idleOnNewHostThread();
        }
        for (const int32_t opcode : editOpcodes)
            f.host.onCall (opcode, nullptr);

        std::vector<int32_t> order;
        for (const auto& call : f.host.calls())
            if (std::find (editOpcodes.begin(), editOpcodes.end(), call.opcode) != editOpcodes.end())
            {
                order.push_back (call.opcode);
                EXPECT_EQ (call.index, kDriveIndex);
                EXPECT_EQ (call.thread, hostThread);
                EXPECT_TRUE (call.insideHostCall);
            }
        EXPECT_EQ (order, way.heard);
        for (const auto& h : heard)
            EXPECT_TRUE (h.lockCameFree) << "host call " << h.opcode << " made under the parameter lock";
        const auto automates = f.host.callsOf (audioMasterAutomate);
        ASSERT_EQ (automates.size(), 1u);
        EXPECT_FLOAT_EQ (automates[0].opt, f.effect->getParameter (kDriveIndex));
        char shown[KXVST2::kVstMaxParamStrLen + 1] = {};
        dispatch (*f.effect, effGetParamDisplay, kDriveIndex, 0, shown);
        for (const auto& h : heard)
            if (h.opcode == audioMasterAutomate)
                EXPECT_EQ (h.shown, std::string (shown));

        f.host.clear();
        f.idleOnNewHostThread();
        EXPECT_TRUE (f.host.calls().empty()) << "each edit is told once";
    }
}
