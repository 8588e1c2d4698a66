// What a VST2 host hears when the plug-in changes values or its latency by itself: one
// audioMasterAutomate per changed value and one ioChanged, inside the host's next call on its
// thread, with getParameter answering the new values by then; what the host's blend moves, as
// each host keeps its picture. A chunk it loads is told as a load: audioMasterUpdateDisplay first,
// and value by value only to a host that answers 0 (it reads nothing back).
#include "core/model/IKXParameterController.h"
#include "core/model/IQRAPlugIn.h"
#include "core/model/QRAPlugIn.h"
#include "core/parameters/IKXParameterValues.h"
#include "support/FreeElsewhere.h"
#include "support/KXRealtimeChecker.h"
#include "support/MessageThreadHelpers.h"
#include "support/ProductParameters.h"
#include "tests/adapters/unit/common/PlugInOwnChanges.h"
#include "tests/adapters/unit/vst2/KXVST2FakeHost.h"
#include "tests/adapters/unit/vst2/Vst2NewsFixture.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <algorithm>
#include <functional>
#include <future>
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

// A host that re-reads and plays its blend lane on its audio thread (the engine answers its
// values there): each move of Drive the blend makes is news to it, also a move back to what Drive
// held before the lane began (B's 0.8: 0.5, 0.8, 0.2, 0.8).
TEST (Vst2HostNewsThreads, AHostThatRereadsHearsEachMoveItsBlendMakesOnItsAudioThread)
{
    Vst2NewsFixture f (1);
    playWithABApart (f);
    float rereadDrive = -1.0f;
    f.host.onCall (KXVST2::audioMasterUpdateDisplay, [&] { rereadDrive = f.effect->getParameter (kDriveIndex); });
    // One audio thread for the whole lane, as a host has: the lane's value set right before its
    // block there; the host's UI thread idles after each block.
    std::thread ([&] {
        float left[64] = {}, right[64] = {};
        float* inputs[] = { left, right };
        float* outputs[] = { left, right };
        f.effect->processReplacing (inputs, outputs, 64);
        double seconds = 1.0;
        for (const float blend : { 0.5f, 1.0f, 0.0f, 1.0f })
        {
            SCOPED_TRACE (testing::Message() << "blend " << blend << " at " << seconds << " s");
            f.effect->clock.store (juce::Time::secondsToHighResolutionTicks (100.0 + seconds));
            f.effect->setParameter (kBlendIndex, blend);
            f.effect->processReplacing (inputs, outputs, 64);
            ASSERT_TRUE (settle (*f.effect));
            rereadDrive = -1.0f;
            f.idleOnNewHostThread();
            EXPECT_EQ (rereadDrive, f.effect->getParameter (kDriveIndex)) << "the host re-read Drive";
            EXPECT_NEAR (rereadDrive, normalizedNow (f, kDriveIndex), 1.0e-6);
            seconds += 1.0;
        }
    }).join();
    f.host.onCall (KXVST2::audioMasterUpdateDisplay, nullptr);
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

namespace
{
/** Whether a thread other than the calling one finds the instance's parameter lock free. */
bool parameterLockFreeElsewhere (IQRAPlugIn& plugIn)
{
    return KXTest::isFreeElsewhere (dynamic_cast<QRAPlugIn&> (plugIn).getParameterValues()->getParameterLock());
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
