// The VST2 library in JUCE's VST 2 host (kxhost): it loads on mono and stereo tracks, renders
// what the product's engine renders with the same settings, takes automated values, reports the
// oversampling latency, and its chunk survives a save and a load.
//
// The reference is the engine in this process, fed the coefficient block that the settings make.
// Every render starts with silence, so that the coefficient blocks a host's set-up leaves queued
// (JUCE toggles the first parameter while it prepares a plug-in without editor) have been used
// up, and the engine's state is at rest again, before the compared signal begins.
#include "core/model/IQRAPlugInTypeGroup.h"
#include "core/model/QRAAudioBlock.h"
#include "core/model/QRAPacket.h"
#include "core/model/QRAPlugInEnvironment.h"
#include "dsp/product/SorvikSoundStudiosDI.h"
#include "dsp/product/SorvikSoundStudiosDICoefficientBuilder.h"
#include "dsp/product/SorvikSoundStudiosDIPlugInTypeGroup.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;
constexpr int kPreRoll = 16 * kBlock;
constexpr int kSignal = 12000;
// kxhost writes 24-bit files: half a step of 2^-23, with room for the rounding of both sides.
constexpr float kTolerance = 2.5e-7f;

struct HostRun
{
    int exitCode = -1;
    std::string output;
};

class VST2Host : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mFolder = fs::temp_directory_path() / ("kx-vst2-host-" + std::to_string (::getpid()));
        fs::create_directories (mFolder);
    }

    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all (mFolder, ignored);
    }

    std::string path (const std::string& name) const { return (mFolder / name).string(); }

    /** Runs kxhost on a library (the VST 2 one unless told) with these arguments; its output and
        errors together. */
    HostRun kxhost (std::vector<std::string> args, const char* library = KX_VST2_BINARY) const
    {
        args.insert (args.begin(), library);
        args.insert (args.begin(), KX_KXHOST_BINARY);
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back (arg.data());
        argv.push_back (nullptr);

        const std::string log = path ("kxhost.log");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2 (&actions, 1, 2);

        HostRun run;
        pid_t pid = 0;
        if (posix_spawn (&pid, KX_KXHOST_BINARY, &actions, nullptr, argv.data(), environ) == 0)
        {
            int status = 0;
            if (::waitpid (pid, &status, 0) == pid && WIFEXITED (status))
                run.exitCode = WEXITSTATUS (status);
        }
        posix_spawn_file_actions_destroy (&actions);

        std::ifstream in (log);
        std::stringstream text;
        text << in.rdbuf();
        run.output = text.str();
        return run;
    }

    /** Silence, then a sine of `amplitude` (a different phase on each channel). */
    static juce::AudioBuffer<float> testSignal (int channels, float amplitude)
    {
        juce::AudioBuffer<float> signal (channels, kPreRoll + kSignal);
        signal.clear();
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < kSignal; ++i)
                signal.setSample (c, kPreRoll + i, amplitude * std::sin (0.0654f * float (i) + 0.7f * float (c)));
        return signal;
    }

    static bool writeWav (const std::string& file, const juce::AudioBuffer<float>& signal)
    {
        juce::File (file).deleteFile(); // a FileOutputStream appends to what is there
        auto stream = std::make_unique<juce::FileOutputStream> (juce::File (file));
        if (! stream->openedOk())
            return false;
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), kRate, unsigned (signal.getNumChannels()), 32, {}, 0));
        if (writer == nullptr)
            return false;
        stream.release();
        return writer->writeFromAudioSampleBuffer (signal, 0, signal.getNumSamples());
    }

    static juce::AudioBuffer<float> readWav (const std::string& file)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (new juce::FileInputStream (juce::File (file)), true));
        juce::AudioBuffer<float> signal;
        if (reader == nullptr)
            return signal;
        signal.setSize (int (reader->numChannels), int (reader->lengthInSamples));
        reader->read (&signal, 0, signal.getNumSamples(), 0, true, true);
        return signal;
    }

    /** The engine of the type for `channels`, run over input with one coefficient block made from
        the settings; the output is delayed by the engine's latency, as a host's is. */
    static juce::AudioBuffer<float> engineRender (const juce::AudioBuffer<float>& input, double drive, double comp,
                                                  bool bypassed, uint32_t exponent)
    {
        const int channels = input.getNumChannels();
        QRAPlugInEnvironment environment;
        std::unique_ptr<IQRAPlugInTypeGroup> group (createPlugInTypeGroup (&environment));
        SorvikSoundStudiosDI engine (group->getPlugInType (channels - 1), &environment, uint32_t (channels));
        engine.prepareToProcess();

        const auto coefficients = KX::buildCoefficients ({ drive, comp, bypassed }, kRate, exponent);
        QRAPacket packet (sizeof (coefficients), 0);
        std::memcpy (packet.mData, &coefficients, sizeof (coefficients));
        engine.receiveCoefficientPacket (packet);

        juce::AudioBuffer<float> output (channels, input.getNumSamples());
        juce::AudioBuffer<float> in (channels, kBlock), out (channels, kBlock);
        for (int start = 0; start < input.getNumSamples(); start += kBlock)
        {
            const int count = std::min (kBlock, input.getNumSamples() - start);
            for (int c = 0; c < channels; ++c)
                in.copyFrom (c, 0, input, c, start, count);
            std::vector<float*> inPointers, outPointers;
            for (int c = 0; c < channels; ++c)
            {
                inPointers.push_back (in.getWritePointer (c));
                outPointers.push_back (out.getWritePointer (c));
            }
            QRAAudioBlock inBlock { count, channels, 0, inPointers.data() };
            QRAAudioBlock outBlock { count, channels, 0, outPointers.data() };
            engine.process (inBlock, outBlock);
            for (int c = 0; c < channels; ++c)
                output.copyFrom (c, start, out, c, 0, count);
        }
        return output;
    }

    fs::path mFolder;
};

