#pragma once

#include "platform/aax/AAX_IString.h"
#include "platform/aax/AAX_SPlugInChunk.h"
#include "platform/aax/AAX_Types.h"

class AAX_IAutomationDelegate;
class AAX_IController;
class AAX_IParameter;
class AAX_ITransport;

/** The effect-parameters object of one inserted effect, as the host calls it: set-up,
    parameters by id, coefficient generation, the algorithm's private data and state chunks.
    The host calls Initialize before anything else and Uninitialize before deleting it. */
class AAX_IEffectParameters
{
public:
    virtual ~AAX_IEffectParameters() = default;

    /** Connects the host's services (automation and transport may be null) and initialises. */
    virtual AAX_Result Initialize (AAX_IController* controller, AAX_IAutomationDelegate* automation,
                                   AAX_ITransport* transport) = 0;
    virtual AAX_Result Uninitialize() = 0;
    virtual AAX_Result NotificationReceived (AAX_CTypeID type, const void* data, uint32_t size) = 0;

    virtual AAX_Result GetNumberOfParameters (int32_t* count) const = 0;
    virtual AAX_Result GetMasterBypassParameter (AAX_IString* id) const = 0;
    virtual AAX_Result GetParameterIsAutomatable (AAX_CParamID id, bool* automatable) const = 0;
    virtual AAX_Result GetParameterNumberofSteps (AAX_CParamID id, int32_t* steps) const = 0;
    virtual AAX_Result GetParameterName (AAX_CParamID id, AAX_IString* name) const = 0;
    virtual AAX_Result GetParameterNameOfLength (AAX_CParamID id, AAX_IString* name, int32_t length) const = 0;
    virtual AAX_Result GetParameterDefaultNormalizedValue (AAX_CParamID id, double* value) const = 0;
    virtual AAX_Result SetParameterDefaultNormalizedValue (AAX_CParamID id, double value) = 0;
    virtual AAX_Result GetParameterType (AAX_CParamID id, AAX_EParameterType* type) const = 0;
    virtual AAX_Result GetParameterOrientation (AAX_CParamID id, int32_t* orientation) const = 0;
    virtual AAX_Result GetParameter (AAX_CParamID id, AAX_IParameter** parameter) = 0;
    virtual AAX_Result GetParameterIndex (AAX_CParamID id, int32_t* index) const = 0;
    virtual AAX_Result GetParameterIDFromIndex (int32_t index, AAX_IString* id) const = 0;
    virtual AAX_Result GetParameterValueFromString (AAX_CParamID id, double* value, const AAX_IString& text) const = 0;
    virtual AAX_Result GetParameterStringFromValue (AAX_CParamID id, double value, AAX_IString* text,
                                                    int32_t maxLength) const = 0;
    virtual AAX_Result GetParameterValueString (AAX_CParamID id, AAX_IString* text, int32_t maxLength) const = 0;
    virtual AAX_Result GetParameterNormalizedValue (AAX_CParamID id, double* value) const = 0;
    virtual AAX_Result SetParameterNormalizedValue (AAX_CParamID id, double value) = 0;
    virtual AAX_Result TouchParameter (AAX_CParamID id) = 0;
    virtual AAX_Result ReleaseParameter (AAX_CParamID id) = 0;
    /** The host's delivery of a value (automation, control surface, a set request). */
    virtual AAX_Result UpdateParameterNormalizedValue (AAX_CParamID id, double value, AAX_EUpdateSource source) = 0;

    /** Posts the pending coefficient packets to the algorithm's ports. */
    virtual AAX_Result GenerateCoefficients() = 0;
    /** Fills size bytes of private data of field for a new algorithm instance. */
    virtual AAX_Result ResetFieldData (AAX_CFieldIndex field, void* data, uint32_t size) const = 0;

    virtual AAX_Result GetNumberOfChunks (int32_t* count) const = 0;
    virtual AAX_Result GetChunkIDFromIndex (int32_t index, AAX_CTypeID* chunkId) const = 0;
    virtual AAX_Result GetChunkSize (AAX_CTypeID chunkId, uint32_t* size) const = 0;
    virtual AAX_Result GetChunk (AAX_CTypeID chunkId, AAX_SPlugInChunk* chunk) const = 0;
    virtual AAX_Result SetChunk (AAX_CTypeID chunkId, const AAX_SPlugInChunk* chunk) = 0;
    virtual AAX_Result CompareActiveChunk (const AAX_SPlugInChunk* chunk, bool* isEqual) const = 0;
    /** Counts the changes the effect took, so the host can tell a changed state. */
    virtual AAX_Result GetNumberOfChanges (int32_t* changes) const = 0;

    virtual AAX_Result GetCurveData (AAX_CTypeID curveType, const float* inputs, uint32_t count, float* outputs) const = 0;
    virtual AAX_Result GetCustomData (AAX_CTypeID dataBlockId, uint32_t size, void* data, uint32_t* written) const = 0;
    virtual AAX_Result GetCurveDataDisplayRange (AAX_CTypeID curveType, float* xMin, float* xMax,
                                                 float* yMin, float* yMax) const = 0;
};
