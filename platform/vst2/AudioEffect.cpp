/*
 * Carries calls between a C host and an AudioEffect object. The host calls function pointers in
 * the effect record; each entry function recovers the object from that record and makes the
 * matching virtual call. General requests go through dispatcher, which unpacks the arguments and
 * passes them to a virtual method or to the attached editor. Calls the other way leave through
 * callHost. The record is a member of the object, so both share one lifetime, which ends with
 * effClose.
 */
#include "platform/vst2/AudioEffect.h"

#include "platform/vst2/AEffEditor.h"

#include <cmath>

namespace
{
AudioEffect* effectOf (AEffect* effect)
{
    return effect != nullptr ? static_cast<AudioEffect*> (effect->object) : nullptr;
}

// A host is C code: nothing may unwind into it.
VstIntPtr dispatchEffect (AEffect* record, int opcode, int index, VstIntPtr value, void* const ptr, float opt)
{
    auto* effect = effectOf (record);
    if (effect == nullptr)
        return 0;

    // Closing is handled outside dispatcher because the object must not be deleted while one of
    // its own methods is still running. The delete follows even when dispatcher throws.
    if (opcode == effClose)
    {
        try { effect->dispatcher (opcode, index, value, ptr, opt); }
        catch (...) {}

        // The record is a member of the effect and goes with it, so neither may be touched from
        // here on.
        delete effect;

        return 1;
    }

    try { return effect->dispatcher (opcode, index, value, ptr, opt); }
    catch (...) { return 0; }
}

// Index and value pass through unchecked, so an override of setParameter has to cope with an index
// outside its range.
void setParameterOf (AEffect* record, int index, float value)
{
    if (auto* effect = effectOf (record))
    {
        try { effect->setParameter (index, value); }
        catch (...) {}
    }
}

float getParameterOf (AEffect* record, int index)
{
    if (auto* effect = effectOf (record))
    {
        try { return effect->getParameter (index); }
        catch (...) {}
    }

    return 0.0f;
}

void processReplacingOf (AEffect* record, float** inputs, float** outputs, int sampleFrames)
{
    if (auto* effect = effectOf (record))
    {
        try { effect->processReplacing (inputs, outputs, sampleFrames); }
        catch (...) {}
    }
}

void processOf (AEffect* record, float** inputs, float** outputs, int sampleFrames)
{
    if (auto* effect = effectOf (record))
    {
        try { effect->process (inputs, outputs, sampleFrames); }
        catch (...) {}
    }
}

void setFlag (AEffect& record, VstIntPtr flag, bool state)
{
    // Only the bits of flag change, so the editor, replacing and chunk flags can be set in any
    // order without disturbing each other.
    record.flags = state ? (record.flags | flag) : (record.flags & ~flag);
}
} // namespace

