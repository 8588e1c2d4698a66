// A word the VST3 host sets through its controller has no sample: while its queues bring points,
// it waits for them (their point of it is its sample, their other value first is the host's later
// word, and one they never bring goes when its life ends); and the queues' point of such a word
// never undoes what the plug-in changed by itself after it. A state the host saves meanwhile holds
// the word.
#include "Vst3HostFakes.h"
#include "Vst3AutomationFixture.h"

#include "core/model/IQRAPlugIn.h"
#include "support/Eventually.h"
#include "support/MessageThreadHelpers.h"
#include "support/ProductParameters.h"
#include "tests/adapters/unit/common/SteppedEchoClock.h"
#include "tests/adapters/unit/common/TwoLanes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace KXVst3Test;

namespace
{
using KXTest::Product::kBlendId;
using KXTest::Product::kCompId;
using KXTest::Product::kDriveId;
using KXTest::Product::kOversamplingId;

} // namespace

TEST (Vst3EffectAutomation, AControllerWordRunsFromTheQueuesPointOfItOrTheEndOfItsLife)
{
    // The host's GUI sets Drive through the controller between two blocks: with its queues
    // bringing points (a lane of Comp held still) and with them at rest. Each render must equal
    // the same blocks whose queues alone bring what the engine is to run.
    KXTest::SteppedEchoClock clock;
    const double word = driveNormalized (12.0);
    const double earlier = driveNormalized (3.0);
    const double other = driveNormalized (-6.0);
    struct Case
    {
        const char* name;
        std::vector<double> words;         // the controller's, in order
        std::vector<InputPoints> after;    // the blocks after the controller's words
        std::vector<InputPoints> expected; // the same blocks as the engine is to run them
        double instance;                   // Drive the instance ends with, in dB
        bool keepsLastWord = false;        // at rest the instance holds the controller's last word throughout
    };
    const Case cases[] {
        { "the queues bring it at 100: it runs from there", { word }, { { { kDriveId, 100, word } }, {} }, { { { kDriveId, 100, word } }, {} }, 12.0 },
        { "the queues bring another value first: the word is behind it", { word }, { { { kDriveId, 50, other } }, {}, {} },
          { { { kDriveId, 50, other } }, {}, {} }, -6.0 },
        { "the queues never bring it: it runs from the block after the next", { word }, { {}, {}, {} },
          { {}, { { kDriveId, 0, word } }, {} }, 12.0 },
        { "two words, the queues bringing both in one block: each from its point", { earlier, word },
          { { { kDriveId, 50, earlier }, { kDriveId, 150, word } }, {} }, { { { kDriveId, 50, earlier }, { kDriveId, 150, word } }, {} }, 12.0,
          true },
        { "two words, the queues bringing the first: the last from the block after the next", { earlier, word },
          { { { kDriveId, 50, earlier } }, {}, {} }, { { { kDriveId, 50, earlier } }, { { kDriveId, 0, word } }, {} }, 12.0, true },
    };
    for (const bool live : { true, false })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (c.name) + (live ? ", the queues bringing points" : ", the queues at rest"));
            // A lane of Comp, held still, keeps the queues bringing points.
            const auto withLane = [live] (InputPoints points) {
                if (live)
                    points.insert (points.begin(), { kCompId, 0, 0.25 });
                return points;
            };
            AutomatedEffect effect (kRealtime);
            AutomatedEffect reference (kRealtime);
            std::vector<float> rendered = renderPoints (effect, 0, withLane ({}));
            std::vector<float> expected = renderPoints (reference, 0, withLane ({}));
            if (! live)
                clock.advance (KX::KXHostValueWords::kEchoLifeMs + 1);

            for (const double w : c.words)
                effect->setParamNormalized (effect.id (kDriveId), w);
            if (live)
                EXPECT_EQ (effect.plain (kDriveId), 0.0) << "the instance waits for the queues too";
            else
                EXPECT_DOUBLE_EQ (effect.plain (kDriveId), effect->getPlugIn()->normalizedToParameterValue (effect.id (kDriveId), c.words.back()))
                    << "the instance takes it at once";
            EXPECT_DOUBLE_EQ (effect->getParamNormalized (effect.id (kDriveId)), c.words.back()) << "the host reads back what it set";

            for (size_t b = 0; b < c.after.size(); ++b)
            {
                const auto block = renderPoints (effect, int (b) + 1, withLane (c.after[b]));
                rendered.insert (rendered.end(), block.begin(), block.end());
                // The queues' point of the older word is the engine's alone: the instance, which
                // took the later word at once, never goes back (a state saved now keeps it).
                if (! live && c.keepsLastWord)
                {
                    effect->applyHostValues();
                    EXPECT_EQ (effect.plain (kDriveId), c.instance) << "after block " << b + 1;
                }
                const auto wanted = renderPoints (reference, int (b) + 1, withLane (c.expected[b]));
                expected.insert (expected.end(), wanted.begin(), wanted.end());
            }
            EXPECT_EQ (KXTest::firstDifference (rendered, expected), rendered.size()) << "the render differs from the queues' there";
            EXPECT_TRUE (KXTest::eventually ([&] { return effect.plain (kDriveId) == c.instance && effect->isHostValueTickAsleep(); }))
                << "Drive " << effect.plain (kDriveId);
            EXPECT_DOUBLE_EQ (effect->getParamNormalized (effect.id (kDriveId)), driveNormalized (c.instance));
        }
}

