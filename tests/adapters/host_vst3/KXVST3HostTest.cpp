// The VST3 deliverable in JUCE's own VST3 host: scan, mono and stereo processing compared with the
// product's engine, automation, latency, state and the state of a VST2 chunk.
//
// The reference output comes from kx_di_reference, a separate program that runs the product's
// engine directly (this executable links JUCE's hosting, which must not meet our own VST3 layer
// in one program). Both render the same input in the same blocks, so the samples must agree.
#include "tests/adapters/host_vst3/KXHostTestSignal.h"
#include "tools/kxhost/KXHostParameterText.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Rate, block size and block count also go to kx_di_reference as arguments, so both renders cover
// the same 480 * 40 = 19200 frames per channel, 0.4 s. Changing one here changes both sides
// together.
constexpr double kRate = 48000.0;
constexpr int kBlock = 480;
constexpr int kBlocks = 40;
// An absolute limit on the difference of two samples, not one relative to their level. The test
// input itself stays within 0.5 + 0.1 = 0.6.
constexpr float kTolerance = 1.0e-6f;

juce::String bundlePath() { return KX_VST3_BUNDLE; }

// One row of a comparison with the engine, in plain units: drive and comp in dB, which apply()
// turns into normalised values. The tests fill it by position, as in { 2, 12.0, 20.0, 0, false },
// so the order of the fields must stay.
struct Settings
{
    int channels = 2;
    double drive = 0.0;
    double comp = 0.0;
    // The oversampling step, from 0 to 4: apply() divides it by 4, so 1 becomes the normalised
    // 0.25 at which the latency tests expect 64 samples.
    int exponent = 0;
    bool bypass = false;
};

using Channels = std::vector<std::vector<float>>;

/** The engine's output for the settings, from kx_di_reference; empty when it fails. */
Channels referenceOutput (const Settings& s, int changeBlock = -1, double changedDrive = 0.0)
{
    // The child program writes its samples to this path. The file is deleted when the object goes
    // out of scope, so the data has to be loaded before the function returns.
    juce::TemporaryFile file (".raw");
    // The arguments are positional: the order here must match what kx_di_reference reads, with the
    // output path last of the fixed ones.
    juce::StringArray args { KX_DI_REFERENCE,
                             juce::String (s.channels),
                             juce::String (kRate),
                             juce::String (kBlock),
                             juce::String (kBlocks),
                             juce::String (s.drive),
                             juce::String (s.comp),
                             juce::String (s.exponent),
                             s.bypass ? "1" : "0",
                             file.getFile().getFullPathName() };
    // The default of -1 means no change during the render and leaves both arguments out; block 0
    // is a valid place for a change.
    if (changeBlock >= 0)
        args.addArray ({ juce::String (changeBlock), juce::String (changedDrive) });
    juce::ChildProcess process;
    // The flags of 0 ask for neither standard output nor standard error, so there is no pipe to
    // drain while waiting. The exit code is read only once the process has finished within 60 s; a
    // failed start, a timeout or a non-zero code all give the empty result.
    if (! process.start (args, 0) || ! process.waitForProcessToFinish (60000) || process.getExitCode() != 0)
        return {};

    juce::MemoryBlock data;
    if (! file.getFile().loadFileAsData (data))
        return {};
    const size_t frames = size_t (kBlock) * kBlocks;
    // The size must fit exactly before anything is copied: two channels take 19200 * 4 * 2 =
    // 153600 bytes. A short file would otherwise be read past its end below.
    if (data.getSize() != frames * sizeof (float) * size_t (s.channels))
        return {};
    Channels out (size_t (s.channels), std::vector<float> (frames));
    // The file holds one whole channel after the other, not interleaved frames: channel 1 starts
    // at byte 19200 * 4 = 76800.
    for (size_t ch = 0; ch < out.size(); ++ch)
        std::memcpy (out[ch].data(), static_cast<const char*> (data.getData()) + ch * frames * sizeof (float),
                     frames * sizeof (float));
    return out;
}

