// The VST2 effect through its life: speaker arrangements and re-instantiation, processing,
// chunks, the tempo getter, the watchdog, gestures, latency and teardown.
#include "adapters/common/KXVST2Chunk.h"
#include "adapters/vst2/KXShellVSTInstanceParameterController.h"
#include "adapters/vst2/KXVST2Globals.h"
#include "core/messaging/KXMessageThread.h"
#include "core/model/IKXParameterController.h"
#include "core/model/IQRAPlugIn.h"
#include "core/model/IQRAPlugInType.h"
#include "core/model/IQRAPlugInTypeGroup.h"
#include "core/model/QRATransportInfo.h"
#include "core/support/KXCodes.h"
#include "support/MessageThreadHelpers.h"
#include "support/ProductParameters.h"
#include "tests/adapters/unit/common/BlendStateRoundTrip.h"
#include "tests/adapters/unit/common/RefusedPresetStreams.h"
#include "tests/adapters/unit/vst2/KXVST2FakeHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

using namespace KXTest;

namespace
{
using KXTest::Product::kBlendIndex;
using KXTest::Product::kCompIndex;
using KXTest::Product::kDriveIndex;
using KXTest::Product::kOversamplingIndex;
// The type code expected once one input is stored; kStereoCode is its counterpart for two.
constexpr uint32_t kMonoCode = KXFourCC ("ZKD1");
using KXTest::Product::kStereoCode;

// Answers 0 for a null instance or one without a type, so a missing instance shows up as a failed
// comparison with a type code instead of a crash.
uint32_t typeCodeOf (IQRAPlugIn* plugIn)
{
    return plugIn != nullptr && plugIn->getPlugInType() != nullptr ? plugIn->getPlugInType()->getPlugInTypeCode() : 0;
}

/** Channels of audio with the pointer array processReplacing takes. */
struct Channels
{
    // data is complete before the body takes the channels' addresses. Taking them while channels
    // were still being added could leave pointers to nothing.
    Channels (int numChannels, int frames, float fill) : data (size_t (numChannels), std::vector<float> (size_t (frames), fill))
    {
        for (auto& channel : data)
            pointers.push_back (channel.data());
    }

    // A channel must keep its length once built: a resize could move its samples and leave the
    // matching entry of pointers dangling.
    std::vector<std::vector<float>> data;
    // Raw addresses into data, which owns the samples. A copy of the struct would still point into
    // the original's buffers, so pass it by reference or move it.
    std::vector<float*> pointers;
};

// Each channel gets the same wave with a peak of at most 0.5. Sample 0 is zero, so tests that look
// for a signal read a later one: sample 10 is 0.5 * sin (0.5), about 0.24.
Channels sine (int numChannels, int frames)
{
    Channels channels (numChannels, frames, 0.0f);
    for (auto& channel : channels.data)
        for (int i = 0; i < frames; ++i)
            channel[size_t (i)] = 0.5f * std::sin (0.05f * float (i));
    // Returning the local struct is fine for its pointers: a moved vector hands over its buffer,
    // so the channels' samples stay where they were.
    return channels;
}

/** Sets the arrangements and resumes, as a host does after a layout change. */
VstIntPtr arrangeAndResume (KXShellVST& effect, int32_t inputs, int32_t outputs)
{
    // The input arrangement travels in the value argument and the output one in the pointer
    // argument. Both objects live until the function returns, so they also outlast the resume.
    Arrangement in (inputs), out (outputs);
    const VstIntPtr answer = dispatch (effect, effSetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr> (in.get()), out.get());
    dispatch (effect, effMainsChanged, 0, 1);
    // This is the answer to the arrangement call, taken before the resume; what the resume answers
    // is dropped.
    return answer;
}

// Index 1 asks for the program chunk and index 0 for the bank. The effect writes the address of
// its block into data and answers the size. The bytes are copied out at once, so the result does
// not depend on how long that block lives. No block, or a size of zero or less, gives an empty
// vector.
std::vector<uint8_t> chunkOf (KXShellVST& effect, bool isPreset = false)
{
    void* data = nullptr;
    const auto size = dispatch (effect, effGetChunk, isPreset ? 1 : 0, 0, &data);
    if (data == nullptr || size <= 0)
        return {};
    const auto* bytes = static_cast<const uint8_t*> (data);
    return std::vector<uint8_t> (bytes, bytes + size);
}

// The bytes are taken by value because the dispatcher wants a pointer to writable memory; the
// caller's chunk stays as it was and can be loaded again.
VstIntPtr setChunk (KXShellVST& effect, std::vector<uint8_t> bytes, bool isPreset = false)
{
    return dispatch (effect, effSetChunk, isPreset ? 1 : 0, VstIntPtr (bytes.size()), bytes.data());
}

/** The effect with a clock the test moves and a record of its stall resets. */
class ClockedVST : public KXShellVST
{
public:
    using KXShellVST::KXShellVST;

