/*
 * Plays both ends of a VST2 connection: hostCallback answers as the host and TestEffect as the
 * plug-in. A call from the effect is recorded in the shared FakeHost before it is answered from
 * the settings there, so a test sets the answers first and reads the record afterwards. In the
 * other direction, parameters, audio and chunks work on the one mValues array, so a value set by
 * one route shows in the others. A negative mix and vendor selector 666 end in exceptions.
 */
#include "tests/platform/vst2/Vst2TestEffect.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace Vst2Test
{
bool TestEffect::sDestroyed = false;

std::vector<HostCall> FakeHost::callsWith (int opcode) const
{
    // Copies of the matching calls, in order of arrival; empty if the opcode was not seen.
    std::vector<HostCall> found;
    for (const auto& call : calls)
        if (call.opcode == opcode)
            found.push_back (call);
    return found;
}

FakeHost& host()
{
    // One instance for the whole process: the callback has no argument that could carry a host
    // object, so it and the tests meet here.
    static FakeHost instance;
    return instance;
}

VstIntPtr hostCallback (AEffect* effect, int opcode, int index, VstIntPtr value, void* ptr, float opt)
{
    auto& h = host();
    // -1 marks a call without an effect or with an index outside its parameters. Calls that leave
    // index at 0 still record parameter 0.
    float seen = -1.0f;
    if (effect != nullptr && index >= 0 && index < effect->numParams)
        seen = effect->getParameter (effect, index);
    // Recorded before the switch, so opcodes answered with 0 are in the list too.
    h.calls.push_back ({ opcode, index, value, ptr, opt, seen });

    switch (opcode)
    {
        case audioMasterVersion: return h.version;
        // The host's time info goes out by address, so a test can change it between calls.
        case audioMasterGetTime: return h.givesTime ? reinterpret_cast<VstIntPtr> (&h.time) : 0;
        case audioMasterCanDo:
        {
            const std::string text (static_cast<const char*> (ptr));
            // The question is kept as a string of its own; the pointer in the call record need not
            // outlive the call.
            h.canDoAsked.push_back (text);
            const auto it = h.canDo.find (text);
            return it != h.canDo.end() ? it->second : 0;
        }
        case audioMasterBeginEdit:
        case audioMasterEndEdit:
        case KXVST2::audioMasterIOChanged: return 1;
        default: return 0;
    }
}

TestEditor::~TestEditor()
{
    *mDeleted = true;
}

bool TestEditor::getRect (ERect** rect)
{
    *rect = &mRect;
    return true;
}

bool TestEditor::open (void* parentWindow)
{
    // The base class still gets the parent window; the override answers true whatever the base
    // returns.
    AEffEditor::open (parentWindow);
    return true;
}

TestEffect::TestEffect (audioMasterCallback master) : AudioEffectX (master, kNumPrograms, kNumParams)
{
    // Cleared for each new effect, so the flag speaks of the latest one; a test has to read it
    // before creating another.
    sDestroyed = false;
    setUniqueID (kUniqueId);
    setNumInputs (2);
    setNumOutputs (2);
    setInitialDelay (64);
    canProcessReplacing();
    programsAreChunks();
    // Both arrangements need their storage before the types below can be written; the destructor
    // gives it back.
    allocateArrangement (&mInput, 2);
    allocateArrangement (&mOutput, 2);
    mInput->type = kSpeakerArrStereo;
    mOutput->type = kSpeakerArrStereo;
}

TestEffect::~TestEffect()
{
    deallocateArrangement (&mInput);
    deallocateArrangement (&mOutput);
    sDestroyed = true;
}

void TestEffect::processReplacing (float** inputs, float** outputs, VstInt32 frames)
{
    // Gain is a plain factor here: at its initial 0.5 a sample of 0.8 comes out as 0.4. Mix and
    // Mode do not touch the audio.
    for (int channel = 0; channel < 2; ++channel)
        for (VstInt32 i = 0; i < frames; ++i)
            outputs[channel][i] = inputs[channel][i] * mValues[0];
}

void TestEffect::setParameter (VstInt32 index, float value)
{
    // Thrown before anything is stored, so the old mix survives. Other indices take negative
    // values as they are.
    if (index == 1 && value < 0.0f)
        throw std::runtime_error ("negative mix");
    if (index >= 0 && index < kNumParams)
        mValues[size_t (index)] = value;
}

float TestEffect::getParameter (VstInt32 index)
{
    return index >= 0 && index < kNumParams ? mValues[size_t (index)] : 0.0f;
}

void TestEffect::getParameterName (VstInt32 index, char* text)
{
    static const char* const names[] = { "Gain", "Mix", "Mode" };
    std::snprintf (text, KXVST2::kVstMaxParamStrLen, "%s", names[index]);
}

void TestEffect::getParameterLabel (VstInt32 index, char* text)
{
    // Parameters other than the gain leave the caller's buffer as it was.
    if (index == 0)
        std::snprintf (text, KXVST2::kVstMaxParamStrLen, "dB");
}

void TestEffect::getParameterDisplay (VstInt32 index, char* text)
{
    std::snprintf (text, KXVST2::kVstMaxParamStrLen, "%.2f", double (getParameter (index)));
}

bool TestEffect::canParameterBeAutomated (VstInt32 index)
{
    return index != 2;
}

bool TestEffect::string2parameter (VstInt32 index, const char* text)
{
    // Text that is no number becomes 0. Going through setParameter, "-1" for the mix throws here
    // as well.
    setParameter (index, float (std::atof (text)));
    return true;
}

void TestEffect::getProgramName (char* name)
{
    std::snprintf (name, KXVST2::kVstMaxProgNameLen, "Program %d", getProgram());
}

VstInt32 TestEffect::getChunk (void** data, bool isPreset)
{
    // The flag is the sole difference between a preset and a bank: both carry the same three
    // values. The pointer leads into the effect itself, so it is not the host's to free and later
    // parameter changes show through it.
    mLastChunkWasPreset = isPreset;
    *data = mValues.data();
    return VstInt32 (sizeof (mValues));
}

VstInt32 TestEffect::setChunk (void* data, VstInt32 byteSize, bool isPreset)
{
    mLastChunkWasPreset = isPreset;
    // Three floats make 12 bytes; a chunk of another size is refused with 0 and the values stay,
    // though the preset flag above has already been updated.
    if (byteSize != VstInt32 (sizeof (mValues)))
        return 0;
    std::memcpy (mValues.data(), data, sizeof (mValues));
    return 1;
}

bool TestEffect::setSpeakerArrangement (VstSpeakerArrangement* input, VstSpeakerArrangement* output)
{
    if (input == nullptr || output == nullptr)
        return false;
    // Both sides are matched before the channel counts are compared, so an answer of false, say
    // for 1 in and 2 out, does not mean that nothing was taken over.
    matchArrangement (&mInput, input);
    matchArrangement (&mOutput, output);
    return input->numChannels == output->numChannels;
}

bool TestEffect::getSpeakerArrangement (VstSpeakerArrangement** input, VstSpeakerArrangement** output)
{
    *input = mInput;
    *output = mOutput;
    return true;
}

bool TestEffect::getParameterProperties (VstInt32 index, KXVST2::VstParameterProperties* properties)
{
    // Adds to the flags already there instead of replacing them, so what was filled in beforehand
    // survives.
    properties->flags |= KXVST2::kVstParameterCanRamp;
    getParameterName (index, properties->label);
    return true;
}

bool TestEffect::setBypass (bool onOff)
{
    mBypassed = onOff;
    return true;
}

bool TestEffect::getEffectName (char* name)
{
    std::snprintf (name, KXVST2::kVstMaxEffectNameLen, "Test DI");
    return true;
}

bool TestEffect::getVendorString (char* text)
{
    std::snprintf (text, KXVST2::kVstMaxVendorStrLen, "Test Vendor");
    return true;
}

bool TestEffect::getProductString (char* text)
{
    std::snprintf (text, KXVST2::kVstMaxProductStrLen, "Test Product");
    return true;
}

VstIntPtr TestEffect::vendorSpecific (VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    // Thrown before the record below, so mVendorCall keeps the previous call.
    if (index == 666)
        throw std::logic_error ("unsupported selector");
    // The float is stored in thousandths to fit a list of integers: 0.25 becomes 250, and further
    // decimals are cut off.
    mVendorCall = { index, value, reinterpret_cast<VstIntPtr> (ptr), VstIntPtr (opt * 1000.0f) };
    return 0xBEEF;
}

VstInt32 TestEffect::canDo (const char* text)
{
    const std::string t (text);
    if (t == "bypass")
        return 1;
    if (t == "offline")
        return -1;
    // As a signed 32-bit value this is negative (-1091633152), so a caller that tests merely for a
    // positive answer would miss it.
    if (t == "hasCockosExtensions")
        return VstInt32 (0xBEEF0000u);
    return 0;
}

void TestEffect::gesture (VstInt32 index, float value)
{
    // The automated value has to lie between begin and end for a host to see one gesture; the call
    // record keeps this order.
    beginEdit (index);
    setParameterAutomated (index, value);
    endEdit (index);
}

AudioEffect* createTestEffect (audioMasterCallback master)
{
    return new TestEffect (master);
}
} // namespace Vst2Test