/** Largest difference of two renders; infinity when their shapes differ. */
float maxDifference (const Channels& a, const Channels& b)
{
    // Two empty renders count as different too, so a reference that failed can't pass as a match.
    if (a.size() != b.size() || a.empty())
        return INFINITY;
    float worst = 0.0f;
    for (size_t ch = 0; ch < a.size(); ++ch)
    {
        // Checked per channel before its samples are read, because the loop below indexes b with
        // the length of a.
        if (a[ch].size() != b[ch].size())
            return INFINITY;
        for (size_t i = 0; i < a[ch].size(); ++i)
            worst = std::max (worst, std::abs (a[ch][i] - b[ch][i]));
    }
    return worst;
}

// Root mean square over the half-open range [from, to). The range must hold at least one sample,
// since its length is the divisor, and must lie within x.
double rms (const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += double (x[i]) * x[i];
    return std::sqrt (sum / double (to - from));
}

/** Runs the host's message loop until the condition holds or two seconds have passed: JUCE's host
    takes a plug-in's restart requests (latency changes among them) on its message thread. Its
    context offers no run loop, so the plug-in tells it after its next call for a value's text
    there: the host shows the first parameter's value meanwhile, as a host's controls do. */
bool waitFor (juce::AudioPluginInstance& plugin, const std::function<bool()>& condition)
{
    const auto end = juce::Time::getMillisecondCounter() + 2000;
    // The condition is tested before the deadline: one that already holds returns at once without
    // running the loop, and the last pass of the message loop still gets its check before the
    // function gives up.
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        // Each turn first delivers messages for 5 ms and then asks for the text, so whatever that
        // call sets off is handled in the next turn or seen by the next check of the condition.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        (void) plugin.getParameters()[0]->getCurrentValueAsText();
    }
    return true;
}

/** Records what the hosted plug-in tells its host. */
struct ChangeListener : juce::AudioProcessorListener
{
    // Counts notifications, not different latencies. A test that waits for a further change
    // therefore compares with a count it took beforehand.
    int latencyChanges = 0;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        // Other kinds of change arrive through the same callback and must not count as a latency
        // report.
        if (details.latencyChanged)
            ++latencyChanges;
    }
};

// Scans, creates and drives the VST3 bundle for the tests below. A test usually calls create(),
// sets parameters with apply() or a state, renders with render() or renderAll() and compares with
// referenceOutput(). GoogleTest makes a new fixture for each test, and the instances are locals of
// the test body, so they are gone before the format is destroyed.
struct KXVST3Host : ::testing::Test
{
    juce::VST3PluginFormat format;

