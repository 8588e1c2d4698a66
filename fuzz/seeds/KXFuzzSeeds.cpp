// Writes the starting corpus of every fuzz target, made by the project's own writers (the
// preset stream, snapshot records, the adapters' getState/getChunk, the controls chunk, an
// event source's JSON, the artwork's WebP encoder, the settings files' PropertiesFile), so that
// no input file of unknown origin is ever needed.
//
//   kx_fuzz_seeds <folder>     writes <folder>/<target>/<seed>, <target> as in kx_fuzz_<target>
#include "fuzz/support/KXFuzzHosts.h"
#include "fuzz/support/KXFuzzProcess.h"
#include "tests/adapters/unit/vst3/Vst3HostFakes.h"

#include "adapters/aax/KXAAXLegacyChunks.h"
#include "adapters/aax/KXShell_EffectParameters.h"
#include "adapters/vst2/KXShellVST.h"
#include "adapters/vst3/KXShellVST3.h"
#include "core/control/events/KXMidiEventSource.h"
#include "core/model/IQRAPlugIn.h"
#include "core/model/snapshot/QRAPlugInSnapshot.h"
#include "core/presets/KXGenericPreset.h"
#include "core/support/KXCodes.h"
#include "core/support/KXPreferences.h"
#include "platform/aax/AAX_CChunkDataParser.h"
#include "tools/kxartwork/KXArtworkFile.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

// Set by main from its argument before the first writer runs; write() puts each target's folder
// under it.
std::filesystem::path gRoot;

// Creates the target's folder when it is missing and replaces a seed of the same name, so a second
// run refreshes its own files and leaves other files in the folder alone.
void write (const std::string& target, const std::string& name, const Bytes& bytes)
{
    const auto folder = gRoot / target;
    std::filesystem::create_directories (folder);
    std::ofstream out (folder / name, std::ios::binary);
    out.write (reinterpret_cast<const char*> (bytes.data()), static_cast<std::streamsize> (bytes.size()));
    // A file that could not be opened leaves the stream in a failed state too, so this one test
    // also catches that.
    if (! out)
        KXFuzz::fail ("seeds", ("cannot write " + (folder / name).string()).c_str());
}

// Puts one selector byte before the content. It keeps apart the forms of input that share a target
// folder: in extra_state, 0 stands before MessagePack and 1 before JSON text.
Bytes prefixed (uint8_t first, const Bytes& rest)
{
    // The braces make a vector that holds the byte itself; parentheses would make one of that many
    // zeros.
    Bytes bytes { first };
    bytes.insert (bytes.end(), rest.begin(), rest.end());
    return bytes;
}

Bytes textBytes (const std::string& text)
{
    // The string's length sets the end: no terminator is added, and a zero inside the text would
    // be kept.
    return { text.begin(), text.end() };
}

// Appends the word with its most significant byte first whatever the machine's own order:
// 0x01020304 becomes 01 02 03 04.
void appendBE (Bytes& bytes, uint32_t word)
{
    // The shift has to be signed: after the last byte it becomes -8, which ends the loop.
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back (static_cast<uint8_t> (word >> shift));
}

/** A VST2 host's "VstW"-wrapped opaque-chunk bank around a chunk. */
Bytes chunkBank (const Bytes& chunk)
{
    Bytes bank = textBytes ("VstW");
    for (const uint32_t word : { 8u, 1u, 0u })
        appendBE (bank, word);
    bank.insert (bank.end(), { 'C', 'c', 'n', 'K' });
    // This size counts all that follows it: 4 bytes of FBCh, 20 of the five words, 124 zeros, 4 of
    // the chunk's length, and the chunk. That is 152 plus the chunk, so a chunk of 100 bytes gives
    // 252. Change a field below and the 152 must change with it.
    appendBE (bank, static_cast<uint32_t> (152 + chunk.size()));
    bank.insert (bank.end(), { 'F', 'B', 'C', 'h' });
    for (const uint32_t word : { 1u, KXFourCC ("ZKD2"), 1u, 1u, 0u })
        appendBE (bank, word);
    // The zeros bring the chunk's length word to offset 172 of the whole bank (156 without the 16
    // bytes of the VstW wrapper), and the chunk itself to 176.
    bank.insert (bank.end(), 124, 0);
    appendBE (bank, static_cast<uint32_t> (chunk.size()));
    bank.insert (bank.end(), chunk.begin(), chunk.end());
    return bank;
}

