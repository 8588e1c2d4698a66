#pragma once

#include "core/parameters/KXParameterDescriptor.h"
#include "core/parameters/KXParameterSetAuxEntry.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class KXGenericPreset;

/**
    The framework's side of an AAX effect: a mix-in beside the AAX effect-parameters base that
    gives product code access by four-character code to the effect's parameters and to the
    host's facilities (sample rate, stem formats, coefficient packets, capture buffers, a dirty
    flag for the coefficients).

    The mix-in's own bodies answer neutrally (0.0, false, nothing); QRAAdapter_AAX_CEffectParameters
    supplies the ones that need the host or the AAX parameter objects. The deriving effect sets
    the descriptor and aux-entry tables before initialisation.

    Threads: the dirty flag is atomic, because host automation threads set it while another
    host thread generates coefficients. Everything else is set up on the host's main thread.
*/
class KXEffectParameters
{
public:
    /** Bytes of one capture buffer: a write position and a ring of 2176 floats. */
    static constexpr uint32_t kCaptureBytesPerChannel = 8708;

    /** An aux entry's state record (28 bytes): its index, the rest zero. */
    struct AuxState
    {
        uint32_t index = 0;
        uint32_t words[6] = {};
    };
    static_assert (sizeof (AuxState) == 28, "aux state records are 28 bytes");

    /** The answer of the index and id getters for something unknown. */
    static constexpr uint32_t kNotFound = 0xFFFFFFFFu;

    KXEffectParameters();
    virtual ~KXEffectParameters();

    KXEffectParameters (const KXEffectParameters&) = delete;
    KXEffectParameters& operator= (const KXEffectParameters&) = delete;

    //==============================================================================
    /** Replaces the cached state with a copy of preset (null clears it). */
    virtual void setGenericPreset (const KXGenericPreset* preset);
    /** The cached state, or null. */
    virtual KXGenericPreset* getGenericPreset();

    /** @name Values by code; the mix-in has no parameter objects: reads answer 0.0, writes
        and gestures do nothing. */
    virtual void setParameterValueByCode (uint32_t code, double value);
    virtual double getParameterValueByCode (uint32_t code);
    virtual double getParameterValueByIndex (int32_t index);
    virtual bool getBypass();
    virtual void setBypass (bool bypassed);
    virtual void touchParameterByCode (uint32_t code);
    virtual void releaseParameterByCode (uint32_t code);

    /** @name Host facilities; without a host: 0.0, -20004 (no controller), 0. */
    virtual double getSampleRate();
    virtual int32_t postPacket (const void* data, uint32_t size);
    virtual uint32_t getInputStemFormat();
    virtual uint32_t getOutputStemFormat();
    virtual int32_t getInputChannelCount();
    virtual int32_t getOutputChannelCount();

    /** Reserved; does nothing. */
    virtual void reservedEffectHook();
    /** Host index to parameter index and back: the same number in this framework. */
    virtual int32_t hostIndexToParameterIndex (int32_t index);
    virtual int32_t parameterIndexToHostIndex (int32_t index);

    //==============================================================================
    /** @name The descriptor table */
    virtual int32_t getNumParameters();
    virtual float getParameterValueByIndexAsFloat (int32_t index);
    virtual double getParameterMinimum (uint32_t code);
    virtual double getParameterMaximum (uint32_t code);
    virtual double getParameterDefault (uint32_t code);
    /** The row's display scale (1.0 for an unknown code). */
    virtual double getParameterTaper (uint32_t code);
    /** The row's step (1.0 for an unknown code). */
    virtual double getParameterResolution (uint32_t code);
    virtual const char* const* getParameterValueNames (uint32_t code);
    virtual const char* getParameterName (uint32_t code);
    virtual const KXParameterDescriptor* getParameterDescriptor (uint32_t code);
    /** The row index of code; kNotFound when absent. */
    virtual uint32_t getParameterIndex (uint32_t code);
    /** The code of row index; kNotFound outside the table. */
    virtual uint32_t getParameterID (int32_t index);
    virtual int32_t getNumParameterIDs();
    /** Entry i of the code list; kNotFound past its end. */
    virtual uint32_t getParameterIDAt (int32_t i);

    /** @name Aux-entry states */
    virtual uint32_t findAuxStateIndex (uint32_t code);
    /** Record i, or null when i is outside the records. */
    virtual AuxState* getAuxState (int32_t i);
    virtual int32_t getNumAuxStates();

    //==============================================================================
    virtual bool getFlagB();
    virtual bool getFlagA();
    virtual void setFlagB (bool on);
    virtual void setFlagA (bool on);

    /** Marks the coefficients dirty when a descriptor table is set. */
    virtual void markDirty();

    /** kCaptureBytesPerChannel bytes per capture channel, or null without channels. */
    virtual uint8_t* getCaptureBuffers();

    /** Leaves exactly 'mbyp' out of the controls-chunk comparison. */
    virtual void clearParameterMaps();

    /** The code list = the descriptor rows' codes in row order. */
    virtual void rebuildParameterIDList();

    //==============================================================================
    /** Makes n zeroed capture buffers when n differs from the current count. */
    void setCaptureChannels (int32_t n);
    int32_t getCaptureChannels() const noexcept { return mCaptureChannels; }

    /** Makes n aux-state records (when n changed) and maps the aux entries' codes to them. */
    void buildAuxEntryStates (int32_t n);

    /** Leaves code out of the controls-chunk comparison. */
    void excludeParameterId (uint32_t code);
    bool isParameterIdExcluded (const std::string& id) const { return mExcludedIds.count (id) != 0; }
    bool isParameterCodeExcluded (uint32_t code) const { return mExcludedCodes.count (code) != 0; }

    bool isDirty() const noexcept { return mDirty.load(); }

protected:
    /** The row with code, or null. */
    const KXParameterDescriptor* findDescriptor (uint32_t code);

    const KXParameterSetAuxEntry* mAuxEntries = nullptr;
    int32_t mAuxEntryCount = 0;
    int32_t mAuxStateCount = 0;
    const KXParameterDescriptor* mDescriptors = nullptr;
    int32_t mDescriptorCount = 0;
    std::map<uint32_t, int32_t> mIndexByCode;
    std::map<uint32_t, int32_t> mAuxIndexByCode;
    std::unique_ptr<KXGenericPreset> mGenericPreset;
    bool mFlagA = false;
    bool mFlagB = false;
    int32_t mBypassIndex = -1;
    /** Coefficients must be regenerated. Set from any host thread; cleared by the generator. */
    std::atomic<bool> mDirty { false };
    int32_t mCoefficientField = 0;
    int32_t mCaptureChannels = 0;
    std::vector<uint8_t> mCaptureBuffers;
    std::vector<AuxState> mAuxStates;
    std::map<std::string, uint32_t> mExcludedIds;
    std::set<uint32_t> mExcludedCodes;
    std::vector<uint32_t> mParameterIds;
};
