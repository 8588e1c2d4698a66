// Host state of the VST3 adapter: the little-endian frame around the preset stream, and the
// import of the parameter records of a VST 2 bank written by our VST 2 build.
#include "adapters/vst3/KXShellVST3.h"

#include "adapters/common/KXVST2Chunk.h"
#include "adapters/vst3/KXVST2BankReader.h"
#include "core/model/IQRAPlugIn.h"
#include "core/presets/KXGenericPreset.h"
#include "core/presets/KXGenericPresetStream.h"
#include "core/presets/MemoryStream.h"
#include "core/support/KXLog.h"
#include "core/support/KXRefuseOnException.h"

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/vst/ivstattributes.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
constexpr int32 kStateReadPiece = 64 * 1024;

bool readExactly (IBStream* stream, void* buffer, int32 count)
{
    int32 got = 0;
    return stream->read (buffer, count, &got) == kResultOk && got == count;
}

bool readInt32LE (IBStream* stream, int32_t& value)
{
    uint8_t bytes[4] = {};
    if (! readExactly (stream, bytes, 4))
        return false;
    value = static_cast<int32_t> (uint32_t (bytes[0]) | (uint32_t (bytes[1]) << 8) | (uint32_t (bytes[2]) << 16)
                                  | (uint32_t (bytes[3]) << 24));
    return true;
}

void writeInt32LE (IBStream* stream, int32_t value)
{
    const auto word = static_cast<uint32_t> (value);
    const uint8_t bytes[4] = { uint8_t (word), uint8_t (word >> 8), uint8_t (word >> 16), uint8_t (word >> 24) };
    stream->write (const_cast<uint8_t*> (bytes), 4, nullptr);
}

// The buffer grows only by what really arrived, so a frame that claims more than the stream
// holds costs no allocation for the claim.
bool readBytes (IBStream* stream, int32_t size, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    while (static_cast<int32_t> (bytes.size()) < size)
    {
        const int32 piece = std::min<int32> (kStateReadPiece, size - static_cast<int32_t> (bytes.size()));
        const size_t at = bytes.size();
        bytes.resize (at + static_cast<size_t> (piece));
        if (! readExactly (stream, bytes.data() + at, piece))
            return false;
    }
    return true;
}

// Whether the host says that it restores a project (the stream attribute "StateType" reads
// "Project"), as opposed to a preset.
bool isProjectState (IBStream* stream)
{
    FUnknownPtr<IStreamAttributes> attributes (stream);
    if (! attributes)
        return false;

    IAttributeList* list = attributes->getAttributes();
    if (list == nullptr)
        return false;

    TChar text[128] = {};
    if (list->getString ("StateType", text, sizeof (text)) != kResultTrue)
        return false;
    text[127] = 0;

    const std::string type =
        juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text))).toStdString();
    return type.compare (0, 7, "Project") == 0 && type.size() >= 7;
}

// Calls take (index, plain value) for each word of the host's controller held for its queues, of
// the parameters whose host values the engine takes itself (engine) or of the others; not a word
// the instance changed its parameter after by itself (the queues' point of it is old news then).
template <typename Take>
void forEachHeldWord (IQRAPlugIn& plugIn, const KX::KXHostValueWords& words, bool engine, Take&& take)
{
    const int32_t count = plugIn.getNumParameters();
    for (int32_t index = 0; index < count; ++index)
    {
        uint64_t latest = 0;
        const auto held = words.heldWord (index, &latest);
        if (held && plugIn.isEngineParameter (index) == engine && plugIn.getOwnChangeNumber (index) <= latest)
            take (index, plugIn.normalizedToParameterValue (index, *held));
    }
}
} // namespace

//==============================================================================
bool KXShellVST3::writeStateStream (std::vector<uint8_t>& bytes)
{
    if (mPlugIn == nullptr)
        return false;

    KXGenericPreset preset;
    mPlugIn->getCurrentPreset (preset, true);
    // A held word of a parameter whose values the engine takes from the instance (O/S, whose
    // filters it designs) is saved without the instance storing it: the engine would run it
    // before the queues' point of it. No register holds O/S: the preset's value is all of it.
    forEachHeldWord (*mPlugIn, mHostWords, false,
                     [&preset, this] (int32_t index, double plain) { preset.setValue (mPlugIn->getParameterId (index), plain); });

    MemoryStream stream (1024);
    if (! writeGenericPreset (preset, stream))
        return false;
    bytes.assign (stream.getData(), stream.getData() + stream.getSize());
    return true;
}

namespace
{
uint64_t fingerprintOf (const std::vector<uint8_t>& bytes)
{
    // FNV-1a: only equality matters, and 0 stays free for "no state".
    uint64_t hash = 14695981039346656037ull;
    for (const uint8_t b : bytes)
        hash = (hash ^ b) * 1099511628211ull;
    return hash != 0 ? hash : 1;
}
} // namespace

uint64_t KXShellVST3::stateFingerprint()
{
    const std::lock_guard<std::recursive_mutex> lock (mInstanceLock);
    std::vector<uint8_t> bytes;
    return writeStateStream (bytes) ? fingerprintOf (bytes) : 0;
}

void KXShellVST3::noteStateKnownToHost()
{
    mHostStateFingerprint.store (stateFingerprint());
}