// Copies the record's raw memory over getTotalSize() bytes, so the record has to be one contiguous
// block. The result is a copy of its own, and the caller may swap or destroy the record
// afterwards.
Bytes recordBytes (const QRAPlugInSnapshot* record)
{
    const auto* bytes = reinterpret_cast<const uint8_t*> (record);
    return { bytes, bytes + record->getTotalSize() };
}

/** The instance in a state worth starting from: values off their defaults, both registers
    filled and a MIDI map. */
void prepare (IQRAPlugIn& plugIn)
{
    // The normalised position is converted first because setParameterValue takes the parameter's
    // own units; a quarter of the way is thus a valid value whatever the range.
    for (int32_t i = 0; i < plugIn.getNumParameters(); ++i)
        plugIn.setParameterValue (i, plugIn.normalizedToParameterValue (i, 0.25), false);
    plugIn.selectSnapshot (0, 2);
    // Moves parameter 1 from 0.25 to 0.75 between the two selections, so that the values differ
    // from one selection to the next.
    plugIn.setParameterValue (1, plugIn.normalizedToParameterValue (1, 0.75), false);
    plugIn.selectSnapshot (1, 2);
}

// Passes the fields through a KXMidiEventSource instead of returning them as written here, so the
// seed has the form that toJSON gives. It serves both as an entry of the parameter map and as a
// seed of its own.
nlohmann::json midiAssignment()
{
    KXMidiEventSource source ({ { "source_type", "MIDI" },
                                { "fields", { { "Channel", 0 }, { "Type", 2 }, { "Index", 7 }, { "Mode", 1 }, { "Port", "Any" } } } });
    nlohmann::json json;
    source.toJSON (json);
    return json;
}

// All instance seeds come from the one instance of the process, so the order matters: the defaults
// have to be written before prepare() changes it.
void writeCoreSeeds()
{
    IQRAPlugIn& plugIn = KXFuzz::instance();
    write ("preset_stream", "defaults", KXFuzz::currentPresetStream (plugIn));
    prepare (plugIn);
    write ("preset_stream", "registers", KXFuzz::currentPresetStream (plugIn));

    KXGenericPreset preset;
    plugIn.getCurrentPreset (preset, true);
    // The map goes into this local preset, after the registers seed above was written from the
    // instance.
    preset.getExtraState()["j_parameterMap"] = { { "driv", midiAssignment() } };
    write ("extra_state", "messagepack", prefixed (0, nlohmann::json::to_msgpack (preset.getExtraState())));
    write ("extra_state", "json", prefixed (1, textBytes (preset.getExtraState().dump())));

    for (const bool withRegisters : { false, true })
    {
        QRAPlugInSnapshot* record = plugIn.createSnapshot (withRegisters);
        write ("snapshot_record", withRegisters ? "registers" : "values", recordBytes (record));
        // Swaps the record in place, so the seed in native order has to be written before this
        // call. The two rounds give four seeds.
        QRAPlugInSnapshot::swapByteOrder (record);
        write ("snapshot_record", withRegisters ? "registers-foreign" : "values-foreign", recordBytes (record));
        QRAPlugInSnapshot::destroy (record);
    }

    write ("event_source_json", "assignment", textBytes (midiAssignment().dump()));

    // Length-prefixed messages: controller 7, a note, an NRPN with data entry, a SysEx.
    write ("midi_bytes", "controller", { 3, 0xB0, 7, 64 });
    // Two messages in one input, each led by its count of 3: note 60 on with velocity 100, then
    // the same note off.
    write ("midi_bytes", "note", { 3, 0x90, 60, 100, 3, 0x80, 60, 0 });
    // Controllers 99 and 98 select parameter 1 * 128 + 2 = 130; controllers 6 and 38 then enter
    // the value 64 * 128 + 1 = 8193.
    write ("midi_bytes", "nrpn", { 3, 0xB0, 99, 1, 3, 0xB0, 98, 2, 3, 0xB0, 6, 64, 3, 0xB0, 38, 1 });
    // The count of 6 includes the framing bytes F0 and F7.
    write ("midi_bytes", "sysex", { 6, 0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7 });
}

