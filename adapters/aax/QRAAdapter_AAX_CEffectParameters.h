#pragma once

#include "shell/editors/aax/KXAAXCallGate.h"
#include "adapters/aax/KXAAXGatedAutomation.h"
#include "adapters/aax/KXEffectParameters.h"
#include "platform/aax/AAX_CEffectParameters.h"
#include "platform/aax/AAX_CString.h"

#include <cstdint>
#include <mutex>
#include <vector>

class AAX_IParameter;

/**
    The framework's generic base of an AAX effect: the AAX effect-parameters base combined with
    the KXEffectParameters mix-in.

    From the deriving class's descriptor table it builds one AAX parameter object per row (row 0,
    the table's master bypass, is replaced by the base's own "MasterBypassID" object), with a
    taper and a display delegate chosen by the row's taper. Its state is one cached generic
    preset, served as chunk 'kxps' beside the layer's controls chunk 'elck'.

    It supplies the mix-in's host facilities (sample rate, stem formats, packet posts) from the
    host's controller, and its value operations from the parameter objects; without an object
    for a code they answer 0.0 and do nothing.

    Chunks: the host asks GetChunkSize and then GetChunk. The bytes are made once in GetChunkSize
    and served by the GetChunk that follows, so both agree even when the state changes in
    between; GetChunk refuses to write more bytes than the chunk's declared size (fSize, the
    host's room).

    Threads: every call into the host's controller, automation delegate or transport goes through
    mHostCalls, which Initialize opens and Uninitialize closes: once Uninitialize returns, none
    is running and none comes later. The parameter objects call the automation delegate they are
    given (touch, release, a value set by code or by the bypass, a delivery's current value): they
    are given the host's delegate behind mHostCalls (KXAAXGatedAutomation), never the host's own.
*/
class QRAAdapter_AAX_CEffectParameters : public AAX_CEffectParameters, public KXEffectParameters
{
public:
    /** The state chunk id, 'kxps'. */
    static constexpr AAX_CTypeID kStateChunkID = 0x6B787073u;

    /** Id and name of the base's master-bypass object. */
    static constexpr const char* kMasterBypassID = "MasterBypassID";

    QRAAdapter_AAX_CEffectParameters();
    ~QRAAdapter_AAX_CEffectParameters() override;

    //==============================================================================
    /** @name Mix-in operations supplied from the AAX objects and the host */
    void setParameterValueByCode (uint32_t code, double value) override;
    double getParameterValueByCode (uint32_t code) override;
    double getParameterValueByIndex (int32_t index) override;
    bool getBypass() override;
    void setBypass (bool bypassed) override;
    void touchParameterByCode (uint32_t code) override;
    void releaseParameterByCode (uint32_t code) override;
    /** The controller's rate; 44100.0 when it reports 0 or there is no controller. */
    double getSampleRate() override;
    /** The controller's PostPacket to the coefficient field; -20004 without a controller. */
    int32_t postPacket (const void* data, uint32_t size) override;
    uint32_t getInputStemFormat() override;
    uint32_t getOutputStemFormat() override;
    int32_t getInputChannelCount() override;
    int32_t getOutputChannelCount() override;

    //==============================================================================
    /** @name Comparison rules of the controls chunk */
    virtual bool isMasterBypassId (const char* id);
    virtual bool boolValuesEqual (const char* id, int32_t version, bool a, bool b);
    virtual bool intValuesEqual (const char* id, int32_t version, int32_t a, int32_t b);
    /** Equal within 0.005. */
    virtual bool floatValuesEqual (const char* id, int32_t version, float a, float b);

    //==============================================================================
    /** Opens the way into the host's objects, then keeps them and builds the effect. */
    AAX_Result Initialize (AAX_IController* controller, AAX_IAutomationDelegate* automation, AAX_ITransport* transport) override;
    /** Closes the way into the host's objects (waiting for calls in progress on other threads),
        then lets them go. */
    AAX_Result Uninitialize() override;

    AAX_Result UpdateParameterNormalizedValue (AAX_CParamID id, double value, AAX_EUpdateSource source) override;
    AAX_Result GetNumberOfChunks (int32_t* count) const override;
    AAX_Result GetChunkIDFromIndex (int32_t index, AAX_CTypeID* chunkId) const override;
    AAX_Result GetChunkSize (AAX_CTypeID chunkId, uint32_t* size) const override;
    AAX_Result GetChunk (AAX_CTypeID chunkId, AAX_SPlugInChunk* chunk) const override;
    AAX_Result SetChunk (AAX_CTypeID chunkId, const AAX_SPlugInChunk* chunk) override;
    AAX_Result CompareActiveChunk (const AAX_SPlugInChunk* chunk, bool* isEqual) const override;

protected:
    /** Builds the parameter objects from the descriptor table, with the host's automation
        delegate behind the gate. */
    AAX_Result EffectInit() override;

    /** The tables the deriving class sets before initialisation (not owned). */
    void setDescriptorTable (const KXParameterDescriptor* rows, int32_t count);
    void setAuxEntryTable (const KXParameterSetAuxEntry* rows, int32_t count);
    /** The aux-state count EffectInit builds. */
    void setRequestedAuxStateCount (int32_t count) { mRequestedAuxStateCount = count; }

    /** The AAX parameter object of code (by its four-character text), or null. */
    AAX_IParameter* findParameterObject (uint32_t code) const;

    /** The bytes of chunk 'kxps' as they are now: a state chunk's preset stream. Null preset
        record means no data. Called by GetChunkSize; answers false when the stream cannot be
        made. */
    virtual bool buildStateChunkData (std::vector<uint8_t>& bytes) const;

    /** Serves the state chunk: bytes made by the last GetChunkSize when it was for the state
        chunk, else fresh ones. Shared by the deriving effect. */
    AAX_Result serveStateChunk (AAX_SPlugInChunk* chunk) const;
    /** Makes and keeps the bytes for the next GetChunk; answers their size. */
    AAX_Result prepareStateChunk (uint32_t* size) const;

    AAX_CString mMasterBypassId;

    /** The way into the host's objects from any thread (see Threads). */
    KXAAXCallGate mHostCalls;
    /** The host's automation delegate as the parameter objects reach it. */
    KXAAXGatedAutomation mGatedAutomation { *this, mHostCalls };

private:
    int32_t mRequestedAuxStateCount = 0;

    mutable std::mutex mChunkLock;
    mutable std::vector<uint8_t> mPreparedChunk;
    mutable bool mChunkPrepared = false;
};
