/*
 * Turns opcodes from a VST2 host into calls of virtual methods, and the effect's own requests into
 * calls of the host callback. The dispatcher unpacks the index, value and pointer words into typed
 * arguments, clears the output for names, properties and arrangements, then calls the method a
 * subclass may override; opcodes it does not handle go on to AudioEffect. The arrangement helpers
 * at the end manage variable-length records on the C heap, with matchArrangement built on the
 * other three.
 */
#include "platform/vst2/AudioEffectX.h"

#include <cstdlib>
#include <cstring>

AudioEffectX::AudioEffectX (audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
    : AudioEffect (audioMaster, numPrograms, numParams)
{
}

AudioEffectX::~AudioEffectX() = default;

VstIntPtr AudioEffectX::dispatcher (VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    // The same pointer word means something else for each opcode; this text view is used only by
    // the name and effCanDo cases.
    auto* text = static_cast<char*> (ptr);

    switch (opcode)
    {
        case effGetPlugCategory: return getPlugCategory();

        case effSetSpeakerArrangement:
            // The input arrangement travels in the value word.
            return setSpeakerArrangement (reinterpret_cast<VstSpeakerArrangement*> (value),
                                          static_cast<VstSpeakerArrangement*> (ptr)) ? 1 : 0;

        case effGetSpeakerArrangement:
        {
            auto** input = reinterpret_cast<VstSpeakerArrangement**> (value);
            auto** output = static_cast<VstSpeakerArrangement**> (ptr);
            // Both slots are set to null before the call, so an override that answers false
            // without writing leaves the host null pointers and not stale ones.
            if (input == nullptr || output == nullptr)
                return 0;
            *input = nullptr;
            *output = nullptr;
            return getSpeakerArrangement (input, output) ? 1 : 0;
        }

        case KXVST2::effGetParameterProperties:
        {
            if (ptr == nullptr)
                return 0;
            auto* properties = static_cast<KXVST2::VstParameterProperties*> (ptr);
            // Fields an override leaves alone then read as zero, whatever the host's buffer held
            // before.
            std::memset (properties, 0, sizeof (*properties));
            return getParameterProperties (index, properties) ? 1 : 0;
        }

        case KXVST2::effSetBypass: return setBypass (value != 0) ? 1 : 0;

        case effGetEffectName:
        case effGetVendorString:
        case effGetProductString:
            if (text == nullptr)
                return 0;
            // An override that writes nothing thus leaves an empty, terminated string.
            text[0] = 0;
            if (opcode == effGetEffectName)
                return getEffectName (text) ? 1 : 0;
            if (opcode == effGetVendorString)
                return getVendorString (text) ? 1 : 0;
            return getProductString (text) ? 1 : 0;

        case effGetVendorVersion: return getVendorVersion();
        case effGetVstVersion: return getVstVersion();
        case effVendorSpecific: return vendorSpecific (index, value, ptr, opt);

        case effCanDo:
            if (text == nullptr)
                return 0;
            // The answer widens with its sign, so -1 stays -1 in the pointer-sized result.
            return canDo (text);

        case KXVST2::effGetTailSize: return getGetTailSize();

        default: return AudioEffect::dispatcher (opcode, index, value, ptr, opt);
    }
}

bool AudioEffectX::beginEdit (VstInt32 index)
{
    // The index check comes first and short-circuits, so the host is not called for an index that
    // fails it.
    return isParameterIndex (index) && callHost (audioMasterBeginEdit, index, 0, nullptr, 0.0f) != 0;
}

bool AudioEffectX::endEdit (VstInt32 index)
{
    return isParameterIndex (index) && callHost (audioMasterEndEdit, index, 0, nullptr, 0.0f) != 0;
}
bool AudioEffectX::ioChanged() { return callHost (KXVST2::audioMasterIOChanged, 0, 0, nullptr, 0.0f) != 0; }

bool AudioEffectX::updateDisplay() { return callHost (KXVST2::audioMasterUpdateDisplay, 0, 0, nullptr, 0.0f) != 0; }

VstTimeInfo* AudioEffectX::getTimeInfo (VstInt32 filter)
{
    // The callback's integer result carries an address; a result of 0 becomes a null pointer, so
    // callers must test it.
    return reinterpret_cast<VstTimeInfo*> (callHost (audioMasterGetTime, 0, filter, nullptr, 0.0f));
}

bool AudioEffectX::sizeWindow (VstInt32 width, VstInt32 height)
{
    // The width travels in the index word and the height in the value word.
    return callHost (audioMasterSizeWindow, width, height, nullptr, 0.0f) != 0;
}

VstInt32 AudioEffectX::canHostDo (const char* text)
{
    if (text == nullptr)
        return 0;

    // The callback takes a plain void pointer, hence the cast that drops const.
    return static_cast<VstInt32> (callHost (audioMasterCanDo, 0, 0, const_cast<char*> (text), 0.0f));
}

bool AudioEffectX::setSpeakerArrangement (VstSpeakerArrangement*, VstSpeakerArrangement*) { return false; }
bool AudioEffectX::getSpeakerArrangement (VstSpeakerArrangement**, VstSpeakerArrangement**) { return false; }
bool AudioEffectX::getParameterProperties (VstInt32, KXVST2::VstParameterProperties*) { return false; }
bool AudioEffectX::setBypass (bool) { return false; }
bool AudioEffectX::getEffectName (char*) { return false; }
bool AudioEffectX::getVendorString (char*) { return false; }
bool AudioEffectX::getProductString (char*) { return false; }
VstInt32 AudioEffectX::getVendorVersion() { return 0; }
VstInt32 AudioEffectX::getVstVersion() { return kVstVersion; }
VstIntPtr AudioEffectX::vendorSpecific (VstInt32, VstIntPtr, void*, float) { return 0; }
VstInt32 AudioEffectX::canDo (const char*) { return 0; }
VstInt32 AudioEffectX::getGetTailSize() { return 0; }

VstInt32 AudioEffectX::getPlugCategory()
{
    // Reads the flags at each call, so a synth flag set after construction still counts.
    return (getAeffect()->flags & effFlagsIsSynth) != 0 ? kPlugCategSynth : kPlugCategUnknown;
}

bool AudioEffectX::allocateArrangement (VstSpeakerArrangement** arrangement, VstInt32 numChannels)
{
    if (arrangement == nullptr || numChannels < 0)
        return false;

    // Two channels still get room for eight speakers, 8 + 8 * 112 = 904 bytes; ten channels get 8
    // + 10 * 112 = 1128. numChannels keeps the requested count, not the room.
    const auto room = static_cast<size_t> (numChannels < KXVST2::kVstInlineSpeakers ? KXVST2::kVstInlineSpeakers
                                                                                     : numChannels);
    auto* fresh = static_cast<VstSpeakerArrangement*> (
        std::calloc (1, offsetof (VstSpeakerArrangement, speakers) + room * sizeof (VstSpeakerProperties)));
    if (fresh == nullptr)
        return false;

    fresh->numChannels = numChannels;
    // The old record is freed only once the new one exists, so a failed allocation leaves the
    // caller's record as it was.
    deallocateArrangement (arrangement);
    *arrangement = fresh;
    return true;
}

bool AudioEffectX::deallocateArrangement (VstSpeakerArrangement** arrangement)
{
    if (arrangement == nullptr)
        return false;

    // Freeing null does nothing, so a second call on the same slot is harmless. Any other pointer
    // must come from the C heap, as those of allocateArrangement do.
    std::free (*arrangement);
    *arrangement = nullptr;
    return true;
}

bool AudioEffectX::copySpeaker (VstSpeakerProperties* to, const VstSpeakerProperties* from)
{
    if (to == nullptr || from == nullptr)
        return false;

    std::memcpy (to, from, sizeof (VstSpeakerProperties));
    return true;
}

bool AudioEffectX::matchArrangement (VstSpeakerArrangement** to, const VstSpeakerArrangement* from)
{
    if (to == nullptr || from == nullptr || from->numChannels < 0)
        return false;

    // Allocating before the copy keeps `to` intact when `from` is `*to` itself or memory runs out.
    VstSpeakerArrangement* copy = nullptr;
    // The local slot starts out null, so allocateArrangement has nothing old to free here.
    if (! allocateArrangement (&copy, from->numChannels))
        return false;

    copy->type = from->type;
    for (VstInt32 i = 0; i < from->numChannels; ++i)
        copySpeaker (&copy->speakers[i], &from->speakers[i]);

    // When from is the old *to, it dangles from here on; every read of it has to stay above this
    // line.
    deallocateArrangement (to);
    *to = copy;
    return true;
}