    std::unique_ptr<juce::PluginDescription> describe()
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, bundlePath());
        // None or several effects both give null, as the other tests need one unambiguous effect
        // to create.
        if (found.size() != 1)
            return nullptr;
        // A copy, because the array owns the descriptions it found and deletes them on return.
        return std::make_unique<juce::PluginDescription> (*found[0]);
    }

    /** A prepared instance with `channels` in and out. */
    std::unique_ptr<juce::AudioPluginInstance> create (int channels)
    {
        // Null without a failure of its own when the scan doesn't find one effect; the callers
        // assert on the pointer before they use it.
        auto description = describe();
        if (description == nullptr)
            return nullptr;
        juce::String error;
        auto plugin = format.createInstanceFromDescription (*description, kRate, kBlock, error);
        if (plugin == nullptr)
        {
            ADD_FAILURE() << error;
            return nullptr;
        }
        // Starts from the plug-in's own layout and replaces only the first input and output bus,
        // so others would keep theirs. One channel gives the mono set, two the stereo set.
        auto layout = plugin->getBusesLayout();
        const auto set = juce::AudioChannelSet::canonicalChannelSet (channels);
        layout.inputBuses.getReference (0) = set;
        layout.outputBuses.getReference (0) = set;
        // The layout is settled before prepareToPlay, so the instance is prepared with the channel
        // count that render() will use.
        if (! plugin->setBusesLayout (layout))
        {
            ADD_FAILURE() << "the plug-in does not take " << channels << " channels";
            return nullptr;
        }
        plugin->prepareToPlay (kRate, kBlock);
        return plugin;
    }

    // Finds a parameter by its exact name and returns the first match. A missing one is recorded
    // as a failure here, which does not stop the test, so the result can still be null.
    static juce::AudioProcessorParameter* parameter (juce::AudioPluginInstance& plugin, const char* name)
    {
        for (auto* p : plugin.getParameters())
            if (p->getName (64) == name)
                return p;
        ADD_FAILURE() << "no parameter " << name;
        return nullptr;
    }

    // Takes the normalised value from 0 to 1, not dB. A missing parameter has already been
    // reported by parameter() and is skipped.
    static void set (juce::AudioPluginInstance& plugin, const char* name, float normalised)
    {
        if (auto* p = parameter (plugin, name))
            p->setValueNotifyingHost (normalised);
    }

    // Maps the plain units linearly onto 0 to 1: Drive from -24..24 dB, so 12 dB gives 36 / 48 =
    // 0.75, and Comp from 0..40 dB, so 20 dB gives 0.5. The channel count is not applied here; it
    // has to go to create().
    static void apply (juce::AudioPluginInstance& plugin, const Settings& s)
    {
        set (plugin, "Drive", float ((s.drive + 24.0) / 48.0));
        set (plugin, "Comp", float (s.comp / 40.0));
        set (plugin, "OS Ratio", float (s.exponent) / 4.0f);
        set (plugin, "Master Bypass", s.bypass ? 1.0f : 0.0f);
    }

    /** Renders blocks [from, to) of the test input; `before` runs ahead of each block. */
    static void render (juce::AudioPluginInstance& plugin, Channels& out, int from, int to,
                        const std::function<void (int)>& before = {})
    {
        // The channel count comes from out, which must match the plug-in's layout and already hold
        // at least to * kBlock samples per channel; nothing is resized here.
        const int channels = int (out.size());
        juce::AudioBuffer<float> buffer (channels, kBlock);
        juce::MidiBuffer midi;
        for (int b = from; b < to; ++b)
        {
            // The default is an empty function, which would throw if called. The call runs on this
            // thread ahead of processBlock, so a parameter set in it belongs to block b.
            if (before)
                before (b);
            // The buffer is filled anew each time because processBlock writes its output over the
            // input. The frame number counts from the start of the whole render: block 20 begins
            // at frame 9600, so a render done in parts continues the same signal.
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < kBlock; ++i)
                    buffer.setSample (ch, i, kxHostTestInput (ch, long (b) * kBlock + i, kRate));
            plugin.processBlock (buffer, midi);
            for (int ch = 0; ch < channels; ++ch)
                std::memcpy (out[size_t (ch)].data() + size_t (b) * kBlock, buffer.getReadPointer (ch), sizeof (float) * kBlock);
        }
    }

    // A whole render from block 0, of the same length as the reference output, so the two can be
    // compared directly.
    static Channels renderAll (juce::AudioPluginInstance& plugin, int channels)
    {
        Channels out (size_t (channels), std::vector<float> (size_t (kBlock) * kBlocks));
        render (plugin, out, 0, kBlocks);
        return out;
    }

    // A snapshot of the normalised values in the plug-in's parameter order. The tests compare
    // snapshots exactly, without a tolerance.
    static std::vector<float> values (juce::AudioPluginInstance& plugin)
    {
        std::vector<float> v;
        for (auto* p : plugin.getParameters())
            v.push_back (p->getValue());
        return v;
    }
};

/** Big-endian words into a byte vector. */
void putBE32 (std::vector<uint8_t>& b, uint32_t v)
{
    // Shifts by 24, 16, 8 and 0, so the value 1 is appended as 00 00 00 01.
    for (int i = 0; i < 4; ++i)
        b.push_back (uint8_t (v >> (24 - 8 * i)));
}

void putLE32 (std::vector<uint8_t>& b, uint32_t v)
{
    // Shifts by 0, 8, 16 and 24, so the value 1 is appended as 01 00 00 00.
    for (int i = 0; i < 4; ++i)
        b.push_back (uint8_t (v >> (8 * i)));
}

