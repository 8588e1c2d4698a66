#pragma once

#include "platform/vst2/KXVst2Abi.h"

class AEffEditor;

/**
    Base of a VST2 effect: owns the effect record that the host sees and turns the host's calls
    through that record into virtual calls on this object.

    The record's dispatcher, setParameter, getParameter, process and processReplacing entries
    point at functions of this class that find the object through the record's object field.
    dispatcher handles the opcodes of the base VST2 interface; AudioEffectX adds the 2.x
    extensions. effClose calls close() and then deletes the effect, as hosts expect: after it the
    record is gone.

    No exception ever leaves an entry point of the record: one that escapes a virtual call is
    caught and the host gets 0 (or nothing, for the calls without a result).

    Sample rate and block size start at 44100 and 1024 until the host sets them.
*/
class AudioEffect
{
public:
    /** Creates the effect record (magic, entry points, counts, two inputs and two outputs).
        @param audioMaster  the host's callback; may be null, then host calls answer 0.
        @param numPrograms  number of programs announced in the record.
        @param numParams    number of parameters announced in the record. */
    AudioEffect (audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);

    /** Deletes the editor that is still attached. */
    virtual ~AudioEffect();

    AudioEffect (const AudioEffect&) = delete;
    AudioEffect& operator= (const AudioEffect&) = delete;

    /** Handles one host request (the record's dispatcher); answers 0 for opcodes it does not
        know. Requests that write through ptr answer 0 without doing anything when ptr is null. */
    virtual VstIntPtr dispatcher (VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);

    //==============================================================================
    /** effOpen: the host is done creating the effect. */
    virtual void open() {}

    /** effClose: the host is about to delete the effect. */
    virtual void close() {}

    /** effMainsChanged with 0: processing stops. */
    virtual void suspend() {}

    /** effMainsChanged with 1: processing is about to start. */
    virtual void resume() {}

    //==============================================================================
    /** Renders sampleFrames frames from inputs into outputs (one pointer per channel, as many as
        the record announces). Called on the host's audio thread. */
    virtual void processReplacing (float** inputs, float** outputs, VstInt32 sampleFrames) = 0;

    /** The accumulating process entry of hosts from before processReplacing; a 2.4 effect adds
        nothing there. */
    virtual void process (float** inputs, float** outputs, VstInt32 sampleFrames);

    //==============================================================================
    /** effSetSampleRate. Stores the rate; a rate that is not a positive finite number is
        ignored, so that nothing downstream divides by it. */
    virtual void setSampleRate (float sampleRate);

    /** effSetBlockSize. Stores the maximum block size; a size below 1 is ignored. */
    virtual void setBlockSize (VstInt32 blockSize);

    /** The latest sample rate the host gave; 44100 before it gave one. */
    float getSampleRate() const noexcept { return mSampleRate; }

    /** The latest maximum block size the host gave; 1024 before it gave one. */
    VstInt32 getBlockSize() const noexcept { return mBlockSize; }

    //==============================================================================
    /** effSetProgram, only for numbers below the number of programs. Stores the number. */
    virtual void setProgram (VstInt32 program);

    /** effGetProgram: the current program number. */
    virtual VstInt32 getProgram();

    /** effSetProgramName. */
    virtual void setProgramName (const char* name);

    /** effGetProgramName: writes at most kVstMaxProgNameLen bytes including the terminator.
        The dispatcher hands over an emptied text; the base leaves it empty. */
    virtual void getProgramName (char* name);

    //==============================================================================
    /** The record's setParameter: value is normalised to 0..1. */
    virtual void setParameter (VstInt32 index, float value);

    /** The record's getParameter: the normalised value. */
    virtual float getParameter (VstInt32 index);

    /** A change made by the effect itself (its editor): setParameter, then the host hears of it
        through audioMasterAutomate with the index and the value. The host hears nothing of an
        index outside the record's parameter count. */
    virtual void setParameterAutomated (VstInt32 index, float value);

    /** effGetParamLabel / effGetParamDisplay / effGetParamName: texts of at most
        kVstMaxParamStrLen bytes including the terminator. The dispatcher hands over an emptied
        text; the base leaves it empty. */
    virtual void getParameterLabel (VstInt32 index, char* label);
    virtual void getParameterDisplay (VstInt32 index, char* text);
    virtual void getParameterName (VstInt32 index, char* text);

    /** effCanBeAutomated; true in the base. */
    virtual bool canParameterBeAutomated (VstInt32 index);

    /** effString2Parameter: sets the parameter from its text; false in the base. */
    virtual bool string2parameter (VstInt32 index, const char* text);

    //==============================================================================
    /** effGetChunk: sets *data to the effect's state block and answers its size in bytes. The
        block stays the effect's and must stay valid until the next getChunk. isPreset tells a
        program request (true) from a bank request. The base has no chunk and answers 0. */
    virtual VstInt32 getChunk (void** data, bool isPreset = false);

    /** effSetChunk: restores the state from a block of byteSize bytes that the host owns;
        answers 1 when taken. The dispatcher never passes a null block or a negative size.
        The base answers 0. */
    virtual VstInt32 setChunk (void* data, VstInt32 byteSize, bool isPreset = false);

    //==============================================================================
    /** The record's unique id. */
    virtual void setUniqueID (VstInt32 uniqueID);

    /** The record's channel counts. */
    virtual void setNumInputs (VstInt32 inputs);
    virtual void setNumOutputs (VstInt32 outputs);

    /** The parameter count, of this object and of the record alike. */
    virtual void setNumParams (VstInt32 numParams);

    /** The record's latency in samples. A host learns of a change through ioChanged. */
    virtual void setInitialDelay (VstInt32 delay);

    /** Sets or clears the record's flag that processReplacing may be called. */
    virtual void canProcessReplacing (bool state = true);

    /** Sets or clears the record's flag that the state travels as chunks. */
    virtual void programsAreChunks (bool state = true);

    /** Attaches an editor (the effect owns it from now on and deletes it when it dies) and sets
        the record's has-editor flag; null clears the flag. The previous editor is detached, not
        deleted: a derived effect that deletes its editor itself detaches it with
        setEditor (nullptr) first. */
    virtual void setEditor (AEffEditor* editor);

    /** The attached editor, or null. */
    AEffEditor* getEditor() const noexcept { return mEditor; }

    /** The record the host holds. */
    AEffect* getAeffect() noexcept { return &mRecord.effect; }

    /** The host's callback given at construction. */
    audioMasterCallback getAudioMaster() const noexcept { return mAudioMaster; }

protected:
    /** True for an index below the record's parameter count. */
    bool isParameterIndex (VstInt32 index) const noexcept;

    /** Calls the host; 0 without a host callback. */
    VstIntPtr callHost (VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);

    /** The record with the reserved tail that hosts may touch. */
    struct EffectRecord
    {
        AEffect effect;
        unsigned char reserved[KXVST2::kAEffectReservedBytes];
    };

    audioMasterCallback mAudioMaster = nullptr;
    AEffEditor* mEditor = nullptr;
    float mSampleRate = 44100.0f;
    VstInt32 mBlockSize = 1024;
    VstInt32 mNumPrograms = 0;
    VstInt32 mNumParams = 0;
    VstInt32 mCurProgram = 0;
    EffectRecord mRecord {};
};
