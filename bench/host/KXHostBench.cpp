// Real-time factors of plug-ins in a real host: JUCE's VST3 hosting loads our VST3 bundle and
// Debian's ZamComp, ZamCompX2 and ZamTube bundles (zam-plugins) and runs each over the same 10 s
// of stereo noise at 48 kHz in 512-frame blocks, driven from the host's message thread.
//
// Ours runs with Drive +6 dB and Comp 20 at every oversampling factor; the peers run with their
// own defaults. ZamComp and ZamTube take one channel, so on the stereo noise they run as a host
// runs a mono plug-in on a stereo track: one instance per channel ("/dual-mono"); our targets
// are set against those runs, which process the same samples ours does. ZamCompX2 is the stereo
// build of the same compressor. The plain names run one instance on the first channel alone:
// half the work, printed for comparison only. Counters: x_realtime, seconds of audio processed
// per second of processing on the wall clock, and x_realtime_cpu, per second of the thread's
// processor time (steadier on a busy machine). After the run the ratios are printed for both.
//
//   kx_host_bench [--benchmark_filter=...] [--benchmark_repetitions=n]
#include "bench/support/KXProcessingTime.h"
#include "bench/support/KXRatioReporter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace
{
    constexpr double kRate = 48000.0;
    constexpr int kBlock = 512;
    constexpr int kChannels = 2;
    constexpr int kFrames = 10 * 48000;
    /** Blocks run before the clock starts: settings reach the engine, designs and caches settle. */
    constexpr int kWarmUpBlocks = 64;

    using Settings = std::vector<std::pair<std::string, std::string>>;

    struct Subject
    {
        std::string name;     ///< benchmark name
        std::string bundle;   ///< path of the .vst3 bundle
        Settings settings;    ///< parameter name = text, in order
        bool everyChannel;    ///< a mono plug-in runs once per channel, not on the first alone
    };

    /** The same noise for every subject. */
    const juce::AudioBuffer<float>& noise()
    {
        static const juce::AudioBuffer<float> buffer = []
        {
            juce::AudioBuffer<float> b (kChannels, kFrames);
            std::mt19937 random (2024);
            std::uniform_real_distribution<float> dist (-0.5f, 0.5f);

            for (int ch = 0; ch < kChannels; ++ch)
                for (int i = 0; i < kFrames; ++i)
                    b.setSample (ch, i, dist (random));

            return b;
        }();

        return buffer;
    }

    /** One instance of a plug-in, or as many as it takes to cover every channel. */
    class Rack
    {
    public:
        bool load (const Subject& subject, std::string& error)
        {
            juce::VST3PluginFormat format;
            juce::OwnedArray<juce::PluginDescription> found;
            format.findAllTypesForFile (found, subject.bundle);

            if (found.isEmpty())
            {
                error = "no VST3 plug-in in " + subject.bundle;
                return false;
            }

            for (int made = 0; made < (subject.everyChannel ? kChannels : 1);)
            {
                juce::String message;
                auto plugin = format.createInstanceFromDescription (*found[0], kRate, kBlock, message);

                if (plugin == nullptr)
                {
                    error = "cannot create " + subject.name + ": " + message.toStdString();
                    return false;
                }

                const int width = fit (*plugin);

                if (width == 0)
                {
                    error = subject.name + " takes neither stereo nor mono";
                    return false;
                }

                if (! apply (*plugin, subject.settings, error))
                    return false;

                plugin->prepareToPlay (kRate, kBlock);
                mWidths.push_back (width);
                mPlugins.push_back (std::move (plugin));
                made += width;
            }

            // JUCE's host takes a plug-in's restart requests (a latency change) on this thread.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
            return true;
        }

        /** Processes frames [start, start + count) of the noise. */
        void process (int start, int count)
        {
            int channel = 0;

            for (size_t k = 0; k < mPlugins.size(); ++k)
            {
                auto& buffer = mBuffers[k];
                buffer.setSize (buffer.getNumChannels(), count, false, false, true);

                for (int ch = 0; ch < mWidths[k]; ++ch)
                    buffer.copyFrom (ch, 0, noise(), channel + ch, start, count);

                for (int ch = mWidths[k]; ch < buffer.getNumChannels(); ++ch)
                    buffer.clear (ch, 0, count);

                mPlugins[k]->processBlock (buffer, mMidi);
                channel += mWidths[k];
            }
        }

        void prepareBuffers()
        {
            for (auto& plugin : mPlugins)
                mBuffers.emplace_back (std::max (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels()),
                                       kBlock);
        }

        ~Rack()
        {
            for (auto& plugin : mPlugins)
                plugin->releaseResources();
        }

    private:
        /** Sets the main buses to stereo, or else to mono; returns the channels taken, 0 for neither. */
        static int fit (juce::AudioPluginInstance& plugin)
        {
            for (int width : { kChannels, 1 })
            {
                auto layout = plugin.getBusesLayout();
                const auto set = juce::AudioChannelSet::canonicalChannelSet (width);

                if (! layout.inputBuses.isEmpty())
                    layout.inputBuses.getReference (0) = set;
                if (! layout.outputBuses.isEmpty())
                    layout.outputBuses.getReference (0) = set;

                if (plugin.setBusesLayout (layout) && plugin.getMainBusNumInputChannels() == width)
                    return width;
            }

            return 0;
        }

        static bool apply (juce::AudioPluginInstance& plugin, const Settings& settings, std::string& error)
        {
            for (const auto& [name, text] : settings)
            {
                juce::AudioProcessorParameter* parameter = nullptr;

                for (auto* p : plugin.getParameters())
                    if (p->getName (128).equalsIgnoreCase (juce::String (name)))
                        parameter = p;

                const float value = parameter != nullptr ? parameter->getValueForText (juce::String (text)) : -1.0f;

                if (! (value >= 0.0f && value <= 1.0f))
                {
                    error = "cannot set " + name + " to " + text;
                    return false;
                }

                parameter->setValueNotifyingHost (value);
            }

            return true;
        }

        std::vector<std::unique_ptr<juce::AudioPluginInstance>> mPlugins;
        std::vector<int> mWidths;
        std::vector<juce::AudioBuffer<float>> mBuffers;
        juce::MidiBuffer mMidi;
    };

    void runSubject (benchmark::State& state, const Subject& subject)
    {
        Rack rack;
        std::string error;

        if (! rack.load (subject, error))
        {
            state.SkipWithError (error.c_str());
            return;
        }

        rack.prepareBuffers();

        for (int b = 0; b < kWarmUpBlocks; ++b)
            rack.process ((b * kBlock) % (kFrames - kBlock), kBlock);

        KXProcessingTime time;

        for (auto _ : state)
        {
            time.measure ([&]
            {
                for (int position = 0; position < kFrames; position += kBlock)
                    rack.process (position, std::min (kBlock, kFrames - position));
            });
        }

        time.setCounters (state, kFrames / kRate);
    }

    std::vector<Subject> subjects()
    {
        std::vector<Subject> list;

        // Master Bypass reads "On" while the effect processes.
        for (const char* factor : { "None", "2x", "4x", "8x", "16x" })
            list.push_back ({ std::string ("WQTarvelDI/OS:") + factor, KX_VST3_BUNDLE,
                              { { "Master Bypass", "On" }, { "Drive", "6" }, { "Comp", "20" }, { "OS Ratio", factor } },
                              true });

        for (const char* peer : { "ZamComp", "ZamTube" })
            for (bool everyChannel : { false, true })
                list.push_back ({ std::string (peer) + (everyChannel ? "/dual-mono" : ""),
                                  std::string (KX_ZAM_VST3_DIR "/") + peer + ".vst3", {}, everyChannel });
        list.push_back ({ "ZamCompX2", std::string (KX_ZAM_VST3_DIR "/ZamCompX2.vst3"), {}, true });
        return list;
    }
}

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    juce::ScopedJuceInitialiser_GUI juce;

    for (const auto& subject : subjects())
        benchmark::RegisterBenchmark (subject.name.c_str(), [subject] (benchmark::State& state) { runSubject (state, subject); })
            ->Unit (benchmark::kMillisecond);

    KXRatioReporter reporter ({ "x_realtime", "x_realtime_cpu" });
    reporter.addRatio ("WQTarvelDI/OS:None", "ZamComp/dual-mono", 1.1);
    reporter.addRatio ("WQTarvelDI/OS:16x", "ZamTube/dual-mono", 1.5);
    reporter.addRatio ("WQTarvelDI/OS:None", "ZamCompX2");
    reporter.addRatio ("WQTarvelDI/OS:None", "ZamComp");
    reporter.addRatio ("WQTarvelDI/OS:16x", "ZamTube");
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    return 0;
}
