// The VST3 and the VST2 deliverable on a host's audio thread, hosted by JUCE: while every
// parameter is automated from that thread, across a pause of the host and across a change of
// the oversampling, the thread allocates nothing and takes no lock of the plug-in's.
//
// The host's own locks around its calls into a plug-in (JUCE's VST2 host holds one in setValue)
// are the host's business: locks taken by code of this executable are not counted.
#include "support/KXRealtimeChecker.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 480;

struct KXRealtimeHost : ::testing::Test
{
    /** The plug-in of file in a format, prepared at kRate in blocks of kBlock. */
    static std::unique_ptr<juce::AudioPluginInstance> create (juce::AudioPluginFormat& format, const juce::String& file)
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, file);
        if (found.size() != 1)
        {
            ADD_FAILURE() << "no single effect in " << file;
            return nullptr;
        }
        juce::String error;
        auto plugin = format.createInstanceFromDescription (*found[0], kRate, kBlock, error);
        if (plugin == nullptr)
        {
            ADD_FAILURE() << error;
            return nullptr;
        }
        plugin->prepareToPlay (kRate, kBlock);
        return plugin;
    }

    static juce::AudioProcessorParameter* find (juce::AudioPluginInstance& plugin, const juce::String& start)
    {
        for (auto* p : plugin.getParameters())
            if (p->getName (64).removeCharacters (" ").startsWithIgnoreCase (start))
                return p;
        return nullptr;
    }

    /**
        Runs the plug-in on an audio thread of its own, marked for the checker: blocks with
        every parameter automated, pauses of 150 and 250 ms, more blocks in which the
        oversampling goes to 2x. This thread meanwhile runs the host's message loop, as a
        host's main thread does.
    */
    static KXTest::RealtimeCounts play (juce::AudioPluginInstance& plugin)
    {
        auto* oversampling = find (plugin, "OSRatio");
        EXPECT_NE (oversampling, nullptr);

        KXTest::RealtimeChecker checker;
        checker.ignoreLocksOf (reinterpret_cast<const void*> (&juce::MessageManager::getInstance));
        std::atomic<bool> done { false };

        std::thread audio ([&] {
            juce::AudioBuffer<float> buffer (plugin.getTotalNumInputChannels(), kBlock);
            juce::MidiBuffer midi;
            const auto& parameters = plugin.getParameters();

            auto blocks = [&] (int from, int to) {
                for (int b = from; b < to; ++b)
                {
                    for (int p = 0; p < parameters.size(); ++p)
                    {
                        auto* parameter = parameters[p];
                        if (parameter == oversampling)
                            parameter->setValue (b >= 60 ? 0.25f : 0.0f);
                        else
                            parameter->setValue (float ((b + 3 * p) % 16) / 16.0f);
                    }
                    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                        for (int i = 0; i < kBlock; ++i)
                            buffer.setSample (ch, i, 0.25f * std::sin (0.03f * float (b * kBlock + i)));
                    plugin.processBlock (buffer, midi);
                    std::this_thread::sleep_for (std::chrono::milliseconds (2));
                }
            };
            // JUCE's VST3 host makes its parameter queues on their first use, in a block: that
            // is the host's own doing, before the thread is watched.
            blocks (0, 2);
            checker.markCurrentThread();
            blocks (2, 40);
            // The host pauses: the plug-in's 100 ms watchdog may or may not see a pause of
            // 150 ms (it looks every 100 ms), one of 250 ms it always sees.
            std::this_thread::sleep_for (std::chrono::milliseconds (150));
            blocks (40, 70);
            std::this_thread::sleep_for (std::chrono::milliseconds (250));
            blocks (70, 100);
            checker.unmarkCurrentThread();
            done = true;
        });

        while (! done)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        audio.join();
        return checker.counts();
    }

    static void expectRealtime (const KXTest::RealtimeCounts& counts)
    {
        EXPECT_EQ (counts.allocations, 0u);
        EXPECT_EQ (counts.locks, 0u);
        EXPECT_EQ (counts.lockWaits, 0u);
    }

    /** Runs the message loop until the plug-in reports latency or two seconds have passed. The
        host shows a value meanwhile: without a run loop in its context, the plug-in tells it
        after such a call on its UI thread. */
    static bool waitForLatency (juce::AudioPluginInstance& plugin, int latency)
    {
        const auto end = juce::Time::getMillisecondCounter() + 2000;
        while (plugin.getLatencySamples() != latency)
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
            (void) plugin.getParameters()[0]->getCurrentValueAsText();
        }
        return true;
    }
};
} // namespace

TEST_F (KXRealtimeHost, TheVST3EffectStaysRealtimeThroughAutomationAPauseAndAnOversamplingChange)
{
    ASSERT_TRUE (KXTest::RealtimeChecker::countsLocks());
    juce::VST3PluginFormat format;
    auto plugin = create (format, KX_VST3_BUNDLE);
    ASSERT_NE (plugin, nullptr);

    expectRealtime (play (*plugin));
    EXPECT_TRUE (waitForLatency (*plugin, 64)) << "latency " << plugin->getLatencySamples();
    plugin->releaseResources();
}

TEST_F (KXRealtimeHost, TheVST2EffectStaysRealtimeThroughAutomationAPauseAndAnOversamplingChange)
{
    juce::VSTPluginFormat format;
    auto plugin = create (format, KX_VST2_BINARY);
    ASSERT_NE (plugin, nullptr);

    expectRealtime (play (*plugin));

    // The values set on the audio thread reached the instance: preparing again reads the
    // latency the oversampling brings (JUCE's VST2 host reads it only then).
    plugin->releaseResources();
    plugin->prepareToPlay (kRate, kBlock);
    EXPECT_EQ (plugin->getLatencySamples(), 64);
    plugin->releaseResources();
}