TEST (Vst3EffectAutomation, AControllerWordHeldForTheQueuesGoesOnceItsLifeEndsWithNoBlock)
{
    // The host stops its blocks right after its GUI set the value: the tick hands it over once its
    // life ends by our clock.
    KXTest::SteppedEchoClock clock;
    AutomatedEffect effect (kRealtime);
    renderPoints (effect, 0, { { kCompId, 0, 0.25 } });
    effect->setParamNormalized (effect.id (kDriveId), driveNormalized (12.0));
    EXPECT_EQ (effect.plain (kDriveId), 0.0);
    clock.advance (KX::KXHostValueWords::kEchoLifeMs + 1);
    EXPECT_TRUE (KXTest::eventually ([&] { return effect.plain (kDriveId) == 12.0 && effect->isHostValueTickAsleep(); }))
        << "Drive " << effect.plain (kDriveId);
}

TEST (Vst3EffectAutomation, TheQueuesPointOfAnOlderControllerWordNeverUndoesThePlugInsOwnLaterChange)
{
    // The host's GUI sets a value through the controller; the plug-in then changes it by itself;
    // the host's next block brings the controller's word in its queue (queued before the host
    // heard of the change). The plug-in's change stays: in the instance, in the engine, in what
    // getParamNormalized answers and in what the host hears. Each row runs twice, the effect beside
    // a twin whose block brings no such point: both must render, hold and tell the same.
    KXTest::SteppedEchoClock clock;
    struct Way
    {
        const char* name;
        std::function<void (IQRAPlugIn&, int32_t index)> prepare; // before the host's word
        std::function<void (IQRAPlugIn&, int32_t index)> change;  // the plug-in's own, after it
    };
    const auto gesture = [] (IQRAPlugIn& plugIn, int32_t index, double plain) {
        plugIn.beginParameterGesture (index);
        plugIn.setParameterValue (index, plain, true);
        plugIn.endParameterGesture (index);
    };
    struct Case
    {
        uint32_t parameter;
        double word;     // normalised
        double own;      // plain: what the plug-in changes it to
        double firstOwn; // plain: the value an undo goes back to
    };
    const Case drive { kDriveId, driveNormalized (6.0), 12.0, 12.0 };
    const Case blend { kBlendId, 0.5, 1.0, 1.0 };
    const auto ways = [&] (const Case& c) {
        return std::vector<Way> {
            { "the editor, on our message thread", [] (IQRAPlugIn&, int32_t) {},
              [&, c] (IQRAPlugIn& plugIn, int32_t index) {
                  ASSERT_TRUE (KXTest::runOnMessageThread ([&] { gesture (plugIn, index, c.own); }));
              } },
            { "an undo step, inside its hold",
              [&, c] (IQRAPlugIn& plugIn, int32_t index) {
                  gesture (plugIn, index, c.firstOwn);
                  gesture (plugIn, index, c.parameter == kDriveId ? -3.0 : 0.25);
              },
              [] (IQRAPlugIn& plugIn, int32_t) { plugIn.undo(); } },
            { "a recall of register B", [] (IQRAPlugIn&, int32_t) {}, [] (IQRAPlugIn& plugIn, int32_t) { plugIn.selectSnapshot (1, 1); } },
        };
    };

    for (const auto& c : { drive, blend })
        for (const auto& way : ways (c))
            for (const bool live : { false, true })
            {
                SCOPED_TRACE (std::string (c.parameter == kDriveId ? "Drive, " : "the blend, ") + way.name
                              + (live ? ", the queues bringing points" : ", the queues at rest"));
                struct Run
                {
                    std::vector<float> rendered;
                    std::vector<RecordingHandler::Edit> edits;
                    double drive, comp, blend, read;
                };
                const auto run = [&] (bool latePoint) {
                    AutomatedEffect effect (kRealtime);
                    IPtr<RecordingHandler> handler = setUpBlend (effect);
                    IQRAPlugIn& plugIn = *effect->getPlugIn();
                    const int32_t index = plugIn.findParameterIndex (c.parameter);
                    way.prepare (plugIn, index);
                    EXPECT_TRUE (deliverPending (*effect.holder.effect));
                    Run result;
                    if (live)
                    {
                        result.rendered = renderPoints (effect, 0, { { kCompId, 0, effect->getParamNormalized (effect.id (kCompId)) } });
                        // The first block hands the lane's value over (the engine knew nothing
                        // yet): stored now, not whenever the tick comes round, so that the
                        // plug-in's change reaches the engine at the same block in both runs (a
                        // record the store pushes after the change would queue before it).
                        effect->applyHostValues();
                    }
                    else
                        clock.advance (KX::KXHostValueWords::kEchoLifeMs + 1);

                    effect->setParamNormalized (effect.id (c.parameter), c.word);
                    way.change (plugIn, index);
                    EXPECT_TRUE (deliverPending (*effect.holder.effect));
                    for (int b = 1; b <= 4; ++b)
                    {
                        const auto block = renderPoints (effect, b, b == 1 && latePoint ? InputPoints { { c.parameter, 0, c.word } } : InputPoints {});
                        result.rendered.insert (result.rendered.end(), block.begin(), block.end());
                    }
                    EXPECT_TRUE (KXTest::eventually ([&] { return effect->isHostValueTickAsleep(); }));
                    EXPECT_TRUE (deliverPending (*effect.holder.effect));
                    result.edits = handler->edits();
                    result.drive = effect.plain (kDriveId);
                    result.comp = effect.plain (kCompId);
                    result.blend = effect.plain (kBlendId);
                    result.read = effect->getParamNormalized (effect.id (c.parameter));
                    return result;
                };
                const Run withPoint = run (true);
                const Run without = run (false);
                EXPECT_EQ (KXTest::firstDifference (withPoint.rendered, without.rendered), withPoint.rendered.size())
                    << "the engine took the word's point after the plug-in's change";
                EXPECT_EQ (withPoint.drive, without.drive);
                EXPECT_EQ (withPoint.comp, without.comp);
                EXPECT_EQ (withPoint.blend, without.blend);
                EXPECT_EQ (withPoint.read, without.read);
                EXPECT_EQ (withPoint.edits.size(), without.edits.size()) << "the host heard something else";
                // What the plug-in changed it to.
                if (std::string (way.name) != "a recall of register B")
                    EXPECT_EQ (c.parameter == kDriveId ? withPoint.drive : withPoint.blend, c.own);
                else
                    EXPECT_EQ (withPoint.drive, 24.0);
            }
}

