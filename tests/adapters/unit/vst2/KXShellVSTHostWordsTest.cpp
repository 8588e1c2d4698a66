// Whose word a value the VST2 host sets is. Its own automation is never sent back; its echo of
// what the plug-in told it comes within a few blocks, maybe more than once, and never undoes what
// the blend moved since; a value of its own wins once it set something newer or the echo's life
// ended, even one equal to something it was told. The blend's last value moves Drive and Comp even
// while the parameter side stores the one before.
#include "adapters/common/KXHostValueWords.h"
#include "support/ProductParameters.h"
#include "tests/adapters/unit/common/PlugInOwnChanges.h"
#include "tests/adapters/unit/common/SteppedEchoClock.h"
#include "tests/adapters/unit/vst2/KXVST2FakeHost.h"
#include "tests/adapters/unit/vst2/Vst2NewsFixture.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <thread>
#include <utility>
#include <vector>

using namespace KXTest;

namespace
{
using KXTest::Product::kBlendIndex;
using KXTest::Product::kCompIndex;
using KXTest::Product::kDriveIndex;
} // namespace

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
    KXTest::SteppedEchoClock clock;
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
        // The host heard the set-up long before it plays its lane: its 1.0 is its own word, not the
        // echo of the set-up's.
        f.idleOnNewHostThread();
        clock.advance (KX::KXHostValueWords::kEchoLifeMs + 1);

        const auto hostSetsBlend = [&f] (float blend) {
            std::thread ([&f, blend] { f.effect->setParameter (kBlendIndex, blend); }).join();
        };
        if (c.whileStoring)
        {
            f.effect->whileStoring (kBlendIndex, 0.99f, [&] { hostSetsBlend (1.0f); });
            hostSetsBlend (0.99f);
            // The tick that stores 0.99 sets 1.0 on its way: the next one stores that.
            ASSERT_TRUE (waitUntil ([&] { return f.effect->storingHookRan(); }));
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

// Who set a value last wins: what the plug-in told the host (an edit of the editor's) and the host's
// own setParameter, as hosts interleave them. An echo comes within a few blocks (its life ends at
// 8 blocks or 500 ms, whichever comes first), in the order the host heard the values, and the same
// value may come back more than once; a value equal to one told is the host's word once
// setParameter brought something told later or the echo's life ended.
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
        { "once the newer value's echo came, the older value is the host's word",
          { { kTold, 0.3f }, { kTold, 0.6f }, { kSet, 0.3f }, { kBlocks, 1.0f }, { kSet, 0.6f }, { kSet, 0.3f } }, 0.3f },
        { "the echo of a value the user went past, twice", { { kTold, 0.3f }, { kTold, 0.6f }, { kSet, 0.3f }, { kSet, 0.3f } }, 0.6f },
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