// Packs four characters with the first in the top byte, so putBE32 writes them in reading order
// and putLE32 reversed. The array type takes exactly four characters and the terminator; another
// length does not compile. The casts to uint8_t keep a negative char from spreading its sign into
// the higher bytes.
constexpr uint32_t fourCC (const char (&s)[5])
{
    return (uint32_t (uint8_t (s[0])) << 24) | (uint32_t (uint8_t (s[1])) << 16) | (uint32_t (uint8_t (s[2])) << 8)
         | uint32_t (uint8_t (s[3]));
}

/** A VST 2 adapter chunk with the product's five records and, when given, a preset stream as its
    trailer; little-endian as the VST 2 build writes it here, or big-endian as another writer would. */
std::vector<uint8_t> vst2Chunk (double driveNormalised, double compNormalised, const std::vector<uint8_t>& presetStream,
                                bool bigEndian = false)
{
    // The one choice of byte order for all 32-bit words of the chunk. The preset stream is copied
    // as it is in either case.
    const auto put = bigEndian ? putBE32 : putLE32;
    // Normalised values under their record ids; only two are set by the caller. The value under
    // "thrs" is the one the tests expect in the parameter called Comp.
    const std::pair<uint32_t, double> records[] = { { fourCC ("mbyp"), 0.0 }, { fourCC ("driv"), driveNormalised },
                                                     { fourCC ("thrs"), compNormalised }, { fourCC ("abBl"), 0.0 },
                                                     { fourCC ("sOSe"), 0.0 } };
    std::vector<uint8_t> b (64, 0);
    // The last word, 5, matches the number of records written below.
    for (uint32_t word : { 0x656E6469u, 1u, fourCC ("KXQ "), fourCC ("ZKD2"), 1u, 5u })
        put (b, word);
    for (const auto& [id, value] : records)
    {
        // Each record takes 16 bytes: the id, a zero word and the 8 bytes of the double.
        put (b, id);
        put (b, 0);
        uint64_t bits;
        // Takes the bit pattern of the double, not a converted number.
        std::memcpy (&bits, &value, 8);
        // The half that goes first depends on the byte order, so that both words together form one
        // 64-bit value in that order. 0.75 is 0x3FE8000000000000: the big-endian chunk gets 3F E8
        // and six zeros, the little-endian one six zeros and then E8 3F.
        put (b, uint32_t (bigEndian ? bits >> 32 : bits));
        put (b, uint32_t (bigEndian ? bits : bits >> 32));
    }
    // The unpadded length, written even when there is no stream; it is then 0.
    put (b, uint32_t (presetStream.size()));
    put (b, fourCC ("kxps")); // the bytes "spxk" in little-endian order
    b.insert (b.end(), presetStream.begin(), presetStream.end());
    // Pads the stream to a multiple of four and adds 16 zero bytes. A stream of 10 bytes gets 2
    // bytes of padding; the outer remainder turns the 4 that a stream of 8 would get into 0.
    b.resize (b.size() + ((4 - presetStream.size() % 4) % 4) + 16, 0);
    return b;
}

/** A "VstW"-wrapped "FBCh" bank holding the chunk. */
std::vector<uint8_t> chunkBank (const std::vector<uint8_t>& chunk)
{
    // The wrapper is big-endian whatever the order inside the chunk, so a little-endian chunk sits
    // in a big-endian bank.
    std::vector<uint8_t> b;
    for (uint32_t word : { fourCC ("VstW"), 8u, 1u, 0u, fourCC ("CcnK"), uint32_t (160 + chunk.size()), fourCC ("FBCh"), 2u,
                           fourCC ("ZKD2"), 1u, 1u, 0u })
        putBE32 (b, word);
    // After the 12 words, 48 bytes, come 124 zero bytes and the chunk's length, so the chunk
    // itself starts at byte 176.
    b.resize (b.size() + 124, 0);
    putBE32 (b, uint32_t (chunk.size()));
    b.insert (b.end(), chunk.begin(), chunk.end());
    return b;
}