TEST (Vst3EffectAutomationThreads, AStateSavedWhileAControllerWordWaitsForTheQueuesHoldsIt)
{
    // The host saves right after its GUI set a value through the controller, while a lane of
    // Master Bypass held still keeps its queues bringing points (a host saving while it plays):
    // the state holds the word, as getParamNormalized answers it already. What the engine runs
    // stays the queues' doing: each render equals the same blocks without the word and the save,
    // whose queues alone bring what the engine is to run; and the save changes no latency. The
    // word wakes the host-value tick, which runs on the ticker thread beside the save.
    KXTest::SteppedEchoClock clock;
    const double word = driveNormalized (12.0);
    const double other = driveNormalized (-6.0);
    constexpr double own = -3.0; // dB
    using Values = std::vector<std::pair<uint32_t, double>>; // (parameter, normalised)
    struct Case
    {
        const char* name;
        uint32_t parameter;
        double word;                                 // normalised, through the controller
        std::function<void (IQRAPlugIn&)> change;    // the plug-in's own, after the word (none: empty)
        std::vector<InputPoints> after;              // the blocks after the save
        std::vector<InputPoints> expected;           // the same blocks as the engine is to run them (none: O/S,
                                                     // which the engine takes once the tick stored it)
        Values saved;                                // what the saved state holds
        Values ends;                                 // what the instance ends with
    };
    const auto edit = [] (IQRAPlugIn& plugIn) { plugIn.setParameterValue (plugIn.findParameterIndex (kDriveId), own, false); };
    const Case cases[] {
        { "Drive, the queues bringing it at 100", kDriveId, word, {}, { { { kDriveId, 100, word } }, {} },
          { { { kDriveId, 100, word } }, {} }, { { kDriveId, word } }, { { kDriveId, word } } },
        { "Drive, the queues never bringing it: from the block after the next", kDriveId, word, {}, { {}, {}, {} },
          { {}, { { kDriveId, 0, word } }, {} }, { { kDriveId, word } }, { { kDriveId, word } } },
        { "Drive, the queues bringing another value first: the host's later word", kDriveId, word, {},
          { { { kDriveId, 50, other } }, {}, {} }, { { { kDriveId, 50, other } }, {}, {} }, { { kDriveId, word } }, { { kDriveId, other } } },
        { "the blend to B, the queues bringing it at 100", kBlendId, 1.0, {}, { { { kBlendId, 100, 1.0 } }, {} },
          { { { kBlendId, 100, 1.0 } }, {} }, { { kBlendId, 1.0 }, { kDriveId, 1.0 }, { kCompId, 0.5 } },
          { { kBlendId, 1.0 }, { kDriveId, 1.0 }, { kCompId, 0.5 } } },
        { "O/S, the queues bringing it at 100", kOversamplingId, 1.0, {}, { { { kOversamplingId, 100, 1.0 } }, {} }, {},
          { { kOversamplingId, 1.0 } }, { { kOversamplingId, 1.0 } } },
        { "Drive, the editor moving it after the word: the editor's is the latest", kDriveId, word, edit,
          { { { kDriveId, 0, word } }, {} }, { {}, {} }, { { kDriveId, driveNormalized (own) } }, { { kDriveId, driveNormalized (own) } } },
    };
    const auto withLane = [] (InputPoints points) {
        points.insert (points.begin(), { KXTest::Product::kBypassId, 0, 0.0 });
        return points;
    };
    const auto normalizedOf = [] (AutomatedEffect& effect, uint32_t parameter) {
        return effect->getPlugIn()->parameterValueToNormalized (effect.id (parameter), effect.plain (parameter));
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AutomatedEffect effect (kRealtime);
        AutomatedEffect reference (kRealtime);
        std::vector<float> rendered, expected;
        for (AutomatedEffect* e : { &effect, &reference })
        {
            KXTest::Product::setUserRegisters (*(*e)->getPlugIn());
            auto& output = e == &effect ? rendered : expected;
            output = renderPoints (*e, 0, withLane ({}));
            // The lane's first value, handed over, stored now in both, not whenever the tick
            // comes; then a block that takes the record that store made (the engine takes one a
            // piece), so that one the save would make runs from the next block's first sample.
            (*e)->applyHostValues();
            const auto block = renderPoints (*e, 1, withLane ({}));
            output.insert (output.end(), block.begin(), block.end());
        }
        const uint32 latency = effect->getLatencySamples();

        effect->setParamNormalized (effect.id (c.parameter), c.word);
        if (c.change)
        {
            c.change (*effect->getPlugIn());
            c.change (*reference->getPlugIn());
        }
        auto stream = owned (new FakeStream());
        ASSERT_EQ (effect->getState (stream), kResultOk);
        EXPECT_EQ (effect->getLatencySamples(), latency) << "the engine runs another O/S";
        stream->rewind();
        AutomatedEffect loaded (kRealtime);
        ASSERT_EQ (loaded->setState (stream), kResultOk);
        for (const auto& [parameter, value] : c.saved)
            EXPECT_DOUBLE_EQ (normalizedOf (loaded, parameter), value) << "the saved state's parameter " << parameter;

        for (size_t b = 0; b < c.after.size(); ++b)
        {
            const auto block = renderPoints (effect, int (b) + 2, withLane (c.after[b]));
            rendered.insert (rendered.end(), block.begin(), block.end());
            if (! c.expected.empty())
            {
                const auto wanted = renderPoints (reference, int (b) + 2, withLane (c.expected[b]));
                expected.insert (expected.end(), wanted.begin(), wanted.end());
            }
        }
        if (! c.expected.empty())
            EXPECT_EQ (KXTest::firstDifference (rendered, expected), rendered.size()) << "the render differs from the queues' there";
        for (const auto& end : c.ends)
        {
            const uint32_t parameter = end.first;
            const double value = end.second;
            EXPECT_TRUE (KXTest::eventually ([&] {
                return std::abs (normalizedOf (effect, parameter) - value) < 1.0e-9 && effect->isHostValueTickAsleep();
            })) << "parameter " << parameter << " ends at " << normalizedOf (effect, parameter);
        }
    }
}