AudioEffect::AudioEffect (audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
    : mAudioMaster (audioMaster), mNumPrograms (numPrograms), mNumParams (numParams)
{
    auto& record = mRecord.effect;
    record.magic = kEffectMagic;
    record.dispatcher = dispatchEffect;
    record.process = processOf;
    record.setParameter = setParameterOf;
    record.getParameter = getParameterOf;
    record.numPrograms = numPrograms;
    record.numParams = numParams;
    record.numInputs = 2;
    record.numOutputs = 2;
    record.flags = 0;
    record.initialDelay = 0;
    // effectOf casts this pointer back to AudioEffect*, so it must be stored as exactly that type.
    // Copying is deleted in the class, which keeps the address true for the record's whole life.
    record.object = this;
    record.uniqueID = 0;
    record.version = 1;
    record.processReplacing = processReplacingOf;
    // No double-precision processing: the flag stays clear and the entry null.
    record.processDoubleReplacing = nullptr;
}

AudioEffect::~AudioEffect()
{
    // The derived part of the effect is already destroyed here, so an editor whose destructor
    // needs it has to be detached and deleted earlier.
    delete mEditor;
}

VstIntPtr AudioEffect::dispatcher (VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    auto* text = static_cast<char*> (ptr);

    switch (opcode)
    {
        case effOpen: open(); return 0;
        case effClose: close(); return 0;

        case effSetProgram:
            // The test runs on the full pointer-sized value before the cast: where VstIntPtr has
            // 64 bits, 4294967296 would otherwise narrow to program 0. With 16 programs, 0 to 15
            // pass.
            if (value >= 0 && value < mNumPrograms)
                setProgram (static_cast<VstInt32> (value));
            return 0;

        case effGetProgram: return getProgram();

        case effSetProgramName:
            if (text != nullptr)
                setProgramName (text);
            return 0;

        case effGetProgramName:
            if (text == nullptr)
                return 0;
            text[0] = 0;
            getProgramName (text);
            return 0;

        case effGetParamLabel:
        case effGetParamDisplay:
        case effGetParamName:
            if (text == nullptr)
                return 0;
            text[0] = 0;
            if (opcode == effGetParamLabel)
                getParameterLabel (index, text);
            else if (opcode == effGetParamDisplay)
                getParameterDisplay (index, text);
            else
                getParameterName (index, text);
            return 0;

        case effSetSampleRate: setSampleRate (opt); return 0;
        case effSetBlockSize: setBlockSize (static_cast<VstInt32> (value)); return 0;

        case effMainsChanged:
            if (value != 0)
                resume();
            else
                suspend();
            return 0;

        case effEditGetRect:
            if (mEditor == nullptr || ptr == nullptr)
                return 0;
            return mEditor->getRect (static_cast<ERect**> (ptr)) ? 1 : 0;

        case effEditOpen:
            if (mEditor == nullptr)
                return 0;
            return mEditor->open (ptr) ? 1 : 0;

        case effEditClose:
            if (mEditor == nullptr)
                return 0;
            mEditor->close();
            return 1;

        case effEditIdle:
            if (mEditor != nullptr)
                mEditor->idle();
            return 0;

        case KXVST2::effEditKeyDown:
        case KXVST2::effEditKeyUp:
        {
            if (mEditor == nullptr || ! mEditor->isOpen())
                return 0;
            // One key is spread over three arguments: index holds the character, value the virtual
            // key and opt the modifiers. An opt of 6.0 gives modifier 6, while 256.0 or NaN gives
            // 0.
            KXVST2::VstKeyCode key;
            key.character = index;
            key.virt = static_cast<int32_t> (value);
            // The modifiers travel as a float; anything but a small whole number is none.
            key.modifier = std::isfinite (opt) && opt >= 0.0f && opt < 256.0f ? static_cast<int32_t> (opt) : 0;
            const bool used = opcode == KXVST2::effEditKeyDown ? mEditor->onKeyDown (key) : mEditor->onKeyUp (key);
            return used ? 1 : 0;
        }

        case effGetChunk:
            if (ptr == nullptr)
                return 0;
            *static_cast<void**> (ptr) = nullptr;
            // The host's pointer was just set to null, so an effect without chunks leaves null and
            // size 0 rather than a stale address.
            return getChunk (static_cast<void**> (ptr), index != 0);

        case effSetChunk:
            // The size travels in a pointer-sized word; a block the effect cannot address
            // whole is refused rather than cut.
            if (ptr == nullptr || value < 0 || value > 0x7fffffff)
                return 0;
            return setChunk (ptr, static_cast<VstInt32> (value), index != 0);

        case effCanBeAutomated: return canParameterBeAutomated (index) ? 1 : 0;

        case effString2Parameter:
            if (text == nullptr)
                return 0;
            return string2parameter (index, text) ? 1 : 0;

        default: return 0;
    }
}

void AudioEffect::process (float**, float**, VstInt32) {}

void AudioEffect::setSampleRate (float sampleRate)
{
    // Infinity is greater than 0, so the finite test is what stops it; 0, negative rates and NaN
    // fail too, and the previous rate stays.
    if (std::isfinite (sampleRate) && sampleRate > 0.0f)
        mSampleRate = sampleRate;
}

void AudioEffect::setBlockSize (VstInt32 blockSize)
{
    if (blockSize > 0)
        mBlockSize = blockSize;
}

// The range is checked in dispatcher only; a direct call stores any number.
void AudioEffect::setProgram (VstInt32 program) { mCurProgram = program; }
VstInt32 AudioEffect::getProgram() { return mCurProgram; }
void AudioEffect::setProgramName (const char*) {}
void AudioEffect::getProgramName (char*) {}

void AudioEffect::setParameter (VstInt32, float) {}
float AudioEffect::getParameter (VstInt32) { return 0.0f; }

void AudioEffect::setParameterAutomated (VstInt32 index, float value)
{
    // Set first, so a host that reads the parameter back during audioMasterAutomate already gets
    // what setParameter made of the value.
    setParameter (index, value);

    // Hosts index their own parameter tables with it.
    if (isParameterIndex (index))
        callHost (audioMasterAutomate, index, 0, nullptr, value);
}

void AudioEffect::getParameterLabel (VstInt32, char*) {}
void AudioEffect::getParameterDisplay (VstInt32, char*) {}
void AudioEffect::getParameterName (VstInt32, char*) {}
bool AudioEffect::canParameterBeAutomated (VstInt32) { return true; }
bool AudioEffect::string2parameter (VstInt32, const char*) { return false; }

VstInt32 AudioEffect::getChunk (void**, bool) { return 0; }
VstInt32 AudioEffect::setChunk (void*, VstInt32, bool) { return 0; }

void AudioEffect::setUniqueID (VstInt32 uniqueID) { mRecord.effect.uniqueID = uniqueID; }
void AudioEffect::setNumInputs (VstInt32 inputs) { mRecord.effect.numInputs = inputs; }
void AudioEffect::setNumOutputs (VstInt32 outputs) { mRecord.effect.numOutputs = outputs; }

void AudioEffect::setNumParams (VstInt32 numParams)
{
    // The record's count is what the host reads and what isParameterIndex tests, so the two must
    // change together.
    mNumParams = numParams;
    mRecord.effect.numParams = numParams;
}

void AudioEffect::setInitialDelay (VstInt32 delay) { mRecord.effect.initialDelay = delay; }
void AudioEffect::canProcessReplacing (bool state) { setFlag (mRecord.effect, effFlagsCanReplacing, state); }
void AudioEffect::programsAreChunks (bool state) { setFlag (mRecord.effect, effFlagsProgramChunks, state); }

void AudioEffect::setEditor (AEffEditor* editor)
{
    mEditor = editor;
    setFlag (mRecord.effect, effFlagsHasEditor, editor != nullptr);
}

bool AudioEffect::isParameterIndex (VstInt32 index) const noexcept
{
    // With 8 parameters, 0 to 7 pass; -1 and 8 do not.
    return index >= 0 && index < mRecord.effect.numParams;
}

VstIntPtr AudioEffect::callHost (VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    if (mAudioMaster == nullptr)
        return 0;

    // The record's address tells the host which effect is calling.
    return mAudioMaster (&mRecord.effect, opcode, index, value, ptr, opt);
}