tresult PLUGIN_API KXShellVST3::getState (IBStream* state)
{
    const HostCall call (*this);
    if (state == nullptr || mPlugIn == nullptr)
        return kResultFalse;

    {
        // The tick hands over a word whose life ended under this lock: a word is either handed
        // over, and stored with the host's values, or still held, and stored after them.
        const std::lock_guard<std::recursive_mutex> lock (mInstanceLock);
        // The host saves the values its automation set last,
        applyHostValues();
        // and a word its controller set that waits for its queues (getParamNormalized answers
        // it): the instance stores it as it stores one at rest. The engine takes a word stored
        // as the host's only once it is handed over, so it still runs it from the queues' point
        // of it or the end of its life, where the word stays expected.
        forEachHeldWord (*mPlugIn, mHostWords, true, [this] (int32_t index, double plain) { mPlugIn->storeHostWord (index, plain); });
    }

    std::vector<uint8_t> bytes;
    if (! writeStateStream (bytes))
    {
        logMessage (1, "KXShellVST3::getState : the preset stream could not be written\n");
        return kResultFalse;
    }
    // The host saves what it reads: a change made before is no news from now on.
    mHostStateFingerprint.store (fingerprintOf (bytes));

    const auto size = static_cast<int32_t> (bytes.size());
    writeInt32LE (state, 0);
    writeInt32LE (state, size);
    if (size > 0)
        state->write (bytes.data(), size, nullptr);
    return kResultOk;
}

tresult PLUGIN_API KXShellVST3::setComponentState (IBStream* state)
{
    return setState (state);
}

tresult PLUGIN_API KXShellVST3::setState (IBStream* state)
{
    const HostCall call (*this);
    return KX::refuseOnException ("KXShellVST3::setState", tresult (kResultFalse), [&] { return readState (state); });
}

tresult KXShellVST3::readState (IBStream* state)
{
    if (state == nullptr || mPlugIn == nullptr)
        return kResultFalse;

    // What the host's automation set before this state must not land after it.
    applyHostValues();

    if (loadVST2CompatibleState (state))
        return kResultOk;

    const bool project = isProjectState (state);

    int32_t kind = -1;
    int32_t size = -1;
    if (! readInt32LE (state, kind) || kind < 0 || ! readInt32LE (state, size))
    {
        logMessage (1, "KXShellVST3::setState : no state frame\n");
        return kResultFalse;
    }
    if (size < 0 || size > kMaxStateBytes)
    {
        logMessage (1, "KXShellVST3::setState : state length %d refused\n", static_cast<int> (size));
        return kResultFalse;
    }

    std::vector<uint8_t> bytes;
    if (! readBytes (state, size, bytes))
    {
        logMessage (1, "KXShellVST3::setState : state shorter than its length %d\n", static_cast<int> (size));
        return kResultFalse;
    }

    KXGenericPreset preset;
    MemoryStream stream (bytes.data(), static_cast<uint32_t> (bytes.size()));
    if (! readGenericPreset (preset, stream))
    {
        logMessage (1, "KXShellVST3::setState : the preset stream does not read\n");
        return kResultFalse;
    }

    logMessage (1, "==================================\n");
    logMessage (1, "Setting from Generic Preset in VST3 stream\n");
    if (! mPlugIn->restoreHostState (preset, project ? 1 : 0))
    {
        logMessage (1, "KXShellVST3::setState : the instance refused the preset; the state is left as it was\n");
        return kResultFalse;
    }
    hostStateLoaded();
    return kResultOk;
}

bool KXShellVST3::loadVST2CompatibleState (IBStream* state)
{
    if (state == nullptr || mPlugIn == nullptr)
        return false;

    // The reader leaves the stream where it found it, found or not.
    KX::KXVST2ChunkData chunk;
    if (! KX::readVST2CompatibleChunk (state, chunk))
        return false;

    // The chunk's preset-stream trailer is the whole state and wins when it reads; otherwise the
    // parameter records (the VST 2 adapter's normalised values) become plain values, each sent
    // to the instance and the SDK parameter. The host set this state itself and reads the values
    // back: sending them to it as edits would record them as automation. Nothing is applied
    // when a record is not a number.
    const auto source = KX::applyVST2Chunk (chunk, *mPlugIn, isProjectState (state),
                                            [this] (int32_t index, uint32_t, double plainValue) {
                                                mPlugIn->setParameterValue (index, plainValue, false);
                                                SingleComponentEffect::setParamNormalized (
                                                    static_cast<ParamID> (index),
                                                    mPlugIn->parameterValueToNormalized (index, mPlugIn->getParameterValue (index)));
                                            });
    if (source == KX::KXVST2ChunkSource::kNothing)
        return false;

    hostStateLoaded();
    return true;
}

void KXShellVST3::hostStateLoaded()
{
    // A host reads every value back after it set a state: they are no news to it.
    mHostWords.picture().noteAll (*mPlugIn);
    // The host restores its own undo with a session or a preset of its own: the state is no
    // step of ours to undo.
    mPlugIn->clearUndoHistory();
    // Nor is the loaded state a change to save (a session that was just opened is not modified).
    noteStateKnownToHost();
    reportLatencyIfChanged();
}
