// Throughput of the DI engine against its scalar reference and against JUCE's oversampler
// (equiripple half-band FIR stages, same factor) around a std::tanh waveshaper.
//
// Each benchmark iteration processes one second of noise at 48 kHz in host blocks of the
// given size. Counters:
//   ns_per_sample  nanoseconds per base-rate sample per channel
//   x_realtime     seconds of audio processed per second of processing (the real-time factor)
//   x_realtime_cpu the same per second of the thread's processor time, steadier on a busy machine
// The first two are measured on the wall clock around the processing of each iteration.
#include "dsp/engine/dsp_zk_di.h"

#include "bench/support/KXProcessingTime.h"
#include "bench/support/KXRatioReporter.h"

#include "EngineTestCoefficients.h"
#include "ReferenceDIEngine.h"

#include <juce_dsp/juce_dsp.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
    constexpr double kRate = 48000.0;
    // One second at kRate. setCounters derives the seconds of audio from the two constants, so
    // they may change separately, but the buffers and the counters both follow this length.
    constexpr int kFrames = 48000;

    /** Scenario 0: Comp 0 with Drive 0; scenario 1: Comp 20 with Drive +12. */
    EngineTestSettings scenario (int index, int factor)
    {
        EngineTestSettings s;
        s.factor = factor;
        s.hostRate = kRate;
        s.comp = index == 0 ? 0.0 : 20.0;
        s.driveDb = index == 0 ? 0.0 : 12.0;
        return s;
    }

    // The sample buffers and the pointer tables that process calls take, all allocated before
    // timing starts. The benchmarks write to output alone, so every iteration reads the same
    // noise.
    struct Audio
    {
        std::vector<std::vector<float>> input, output;
        std::vector<const float*> in;
        std::vector<float*> out;

        explicit Audio (int numChannels)
            : input ((size_t) numChannels, std::vector<float> (kFrames)),
              output ((size_t) numChannels, std::vector<float> (kFrames)),
              in ((size_t) numChannels), out ((size_t) numChannels)
        {
            // The fixed seed gives every benchmark the same noise. Channels are filled one after
            // another, so the mono signal equals the first channel of the stereo one.
            std::mt19937 random (2024);
            std::uniform_real_distribution<float> noise (-0.5f, 0.5f);

            for (auto& channel : input)
                for (auto& v : channel)
                    v = noise (random);
        }

        /** Points in/out at the block starting at position. */
        void point (int position)
        {
            for (size_t ch = 0; ch < input.size(); ++ch)
            {
                in[ch] = input[ch].data() + position;
                out[ch] = output[ch].data() + position;
            }
        }
    };

    // Call it after the state loop, when the iteration count is final. The wall time is taken as
    // the sum over all iterations: 0.0192 s for 2 stereo iterations is 19,200,000 ns over 192,000
    // samples, or 100 ns per sample.
    void setCounters (benchmark::State& state, int numChannels, const KXProcessingTime& time)
    {
        const auto iterations = (double) state.iterations();
        state.counters["ns_per_sample"] = time.wallSeconds * 1.0e9 / (iterations * kFrames * numChannels);
        time.setCounters (state, kFrames / kRate);
    }

    // Shared by the engine and the scalar reference, so both get the same coefficients, noise and
    // block pattern. Coefficients and buffers are made outside the timed part, and the engine is
    // not reset between iterations, so its state carries over.
    template <typename Engine>
    void runEngine (benchmark::State& state, Engine& engine, int numChannels)
    {
        const int factor = (int) state.range (0);
        const int blockSize = (int) state.range (2);
        const auto c = makeEngineTestCoefficients (scenario ((int) state.range (1), factor));
        Audio audio (numChannels);
        KXProcessingTime time;

        for (auto _ : state)
        {
            time.measure ([&]
            {
                for (int position = 0; position < kFrames; position += blockSize)
                {
                    audio.point (position);
                    // 48000 is not a multiple of 512: 93 full blocks reach 47616 and the last one
                    // has 384 frames. Without the limit that block would run past the buffers.
                    engine.process (audio.in.data(), audio.out.data(), c, std::min (blockSize, kFrames - position));
                }

                // Makes the output count as used, so the compiler cannot drop the processing as
                // dead work.
                benchmark::DoNotOptimize (audio.output[0][100]);
                benchmark::ClobberMemory();
            });
        }

        setCounters (state, numChannels, time);
    }

    template <int N>
    void BM_Engine (benchmark::State& state)
    {
        auto engine = std::make_unique<dsp_zk_di<N>>();
        runEngine (state, *engine, N);
    }

    template <int N>
    void BM_Reference (benchmark::State& state)
    {
        ReferenceDIEngine engine (N);
        runEngine (state, engine, N);
    }

    template <int N>
    void BM_JuceOversampledTanh (benchmark::State& state)
    {
        const int factor = (int) state.range (0);
        const int blockSize = (int) state.range (2);
        const auto settings = scenario ((int) state.range (1), factor);
        // Drive +12 dB is a gain of about 3.98. The inverse after the tanh brings small signals
        // back to about their input level. The scenario's comp value plays no part in this
        // benchmark.
        const auto drive = (float) std::pow (10.0, settings.driveDb / 20.0);
        const float inverse = 1.0f / drive;

        // The second argument counts doubling stages, not the factor: 16 gives 4, and 1 gives 0,
        // which means no rate change.
        juce::dsp::Oversampling<float> oversampling ((size_t) N, (size_t) std::log2 (factor),
                                                     juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple,
                                                     true, false);
        // Sizes the oversampler's internal buffers for the largest block; the shorter last block
        // fits within them.
        oversampling.initProcessing ((size_t) blockSize);
        Audio audio (N);
        KXProcessingTime time;

        for (auto _ : state)
        {
            time.measure ([&]
            {
                for (int position = 0; position < kFrames; position += blockSize)
                {
                    const int n = std::min (blockSize, kFrames - position);
                    juce::ScopedNoDenormals noDenormals;
                    audio.point (position);

                    // The oversampler works in place on the output, so the noise is copied there
                    // first and the input stays intact. The copy is part of the measured time.
                    for (int ch = 0; ch < N; ++ch)
                        std::copy (audio.in[(size_t) ch], audio.in[(size_t) ch] + n, audio.out[(size_t) ch]);

                    juce::dsp::AudioBlock<float> block (audio.out.data(), (size_t) N, (size_t) n);
                    // This block refers to the oversampler's own buffer, with factor times n
                    // samples: 2048 for 512 frames at 4x. The waveshaper must edit it in place,
                    // because processSamplesDown reads that buffer and writes the result to the
                    // output.
                    auto up = oversampling.processSamplesUp (block);

                    for (size_t ch = 0; ch < up.getNumChannels(); ++ch)
                    {
                        float* samples = up.getChannelPointer (ch);

                        for (size_t i = 0; i < up.getNumSamples(); ++i)
                            samples[i] = std::tanh (samples[i] * drive) * inverse;
                    }

                    oversampling.processSamplesDown (block);
                }

                benchmark::DoNotOptimize (audio.output[0][100]);
                benchmark::ClobberMemory();
            });
        }

        setCounters (state, N, time);
    }

    // The order of the arguments is what range (0), range (1) and range (2) read: factor,
    // scenario, block size. The lists give 20 runs for each registered name.
    void engineArguments (benchmark::internal::Benchmark* b)
    {
        b->ArgNames ({ "F", "comp20", "block" });

        for (int factor : { 1, 2, 4, 8, 16 })
            for (int scenarioIndex : { 0, 1 })
                for (int blockSize : { 32, 512 })
                    b->Args ({ factor, scenarioIndex, blockSize });

        b->Unit (benchmark::kMillisecond);
    }
}