std::string normalisedArgument (const char* name, double normalised)
{
    return std::string (name) + "=@" + std::to_string (normalised);
}
} // namespace

//==============================================================================
TEST_F (VST2Host, LoadsOnMonoAndStereoTracks)
{
    // The library of all three formats answers a VST 2 host as well.
    for (const char* library : { KX_VST2_BINARY, KX_AAX_BINARY })
    for (const int channels : { 1, 2 })
    {
        SCOPED_TRACE (::testing::Message() << library << ", " << channels << " channels");
        const HostRun run = kxhost ({ "--channels", std::to_string (channels), "--info" }, library);
        ASSERT_EQ (run.exitCode, 0) << run.output;
        const std::string layout = "channels: " + std::to_string (channels) + " in, " + std::to_string (channels) + " out";
        EXPECT_NE (run.output.find (layout), std::string::npos) << run.output;
        EXPECT_NE (run.output.find ("parameters: 5"), std::string::npos) << run.output;
        EXPECT_NE (run.output.find ("[1] Drive = 0.00 dB (normalised 0.500000)"), std::string::npos) << run.output;
        EXPECT_NE (run.output.find ("[4] OSRatio = None"), std::string::npos) << run.output;
        EXPECT_NE (run.output.find ("latency: 0 samples"), std::string::npos) << run.output;
    }
}

TEST_F (VST2Host, RendersWhatTheEngineRenders)
{
    // Normalised host values: Drive -24..24 dB, Comp 0..40 dB, OS Ratio 0..4.
    const struct { int channels; double drive, comp, bypass, oversampling; uint32_t exponent; int latency; } rows[] = {
        { 1, 0.5, 0.0, 0.0, 0.0, 0, 0 },
        { 1, 0.8, 0.6, 0.0, 0.0, 0, 0 },
        { 2, 0.9, 0.4, 0.0, 0.0, 0, 0 },
        { 2, 0.75, 0.25, 0.0, 0.25, 1, 64 },
        { 2, 0.9, 0.6, 1.0, 0.0, 0, 0 },  // automated bypass: the dry signal
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (::testing::Message() << row.channels << " channels, drive " << row.drive << ", comp " << row.comp
                                           << ", bypass " << row.bypass << ", os " << row.oversampling);
        const auto input = testSignal (row.channels, 0.4f);
        ASSERT_TRUE (writeWav (path ("in.wav"), input));

        const HostRun run = kxhost ({ "--in", path ("in.wav"), "--out", path ("out.wav"), "--rate", "48000", "--block",
                                  std::to_string (kBlock), "--channels", std::to_string (row.channels),
                                  "--param", normalisedArgument ("Drive", row.drive),
                                  "--param", normalisedArgument ("Comp", row.comp),
                                  "--param", normalisedArgument ("MstrByp", row.bypass),
                                  "--param", normalisedArgument ("OSRatio", row.oversampling) });
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_NE (run.output.find ("latency: " + std::to_string (row.latency) + " samples"), std::string::npos) << run.output;

        const auto hosted = readWav (path ("out.wav"));
        ASSERT_EQ (hosted.getNumChannels(), row.channels);
        ASSERT_EQ (hosted.getNumSamples(), input.getNumSamples());

        // The host's output is aligned by the latency the plug-in reported; the engine's is not.
        const auto engine = engineRender (input, -24.0 + 48.0 * row.drive, 40.0 * row.comp, row.bypass > 0.5, row.exponent);
        double change = 0.0;
        for (int c = 0; c < row.channels; ++c)
            for (int i = kPreRoll; i + row.latency < input.getNumSamples(); ++i)
            {
                const float expected = engine.getSample (c, i + row.latency);
                ASSERT_NEAR (hosted.getSample (c, i), expected, kTolerance) << "channel " << c << " sample " << i;
                change += std::fabs (double (expected - input.getSample (c, i)));
            }

        if (row.bypass > 0.5)
            EXPECT_LT (change, 1.0e-3);
        else if (row.drive != 0.5)
            EXPECT_GT (change, 1.0) << "the settings did not reach the plug-in";
    }
}

TEST_F (VST2Host, ChunkSurvivesSaveAndLoad)
{
    const HostRun save = kxhost ({ "--param", "Drive=@0.75", "--param", "Comp=@0.25", "--param", "OSRatio=@0.25", "--info",
                               "--save-state", path ("state.fxb") });
    ASSERT_EQ (save.exitCode, 0) << save.output;

    // JUCE keeps the chunk in an opaque-chunk bank; the chunk's byte-order marker is in there.
    std::ifstream file (path ("state.fxb"), std::ios::binary);
    const std::string bytes ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());
    EXPECT_EQ (bytes.substr (0, 4), "CcnK");
    EXPECT_EQ (bytes.substr (8, 4), "FBCh");
    EXPECT_NE (bytes.find ("idne"), std::string::npos);

    const HostRun load = kxhost ({ "--load-state", path ("state.fxb"), "--info" });
    ASSERT_EQ (load.exitCode, 0) << load.output;
    EXPECT_NE (load.output.find ("[1] Drive = 12.00 dB (normalised 0.750000)"), std::string::npos) << load.output;
    EXPECT_NE (load.output.find ("[2] Comp = 10.00 dB (normalised 0.250000)"), std::string::npos) << load.output;
    EXPECT_NE (load.output.find ("[4] OSRatio = 2x (normalised 0.250000)"), std::string::npos) << load.output;
    EXPECT_NE (load.output.find ("latency: 64 samples"), std::string::npos) << load.output;
}