    // The time in high-resolution ticks, not seconds. It stands still until a test moves it, so
    // the elapsed time the watchdog sees is exact however slowly the test runs.
    int64_t now = 0;
    int resets = 0;
    int engineResets = 0;

    // Counts and then runs the real reset, so the effect behaves as it would without the counter.
    // The engine's half is counted apart because the two run at different moments: this one from
    // the timer, the other from a block.
    void resetAfterStall() override
    {
        ++resets;
        KXShellVST::resetAfterStall();
    }

    void resetEngineAfterStall() override
    {
        ++engineResets;
        KXShellVST::resetEngineAfterStall();
    }

protected:
    int64_t getCurrentTicks() override { return now; }
};

// Ticks per second differ between machines, so tests state times in seconds and convert them here;
// a fraction of a tick is cut off.
int64_t ticks (double seconds)
{
    return int64_t (seconds * double (juce::Time::getHighResolutionTicksPerSecond()));
}
} // namespace

//==============================================================================
TEST (KXShellVSTArrangements, OnlyCountsWithATypeAreTaken)
{
    // The answer is 1 only where both counts end up as asked. An answer of 0 does not mean that
    // nothing changed: 1 in with 2 out is refused, yet the effect then stands at 1 in and 1 out.
    const struct { int32_t in, out; VstIntPtr answer; int32_t storedIn, storedOut; } rows[] = {
        { 2, 2, 1, 2, 2 },
        { 1, 1, 1, 1, 1 },
        { 1, 2, 0, 1, 1 }, // the output follows the input
        { 2, 1, 0, 2, 2 },
        { 3, 3, 0, 2, 2 }, // more inputs than the record: back to its count
        { 0, 0, 0, 2, 2 }, // no type for zero channels
        { 0, 2, 0, 2, 2 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (::testing::Message() << row.in << " in, " << row.out << " out");
        FakeHost host;
        auto effect = makeEffect (host);
        EXPECT_EQ (arrangeAndResume (*effect, row.in, row.out), row.answer);

        // For the getter, both arguments are addresses of pointers, which the effect fills with
        // arrangements of its own; the test reads them and frees nothing.
        VstSpeakerArrangement* in = nullptr;
        VstSpeakerArrangement* out = nullptr;
        ASSERT_EQ (dispatch (*effect, effGetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr> (&in), &out), 1);
        ASSERT_NE (in, nullptr);
        ASSERT_NE (out, nullptr);
        EXPECT_EQ (in->numChannels, row.storedIn);
        EXPECT_EQ (out->numChannels, row.storedOut);
        EXPECT_EQ (in->type, row.storedIn == 2 ? kSpeakerArrStereo : kSpeakerArrMono);

        // Whatever was asked, resume finds a type and the effect keeps an instance.
        EXPECT_EQ (typeCodeOf (effect->getPlugIn()), row.storedIn == 1 ? kMonoCode : kStereoCode);
    }
}

TEST (KXShellVSTArrangements, MissingArrangementIsRefused)
{
    FakeHost host;
    auto effect = makeEffect (host);
    Arrangement mono (1);
    // The input arrangement is missing here and the output one in the next call. Both offer mono
    // for the side that is present, so a half-applied request would show as one input instead of
    // two.
    EXPECT_EQ (dispatch (*effect, effSetSpeakerArrangement, 0, 0, mono.get()), 0);
    EXPECT_EQ (dispatch (*effect, effSetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr> (mono.get()), nullptr), 0);
    EXPECT_EQ (effect->getNumInputs(), 2);
}

TEST (KXShellVSTInstances, MonoResumeRecreatesTheInstanceWithItsValues)
{
    FakeHost host;
    auto effect = makeEffect (host);
    dispatch (*effect, effOpen);
    effect->setParameter (kDriveIndex, 0.75f);
    effect->setParameter (kCompIndex, 0.5f);
    effect->setParameter (kOversamplingIndex, 0.25f);
    effect->setParameter (kBlendIndex, 0.25f);
    // Kept for comparing addresses. After the mono resume the instance behind it may already be
    // deleted, so it must not be dereferenced from there on.
    IQRAPlugIn* stereo = effect->getPlugIn();
    ASSERT_EQ (typeCodeOf (stereo), kStereoCode);

    EXPECT_EQ (arrangeAndResume (*effect, 2, 2), 1);
    EXPECT_EQ (effect->getPlugIn(), stereo) << "an unchanged count keeps the instance";

    EXPECT_EQ (arrangeAndResume (*effect, 1, 1), 1);
    IQRAPlugIn* mono = effect->getPlugIn();
    ASSERT_NE (mono, stereo);
    EXPECT_EQ (typeCodeOf (mono), kMonoCode);
    EXPECT_EQ (effect->getTypeIndex(), 0);
    // The new instance starts without the host's values, so these reads show that the four values
    // were carried over from the stereo one.
    EXPECT_FLOAT_EQ (effect->getParameter (kDriveIndex), 0.75f);
    EXPECT_FLOAT_EQ (effect->getParameter (kCompIndex), 0.5f);
    EXPECT_FLOAT_EQ (effect->getParameter (kOversamplingIndex), 0.25f);
    EXPECT_FLOAT_EQ (effect->getParameter (kBlendIndex), 0.25f);
    EXPECT_NE (mono->getParameterController(), nullptr);

    // The old instance is deleted on the message thread and has left its type's list then.
    ASSERT_TRUE (flushMessageThread());
    EXPECT_TRUE (gVST2TypeGroup->getPlugIns (kStereoCode).empty());

    // The effect is mono by now, so the same request again must not cost another instance.
    EXPECT_EQ (arrangeAndResume (*effect, 1, 1), 1);
    EXPECT_EQ (effect->getPlugIn(), mono);

    // The mono instance processes the first channel only.
    auto input = sine (2, 64);
    // 9.0 is far beyond the sine's 0.5, so a channel that still holds it was not written. Both
    // channel pointers are passed although the mono instance uses the first.
    Channels output (2, 64, 9.0f);
    effect->processReplacing (input.pointers.data(), output.pointers.data(), 64);
    EXPECT_NE (output.data[0][10], 9.0f);
    EXPECT_EQ (output.data[1][10], 9.0f);
    effect->close(); // effClose would delete the effect, which the test owns
}

TEST (KXShellVSTInstances, TeardownDeletesTheInstanceWhileTheMessageThreadStillRuns)
{
    // Other holders may exist already, so the test compares against this count rather than against
    // zero: one more while the effect lives, and back to it afterwards.
    const int users = KX::KXMessageThread::getUseCount();
    {
        FakeHost host;
        auto effect = makeEffect (host);
        EXPECT_EQ (KX::KXMessageThread::getUseCount(), users + 1);
        // Exactly one stereo instance also means that no earlier effect left one in the list,
        // which the check for an empty list below relies on.
        EXPECT_EQ (gVST2TypeGroup->getPlugIns (kStereoCode).size(), 1u);
        effect.reset();
        // Deleted at once, not left to the message thread.
        EXPECT_TRUE (gVST2TypeGroup->getPlugIns (kStereoCode).empty());
    }
    EXPECT_EQ (KX::KXMessageThread::getUseCount(), users);
    EXPECT_EQ (gVST2LiveEffects.load(), 0);
}

//==============================================================================
TEST (KXShellVSTChunks, RoundTripIntoAFreshEffect)
{
    FakeHost host;
    auto source = makeEffect (host);
    source->setParameter (kDriveIndex, 0.625f);
    source->setParameter (kCompIndex, 0.25f);
    source->setParameter (kOversamplingIndex, 0.5f);

    const auto chunk = chunkOf (*source);
    ASSERT_FALSE (chunk.empty());
    EXPECT_EQ (chunk.size(), source->computeChunkSize());
    // 112 + 16 * 5 is 192, itself a multiple of four, so this holds exactly when the whole length
    // is one: 200 bytes would pass, 202 would not.
    EXPECT_EQ ((chunk.size() - 112 - 16 * 5) % 4, 0u);

    for (const bool isPreset : { false, true })
    {
        // Each round loads the same bytes, once as a bank and once as a program. A fresh target
        // makes sure the values come from this load and not from the round before.
        auto target = makeEffect (host);
        EXPECT_EQ (setChunk (*target, chunk, isPreset), 1);
        for (const int32_t index : { kDriveIndex, kCompIndex, kOversamplingIndex })
            EXPECT_FLOAT_EQ (target->getParameter (index), source->getParameter (index)) << index;
    }

    // The twin written in the other byte order reads the same.
    auto swapped = KX::swapVST2Chunk (chunk.data(), chunk.size());
    auto twin = makeEffect (host);
    EXPECT_EQ (setChunk (*twin, swapped), 1);
    EXPECT_FLOAT_EQ (twin->getParameter (kDriveIndex), 0.625f);
}

TEST (KXShellVSTChunks, HostReadsBackTheBlendItSaved)
{
    FakeHost host;
    // A new effect for each kind of chunk, so that nothing the bank round restored can make the
    // program round pass.
    for (const bool isPreset : { false, true })
    {
        SCOPED_TRACE (isPreset ? "program chunk" : "bank chunk");
        auto effect = makeEffect (host);
        // Each value is applied, and what the instance made of it published, at once: one step
        // of the host-value timer.
        KXTest::checkHostReadsBackTheSavedBlend (
            *effect->getPlugIn(), { [&] (int32_t index, double value) {
                                       effect->setParameter (index, float (value));
                                       effect->hostValueTick();
                                   },
                                    [&] (int32_t index) { return double (effect->getParameter (index)); },
                                    [&] { return chunkOf (*effect, isPreset); },
                                    [&] (const std::vector<uint8_t>& chunk) { return setChunk (*effect, chunk, isPreset) == 1; } });
    }
}

TEST (KXShellVSTChunks, BadBlocksAreRefusedAndChangeNothing)
{
    FakeHost host;
    auto source = makeEffect (host);
    // The source holds Drive 1.0 and the target 0.25, so a refused block that was applied even in
    // part would show in Drive.
    source->setParameter (kDriveIndex, 1.0f);
    const auto chunk = chunkOf (*source);
    // The changes below need this length: they touch byte 64, keep the first 80 bytes and drop the
    // last 24.
    ASSERT_GT (chunk.size(), 100u);

    auto badMarker = chunk;
    // Flipping all eight bits gives a different byte whatever the old one was.
    badMarker[64] ^= 0xFF;
    const std::vector<uint8_t> cutInHeader (chunk.begin(), chunk.begin() + 80);
    const std::vector<uint8_t> cutInTrailer (chunk.begin(), chunk.end() - 24);

    // One target takes all three blocks in turn, so it must still stand at 0.25 when the next one
    // comes.
    auto target = makeEffect (host);
    target->setParameter (kDriveIndex, 0.25f);
    const std::vector<uint8_t>* bads[] = { &badMarker, &cutInHeader, &cutInTrailer };
    for (const auto* bad : bads)
    {
        EXPECT_EQ (setChunk (*target, *bad), 0);
        EXPECT_FLOAT_EQ (target->getParameter (kDriveIndex), 0.25f);
    }
}

TEST (KXShellVSTChunks, ChunksTheInstanceRefusesFallBackToTheirRecordsOrAnswerZero)
{
    FakeHost host;
    auto target = makeEffect (host);
    IQRAPlugIn& plugIn = *target->getPlugIn();
    const uint32_t driveId = plugIn.getParameterId (kDriveIndex);

    // Three Drive values tell the sources apart: 0.25 is what the target holds, 0.75 is in the
    // chunk's record and 0.125 goes into making the streams. Reading 0.75 means the record won,
    // 0.25 that nothing was applied, and 0.125 would mean the refused stream got through.
    for (const auto& [what, stream] : refusedPresetStreams (plugIn, driveId, plugIn.normalizedToParameterValue (kDriveIndex, 0.125)))
    {
        SCOPED_TRACE (what);
        std::vector<uint8_t> chunk;

        // The records stand in for a trailer the instance refuses.
        target->setParameter (kDriveIndex, 0.25f);
        KX::writeVST2Chunk (chunk, KXFourCC ("KXQ "), kStereoCode, { { driveId, 0.75 } }, stream.data(), uint32_t (stream.size()));
        EXPECT_EQ (setChunk (*target, chunk), 1);
        EXPECT_FLOAT_EQ (target->getParameter (kDriveIndex), 0.75f);

        // With no records to stand in, the block is refused, not answered as taken.
        target->setParameter (kDriveIndex, 0.25f);
        // The same stream with an empty record list. Drive was put back to 0.25 first, because the
        // load above left it at 0.75.
        KX::writeVST2Chunk (chunk, KXFourCC ("KXQ "), kStereoCode, {}, stream.data(), uint32_t (stream.size()));
        EXPECT_EQ (setChunk (*target, chunk), 0);
        EXPECT_FLOAT_EQ (target->getParameter (kDriveIndex), 0.25f);
    }
}

//==============================================================================
TEST (KXShellVSTTempo, GetterAnswersTheHostOr120AndDiesWithItsEffect)
{
    // Asks the shared environment as an instance would, with the flag for the tempo alone. The
    // info is new on each call, so no tempo carries over from the call before.
    auto tempo = [] {
        QRATransportInfo info;
        info.flags = QRATransportInfo::kRequestTempo;
        gVST2Environment.getTransportInfo (info);
        return info.tempo;
    };

    FakeHost host;
    auto effect = makeEffect (host);
    // The fake host has been given no time info yet, so the getter falls back to 120.
    EXPECT_DOUBLE_EQ (tempo(), 120.0);

    host.giveTimeInfo (98.5, 1000.0);
    EXPECT_DOUBLE_EQ (tempo(), 98.5);
    double position = 0.0, hostTempo = 0.0;
    EXPECT_EQ (effect->getPositionAndTempo (position, hostTempo), 0);

    // Its end withdraws the getter: the environment keeps the tempo it last stored and asks
    // nobody any more; a caller that took the getter just before answers 120.
    const auto taken = gVST2Environment.getTransportCallbacks();
    effect.reset();
    // Forgets what the host heard up to and including the teardown, so the last check counts only
    // calls made after the effect was gone.
    host.clear();
    EXPECT_FALSE (gVST2Environment.getTransportCallbacks().enabled);
    EXPECT_DOUBLE_EQ (tempo(), 98.5);
    // Checked before the call, since calling an empty getter would end the test with an error
    // instead of a plain failure.
    ASSERT_TRUE (static_cast<bool> (taken.tempo));
    EXPECT_DOUBLE_EQ (taken.tempo(), 120.0);
    EXPECT_TRUE (host.callsOf (audioMasterGetTime).empty()) << "a dead effect's host was asked";
}

TEST (KXShellVSTProcessing, SamplePositionsAreClamped)
{
    // Converting a double that does not fit, or a NaN, to int64_t is undefined in C++, so such
    // positions must be caught before the cast. Fractions are cut off (1234.9 gives 1234),
    // negative positions and NaN give 0, and 1.0e300 gives the largest int64_t.
    const struct { double position; int64_t expected; } rows[] = {
        { 0.0, 0 }, { 1234.9, 1234 }, { -512.0, 0 }, { std::numeric_limits<double>::quiet_NaN(), 0 },
        { 1.0e300, std::numeric_limits<int64_t>::max() },
    };
    for (const auto& row : rows)
        EXPECT_EQ (KXShellVSTEffectBase::toSamplePosition (row.position), row.expected) << row.position;
}

TEST (KXShellVSTProcessing, ZeroFramesArmTheWatchdogButProcessNothing)
{
    FakeHost host;
    auto effect = makeEffect<ClockedVST> (host);
    Channels input (2, 8, 0.5f), output (2, 8, 9.0f);
    effect->processReplacing (input.pointers.data(), output.pointers.data(), 0);
    EXPECT_EQ (output.data[0][0], 9.0f);
    // The empty block was processed at tick 0. One second later the watchdog's limit has passed,
    // so the timer must ask for a reset although no sample was ever handled.
    effect->now = ticks (1.0);
    effect->timerCallback();
    EXPECT_TRUE (effect->isResetRequested());
}

//==============================================================================
TEST (KXShellVSTWatchdog, ResetsTheParametersAndAsksTheNextBlockToResetTheEngine)
{
    // The limit is the time of two blocks but at least 0.1 s. At 44100 Hz two blocks of 1024 last
    // 0.046 s, so 0.1 s applies and 0.11 s is too long; two blocks of 8192 raise the limit, so
    // 0.30 s is still in time.
    const struct { int32_t blockSize; double elapsed; bool processed; bool requested; } rows[] = {
        { 1024, 0.5, false, false },  // nothing processed since the last reset
        { 1024, 0.05, true, false },  // limit 0.1 s
        { 1024, 0.11, true, true },
        { 8192, 0.30, true, false },  // 2 x 8192 / 44100 = 0.3715 s
        { 8192, 0.40, true, true },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (::testing::Message() << row.blockSize << " frames, " << row.elapsed << " s");
        FakeHost host;
        auto effect = makeEffect<ClockedVST> (host);
        // The sample rate travels in the float argument and the block size in the value argument.
        // Both must be set before the block, as the limit is worked out from them.
        dispatch (*effect, effSetSampleRate, 0, 0, nullptr, 44100.0f);
        dispatch (*effect, effSetBlockSize, 0, row.blockSize);

        Channels input (2, 32, 0.25f), output (2, 32, 0.0f);
        effect->now = ticks (10.0);
        if (row.processed)
            effect->processReplacing (input.pointers.data(), output.pointers.data(), 32);

        effect->now += ticks (row.elapsed);
        // Called directly, so the check happens exactly at the elapsed time of the row and not
        // whenever a real timer fires.
        effect->timerCallback();
        EXPECT_EQ (effect->isResetRequested(), row.requested);
        EXPECT_EQ (effect->resets, row.requested ? 1 : 0) << "the parameter side runs on the watchdog";
        EXPECT_EQ (effect->engineResets, 0) << "the engine is reset by a block only";

        // The second half of the reset: this block finds the request, resets the engine and clears
        // the request. The parameter side must not run again, so its count stays. In rows without
        // a request the block resets nothing.
        effect->processReplacing (input.pointers.data(), output.pointers.data(), 32);
        EXPECT_EQ (effect->resets, row.requested ? 1 : 0);
        EXPECT_EQ (effect->engineResets, row.requested ? 1 : 0);
        EXPECT_FALSE (effect->isResetRequested());
    }
}

TEST (KXShellVSTWatchdog, LimitFollowsTheSetUpTheRecordKept)
{
    FakeHost host;
    auto effect = makeEffect (host);
    dispatch (*effect, effSetSampleRate, 0, 0, nullptr, 44100.0f);
    dispatch (*effect, effSetBlockSize, 0, 8192);
    EXPECT_NEAR (effect->getWatchdogLimitSeconds(), 2.0 * 8192 / 44100, 1.0e-6);

    // Values the record refuses leave the limit as it was.
    dispatch (*effect, effSetSampleRate, 0, 0, nullptr, std::numeric_limits<float>::quiet_NaN());
    dispatch (*effect, effSetSampleRate, 0, 0, nullptr, 0.0f);
    dispatch (*effect, effSetBlockSize, 0, 0);
    EXPECT_NEAR (effect->getWatchdogLimitSeconds(), 2.0 * 8192 / 44100, 1.0e-6);

    dispatch (*effect, effSetSampleRate, 0, 0, nullptr, 96000.0f);
    // A new rate alone moves the limit, here to 0.171 s, which shows that the block size of 8192
    // survived the refused values.
    EXPECT_NEAR (effect->getWatchdogLimitSeconds(), 2.0 * 8192 / 96000, 1.0e-6);
    dispatch (*effect, effSetBlockSize, 0, 64);
    // Two blocks of 64 at 96000 Hz last 0.0013 s, so the lower bound of 0.1 s takes over.
    EXPECT_NEAR (effect->getWatchdogLimitSeconds(), 0.1, 1.0e-6);
}

//==============================================================================
TEST (KXShellVSTController, GesturesAndChangesReachTheHostByIndex)
{
    FakeHost host;
    auto effect = makeEffect (host);
    IKXParameterController* controller = effect->getPlugIn()->getParameterController();
    ASSERT_NE (controller, nullptr);
    // Drops what the host heard while the effect was made, so the calls counted below come from
    // the gesture alone.
    host.clear();

    controller->touchParameter (KXFourCC ("driv"));
    // 6.0 is Drive's plain value. The host must hear the normalized one, 0.625, and the instance
    // itself must hold 6.0 at the end.
    controller->notifyParameterChanged (KXFourCC ("driv"), 6.0, nullptr);
    controller->releaseParameter (KXFourCC ("driv"));
    controller->touchParameter (KXFourCC ("none")); // unknown id: the host hears nothing
    // Waits until the change has gone through on the effect's side. Without it, an empty call list
    // could just mean that nothing had happened yet.
    ASSERT_TRUE (settle (*effect));
    // Made outside any call of the host's: they wait for its next one.
    EXPECT_TRUE (host.calls().empty());
    // Any call of the host's would do; the effect hands over what is waiting while this one runs,
    // hence insideHostCall on each entry below.
    dispatch (*effect, effEditIdle);

    const auto calls = host.calls();
    // The test stops here on a wrong count, as the lines below index three entries. A fourth would
    // mean that the unknown id got through.
    ASSERT_EQ (calls.size(), 3u);
    for (const auto& call : calls)
        EXPECT_TRUE (call.insideHostCall);
    EXPECT_EQ (calls[0].opcode, audioMasterBeginEdit);
    EXPECT_EQ (calls[0].index, kDriveIndex);
    EXPECT_EQ (calls[1].opcode, audioMasterAutomate);
    EXPECT_EQ (calls[1].index, kDriveIndex);
    EXPECT_FLOAT_EQ (calls[1].opt, 0.625f);
    EXPECT_EQ (calls[2].opcode, audioMasterEndEdit);
    EXPECT_EQ (calls[2].index, kDriveIndex);
    EXPECT_DOUBLE_EQ (effect->getPlugIn()->getParameterValue (kDriveIndex), 6.0);

    // Each true needs its false: the controller counts as editing until the depth is back where it
    // started.
    controller->adjustEditDepth (true);
    EXPECT_TRUE (controller->isEditing());
    controller->adjustEditDepth (false);
    EXPECT_FALSE (controller->isEditing());
}

TEST (KXShellVSTController, LatencyReachesTheRecordAndTheHost)
{
    FakeHost host;
    auto effect = makeEffect (host);
    // The latency with oversampling off. Switching it on adds 64 samples, and the checks below are
    // relative to this value, so the product's own latency can change without breaking them.
    const uint32_t base = effect->getPlugIn()->getLatencySamples();
    // Reads the host's record anew on each use, so a count covers everything since the last
    // host.clear() and grows until the next one.
    const auto reports = [&] { return host.callsOf (KXVST2::audioMasterIOChanged); };
    host.clear();

    // Automation that switches oversampling on is applied by itself, and the record follows it,
    // but the host is told only in its next call, on the thread it calls from...
    effect->setParameter (kOversamplingIndex, 0.25f);
    ASSERT_TRUE (settle (*effect));
    EXPECT_TRUE (reports().empty());
    EXPECT_EQ (effect->getAeffect()->initialDelay, int32_t (base + 64));
    // Chosen as a call that changes nothing itself: the report it carries can only come from the
    // latency change that was waiting.
    dispatch (*effect, effGetProgram);
    ASSERT_EQ (reports().size(), 1u);
    EXPECT_EQ (reports()[0].thread, std::this_thread::get_id());
    EXPECT_EQ (effect->getAeffect()->initialDelay, int32_t (base + 64));
    effect->setParameter (kOversamplingIndex, 0.5f); // still on: nothing new to tell
    ASSERT_TRUE (settle (*effect));
    dispatch (*effect, effGetProgram);
    EXPECT_EQ (reports().size(), 1u);
    dispatch (*effect, effMainsChanged, 0, 1);
    EXPECT_EQ (effect->getAeffect()->initialDelay, int32_t (base + 64));

    // ... a chunk that brings another setting is told inside the call that loads it...
    auto other = makeEffect (host);
    // The other effect still has its default oversampling, so loading its chunk takes this one
    // from base + 64 back to base.
    const auto chunk = chunkOf (*other);
    host.clear();
    EXPECT_EQ (setChunk (*effect, chunk), 1);
    EXPECT_EQ (effect->getAeffect()->initialDelay, int32_t (base));
    // No settle and no further host call in between: the report has to be there when effSetChunk
    // returns.
    EXPECT_EQ (reports().size(), 1u);
    effect->setParameter (kOversamplingIndex, 0.25f);
    ASSERT_TRUE (settle (*effect));
    dispatch (*effect, effGetProgram);
    EXPECT_EQ (reports().size(), 2u);

    // ... and what the instance's controller reports outside a host call reaches the record by
    // itself and the host in its next call, which compares the instance's latency with the one
    // the host was told.
    host.clear();
    auto* controller = effect->getPlugIn()->getParameterController();
    controller->updateLatency (base + 64); // unchanged: the host is not bothered
    dispatch (*effect, effGetProgram);
    EXPECT_TRUE (reports().empty());
    IQRAPlugIn* plugIn = effect->getPlugIn();
    plugIn->setParameterValue (kOversamplingIndex, plugIn->normalizedToParameterValue (kOversamplingIndex, 0.0), false);
    // The instance must already run at the new latency before the controller reports it, because
    // the host's next call compares the instance's own latency with the one last told.
    ASSERT_EQ (plugIn->getLatencySamples(), base);
    controller->updateLatency (base);
    // The record is updated outside this thread, so the test polls for it. It must not use a host
    // call to wait, since that would deliver the report the next check says is still missing.
    EXPECT_TRUE (waitUntil ([&] { return recordedLatency (*effect) == int32_t (base); }));
    EXPECT_TRUE (reports().empty());
    dispatch (*effect, effGetProgram);
    EXPECT_EQ (effect->getAeffect()->initialDelay, int32_t (base));
    EXPECT_EQ (reports().size(), 1u);
}

TEST (KXShellVSTController, ChangesTheInstanceMakesItselfReachGetParameter)
{
    // A grouped instance, a MIDI mapping or an undo sets the value on the instance, not
    // through the host: the host-value timer publishes it for getParameter.
    FakeHost host;
    auto effect = makeEffect (host);
    effect->getPlugIn()->setParameterValue (kDriveIndex, 12.0, false);
    // Plain 12.0 is 0.75 normalized, a value float holds exactly, so comparing with == is fine.
    // The wait makes no host call, which shows that the timer alone publishes the value.
    EXPECT_TRUE (waitUntil ([&] { return effect->getParameter (kDriveIndex) == 0.75f; })) << effect->getParameter (kDriveIndex);
}

TEST (KXShellVSTController, HostValuesThatAreNotNumbersAreIgnored)
{
    FakeHost host;
    auto effect = makeEffect (host);
    // A good value goes in first. The two that are not numbers aim at the same parameter, and the
    // two bad indices carry 0.5, so a value that slipped through to Drive would replace 0.75.
    effect->setParameter (kDriveIndex, 0.75f);
    effect->setParameter (kDriveIndex, std::numeric_limits<float>::quiet_NaN());
    effect->setParameter (kDriveIndex, std::numeric_limits<float>::infinity());
    effect->setParameter (-1, 0.5f);
    effect->setParameter (99, 0.5f);
    EXPECT_FLOAT_EQ (effect->getParameter (kDriveIndex), 0.75f);

    // The host's bypass call ends up in parameter 0: switching it on must read back there as 1.0.
    EXPECT_EQ (dispatch (*effect, KXVST2::effSetBypass, 0, 1), 1);
    EXPECT_FLOAT_EQ (effect->getParameter (0), 1.0f);
}