BENCHMARK (BM_Engine<1>)->Name ("Engine/mono")->Apply (engineArguments);
BENCHMARK (BM_Engine<2>)->Name ("Engine/stereo")->Apply (engineArguments);
// The count is fixed at 2 instead of being chosen by the library from the running time.
BENCHMARK (BM_Reference<1>)->Name ("ScalarReference/mono")->Apply (engineArguments)->Iterations (2);
BENCHMARK (BM_Reference<2>)->Name ("ScalarReference/stereo")->Apply (engineArguments)->Iterations (2);
BENCHMARK (BM_JuceOversampledTanh<1>)->Name ("JuceOversampledTanh/mono")->Apply (engineArguments);
BENCHMARK (BM_JuceOversampledTanh<2>)->Name ("JuceOversampledTanh/stereo")->Apply (engineArguments);

// The engine must stay ahead of JUCE's oversampler at every factor: the ratios print after the run.
int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    KXRatioReporter reporter ({ "x_realtime", "x_realtime_cpu" });

    for (int factor : { 1, 2, 4, 8, 16 })
        for (int scenarioIndex : { 0, 1 })
            for (int blockSize : { 32, 512 })
            {
                // Must spell the run names as the library builds them from ArgNames, for example
                // Engine/stereo/F:4/comp20:1/block:512. A change to the names, their order or the
                // value lists in engineArguments has to be made here too, or the ratios lose their
                // runs.
                const std::string args = "/F:" + std::to_string (factor) + "/comp20:" + std::to_string (scenarioIndex)
                                       + "/block:" + std::to_string (blockSize);
                reporter.addRatio ("Engine/stereo" + args, "JuceOversampledTanh/stereo" + args, 1.0);
            }

    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    return 0;
}