/** A small picture with a gradient, a circle and transparent corners, in both of the artwork's
    WebP encodings. */
void writeImageSeeds()
{
    // The last argument clears the picture to transparent; the ellipse does not reach the corners,
    // so they keep an alpha of zero.
    juce::Image image (juce::Image::ARGB, 24, 16, true);
    {
        // The inner scope ends the drawing context before the encoder reads the pixels.
        juce::Graphics g (image);
        g.setGradientFill (juce::ColourGradient (juce::Colours::darkred, 0.0f, 0.0f, juce::Colours::gold, 24.0f, 16.0f, false));
        g.fillEllipse (2.0f, 1.0f, 20.0f, 14.0f);
    }
    for (const auto quality : { KXArtworkFile::Quality::lossless, KXArtworkFile::Quality::photo })
    {
        const juce::MemoryBlock block = KXArtworkFile::encodeWebP (image, quality);
        const auto* bytes = static_cast<const uint8_t*> (block.getData());
        write ("webp_image", quality == KXArtworkFile::Quality::photo ? "photo" : "lossless", Bytes (bytes, bytes + block.getSize()));
    }
}

/** Settings files as the editors save them: the values they keep, and values that JUCE stores
    as text, escaped, and as elements. */
void writePreferencesSeeds()
{
    const juce::TemporaryFile temp (".settings");
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    // A negative delay keeps JUCE from saving on a timer after a change; the save() below writes
    // the file at a known moment.
    options.millisecondsBeforeSaving = -1;
    // Strings beyond ASCII go through fromUTF8, because JUCE's plain char constructor expects
    // ASCII only.
    const std::vector<std::pair<const char*, std::vector<std::pair<const char*, juce::var>>>> files = {
        { "empty", {} },
        { "editor", { { "WQKL_SML", 150 }, { "AutoEnableBands", true }, { "RequireModifier", false }, { "useLayer", true } } },
        { "text", { { "name", "a \"quoted\" <b> & 'c'\nnext line" }, { "gr\xc3\xbc\xc3\x9f", juce::String::fromUTF8 ("\xe2\x82\xac \xf0\x9f\x8e\xb8") },
                    { "a key long enough to push the value attribute onto a line of its own", 1.5 } } },
        { "xml", { { "layout", "<LAYOUT w=\"3\"><ROW a=\"1\"/><ROW><CELL>text &amp; more</CELL></ROW></LAYOUT>" } } },
    };
    for (const auto& [name, values] : files)
    {
        // Each round starts without a file, otherwise the values of the round before would be
        // loaded and end up in this seed.
        temp.getFile().deleteFile();
        {
            auto properties = KX::openPreferencesFile (temp.getFile(), options);
            for (const auto& [key, value] : values)
                properties->setValue (juce::String::fromUTF8 (key), value);
            // Saving explicitly also gives the empty set its file, since no change there would
            // cause one to be written.
            if (! properties->save())
                KXFuzz::fail ("seeds", "a settings file cannot be saved");
        }
        juce::MemoryBlock block;
        temp.getFile().loadFileAsData (block);
        const auto* bytes = static_cast<const uint8_t*> (block.getData());
        write ("preferences_file", name, Bytes (bytes, bytes + block.getSize()));
    }
}

