/*
 * Tests the dsp_zk_di engine against a scalar reference, against itself under other block sizes,
 * buffers and resets, and against values worked out in the tests. Signals come from makeNoise or
 * makeSilence, and a Schedule picks the coefficient record of each block from its first sample;
 * runBlocks feeds both to whichever engine it is given. An engine carries filter histories, ramps
 * and meters from block to block, so renders that must not influence each other each get a new
 * engine. The replaced global operator new counts allocations per thread for the tests that forbid
 * them, and the tests of the control word and the kernels are built for x86 only.
 */
#include "dsp/engine/dsp_zk_di.h"
#include "dsp/engine/dsp_zk_di_kernels.h"

#include "EngineTestCoefficients.h"
#include "ReferenceDIEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <utility>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
 #include <xmmintrin.h>
#endif

//==============================================================================
// Counts the allocations of the calling thread, so a test can prove that a call
// allocates nothing. Other threads (the message thread) do not disturb the count.
namespace
{
    thread_local long tAllocationCount = 0;
}

void* operator new (std::size_t size)
{
    ++tAllocationCount;

    // A request for zero bytes must still give a non-null pointer, which malloc (0) does not
    // promise, so one byte is asked for.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

// Every ordinary form is replaced together, so whatever the rest of the test program allocates with
// one form and frees with another stays on the same allocator (the sanitizers check the pairing).
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // The count rises before the attempt, so a failed request is counted as well. This form
    // reports failure by returning null instead of throwing.
    ++tAllocationCount;
    return std::malloc (size == 0 ? 1 : size);
}

void* operator new[] (std::size_t size)
{
    // Forwarding to the single-object form counts an array allocation once, not twice.
    return operator new (size);
}

void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new (size, tag);
}

void operator delete (void* p) noexcept
{
    std::free (p);
}

void operator delete (void* p, const std::nothrow_t&) noexcept
{
    std::free (p);
}

void operator delete[] (void* p) noexcept
{
    std::free (p);
}

// The size is not needed, since free finds the block's extent by itself.
void operator delete[] (void* p, std::size_t) noexcept
{
    std::free (p);
}

void operator delete[] (void* p, const std::nothrow_t&) noexcept
{
    std::free (p);
}

void operator delete (void* p, std::size_t) noexcept
{
    std::free (p);
}

//==============================================================================
namespace
{
    using Coefficients = dsp_zk_di_types::Coefficients;
    using Signal = std::vector<std::vector<float>>;

    /** Which record a block starting at a given sample runs with. */
    using Schedule = std::function<Coefficients (int position)>;

    // The record is captured by value, so the schedule may outlive the temporary it was made from,
    // as in constant (settings (...)).
    Schedule constant (const Coefficients& c)
    {
        return [c] (int) { return c; };
    }

    // Uniform noise plus a slow sine of 0.3 times the amplitude, so peaks can reach 1.3 times the
    // amplitude: 0.65 for 0.5. The seed is fixed, so a test gets the same signal on each run. One
    // generator fills the channels in turn, which makes their noise differ while channel 0 is the
    // same for mono and stereo.
    Signal makeNoise (int numChannels, int numFrames, float amplitude, uint32_t seed)
    {
        std::mt19937 random (seed);
        std::uniform_real_distribution<float> dist (-amplitude, amplitude);
        Signal s ((size_t) numChannels, std::vector<float> ((size_t) numFrames));

        for (auto& channel : s)
            for (size_t i = 0; i < channel.size(); ++i)
                channel[i] = dist (random) + 0.3f * amplitude * std::sin (0.013f * (float) i);

        return s;
    }

    Signal makeSilence (int numChannels, int numFrames)
    {
        return Signal ((size_t) numChannels, std::vector<float> ((size_t) numFrames, 0.0f));
    }

    /** Runs any engine with process (inputs, outputs, record, frames) over a whole signal. */
    template <typename Engine>
    Signal runBlocks (Engine& engine, const Signal& input, int blockSize, const Schedule& schedule,
                      bool inPlace = false)
    {
        // The length is taken from channel 0, so there must be at least one channel and the others
        // must be as long.
        const int numFrames = (int) input[0].size();
        // The output starts as a copy of the input. That gives it the right shape, and it is what
        // lets the in-place mode read its input from the output buffer.
        Signal output = input;
        std::vector<const float*> in (input.size());
        std::vector<float*> out (input.size());

        for (int position = 0; position < numFrames; position += blockSize)
        {
            // The last block takes what is left: 3000 frames in blocks of 128 end on one of 56.
            const int n = std::min (blockSize, numFrames - position);
            // The schedule is asked once per block, so a change in mid-block waits for the next
            // one. With blocks of 128, a change at 1200 starts at 1280.
            const Coefficients c = schedule (position);

            for (size_t ch = 0; ch < input.size(); ++ch)
            {
                // In place, both pointers name the same samples, and the engine overwrites what it
                // reads.
                in[ch] = inPlace ? output[ch].data() + position : input[ch].data() + position;
                out[ch] = output[ch].data() + position;
            }

            engine.process (in.data(), out.data(), c, n);
        }

        return output;
    }

    template <int N>
    Signal runEngine (const Signal& input, int blockSize, const Schedule& schedule, bool inPlace = false)
    {
        // The channel count is fixed at compile time. The engine holds its rings and histories
        // inside itself, so it is placed on the heap rather than the stack.
        auto engine = std::make_unique<dsp_zk_di<N>>();
        return runBlocks (*engine, input, blockSize, schedule, inPlace);
    }

    Signal runReference (const Signal& input, int blockSize, const Schedule& schedule)
    {
        ReferenceDIEngine engine ((int) input.size());
        return runBlocks (engine, input, blockSize, schedule);
    }

    Signal runAny (int numChannels, const Signal& input, int blockSize, const Schedule& schedule, bool inPlace = false)
    {
        // Any count other than 1 runs as stereo, so the input must then have two channels.
        return numChannels == 1 ? runEngine<1> (input, blockSize, schedule, inPlace)
                                : runEngine<2> (input, blockSize, schedule, inPlace);
    }

    // Compares bits, not values: 0.0 and -0.0 count as different, and a NaN equals one with the
    // same bits. Tests that promise the very same render use this; maxDifference is for those that
    // allow rounding.
    bool identical (const Signal& a, const Signal& b)
    {
        if (a.size() != b.size())
            return false;

        for (size_t ch = 0; ch < a.size(); ++ch)
            if (a[ch].size() != b[ch].size()
                || std::memcmp (a[ch].data(), b[ch].data(), sizeof (float) * a[ch].size()) != 0)
                return false;

        return true;
    }

    // The largest absolute difference over all samples. Both signals must have the same shape,
    // since b is read at a's indices.
    double maxDifference (const Signal& a, const Signal& b)
    {
        double worst = 0.0;

        for (size_t ch = 0; ch < a.size(); ++ch)
            for (size_t i = 0; i < a[ch].size(); ++i)
            {
                const double d = std::fabs ((double) a[ch][i] - (double) b[ch][i]);
                // std::max would let a NaN slip through, because comparisons with it are false.
                // Turned into infinity, it stays the worst value to the end and fails whatever
                // bound the test sets.
                worst = std::isnan (d) ? std::numeric_limits<double>::infinity() : std::max (worst, d);
            }

        return worst;
    }