/** The component state that JUCE's VST3 host hands to setStateInformation. */
juce::MemoryBlock hostState (const std::vector<uint8_t>& componentState)
{
    // Only the component's part is written, with no separate controller state. The text must come
    // from MemoryBlock's own encoding, which differs from standard Base64, and copyXmlToBinary
    // adds the header that JUCE looks for when it reads the XML back.
    juce::XmlElement xml ("VST3PluginState");
    xml.createNewChildElement ("IComponent")
        ->addTextElement (juce::MemoryBlock (componentState.data(), componentState.size()).toBase64Encoding());
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

/** The component state inside a state from getStateInformation. */
std::vector<uint8_t> componentState (const juce::MemoryBlock& state)
{
    // The reverse of hostState(). Data that is not JUCE's binary XML, a missing component element
    // or text that can't be decoded gives an empty vector, which the callers catch by asserting a
    // minimum size.
    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), int (state.getSize()));
    if (xml == nullptr || xml->getChildByName ("IComponent") == nullptr)
        return {};
    juce::MemoryBlock bytes;
    if (! bytes.fromBase64Encoding (xml->getChildByName ("IComponent")->getAllSubText()))
        return {};
    const auto* p = static_cast<const uint8_t*> (bytes.getData());
    return std::vector<uint8_t> (p, p + bytes.getSize());
}
} // namespace

//==============================================================================
TEST_F (KXVST3Host, ScanFindsExactlyOneEffect)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundlePath());
    // Stops the test here, since found[0] is read next.
    ASSERT_EQ (found.size(), 1);
    EXPECT_EQ (found[0]->name, "WQTarvelDI");
    EXPECT_EQ (found[0]->manufacturerName, "Vorlund");
    EXPECT_EQ (found[0]->version, "4.0.69.233");
    EXPECT_FALSE (found[0]->isInstrument);
    EXPECT_EQ (found[0]->category, "Fx|Dynamics|Mastering");
    EXPECT_EQ (found[0]->numInputChannels, 2);
    EXPECT_EQ (found[0]->numOutputChannels, 2);
}

TEST_F (KXVST3Host, TheAAXLibraryAlsoOffersTheEffectAsVST3)
{
    // The AAX library exports the VST3 entry points too; JUCE scans only .vst3 bundles, so it is
    // seen through a bundle whose binary links to it.
    juce::TemporaryFile folder;
    // The VST3 bundle layout for 64-bit Linux, in which the binary carries the bundle's name.
    const auto binaryFolder = folder.getFile().getChildFile ("WQTarvelDI.vst3/Contents/x86_64-linux");
    ASSERT_TRUE (binaryFolder.createDirectory());
    ASSERT_TRUE (juce::File (KX_AAX_BINARY).createSymbolicLink (binaryFolder.getChildFile ("WQTarvelDI.so"), true));

    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, folder.getFile().getChildFile ("WQTarvelDI.vst3").getFullPathName());
    ASSERT_EQ (found.size(), 1);
    EXPECT_EQ (found[0]->name, "WQTarvelDI");
    EXPECT_EQ (found[0]->manufacturerName, "Vorlund");

    juce::OwnedArray<juce::PluginDescription> shipped;
    format.findAllTypesForFile (shipped, bundlePath());
    ASSERT_EQ (shipped.size(), 1);
    EXPECT_EQ (found[0]->uniqueId, shipped[0]->uniqueId); // one class id for every deliverable
    // The folder is not empty, so it is removed with its contents here. The symbolic link is
    // deleted without following it, which leaves the AAX library in place.
    folder.getFile().deleteRecursively();
}