// Prepares each adapter's own plug-in instance, then takes the state through the entry a host
// would call. A failing entry ends the process, so no empty seed is written in its place.
void writeAdapterSeeds()
{
    KXShellVST3& vst3 = KXFuzz::vst3Effect();
    prepare (*vst3.getPlugIn());
    // With false the pointer adopts the new stream without adding a reference, so none is left
    // over when the pointer goes.
    Steinberg::IPtr<KXVst3Test::FakeStream> state (new KXVst3Test::FakeStream(), false);
    if (vst3.getState (state) != Steinberg::kResultOk)
        KXFuzz::fail ("seeds", "the VST3 effect gives no state");
    write ("vst3_state", "frame", state->bytes());

    KXShellVST& vst2 = KXFuzz::vst2Effect();
    prepare (*vst2.getPlugIn());
    for (const bool isPreset : { false, true })
    {
        void* data = nullptr;
        const auto size = vst2.getChunk (&data, isPreset);
        if (data == nullptr || size <= 0)
            KXFuzz::fail ("seeds", "the VST2 effect gives no chunk");
        // Copied at once: the effect supplies the buffer, and the next round calls getChunk again.
        const Bytes chunk (static_cast<const uint8_t*> (data), static_cast<const uint8_t*> (data) + size);
        // In this folder 0 marks a bank chunk, 2 a program chunk and 1 either of them wrapped by
        // chunkBank(). The wrapped bytes also go to vst3_state, there without a selector.
        write ("vst2_chunk", isPreset ? "program" : "bank", prefixed (isPreset ? 2 : 0, chunk));
        write ("vst2_chunk", isPreset ? "vst3-bank-of-program" : "vst3-bank", prefixed (1, chunkBank (chunk)));
        write ("vst3_state", isPreset ? "vst2-bank-of-program" : "vst2-bank", chunkBank (chunk));
    }

    KXShell_EffectParameters& aax = KXFuzz::aaxEffect();
    prepare (*aax.getPlugIn());
    uint32_t size = 0;
    AAX_SPlugInChunk chunk;
    if (aax.GetChunkSize (KXShell_EffectParameters::kStateChunkID, &size) != AAX_SUCCESS)
        KXFuzz::fail ("seeds", "the AAX effect gives no chunk size");
    // GetChunk receives the size just answered, so nothing may change the effect's state between
    // the two calls.
    chunk.fSize = static_cast<int32_t> (size);
    if (aax.GetChunk (KXShell_EffectParameters::kStateChunkID, &chunk) != AAX_SUCCESS)
        KXFuzz::fail ("seeds", "the AAX effect gives no chunk");
    write ("aax_chunks", "state", prefixed (0, chunk.fData));
    // Parentheses are needed here: they give a record of that many zero bytes, where braces would
    // list two elements.
    write ("aax_chunks", "all-state-record", prefixed (1, Bytes (kAAXAllStateRecordSize, 0)));

    // Built directly with the parser and not taken from the effect, so it holds just these three
    // entries, two doubles and one integer.
    AAX_CChunkDataParser controls;
    controls.AddDouble ("thrs", 10.0);
    controls.AddDouble ("driv", -6.0);
    controls.AddInt32 ("sOSe", 2);
    AAX_SPlugInChunk controlsChunk;
    if (! controls.WriteChunk (&controlsChunk))
        KXFuzz::fail ("seeds", "the controls chunk cannot be written");
    write ("aax_chunks", "controls", prefixed (2, controlsChunk.fData));
}
} // namespace

// Returns 2 on wrong usage; a writer that fails aborts through KXFuzz::fail, so 0 means that all
// of them finished.
int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: kx_fuzz_seeds <folder>\n");
        return 2;
    }
    gRoot = argv[1];
    writeCoreSeeds();
    writeImageSeeds();
    writePreferencesSeeds();
    writeAdapterSeeds();
    // Takes the instance, the effects and the message thread down before main returns; the exit
    // handler then finds the work done.
    KXFuzz::stopProcess();
    return 0;
}