    // A record from the settings that the tests vary; the others keep the defaults of
    // EngineTestSettings. A comp of 0 leaves the compressor off, which several tests use as their
    // neutral case.
    Coefficients settings (double driveDb, double comp, int factor, bool bypass = false)
    {
        EngineTestSettings s;
        s.driveDb = driveDb;
        s.comp = comp;
        s.factor = factor;
        s.bypass = bypass;
        return makeEngineTestCoefficients (s);
    }

    // A default record with only the factor set: both filters are bypassed and both captures are
    // on, unlike the records that settings makes.
    Coefficients defaultRecord (int factor)
    {
        Coefficients c;
        c.oversamplingFactor = (uint32_t) factor;
        return c;
    }

    const int kFactors[] = { 1, 2, 4, 8, 16 };

   #if defined(__x86_64__) || defined(__i386__)
    /** Puts the test thread's control word back whatever a test did with it. */
    struct ControlWordGuard
    {
        // Read when the guard is built and written back by the destructor, so a fatal assertion
        // that leaves the test early restores it too.
        unsigned int saved = _mm_getcsr();
        ~ControlWordGuard() { _mm_setcsr (saved); }
    };
   #endif
}

//==============================================================================
TEST (DIEngine, MatchesTheScalarReference)
{
    struct Scenario
    {
        const char* name;
        // The factor is an argument, so one table of scenarios serves every oversampling factor.
        std::function<Coefficients (int factor, int position)> record;
        float amplitude;
    };

    const Scenario scenarios[] = {
        { "default record", [] (int f, int) { return defaultRecord (f); }, 0.8f },
        { "Comp 0, Drive 0", [] (int f, int) { return settings (0.0, 0.0, f); }, 0.5f },
        { "Comp 20, Drive +12", [] (int f, int) { return settings (12.0, 20.0, f); }, 0.5f },
        { "Comp 30, Drive +24 (into the transformer's knee)", [] (int f, int) { return settings (24.0, 30.0, f); }, 0.7f },
        { "drive ramps, compressor on, bypass fades in and out",
          [] (int f, int position)
          {
              // The steps at 1200, 2400 and 3600 are multiples of the block length of 100, so each
              // takes effect exactly there. Bypass goes on in the third quarter and off in the
              // last, which runs the cross-fade both ways.
              if (position < 1200) return settings (0.0, 10.0, f);
              if (position < 2400) return settings (12.0, 40.0, f);
              if (position < 3600) return settings (-6.0, 40.0, f, true);
              return settings (18.0, 5.0, f);
          }, 0.5f },
    };

    for (int numChannels : { 1, 2 })
    {
        const Signal input = makeNoise (numChannels, 4800, 1.0f, 99);

        for (int factor : kFactors)
        {
            for (const auto& scenario : scenarios)
            {
                Signal scaled = input;
                for (auto& channel : scaled)
                    for (auto& v : channel)
                        v *= scenario.amplitude;

                const Schedule schedule = [&] (int position) { return scenario.record (factor, position); };
                const Signal fast = runAny (numChannels, scaled, 100, schedule);
                const Signal reference = runReference (scaled, 100, schedule);

                // A tolerance rather than equal bits, because the long filter sums may round
                // differently from the reference's.
                EXPECT_LE (maxDifference (fast, reference), 1.0e-5)
                    << scenario.name << ", " << numChannels << " channel(s), factor " << factor;
            }
        }
    }
}

TEST (DIEngine, EngineStateFollowsTheReference)
{
    // Drive, inverse drive and the bypass mix are computed identically, so they agree exactly.
    const Signal input = makeNoise (2, 3000, 0.5f, 7);
    // Drive moves from sample 1000 and bypass from 2000, so each ramp is watched starting by
    // itself.
    const Schedule schedule = [] (int position)
    {
        return position < 1000 ? settings (0.0, 20.0, 4) : settings (9.0, 20.0, 4, position >= 2000);
    };

    auto engine = std::make_unique<dsp_zk_di<2>>();
    ReferenceDIEngine reference (2);
    Signal a = input, b = input;
    std::vector<const float*> in (2);
    std::vector<float*> outA (2), outB (2);

    for (int position = 0; position < 3000; position += 50)
    {
        const Coefficients c = schedule (position);

        for (size_t ch = 0; ch < 2; ++ch)
        {
            in[ch] = input[ch].data() + position;
            outA[ch] = a[ch].data() + position;
            outB[ch] = b[ch].data() + position;
        }

        engine->process (in.data(), outA.data(), c, 50);
        reference.process (in.data(), outB.data(), c, 50);

        // Compared after each block instead of once at the end, so a failure names the first block
        // that drifted.
        ASSERT_EQ (engine->getDriveGain(), reference.getDriveGain()) << "at " << position;
        ASSERT_EQ (engine->getInverseDriveGain(), reference.getInverseDriveGain()) << "at " << position;
        ASSERT_EQ (engine->getBypassMix(), reference.getBypassMix()) << "at " << position;

        for (int ch = 0; ch < 2; ++ch)
            ASSERT_NEAR (engine->getPublishedGain (ch), reference.getPublishedGain (ch), 1.0e-5) << "at " << position;
    }
}

TEST (DIEngine, OutputDoesNotDependOnTheBlockSize)
{
    // The engine works in chunks of 8 samples. The sizes cover less than a chunk (1, 7), exactly
    // one (8), one and a remainder (13 = 8 + 5) and many whole ones. The first entry makes the
    // expected render and is rendered once more in the loop.
    const int blockSizes[] = { 4096, 1, 7, 8, 13, 64 };

    for (int numChannels : { 1, 2 })
    {
        const Signal input = makeNoise (numChannels, 8192, 0.5f, 5);

        for (int factor : kFactors)
        {
            // The record stays constant on purpose. Drive and mix then start on their targets and
            // no ramp runs; a moving mix takes one step per chunk, so blocks of 1 would advance it
            // faster than blocks of 8.
            const Schedule schedule = constant (settings (12.0, 20.0, factor));
            const Signal expected = runAny (numChannels, input, blockSizes[0], schedule);

            for (int blockSize : blockSizes)
                EXPECT_TRUE (identical (runAny (numChannels, input, blockSize, schedule), expected))
                    << numChannels << " channel(s), factor " << factor << ", blocks of " << blockSize;
        }
    }
}

TEST (DIEngine, InPlaceEqualsOutOfPlace)
{
    const Signal input = makeNoise (2, 3000, 0.6f, 11);

    for (int factor : { 1, 4, 16 })
    {
        const Schedule schedule = [factor] (int position)
        {
            // With blocks of 100 the change comes exactly at 1500; with blocks of 37 it waits for
            // the block that starts at 1517. Both runs of a pair share the block size, so this
            // does not affect the comparison.
            return position < 1500 ? settings (6.0, 25.0, factor) : settings (-3.0, 10.0, factor, true);
        };

        EXPECT_TRUE (identical (runEngine<2> (input, 100, schedule, true), runEngine<2> (input, 100, schedule, false)))
            << "factor " << factor;
        // Blocks of 37 leave a chunk of 5 after four full ones, so the in-place path is tried with
        // a remainder too.
        EXPECT_TRUE (identical (runEngine<1> ({ input[0] }, 37, schedule, true), runEngine<1> ({ input[0] }, 37, schedule, false)))
            << "factor " << factor;
    }
}

