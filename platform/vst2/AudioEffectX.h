#pragma once

#include "platform/vst2/AudioEffect.h"

/**
    A VST2 effect with the 2.x extensions: the host services an effect calls (edit gestures,
    I/O changes, time information, host capabilities) and the further questions a host asks
    (speaker arrangements, parameter properties, names, bypass, tail, category, capabilities and
    vendor-specific calls).

    Its dispatcher handles the extension opcodes and passes every other one to AudioEffect's.
*/
class AudioEffectX : public AudioEffect
{
public:
    AudioEffectX (audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);

    ~AudioEffectX() override;

    VstIntPtr dispatcher (VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) override;

    //==============================================================================
    /** Tells the host that the user starts changing a parameter (audioMasterBeginEdit); true
        when the host acknowledged it. An index outside the record's parameter count is not
        passed on (false), as hosts index their tables with it; the same holds for endEdit. */
    virtual bool beginEdit (VstInt32 index);

    /** Tells the host that the user stopped changing a parameter (audioMasterEndEdit). */
    virtual bool endEdit (VstInt32 index);

    /** Tells the host that the channel counts or the initial delay of the record changed
        (audioMasterIOChanged); true when the host took it. */
    virtual bool ioChanged();

    /** Tells the host that parameter values changed beyond what it was told one by one, so that
        it reads them all again (audioMasterUpdateDisplay); true when the host took it. */
    virtual bool updateDisplay();

    /** Asks the host for its transport (audioMasterGetTime). filter names the kVst...Valid
        fields wanted. Answers the host's record, which stays valid during the current call from
        the host only, or null when the host gives none. Only the fields up to flags are
        common to every host's layout. */
    virtual VstTimeInfo* getTimeInfo (VstInt32 filter);

    /** Asks the host to make the editor window width x height (audioMasterSizeWindow); true
        when the host did. */
    virtual bool sizeWindow (VstInt32 width, VstInt32 height);

    /** Asks the host whether it can do something (audioMasterCanDo): 1 yes, -1 no, 0 unknown. */
    virtual VstInt32 canHostDo (const char* text);

    //==============================================================================
    /** effSetSpeakerArrangement: the host proposes the arrangements (either may be null);
        true when the effect takes both. False in the base. */
    virtual bool setSpeakerArrangement (VstSpeakerArrangement* input, VstSpeakerArrangement* output);

    /** effGetSpeakerArrangement: points *input and *output at the effect's arrangements, which
        stay the effect's. The base has none: both null, false. */
    virtual bool getSpeakerArrangement (VstSpeakerArrangement** input, VstSpeakerArrangement** output);

    /** effGetParameterProperties: fills properties (zeroed by the dispatcher); false in the base. */
    virtual bool getParameterProperties (VstInt32 index, KXVST2::VstParameterProperties* properties);

    /** effSetBypass: true when the effect bypasses itself as asked; false in the base. */
    virtual bool setBypass (bool onOff);

    /** effGetEffectName (at most kVstMaxEffectNameLen bytes), effGetVendorString and
        effGetProductString (at most 64 bytes each), terminator included. The dispatcher hands
        over emptied texts; the base answers false. */
    virtual bool getEffectName (char* name);
    virtual bool getVendorString (char* text);
    virtual bool getProductString (char* text);

    /** effGetVendorVersion; 0 in the base. */
    virtual VstInt32 getVendorVersion();

    /** effGetVstVersion: the interface version this layer implements, 2400. */
    virtual VstInt32 getVstVersion();

    /** effVendorSpecific: host extensions; 0 in the base. */
    virtual VstIntPtr vendorSpecific (VstInt32 index, VstIntPtr value, void* ptr, float opt);

    /** effCanDo: 1 yes, -1 no, 0 unknown (0 in the base). Hosts read the low 32 bits. */
    virtual VstInt32 canDo (const char* text);

    /** effGetTailSize in samples; 0 (unknown) in the base. */
    virtual VstInt32 getGetTailSize();

    /** effGetPlugCategory: synth when the record's synth flag is set, else unknown. */
    virtual VstInt32 getPlugCategory();

    //==============================================================================
    /** Replaces *arrangement by a new, zeroed one with numChannels speakers (room for at least
        kVstInlineSpeakers, so hosts that read the record at its classic size stay inside it).
        False, and *arrangement untouched, for a negative count or when memory runs out. */
    virtual bool allocateArrangement (VstSpeakerArrangement** arrangement, VstInt32 numChannels);

    /** Frees *arrangement (one from allocateArrangement or null) and sets it to null. */
    virtual bool deallocateArrangement (VstSpeakerArrangement** arrangement);

    /** Copies one speaker record; false when either is null. */
    virtual bool copySpeaker (VstSpeakerProperties* to, const VstSpeakerProperties* from);

    /** Makes *to a copy of from (type, count and speakers), allocated to from's count. False,
        and *to untouched, when from is null, its count is negative or memory runs out. */
    virtual bool matchArrangement (VstSpeakerArrangement** to, const VstSpeakerArrangement* from);
};