TEST_F (KXVST3Host, MonoAndStereoOutputEqualsTheEngine)
{
    // Covers mono and stereo, the oversampling steps 0, 1 and 2, and bypass with a Drive of 24 dB
    // that must then match the engine's bypassed output.
    const Settings rows[] = {
        { 1, 12.0, 20.0, 0, false },
        { 2, 12.0, 20.0, 0, false },
        { 2, -6.0, 0.0, 1, false },
        { 1, 18.0, 30.0, 2, false },
        { 2, 24.0, 10.0, 0, true },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (testing::Message() << row.channels << " ch, drive " << row.drive << ", comp " << row.comp
                                         << ", exponent " << row.exponent << ", bypass " << row.bypass);
        const Channels expected = referenceOutput (row);
        ASSERT_FALSE (expected.empty()) << "kx_di_reference failed";

        // A new instance for each row, so no filter state or parameter value carries over from the
        // row before.
        auto plugin = create (row.channels);
        ASSERT_NE (plugin, nullptr);
        EXPECT_EQ (plugin->getTotalNumInputChannels(), row.channels);
        EXPECT_EQ (plugin->getTotalNumOutputChannels(), row.channels);
        apply (*plugin, row);
        const Channels out = renderAll (*plugin, row.channels);
        EXPECT_LE (maxDifference (out, expected), kTolerance);
        // Two silent renders would agree perfectly, so the output must also have a real level.
        EXPECT_GT (rms (out[0], 0, out[0].size()), 0.05);
        plugin->releaseResources();
    }
}

TEST_F (KXVST3Host, AutomationFromTheHostReachesTheNextBlock)
{
    const Settings start { 2, 0.0, 20.0, 0, false };
    constexpr int kChangeBlock = 20;
    const Channels expected = referenceOutput (start, kChangeBlock, 18.0);
    ASSERT_FALSE (expected.empty());
    // The same render without the change, to prove that the change makes a difference at all.
    const Channels unchanged = referenceOutput (start);
    ASSERT_FALSE (unchanged.empty());

    auto plugin = create (2);
    ASSERT_NE (plugin, nullptr);
    apply (*plugin, start);
    auto* drive = parameter (*plugin, "Drive");
    ASSERT_NE (drive, nullptr);

    Channels out (2, std::vector<float> (size_t (kBlock) * kBlocks));
    render (*plugin, out, 0, kBlocks, [&] (int block) {
        // Block 20 starts at frame 9600. The reference changes at the same block, so a plug-in
        // that took the value one block late would differ from it.
        if (block == kChangeBlock)
        {
            drive->beginChangeGesture();
            // 18 dB is 42 / 48 = 0.875.
            drive->setValueNotifyingHost (float ((18.0 + 24.0) / 48.0));
            drive->endChangeGesture();
        }
    });
    EXPECT_LE (maxDifference (out, expected), kTolerance);
    // The change is audible: after it the output differs from a render without it.
    EXPECT_GT (maxDifference (out, unchanged), 1.0e-3f);
    plugin->releaseResources();
}

TEST_F (KXVST3Host, OversamplingReportsItsLatency)
{
    auto plugin = create (2);
    ASSERT_NE (plugin, nullptr);
    ChangeListener listener;
    // Registered before the first change so its report isn't missed, and removed at the end
    // because the listener is destroyed before the plug-in.
    plugin->addListener (&listener);
    EXPECT_EQ (plugin->getLatencySamples(), 0);

    set (*plugin, "OS Ratio", 0.25f);
    EXPECT_TRUE (waitFor (*plugin, [&] { return listener.latencyChanges >= 1; })) << "no latency change reported";
    EXPECT_EQ (plugin->getLatencySamples(), 64);

    // Processing a few blocks must not alter the latency that was reported before them.
    Channels out (2, std::vector<float> (size_t (kBlock) * 4));
    render (*plugin, out, 0, 4);
    EXPECT_EQ (plugin->getLatencySamples(), 64);

    // Taken after rendering: earlier reports may number more than one, and only a later one may
    // satisfy the wait.
    const int before = listener.latencyChanges;
    set (*plugin, "OS Ratio", 0.0f);
    EXPECT_TRUE (waitFor (*plugin, [&] { return listener.latencyChanges > before; })) << "no latency change reported";
    EXPECT_EQ (plugin->getLatencySamples(), 0);
    plugin->removeListener (&listener);
    plugin->releaseResources();
}