TEST (DIEngine, OversamplingDelaysBy64SamplesLessThePhaseAndKeepsDc)
{
    for (int factor : kFactors)
    {
        // With Master Bypass on from the first block the output is the resampled dry signal.
        const Schedule schedule = constant (settings (0.0, 0.0, factor, true));

        // The impulse sits at sample 100 of 512, which leaves room for the whole response around
        // its delayed centre near 164.
        Signal impulse = makeSilence (1, 512);
        impulse[0][100] = 1.0f;
        const Signal response = runEngine<1> (impulse, 64, schedule);

        double sum = 0.0, moment = 0.0;
        for (int i = 0; i < 512; ++i)
        {
            sum += response[0][(size_t) i];
            // The first moment divided by the sum is the centre of the response. It gives the
            // delay in fractions of a sample, which the position of the peak could not.
            moment += (double) (i - 100) * response[0][(size_t) i];
        }

        // Factor 2 gives 65 - 1/2 = 64.5 samples, factor 4 gives 64.25 and factor 16 gives
        // 64.0625. Factor 1 passes no resampling filter and has no delay.
        const double expectedDelay = factor == 1 ? 0.0 : 65.0 - (double) (factor - 1) / factor;
        EXPECT_NEAR (moment / sum, expectedDelay, 1.0e-3) << "factor " << factor;
        // The sum of an impulse response is its gain at zero frequency, which must be 1.
        EXPECT_NEAR (sum, 1.0, 1.0e-4) << "factor " << factor;

        Signal dc = makeSilence (1, 1024);
        std::fill (dc[0].begin(), dc[0].end(), 0.25f);
        const Signal level = runEngine<1> (dc, 64, schedule);

        // The first 200 samples are left out, because the filters are still filling with the
        // constant there.
        for (int i = 200; i < 1024; ++i)
            ASSERT_NEAR (level[0][(size_t) i], 0.25f, 0.25e-5) << "factor " << factor << ", sample " << i;
    }
}

TEST (DIEngine, FactorOneHasNoLatency)
{
    Signal impulse = makeSilence (2, 256);
    impulse[0][100] = 0.5f;
    impulse[1][100] = -0.5f;
    const Signal out = runEngine<2> (impulse, 32, constant (settings (12.0, 20.0, 1)));

    for (int ch = 0; ch < 2; ++ch)
    {
        // Before the impulse nothing may sound, and at sample 100 itself the output already
        // reacts, which together rule out both latency and pre-ringing.
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ (out[(size_t) ch][(size_t) i], 0.0f) << "sample " << i;

        EXPECT_NE (out[(size_t) ch][100], 0.0f);
    }
}

TEST (DIEngine, DriveRampsPerSampleAndLandsExactlyOnTheTarget)
{
    for (int factor : { 1, 4 })
    {
        auto engine = std::make_unique<dsp_zk_di<1>>();
        // The signal hardly matters here; the same 8 samples are played again and again while the
        // drive is watched.
        const Signal input = makeNoise (1, 8, 0.1f, 3);
        float out[8];
        const float* in[] = { input[0].data() };
        float* outs[] = { out };

        const Coefficients start = settings (0.0, 0.0, factor);
        engine->process (in, outs, start, 8);
        // 0 dB is a gain of exactly 1, and the first block takes it without a ramp. That gives the
        // model below a known start.
        ASSERT_EQ (engine->getDriveGain(), 1.0f) << "the first block starts on its record's drive";

        const Coefficients target = settings (12.0, 0.0, factor);
        const float t = target.driveGain;
        float expected = 1.0f;
        int blocks = 0;

        // One block of 8 base-rate samples is factor chunks of 8 processing-rate samples.
        while (expected != t && blocks < 100000)
        {
            // The ramp runs at the processing rate, so at factor 4 one block of 8 samples makes 32
            // steps.
            for (int chunk = 0; chunk < factor; ++chunk)
            {
                const float g0 = expected;
                // Each step covers about 0.073 percent of the remaining way. With a target near
                // 3.98 the first step from 1.0 adds about 0.0022. The arithmetic stays in float
                // and in this order, as the engine's result must match to the last bit.
                for (int i = 0; i < 8; ++i)
                    expected = expected + (t - expected) * 0.0007299781f;
                // Close to the target a step becomes too small to change the float, and the ramp
                // would stop just short. A whole chunk without movement is the sign for it, and
                // the gain is then set to the target.
                if (expected == g0)
                    expected = t;
            }

            engine->process (in, outs, target, 8);
            ++blocks;
            ASSERT_EQ (engine->getDriveGain(), expected) << "factor " << factor << ", block " << blocks;
        }

        EXPECT_EQ (engine->getDriveGain(), t) << "factor " << factor;
        // The inverse belongs to the gain that was reached: once the ramp has landed it is exactly
        // the float 1 / t.
        EXPECT_EQ (engine->getInverseDriveGain(), 1.0f / t) << "factor " << factor;
        EXPECT_LT (blocks, 100000);

        // Steady from here on.
        engine->process (in, outs, target, 8);
        EXPECT_EQ (engine->getDriveGain(), t);
    }
}

