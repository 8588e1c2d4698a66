#pragma once

#include "platform/aax/AAX_CPacketDispatcher.h"
#include "platform/aax/AAX_CParameterManager.h"
#include "platform/aax/AAX_IEffectParameters.h"

#include <atomic>
#include <set>
#include <string>

/** Base of an effect-parameters object: it keeps the host's services, a parameter manager of
    parameter objects, a packet dispatcher and a change counter, and answers every call from
    the parameter objects. An effect derives from it, builds its objects in EffectInit and
    replaces what it does differently.

    Chunks: the base offers one chunk, the controls chunk ('elck'), holding the values of every
    parameter object not filtered with FilterParameterIDOnSave.
*/
class AAX_CEffectParameters : public AAX_IEffectParameters
{
public:
    AAX_CEffectParameters();
    ~AAX_CEffectParameters() override;

    AAX_Result Initialize (AAX_IController* controller, AAX_IAutomationDelegate* automation,
                           AAX_ITransport* transport) override;
    AAX_Result Uninitialize() override;
    AAX_Result NotificationReceived (AAX_CTypeID type, const void* data, uint32_t size) override;

    AAX_Result GetNumberOfParameters (int32_t* count) const override;
    AAX_Result GetMasterBypassParameter (AAX_IString* id) const override;
    AAX_Result GetParameterIsAutomatable (AAX_CParamID id, bool* automatable) const override;
    AAX_Result GetParameterNumberofSteps (AAX_CParamID id, int32_t* steps) const override;
    AAX_Result GetParameterName (AAX_CParamID id, AAX_IString* name) const override;
    AAX_Result GetParameterNameOfLength (AAX_CParamID id, AAX_IString* name, int32_t length) const override;
    AAX_Result GetParameterDefaultNormalizedValue (AAX_CParamID id, double* value) const override;
    AAX_Result SetParameterDefaultNormalizedValue (AAX_CParamID id, double value) override;
    AAX_Result GetParameterType (AAX_CParamID id, AAX_EParameterType* type) const override;
    AAX_Result GetParameterOrientation (AAX_CParamID id, int32_t* orientation) const override;
    AAX_Result GetParameter (AAX_CParamID id, AAX_IParameter** parameter) override;
    AAX_Result GetParameterIndex (AAX_CParamID id, int32_t* index) const override;
    AAX_Result GetParameterIDFromIndex (int32_t index, AAX_IString* id) const override;
    AAX_Result GetParameterValueFromString (AAX_CParamID id, double* value, const AAX_IString& text) const override;
    AAX_Result GetParameterStringFromValue (AAX_CParamID id, double value, AAX_IString* text, int32_t maxLength) const override;
    AAX_Result GetParameterValueString (AAX_CParamID id, AAX_IString* text, int32_t maxLength) const override;
    AAX_Result GetParameterNormalizedValue (AAX_CParamID id, double* value) const override;
    AAX_Result SetParameterNormalizedValue (AAX_CParamID id, double value) override;
    AAX_Result TouchParameter (AAX_CParamID id) override;
    AAX_Result ReleaseParameter (AAX_CParamID id) override;
    AAX_Result UpdateParameterNormalizedValue (AAX_CParamID id, double value, AAX_EUpdateSource source) override;

    AAX_Result GenerateCoefficients() override;
    AAX_Result ResetFieldData (AAX_CFieldIndex field, void* data, uint32_t size) const override;

    AAX_Result GetNumberOfChunks (int32_t* count) const override;
    AAX_Result GetChunkIDFromIndex (int32_t index, AAX_CTypeID* chunkId) const override;
    AAX_Result GetChunkSize (AAX_CTypeID chunkId, uint32_t* size) const override;
    AAX_Result GetChunk (AAX_CTypeID chunkId, AAX_SPlugInChunk* chunk) const override;
    AAX_Result SetChunk (AAX_CTypeID chunkId, const AAX_SPlugInChunk* chunk) override;
    AAX_Result CompareActiveChunk (const AAX_SPlugInChunk* chunk, bool* isEqual) const override;
    AAX_Result GetNumberOfChanges (int32_t* changes) const override;

    AAX_Result GetCurveData (AAX_CTypeID curveType, const float* inputs, uint32_t count, float* outputs) const override;
    AAX_Result GetCustomData (AAX_CTypeID dataBlockId, uint32_t size, void* data, uint32_t* written) const override;
    AAX_Result GetCurveDataDisplayRange (AAX_CTypeID curveType, float* xMin, float* xMax, float* yMin, float* yMax) const override;

    /** The host's services; null before Initialize and after Uninitialize. Readable from any
        thread (Uninitialize clears them on the host's thread); whether the object behind one is
        still the host's to call is the effect's to order. */
    AAX_IController* Controller() const noexcept { return mController.load(); }
    AAX_IAutomationDelegate* AutomationDelegate() const noexcept { return mAutomation.load(); }
    AAX_ITransport* Transport() const noexcept { return mTransport.load(); }

protected:
    /** Builds the effect once the host's services are known. */
    virtual AAX_Result EffectInit() { return AAX_SUCCESS; }

    /** Leaves a parameter object out of the controls chunk. */
    void FilterParameterIDOnSave (AAX_CParamID id);
    bool IsParameterFilteredOnSave (AAX_CParamID id) const;
    const std::set<std::string>& GetFilteredParameterIDs() const noexcept { return mFilteredParameters; }

    /** Fills the parser with the values of every parameter object not filtered. */
    void BuildControlsChunk (class AAX_CChunkDataParser& parser) const;

    AAX_CParameterManager mParameterManager;
    AAX_CPacketDispatcher mPacketDispatcher;
    /** Changes taken since creation (GetNumberOfChanges); host threads count concurrently. */
    std::atomic<int32_t> mNumberOfChanges { 0 };

private:
    std::atomic<AAX_IController*> mController { nullptr };
    std::atomic<AAX_IAutomationDelegate*> mAutomation { nullptr };
    std::atomic<AAX_ITransport*> mTransport { nullptr };
    std::set<std::string> mFilteredParameters;
};