TEST_F (KXVST3Host, StateRoundTripsIntoAFreshInstanceAndSettingItTwiceChangesNothing)
{
    // 7.5 dB and 15 dB become 31.5 / 48 = 0.65625 and 0.375, which a float holds exactly.
    const Settings settings { 2, 7.5, 15.0, 1, false };
    auto source = create (2);
    ASSERT_NE (source, nullptr);
    apply (*source, settings);
    juce::MemoryBlock state;
    // No block has been processed yet, so the state has to contain values that were only just set.
    source->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);
    const auto frame = componentState (state);
    ASSERT_GE (frame.size(), 8u);
    // The component state opens with two 32-bit words, a kind and the length of what follows, and
    // then the preset stream. The length leaves out these 8 bytes, hence the + 8 below.
    uint32_t kind, length;
    std::memcpy (&kind, frame.data(), 4);
    std::memcpy (&length, frame.data() + 4, 4);
    EXPECT_EQ (kind, 0u);
    EXPECT_EQ (size_t (length) + 8, frame.size());
    EXPECT_EQ (std::memcmp (frame.data() + 8, "pbxk", 4), 0);

    const Channels expected = referenceOutput (settings);
    ASSERT_FALSE (expected.empty());

    auto target = create (2);
    ASSERT_NE (target, nullptr);
    target->setStateInformation (state.getData(), int (state.getSize()));
    const auto once = values (*target);
    EXPECT_EQ (once, values (*source));

    target->setStateInformation (state.getData(), int (state.getSize()));
    EXPECT_EQ (values (*target), once);
    juce::MemoryBlock again;
    target->getStateInformation (again);
    // Compares the sizes only, not the bytes.
    EXPECT_EQ (componentState (again).size(), frame.size());

    // Equal parameter values alone would not show that the loaded state reaches the processing, so
    // the output is compared as well.
    EXPECT_LE (maxDifference (renderAll (*target, 2), expected), kTolerance);
    target->releaseResources();
    source->releaseResources();
}

TEST_F (KXVST3Host, AStateWithOversamplingReportsItsLatency)
{
    auto source = create (2);
    ASSERT_NE (source, nullptr);
    apply (*source, { 2, 0.0, 0.0, 1, false });
    juce::MemoryBlock state;
    source->getStateInformation (state);

    auto target = create (2);
    ASSERT_NE (target, nullptr);
    // The target starts without latency, so the 64 samples can only come from the loaded state.
    ASSERT_EQ (target->getLatencySamples(), 0);
    target->setStateInformation (state.getData(), int (state.getSize()));
    EXPECT_TRUE (waitFor (*target, [&] { return target->getLatencySamples() == 64; })) << "latency " << target->getLatencySamples();
    target->releaseResources();
    source->releaseResources();
}

TEST_F (KXVST3Host, ABadStateChangesNothing)
{
    auto plugin = create (2);
    ASSERT_NE (plugin, nullptr);
    // Drive and Comp are set first, so a bad state that overwrote either with another value shows
    // up against the snapshot.
    apply (*plugin, { 2, 6.0, 12.0, 0, false });
    const auto before = values (*plugin);

    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    auto frame = componentState (state);
    // Half of more than 20 bytes is at least 10, so the cut state keeps its whole 8-byte header,
    // whose length then claims more than is there.
    ASSERT_GT (frame.size(), 20u);
    const std::vector<std::vector<uint8_t>> bad {
        { 0xFF, 0xFF, 0xFF, 0xFF, 4, 0, 0, 0, 'p', 'b', 'x', 'k' },           // negative kind
        std::vector<uint8_t> (frame.begin(), frame.begin() + long (frame.size() / 2)), // cut
        { 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F },                                 // claims 2 GiB
        [] {                                                                    // a regular VST 2 bank
            // Seven words, 28 bytes: a bank header without a chunk.
            std::vector<uint8_t> b;
            for (uint32_t w : { fourCC ("CcnK"), 0u, fourCC ("FxBk"), 1u, 1u, 1u, 1u })
                putBE32 (b, w);
            return b;
        }(),
    };
    for (const auto& bytes : bad)
    {
        // The bad bytes get the same valid wrapping as good ones, so they get through JUCE's own
        // XML reading and the plug-in has to refuse them.
        const auto block = hostState (bytes);
        plugin->setStateInformation (block.getData(), int (block.getSize()));
        // Checked after each state on the same instance, so the trace of one bad state can't be
        // hidden by the next.
        EXPECT_EQ (values (*plugin), before);
    }
    plugin->releaseResources();
}