TEST (DIEngine, BypassCrossFadesPerChunkThenSnaps)
{
    auto engine = std::make_unique<dsp_zk_di<1>>();
    const Signal input = makeNoise (1, 8, 0.3f, 4);
    float out[8];
    const float* in[] = { input[0].data() };
    float* outs[] = { out };

    // The first block runs without bypass to fix the mix at 0. With bypass in the first record the
    // mix would start at 1 and there would be no fade to watch.
    engine->process (in, outs, settings (0.0, 20.0, 1), 8);
    ASSERT_EQ (engine->getBypassMix(), 0.0f);

    const Coefficients bypassed = settings (0.0, 20.0, 1, true);
    float expected = 0.0f;
    int chunks = 0;
    int chunksToOnePercent = -1;

    // Blocks of one chunk: the mix takes one step per block until a step stops moving it;
    // that block then snaps it to the target.
    for (;;)
    {
        const float before = expected;
        // The step is worked out in double and rounded to float once. The engine's mix is compared
        // bit for bit, so the model has to round at the same place.
        expected = (float) ((double) expected + (double) (1.0f - expected) * 0.01);
        engine->process (in, outs, bypassed, 8);
        ++chunks;

        if (chunksToOnePercent < 0 && expected >= 0.99f)
            chunksToOnePercent = chunks;

        // The step was lost in rounding, so the model stands still just below 1. The engine has
        // seen the same in this block and has already moved to 1.
        if (expected == before)
        {
            EXPECT_EQ (engine->getBypassMix(), 1.0f) << "snapped after " << chunks << " chunks";
            break;
        }

        ASSERT_EQ (engine->getBypassMix(), expected) << "chunk " << chunks;
        ASSERT_LT (chunks, 100000);
    }

    // After n chunks 0.99^n of the way is left: about 0.01002 after 458 chunks and 0.00992 after
    // 459, so the mix passes 0.99 at 459.
    EXPECT_EQ (chunksToOnePercent, 459);

    // Fully bypassed, the output is the dry input.
    engine->process (in, outs, bypassed, 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR (out[i], input[0][(size_t) i], 1.0e-7f);

    // Inside a long block the fade advances once per chunk and only snaps once it stalls.
    auto second = std::make_unique<dsp_zk_di<1>>();
    const Signal longInput = makeNoise (1, 4096, 0.3f, 4);
    std::vector<float> longOut (4096);
    const float* longIn[] = { longInput[0].data() };
    float* longOuts[] = { longOut.data() };
    // The second engine also needs an unbypassed first block, so that its fade starts from 0.
    second->process (longIn, longOuts, settings (0.0, 20.0, 1), 8);
    second->process (longIn, longOuts, bypassed, 4096);

    float mix = 0.0f;
    // 4096 samples are 512 chunks of 8. The mix is then about 0.994, still moving, so the snap
    // must not have happened yet.
    for (int chunk = 0; chunk < 512; ++chunk)
        mix = (float) ((double) mix + (double) (1.0f - mix) * 0.01);

    EXPECT_EQ (second->getBypassMix(), mix);
}

TEST (DIEngine, DisabledStagesLeaveTheSignalAndStageOneIsOnlyTheKey)
{
    const Signal input = makeNoise (2, 2048, 0.8f, 21);

    for (int factor : { 1, 2 })
    {
        // The yardstick: the same drive with the compressor off.
        const Coefficients off = settings (12.0, 0.0, factor);
        const Signal reference = runEngine<2> (input, 128, constant (off));

        // Whatever else a disabled stage's settings say, it passes the signal.
        Coefficients oddlyDisabled = settings (12.0, 30.0, factor);
        // The two stages are put out of action in different ways, one by its enabled flag and one
        // by its bypassed flag, and each way must be enough.
        oddlyDisabled.stage1.enabled = 0;
        oddlyDisabled.stage2.bypassed = 1;
        EXPECT_TRUE (identical (runEngine<2> (input, 128, constant (oddlyDisabled)), reference)) << "factor " << factor;

        // Stage 1 alone is never heard: stage 2 would act on the compressor's input.
        Coefficients firstOnly = settings (12.0, 30.0, factor);
        // Stage 1 keeps the active settings and stage 2 takes the ones that leave it off. If stage
        // 1 reached the output by itself, this render would differ from the yardstick.
        firstOnly.stage2 = off.stage2;
        EXPECT_TRUE (identical (runEngine<2> (input, 128, constant (firstOnly)), reference)) << "factor " << factor;

        auto engine = std::make_unique<dsp_zk_di<2>>();
        runBlocks (*engine, input, 128, constant (off));
        // With the second stage off, the published gain must rest at 1 and not at some leftover of
        // a computation.
        EXPECT_EQ (engine->getPublishedGain (0), 1.0f);
        EXPECT_EQ (engine->getPublishedGain (1), 1.0f);
    }
}

TEST (DIEngine, PublishesTheSecondStageGainOfEachChannel)
{
    Signal input = makeNoise (2, 4096, 0.9f, 8);
    // Channel 1 is silent, so a gain shared between the channels would show up as a value below 1
    // there.
    std::fill (input[1].begin(), input[1].end(), 0.0f);

    auto engine = std::make_unique<dsp_zk_di<2>>();
    runBlocks (*engine, input, 256, constant (settings (6.0, 20.0, 2)));

    EXPECT_LT (engine->getPublishedGain (0), 0.9f);
    // The stage may take off 7 dB at most, a gain of 10^(-7/20), about 0.447; the small margin is
    // for rounding.
    EXPECT_GE (engine->getPublishedGain (0), std::pow (10.0f, -7.0f / 20.0f) - 1.0e-6f);
    EXPECT_EQ (engine->getPublishedGain (1), 1.0f);
    EXPECT_EQ (engine->getPublishedGain (0), engine->getChannelState (0).mStage2.mLastGain);
}

#if defined(__x86_64__) || defined(__i386__)
TEST (DIEngine, SetsFlushToZeroForTheBlockAndRestoresTheCallersControlWord)
{
    ControlWordGuard guard;
    // The default word, then the same with both flush-to-zero and denormals-are-zero, with
    // flush-to-zero alone, and with another rounding mode. The engine has to hand back each one
    // unchanged, whether or not its own bits were already set.
    const unsigned int callerWords[] = { 0x1f80u, 0x1f80u | 0x8040u, 0x1f80u | 0x8000u, 0x1f80u | 0x6000u };

    for (unsigned int word : callerWords)
    {
        for (int factor : { 1, 8 })
        {
            auto engine = std::make_unique<dsp_zk_di<2>>();
            const Signal input = makeNoise (2, 300, 0.5f, 1);
            Signal output = input;
            const float* in[] = { input[0].data(), input[1].data() };
            float* out[] = { output[0].data(), output[1].data() };
            const Coefficients c = settings (3.0, 20.0, factor);

            // The engine and its buffers exist before the word is set, and the guard's word is
            // back before the check, so only the block itself runs with the word under test.
            _mm_setcsr (word);
            engine->process (in, out, c, 300);
            const unsigned int after = _mm_getcsr();
            _mm_setcsr (guard.saved);

            // The whole word is compared. The status flags that the block's arithmetic raises
            // therefore must not stay behind either.
            EXPECT_EQ (after, word) << std::hex << "caller's word " << word;
        }
    }

    // A denormal input read as zero proves that denormals-are-zero was on inside: fully
    // bypassed, the output would otherwise be the denormal itself.
    auto engine = std::make_unique<dsp_zk_di<1>>();
    // Below about 1.18e-38, the smallest normal float, so it is a denormal.
    const float denormal = 1.0e-40f;
    float input[8], output[8];
    std::fill (input, input + 8, denormal);
    const float* in[] = { input };
    float* out[] = { output };
    _mm_setcsr (0x1f80u);
    engine->process (in, out, settings (0.0, 0.0, 1, true), 8);
    _mm_setcsr (guard.saved);

    for (float v : output)
        EXPECT_EQ (v, 0.0f);
}
#endif

TEST (DIEngine, ProcessDoesNotAllocate)
{
    auto mono = std::make_unique<dsp_zk_di<1>>();
    auto stereo = std::make_unique<dsp_zk_di<2>>();
    const Signal input = makeNoise (2, 1000, 0.5f, 2);
    Signal output = input;
    const float* in[] = { input[0].data(), input[1].data() };
    float* out[] = { output[0].data(), output[1].data() };
    std::vector<Coefficients> records;

    // The order moves the factor up step by step, then from 16 to 1 and back, so filters are
    // designed anew inside the counted stretch. Factor 8 also starts a bypass fade and the next
    // record ends it.
    for (int factor : { 1, 2, 4, 8, 16, 1, 16 })
        records.push_back (settings (12.0, 20.0, factor, factor == 8));

    // The count is read only now, after the engines, buffers and records have made their own
    // allocations. Just the difference matters.
    const long before = tAllocationCount;

    for (const auto& c : records)
    {
        // A long block, one with a partial chunk, and an empty one.
        for (int n : { 1000, 13, 0 })
        {
            mono->process (in, out, c, n);
            stereo->process (in, out, c, n);
        }
    }

    EXPECT_EQ (tAllocationCount - before, 0);
}

TEST (DIEngine, EmptyBlocksChangeNothing)
{
    auto engine = std::make_unique<dsp_zk_di<2>>();
    const Signal input = makeNoise (2, 64, 0.5f, 6);
    Signal output = input;
    const float* in[] = { input[0].data(), input[1].data() };
    float* out[] = { output[0].data(), output[1].data() };

    engine->process (in, out, settings (0.0, 20.0, 2), 64);
    const Coefficients moving = settings (12.0, 20.0, 2, true);
    // These 8 frames start both the drive ramp and the fade, so the empty blocks below meet them
    // in mid-movement.
    engine->process (in, out, moving, 8);

    const float drive = engine->getDriveGain();
    const float mix = engine->getBypassMix();
    ASSERT_GT (mix, 0.0f);
    ASSERT_LT (mix, 1.0f) << "the cross-fade is running";

    // A value the engine would not produce from this input, so a write by an empty block would
    // show.
    std::fill (output[0].begin(), output[0].end(), 123.0f);
    std::fill (output[1].begin(), output[1].end(), 123.0f);

    for (int n : { 0, -1, -4096 })
    {
        engine->process (in, out, moving, n);
        // An empty block has no chunk, so the mix cannot move in it. That must not be mistaken for
        // a stalled fade, which would snap the mix to 1.
        EXPECT_EQ (engine->getBypassMix(), mix) << "no snap for " << n << " frames";
        EXPECT_EQ (engine->getDriveGain(), drive);
    }

    for (const auto& channel : output)
        for (float v : channel)
            ASSERT_EQ (v, 123.0f);

    // An empty first call does not take the place of the first block either.
    auto fresh = std::make_unique<dsp_zk_di<1>>();
    fresh->process (in, out, settings (-12.0, 0.0, 1, true), 0);
    fresh->process (in, out, settings (6.0, 0.0, 1), 8);
    // Had the empty call counted as the first block, the drive would now be ramping up from -12 dB
    // and the mix would be fading down from 1.
    EXPECT_EQ (fresh->getDriveGain(), settings (6.0, 0.0, 1).driveGain);
    EXPECT_EQ (fresh->getBypassMix(), 0.0f);
}

TEST (DIEngine, OutOfRangeRecordsRunAsFactorOneAndUnityDrive)
{
    const Signal input = makeNoise (2, 1500, 0.5f, 12);
    const Signal factorOne = runEngine<2> (input, 100, constant (settings (6.0, 20.0, 1)));

    // Zero, values that are no power of two, one past the largest factor of 16, and one that turns
    // negative when read as a signed int.
    for (uint32_t factor : { 0u, 3u, 5u, 32u, 0xffffffffu })
    {
        Coefficients c = settings (6.0, 20.0, 1);
        c.oversamplingFactor = factor;
        EXPECT_TRUE (identical (runEngine<2> (input, 100, constant (c)), factorOne)) << "factor " << factor;
    }

    const Signal unity = runEngine<2> (input, 100, constant (settings (0.0, 20.0, 4)));
    const float badDrives[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity(), 0.0f, -0.0f, -2.0f };

    for (float drive : badDrives)
    {
        Coefficients c = settings (0.0, 20.0, 4);
        c.driveGain = drive;
        // The inverse is derived from the bad drive and is just as unusable, infinite for a drive
        // of 0. The render equals unity only if neither value is used as it stands.
        c.inverseDriveGain = 1.0f / drive;
        const Signal out = runEngine<2> (input, 100, constant (c));
        EXPECT_TRUE (identical (out, unity)) << "drive " << drive;
    }

    // A bad drive arriving later ramps to unity instead of to nowhere.
    auto engine = std::make_unique<dsp_zk_di<1>>();
    runBlocks (*engine, { input[0] }, 100, constant (settings (12.0, 0.0, 1)));
    Coefficients bad = settings (12.0, 0.0, 1);
    bad.driveGain = std::numeric_limits<float>::quiet_NaN();
    const Signal later = runBlocks (*engine, { input[0] }, 100, constant (bad));
    EXPECT_TRUE (std::isfinite (engine->getDriveGain()));
    // The ramp towards 1 has had 1500 steps and about a third of the way is left, so the gain is
    // clearly below where it started but has not arrived.
    EXPECT_LT (engine->getDriveGain(), settings (12.0, 0.0, 1).driveGain);
    for (float v : later[0])
        ASSERT_TRUE (std::isfinite (v));
}

TEST (DIEngine, AFactorChangeKeepsTheHistoriesAndFollowsTheReference)
{
    // The factor changes between blocks in the middle of the signal; the filters are designed
    // anew and both histories carry on, so the engine must keep every window inside its buffer
    // and agree with the reference's rings doing the same.
    const std::vector<std::vector<int>> sequences = { { 1, 16, 2 }, { 2, 16 }, { 16, 1, 16 }, { 4, 8, 2 } };

    for (int numChannels : { 1, 2 })
    {
        for (const auto& sequence : sequences)
        {
            const int stepLength = 1500;
            const Signal input = makeNoise (numChannels, stepLength * (int) sequence.size(), 0.6f, 23);
            // The whole quotient picks the entry: positions 0 to 1499 use the first factor, 1500
            // to 2999 the second. Steps of 1500 are whole blocks of 100, so the index stays inside
            // the sequence.
            const Schedule schedule = [&] (int position) { return settings (12.0, 20.0, sequence[(size_t) (position / stepLength)]); };

            std::string name;
            for (int factor : sequence)
                name += std::to_string (factor) + " ";

            EXPECT_LE (maxDifference (runAny (numChannels, input, 100, schedule), runReference (input, 100, schedule)), 1.0e-5)
                << "factors " << name << numChannels << " channel(s)";
        }
    }

    // With the filters bypassed, silence after a loud passage at factor 4 still brings the
    // passage's tail out at factor 2: the decimator's history was kept, not emptied.
    Signal signal = makeNoise (2, 2000, 0.9f, 13);
    for (auto& channel : signal)
        std::fill (channel.begin() + 1000, channel.end(), 0.0f);
    // The factor changes on the very sample where the passage falls silent, so what sounds after
    // it comes from the kept history alone.
    const Schedule switched = [] (int position) { return defaultRecord (position < 1000 ? 4 : 2); };

    const Signal out = runEngine<2> (signal, 50, switched);
    // An emptied history would give exactly 0 here, since the input is silent from this sample on.
    EXPECT_NE (out[0][1000], 0.0f);
    EXPECT_LE (maxDifference (out, runReference (signal, 50, switched)), 1.0e-5);
}

TEST (DIEngine, CaptureRingsKeepTheFilterOutputsAndMetersFollowTheRunLength)
{
    // Default record: both filters bypassed, both captures on. Ring A then holds the driven
    // signal and ring B its harmonic part, written circularly over 2176 slots.
    Coefficients c = defaultRecord (1);
    c.driveGain = 2.0f;
    // 3005 samples are five blocks of 601, more than one turn of the ring, so it has wrapped once.
    const Signal input = makeNoise (1, 3005, 0.5f, 41);
    auto engine = std::make_unique<dsp_zk_di<1>>();
    runBlocks (*engine, input, 601, constant (c));

    const auto& channel = engine->getChannelState (0);
    // 3005 - 2176 = 829, the slot that would be written next.
    const int position = 3005 % dsp_zk_di_types::kCaptureRingSize;
    ASSERT_EQ (channel.mPreFilter.mCapture.mWritePosition, position);
    ASSERT_EQ (channel.mPostFilter.mCapture.mWritePosition, position);

    for (int back = 1; back <= 50; ++back)
    {
        const float x = input[0][(size_t) (3005 - back)] * 2.0f;
        // The factors 0.125 and 8 cancel and leave 1.0526316 times x, yet they are multiplied in
        // this order to round as the engine does, because the slots are compared exactly.
        const float u = ((x * 0.125f) * 1.0526316f) * 8.0f;
        // A polynomial in nested form with terms from u^2 to u^5. It has neither a constant nor a
        // linear term, so it is only the part the shaper adds to the signal.
        const float harmonic = ((((-0.0000505964f * u + 0.000175021f) * u + 0.00002283892f) * u + -0.000111775f) * u) * u;
        // Adding the ring size keeps the index from turning negative when back exceeds the
        // position. Here the slots run from 828 down to 779.
        const int slot = (position - back + dsp_zk_di_types::kCaptureRingSize) % dsp_zk_di_types::kCaptureRingSize;

        EXPECT_EQ (channel.mPreFilter.mCapture.mSamples[slot], x) << back;
        EXPECT_EQ (channel.mPostFilter.mCapture.mSamples[slot], harmonic) << back;
    }

    // Blocks of 601 end on a chunk of 1 sample: the meters took that length, without decay.
    EXPECT_EQ (channel.mStage2.mMeter.mBlockLength, 1);
    EXPECT_EQ (channel.mStage2.mMeter.mBlockDecay, 1.0f);
    EXPECT_GE (channel.mStage2.mMeter.mHold, channel.mStage2.mMeter.mPeak);
    // Stage 1's meter has moved too, although the default record was used.
    EXPECT_GT (channel.mStage1.mMeter.mPeak, 0.0f);

    // With capture off the rings are left alone.
    c.preFilter.capture = 0;
    c.postFilter.capture = 0;
    auto quiet = std::make_unique<dsp_zk_di<1>>();
    runBlocks (*quiet, input, 601, constant (c));
    EXPECT_EQ (quiet->getChannelState (0).mPreFilter.mCapture.mWritePosition, 0);
    EXPECT_EQ (quiet->getChannelState (0).mPostFilter.mCapture.mWritePosition, 0);
}

TEST (DIEngine, BuildsInPlaceInMemoryTheHostProvides)
{
    using Engine = dsp_zk_di<2>;
    // Whoever owns the memory may release it without calling a destructor, as this test does with
    // its placement engine.
    static_assert (std::is_trivially_destructible_v<Engine>);
    static_assert (alignof (Engine) <= 8, "a host block aligned to 8 bytes is enough");

    // Host memory holds anything and is aligned to 8 bytes, but not to 16.
    auto memory = std::make_unique<std::uint64_t[]> (sizeof (Engine) / 8 + 2);
    // The array of 64-bit words gives the 8-byte alignment, and its two extra words leave room for
    // the shift below.
    auto* bytes = reinterpret_cast<unsigned char*> (memory.get());
    // If the start is a multiple of 16 the block moves up by 8, otherwise it is already 8 past
    // one. Either way the address is aligned to 8 and not to 16.
    void* block = bytes + ((reinterpret_cast<std::uintptr_t> (bytes) % 16 == 0) ? 8 : 0);
    // Filled with a nonzero pattern, so a field that the constructor leaves unset starts with junk
    // and the render differs from that of the ordinary engine.
    std::memset (block, 0xa5, sizeof (Engine));

    auto* engine = new (block) Engine();
    const Signal input = makeNoise (2, 2000, 0.5f, 17);
    const Schedule schedule = constant (settings (9.0, 15.0, 8));

    EXPECT_TRUE (identical (runBlocks (*engine, input, 128, schedule), runEngine<2> (input, 128, schedule)));
    EXPECT_EQ (engine->getPublishedGain (0), engine->getChannelState (0).mStage2.mLastGain);
}

TEST (DIEngine, ACompressorSwitchedOnAgainStartsAsANewOnesWhateverItPlayedBefore)
{
    // A plays with the compressor on, then a block with it off, then on again; B plays the same
    // input with it off until then. The filters, the drive and the mix never differ, so the two
    // agree once it is on again only when it forgot what it played (a host runs blocks of its
    // own between two exports).
    const Signal input = makeNoise (2, 4096, 0.9f, 61);
    for (const int factor : { 1, 4 })
    {
        const Coefficients on = settings (18.0, 20.0, factor);
        const Coefficients off = settings (18.0, 0.0, factor);
        // On for 8 blocks, off for the single block from 1024 to 1151, then on again. All the
        // edges are multiples of the block length of 128.
        const Schedule played = [&] (int position) { return position < 1024 || position >= 1152 ? on : off; };
        const Schedule fresh = [&] (int position) { return position >= 1152 ? on : off; };

        const Signal a = runEngine<2> (input, 128, played);
        const Signal b = runEngine<2> (input, 128, fresh);
        Signal aAfter = a, bAfter = b;
        // The first 1152 samples differ by design, so only the part after the compressor returns
        // is compared.
        for (auto* signal : { &aAfter, &bAfter })
            for (auto& channel : *signal)
                channel.erase (channel.begin(), channel.begin() + 1152);
        EXPECT_TRUE (identical (aAfter, bAfter)) << "factor " << factor << ": largest difference " << maxDifference (aAfter, bAfter);
    }
}

namespace
{
    /** Field by field: the state a block reads and writes, as a new engine has it (the sinc
        table and the designed filters excepted, which a reset keeps). Empty when equal, else
        the first field that differs. */
    template <int N>
    std::string differenceFromANewEngine (const dsp_zk_di<N>& engine)
    {
        auto fresh = std::make_unique<dsp_zk_di<N>>();
        // Used for whole arrays, and bit for bit, so a -0.0 left in a history counts as a
        // difference. The single values are compared as numbers.
        const auto same = [] (const auto& a, const auto& b) { return std::memcmp (&a, &b, sizeof (a)) == 0; };

        if (engine.getDriveGain() != fresh->getDriveGain() || engine.getInverseDriveGain() != fresh->getInverseDriveGain())
            return "drive";
        if (engine.getBypassMix() != fresh->getBypassMix())
            return "bypass mix";

        for (int ch = 0; ch < N; ++ch)
        {
            const auto& a = engine.getChannelState (ch);
            const auto& b = fresh->getChannelState (ch);
            const std::string where = " of channel " + std::to_string (ch);

            if (engine.getPublishedGain (ch) != fresh->getPublishedGain (ch))
                return "published gain" + where;
            // The pre-filter has two sections and the post-filter one. Only their running state is
            // compared, not their coefficients, which stay as they were designed.
            for (int k = 0; k < 2; ++k)
                if (a.mPreFilter.mSections[k].s1 != b.mPreFilter.mSections[k].s1 || a.mPreFilter.mSections[k].s2 != b.mPreFilter.mSections[k].s2)
                    return "pre-filter history" + where;
            if (a.mPostFilter.mSection.s1 != b.mPostFilter.mSection.s1 || a.mPostFilter.mSection.s2 != b.mPostFilter.mSection.s2)
                return "post-filter history" + where;
            if (a.mPreFilter.mCapture.mWritePosition != b.mPreFilter.mCapture.mWritePosition
                || ! same (a.mPreFilter.mCapture.mSamples, b.mPreFilter.mCapture.mSamples))
                return "capture ring A" + where;
            if (a.mPostFilter.mCapture.mWritePosition != b.mPostFilter.mCapture.mWritePosition
                || ! same (a.mPostFilter.mCapture.mSamples, b.mPostFilter.mCapture.mSamples))
                return "capture ring B" + where;

            for (const auto* stages : { &a.mStage1, &a.mStage2 })
            {
                const auto& x = *stages;
                // Picks the new engine's stage that belongs to the one the loop stands on, so
                // stage 1 is not compared with stage 2.
                const auto& y = stages == &a.mStage1 ? b.mStage1 : b.mStage2;
                if (x.mMakeup != y.mMakeup || x.mThreshold != y.mThreshold || x.mEnvelope != y.mEnvelope
                    || x.mLastGain != y.mLastGain || x.mSmoothing != y.mSmoothing || x.mSmoothingComplement != y.mSmoothingComplement
                    || x.mMeter.mPeak != y.mMeter.mPeak || x.mMeter.mHold != y.mMeter.mHold || x.mMeter.mDecay != y.mMeter.mDecay
                    || x.mMeter.mBlockDecay != y.mMeter.mBlockDecay || x.mMeter.mBlockLength != y.mMeter.mBlockLength)
                    return std::string (stages == &a.mStage1 ? "compressor stage 1" : "compressor stage 2") + where;
            }

            const auto& os = a.mOversampler;
            const auto& ns = b.mOversampler;
            if (os.mUpPosition != ns.mUpPosition || ! same (os.mUpRing, ns.mUpRing))
                return "interpolator history" + where;
            if (os.mDownFill != ns.mDownFill || ! same (os.mDownHistory, ns.mDownHistory))
                return "decimator history" + where;
            // The table is compared as well: its contents must be the same whatever factors the
            // engine has run with.
            if (! same (os.mSincTable, ns.mSincTable))
                return "sinc table" + where;
        }

        return {};
    }

    /** Engine A plays `before`, is reset and plays `after`; a new engine B plays `after` alone.
        Both renders of `after` are returned. */
    template <int N>
    std::pair<Signal, Signal> renderAfterReset (const Signal& before, const Schedule& beforeSchedule,
                                                const Signal& after, const Schedule& afterSchedule, int blockSize)
    {
        auto a = std::make_unique<dsp_zk_di<N>>();
        runBlocks (*a, before, blockSize, beforeSchedule);
        a->reset();
        // The state is checked before the render, so a failure names the field that was left over
        // and not just a different sound.
        EXPECT_EQ (differenceFromANewEngine (*a), "");
        // Both renders use the same block size, because ramps that move during the signal depend
        // on how it is cut into blocks.
        return { runBlocks (*a, after, blockSize, afterSchedule), runEngine<N> (after, blockSize, afterSchedule) };
    }
}

TEST (DIEngine, AResetEngineRendersBitForBitAsANewOne)
{
    // What A played before its reset: loud, compressed, oversampled, with a Drive step, the
    // factor changing and Master Bypass switched on halfway through a cross-fade.
    const Schedule busy = [] (int position) {
        if (position < 1200)
            return settings (-12.0, 20.0, 16);
        if (position < 2400)
            return settings (24.0, 30.0, 4);
        return settings (24.0, 30.0, 2, position >= 2800);
    };

    struct Case
    {
        const char* name;
        Schedule schedule;
    };
    // The cases differ in what a leftover would disturb: the factor is one that was used before
    // the reset or another, the compressor is on or off, and bypass may be on in the very first
    // block.
    const Case cases[] = {
        { "Drive +18, Comp 20, 4x", constant (settings (18.0, 20.0, 4)) },
        { "factor 16 as before the reset", constant (settings (6.0, 20.0, 16)) },
        { "no oversampling", constant (settings (12.0, 20.0, 1)) },
        { "2x with a Drive step", [] (int position) { return settings (position < 1000 ? -24.0 : 24.0, 20.0, 2); } },
        { "8x, Master Bypass from the start, then off", [] (int position) { return settings (12.0, 20.0, 8, position < 700); } },
        { "Comp off, 4x", constant (settings (12.0, 0.0, 4)) },
    };

    for (int numChannels : { 1, 2 })
    {
        const Signal before = makeNoise (numChannels, 3200, 0.9f, 51);
        const Signal after = makeNoise (numChannels, 3000, 0.7f, 52);

        for (const auto& c : cases)
        {
            // 128 is whole chunks; 37 ends each block on a partial chunk of 5.
            for (int blockSize : { 128, 37 })
            {
                // The channel count is a template argument, so the run-time value has to choose
                // between two instances.
                const auto [reset, fresh] = numChannels == 1 ? renderAfterReset<1> (before, busy, after, c.schedule, blockSize)
                                                             : renderAfterReset<2> (before, busy, after, c.schedule, blockSize);
                EXPECT_TRUE (identical (reset, fresh)) << c.name << ", " << numChannels << " channel(s), blocks of " << blockSize
                                                       << ": largest difference " << maxDifference (reset, fresh);
            }
        }
    }
}

TEST (DIEngine, SilenceAfterAResetLeavesTheEngineAsANewOneWhateverValuesItRanWith)
{
    // Ardour restarts every plug-in after an export, plays blocks of silence of its own for as
    // long as its threads take, sets the values where the next export starts (Drive back from
    // +24 to -24 dB, Master Bypass) in one of those blocks, and exports again. A new engine gets
    // the same export after silence that ran with the export's values from the start. However
    // many silent blocks ran with whichever values, the export renders bit for bit as on the new
    // engine, and the engine is a new one's when the sound comes.
    const Coefficients before = settings (24.0, 30.0, 1);
    struct Case
    {
        const char* name;
        Coefficients start;
    };
    const Case cases[] = {
        { "Drive -24 dB, Comp 12", settings (-24.0, 12.0, 1) },
        { "Drive -24 dB, Comp 12, 4x", settings (-24.0, 12.0, 4) },
        { "Master Bypass", settings (24.0, 30.0, 1, true) },
    };
    constexpr int kBlock = 128;
    for (int numChannels : { 1, 2 })
    {
        const Signal played = makeNoise (numChannels, 2000, 0.9f, 71);
        const Signal music = makeNoise (numChannels, 6000, 0.7f, 72);
        for (const auto& c : cases)
        {
            // Silent blocks with the old values, then with the export's.
            for (const auto [oldBlocks, newBlocks] : { std::pair { 1, 1 }, std::pair { 3, 5 }, std::pair { 2, 40 } })
            {
                SCOPED_TRACE (::testing::Message() << c.name << ", " << numChannels << " channel(s), " << oldBlocks
                                                   << " silent blocks with the old values, " << newBlocks << " with the new");
                const Signal silence = makeSilence (numChannels, oldBlocks * kBlock);
                const Signal moreSilence = makeSilence (numChannels, newBlocks * kBlock);
                // The same closing part for both engines; only the restarted one has a past. The
                // parameter is auto because mono and stereo engines are different types.
                const auto render = [&] (auto& engine, bool restarted) {
                    if (restarted)
                    {
                        runBlocks (engine, played, kBlock, constant (before));
                        engine.reset();
                        // These silent blocks still carry the old values. If one of them counted
                        // as the first block, the drive would later ramp from +24 dB and the
                        // export would start differently.
                        runBlocks (engine, silence, kBlock, constant (before));
                    }
                    // For the new engine this is the first thing it plays, for the restarted one a
                    // change of values in the middle of silence.
                    runBlocks (engine, moreSilence, kBlock, constant (c.start));
                    return runBlocks (engine, music, kBlock, constant (c.start));
                };
                // Each engine is handed over as its own unique_ptr and dies with the check, so no
                // case sees the state of another.
                const auto check = [&] (auto restarted, auto fresh) {
                    const Signal a = render (*restarted, true);
                    const Signal b = render (*fresh, false);
                    EXPECT_TRUE (identical (a, b)) << "largest difference " << maxDifference (a, b);
                };
                if (numChannels == 1)
                    check (std::make_unique<dsp_zk_di<1>>(), std::make_unique<dsp_zk_di<1>>());
                else
                    check (std::make_unique<dsp_zk_di<2>>(), std::make_unique<dsp_zk_di<2>>());
            }
        }
    }

    // Nothing of the silence stays: the engine is a new one's until the sound comes.
    auto engine = std::make_unique<dsp_zk_di<2>>();
    runBlocks (*engine, makeSilence (2, 10 * kBlock), kBlock, constant (before));
    // Drive, factor and bypass all change here without sound, and the state must still read as a
    // new engine's and not as the values of this record.
    runBlocks (*engine, makeSilence (2, 3 * kBlock), kBlock, constant (settings (-24.0, 12.0, 8, true)));
    EXPECT_EQ (differenceFromANewEngine (*engine), "");
}

TEST (DIEngine, AResetKeepsNothingOfWhatWasPlayedAndAllocatesNothing)
{
    auto stereo = std::make_unique<dsp_zk_di<2>>();
    auto mono = std::make_unique<dsp_zk_di<1>>();
    const Signal input = makeNoise (2, 2500, 0.9f, 53);
    runBlocks (*stereo, input, 100, constant (settings (24.0, 40.0, 16, true)));
    runBlocks (*mono, { input[0] }, 100, constant (settings (24.0, 40.0, 8)));
    // Makes sure the comparisons after the reset mean something: if the render had left no trace,
    // they would hold even for a reset that did nothing.
    ASSERT_NE (differenceFromANewEngine (*stereo), "") << "the render changed nothing to reset";

    // Only the two resets stand between the readings. The comparison with a new engine allocates
    // one itself, so it stays outside.
    const long before = tAllocationCount;
    stereo->reset();
    mono->reset();
    EXPECT_EQ (tAllocationCount - before, 0);

    EXPECT_EQ (differenceFromANewEngine (*stereo), "");
    EXPECT_EQ (differenceFromANewEngine (*mono), "");
    EXPECT_EQ (stereo->getPublishedGain (0), 1.0f);

    // A reset of a new engine changes nothing either.
    auto fresh = std::make_unique<dsp_zk_di<2>>();
    // A reset before the first block must be harmless, as must one that follows a reset.
    fresh->reset();
    EXPECT_EQ (differenceFromANewEngine (*fresh), "");
}

#if defined(__x86_64__) || defined(__i386__)
namespace
{
    /** Runs one of the engine's kernels directly on a fresh state with a constant record, set
        up as the engine's first block would set it up. */
    template <int N>
    Signal runKernel (bool avx2, const Signal& input, const Coefficients& c, int blockSize)
    {
        ControlWordGuard guard;
        // The kernel is called without the engine's process, which otherwise sets these two bits
        // for the block. Without them denormals could give other results than the engine's; the
        // guard puts the old word back on return.
        _mm_setcsr (guard.saved | 0x8040u);

        auto state = std::make_unique<dsp_zk_di_types::EngineState<N>>();
        const int factor = dsp_zk_di<N>::sanitiseFactor (c.oversamplingFactor);

        // The table must exist before the first block, since the oversampling filters are made
        // from it and nothing else here builds it.
        for (auto& channel : state->mChannels)
            channel.mOversampler.buildSincTable();

        // Drive and mix start on their targets, so no ramp runs. The record's drive is used as it
        // stands, so it has to be finite and above zero.
        state->mDriveGain = c.driveGain;
        state->mInverseDriveGain = 1.0f / c.driveGain;
        state->mBypassMix = (float) c.bypass;
        // The values above already do the first block's work, so the state is marked as past it.
        state->mFirstBlock = false;

        const int numFrames = (int) input[0].size();
        Signal output = input;
        const float* in[N];
        float* out[N];

        for (int position = 0; position < numFrames; position += blockSize)
        {
            for (int ch = 0; ch < N; ++ch)
            {
                in[ch] = input[(size_t) ch].data() + position;
                out[ch] = output[(size_t) ch].data() + position;
            }

            // The engine normally fills this in. The factor has been through sanitiseFactor, the
            // frame count is cut to what is left, and the drive is given again as the ramp's
            // target.
            const dsp_zk_di_block block { in, out, &c, std::min (blockSize, numFrames - position), factor, c.driveGain };

            if (avx2)
                dsp_zk_di_kernel_avx2::processBlock (*state, block);
            else
                dsp_zk_di_kernel_baseline::processBlock (*state, block);
        }

        return output;
    }
}

TEST (DIEngine, BaselineKernelAgreesWithTheAvx2Kernel)
{
    // Executing AVX2 instructions on a processor without them would end the test program, so this
    // is asked at run time.
    if (! __builtin_cpu_supports ("avx2"))
        GTEST_SKIP() << "no AVX2 on this processor";

    const Signal input = makeNoise (2, 3000, 0.6f, 31);

    for (int factor : kFactors)
    {
        const Coefficients c = settings (12.0, 20.0, factor);
        const Signal engine = runEngine<2> (input, 100, constant (c));
        const Signal avx2 = runKernel<2> (true, input, c, 100);
        const Signal baseline = runKernel<2> (false, input, c, 100);

        // Holds only if runKernel sets the state up as the engine does, so it checks that helper
        // as well as the choice of kernel.
        EXPECT_TRUE (identical (avx2, engine)) << "the engine runs the AVX2 kernel here; factor " << factor;

        // Only the long filter sums may round differently (fused there).
        if (factor == 1)
            EXPECT_TRUE (identical (baseline, avx2));
        else
            EXPECT_LE (maxDifference (baseline, avx2), 1.0e-5) << "factor " << factor;

        // Blocks of 7 stay below one chunk and blocks of 64 are eight whole ones. The baseline
        // kernel has to be independent of the block size too, which the engine's own test does not
        // show where AVX2 is in use.
        EXPECT_TRUE (identical (runKernel<1> (false, { input[0] }, c, 7), runKernel<1> (false, { input[0] }, c, 64)))
            << "factor " << factor;
    }
}
#endif