TEST_F (KXVST3Host, AVST2ChunkBankLoadsItsRecords)
{
    const Channels expected = referenceOutput ({ 2, 12.0, 20.0, 0, false });
    ASSERT_FALSE (expected.empty());
    for (const bool bigEndian : { false, true })
    {
        SCOPED_TRACE (bigEndian ? "big-endian chunk" : "little-endian chunk");
        auto plugin = create (2);
        ASSERT_NE (plugin, nullptr);
        // Drive 0.75 of -24..24 is +12 dB, Comp 0.5 of 0..40 is 20 dB.
        const auto state = hostState (chunkBank (vst2Chunk (0.75, 0.5, {}, bigEndian)));
        plugin->setStateInformation (state.getData(), int (state.getSize()));
        EXPECT_NEAR (parameter (*plugin, "Drive")->getValue(), 0.75f, 1e-6f);
        EXPECT_NEAR (parameter (*plugin, "Comp")->getValue(), 0.5f, 1e-6f);
        EXPECT_LE (maxDifference (renderAll (*plugin, 2), expected), kTolerance);
        plugin->releaseResources();
    }
}

TEST_F (KXVST3Host, AVST2ChunkBankPrefersItsPresetTrailer)
{
    // The preset stream of an instance at Drive -6 dB and Comp 10 dB becomes the trailer of a
    // chunk whose records say +12 dB and 20 dB: the trailer is the whole state and wins.
    auto source = create (2);
    ASSERT_NE (source, nullptr);
    apply (*source, { 2, -6.0, 10.0, 0, false });
    juce::MemoryBlock sourceState;
    source->getStateInformation (sourceState);
    const auto frame = componentState (sourceState);
    ASSERT_GT (frame.size(), 8u);
    // Drops the 8 bytes of kind and length, as the trailer holds the bare preset stream.
    const std::vector<uint8_t> presetStream (frame.begin() + 8, frame.end());

    auto plugin = create (2);
    ASSERT_NE (plugin, nullptr);
    const auto state = hostState (chunkBank (vst2Chunk (0.75, 0.5, presetStream)));
    plugin->setStateInformation (state.getData(), int (state.getSize()));
    // The source has Drive at 18 / 48 = 0.375 and Comp at 0.25, the records say 0.75 and 0.5, so
    // equality shows that the trailer was used.
    EXPECT_EQ (values (*plugin), values (*source));
    plugin->releaseResources();
    source->releaseResources();
}

// kxhost names the values a parameter takes when it refuses a text (describeValues): every text it
// names is one the plug-in reads, as the value it stands for.
TEST_F (KXVST3Host, EveryTextKxhostListsIsOneThePlugInReads)
{
    auto plugin = create (2);
    ASSERT_NE (plugin, nullptr);
    const KXHostParameterText texts (*plugin);
    for (auto* parameter : plugin->getParameters())
    {
        const auto listed = KXHostParameterText::listedValues (*parameter);
        // A parameter that listed nothing would otherwise pass the loop below unchecked.
        EXPECT_GE (listed.size(), 2u);
        for (const auto& value : listed)
        {
            SCOPED_TRACE (parameter->getName (64) + ": \"" + value.text + "\"");
            const auto read = texts.read (*parameter, value.text);
            // The value is compared only after a successful reading.
            ASSERT_EQ (read.outcome, KXHostParameterText::Outcome::read);
            EXPECT_NEAR (read.value, value.value, 1e-6f);
        }
    }
    plugin->releaseResources();
}
