/*
 * Answers the host's questions and commands about an effect's parameters by looking up the
 * parameter object for an id and forwarding to it. Initialize stores the host services before
 * running EffectInit, and Uninitialize lets go of them again. A value change can take two calls:
 * SetParameterNormalizedValue hands it to the parameter object, which may only post a request, and
 * UpdateParameterNormalizedValue takes the value, counts the change and marks the id dirty for
 * GenerateCoefficients. Saving, sizing and comparing share BuildControlsChunk, while SetChunk
 * reads such entries back into the parameter objects.
 */
#include "platform/aax/AAX_CEffectParameters.h"

#include "platform/aax/AAX_ACF.h"
#include "platform/aax/AAX_CChunkDataParser.h"
#include "platform/aax/AAX_IParameter.h"

#include <cmath>
#include <cstring>

namespace
{
    // Makes a null output string mean that the caller does not want the text, so the getters below
    // need no check of their own.
    void setText (AAX_IString* out, const char* text)
    {
        if (out != nullptr)
            out->Set (text);
    }
}

AAX_CEffectParameters::AAX_CEffectParameters()
{
    AAX_ObjectCreated();
}

AAX_CEffectParameters::~AAX_CEffectParameters()
{
    AAX_ObjectDestroyed();
}

AAX_Result AAX_CEffectParameters::Initialize (AAX_IController* controller, AAX_IAutomationDelegate* automation,
                                              AAX_ITransport* transport)
{
    // A missing controller is refused before anything is stored; the automation delegate and the
    // transport may be null.
    if (controller == nullptr)
        return AAX_ERROR_NULL_OBJECT;

    mController = controller;
    mAutomation = automation;
    mTransport = transport;
    mParameterManager.SetAutomationDelegate (automation);
    // Runs last, so an override can already use Controller(), AutomationDelegate() and
    // Transport(), and its result becomes the result of Initialize.
    return EffectInit();
}

AAX_Result AAX_CEffectParameters::Uninitialize()
{
    // Detaches the automation delegate while the manager still has its parameter objects, and only
    // then drops them and the service pointers. The change counter is not reset.
    mParameterManager.SetAutomationDelegate (nullptr);
    mParameterManager.RemoveAllParameters();
    mController = nullptr;
    mAutomation = nullptr;
    mTransport = nullptr;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::NotificationReceived (AAX_CTypeID, const void*, uint32_t)
{
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetNumberOfParameters (int32_t* count) const
{
    if (count == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    *count = mParameterManager.NumParameters();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetMasterBypassParameter (AAX_IString* id) const
{
    setText (id, "");
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterIsAutomatable (AAX_CParamID id, bool* automatable) const
{
    const auto* p = mParameterManager.GetParameterByID (id);
    // Pattern of the getters that follow, GetParameter and GetParameterIndex aside: an unknown id
    // is an error that leaves the output untouched, and a null output is accepted, so a call can
    // serve just to test the id.
    if (p == nullptr)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    if (automatable)
        *automatable = p->IsAutomatable();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterNumberofSteps (AAX_CParamID id, int32_t* steps) const
{
    const auto* p = mParameterManager.GetParameterByID (id);
    if (p == nullptr)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    if (steps)
        *steps = static_cast<int32_t> (p->GetNumberOfSteps());
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterName (AAX_CParamID id, AAX_IString* name) const
{
    const auto* p = mParameterManager.GetParameterByID (id);
    if (p == nullptr)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    setText (name, p->GetName().Get());
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterNameOfLength (AAX_CParamID id, AAX_IString* name, int32_t length) const
{
    const auto* p = mParameterManager.GetParameterByID (id);
    if (p == nullptr)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    AAX_CString cut (p->GetName());
    cut.Truncate (length);
    setText (name, cut.Get());
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterDefaultNormalizedValue (AAX_CParamID id, double* value) const
{
    const auto* p = mParameterManager.GetParameterByID (id);
    if (p == nullptr)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    if (value)
        *value = p->GetNormalizedDefaultValue();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::SetParameterDefaultNormalizedValue (AAX_CParamID id, double value)
{
    auto* p = mParameterManager.GetParameterByID (id);
    if (p == nullptr)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    p->SetNormalizedDefaultValue (value);
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterType (AAX_CParamID id, AAX_EParameterType* type) const
{
    const auto* p = mParameterManager.GetParameterByID (id);
    if (p == nullptr)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    if (type)
        *type = p->GetType();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterOrientation (AAX_CParamID id, int32_t* orientation) const
{
    const auto* p = mParameterManager.GetParameterByID (id);
    if (p == nullptr)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    if (orientation)
        *orientation = p->GetOrientation();
    return AAX_SUCCESS;
}

// Unlike the getters above, writes the output for an unknown id too, as null, so a caller that
// ignores the result does not keep a stale pointer.
AAX_Result AAX_CEffectParameters::GetParameter (AAX_CParamID id, AAX_IParameter** parameter)
{
    auto* p = mParameterManager.GetParameterByID (id);
    if (parameter)
        *parameter = p;
    return p == nullptr ? AAX_ERROR_INVALID_PARAMETER_ID : AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterIndex (AAX_CParamID id, int32_t* index) const
{
    const int32_t i = mParameterManager.GetParameterIndex (id);
    if (index)
        *index = i;
    return i < 0 ? AAX_ERROR_INVALID_PARAMETER_ID : AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterIDFromIndex (int32_t index, AAX_IString* id) const
{
    const auto* p = mParameterManager.GetParameter (index);
    if (p == nullptr)
        return AAX_ERROR_INVALID_PARAMETER_INDEX;
    setText (id, p->GetIdentifier());
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterValueFromString (AAX_CParamID id, double* value, const AAX_IString& text) const
{
    const auto* p = mParameterManager.GetParameterByID (id);
    if (p == nullptr)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    double normalized = 0.0;
    // Text that cannot be read as a value still gives AAX_SUCCESS and leaves *value as it was, so
    // the caller must set it beforehand to notice.
    if (p->GetNormalizedValueFromString (AAX_CString (text.Get()), &normalized) && value != nullptr)
        *value = normalized;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterStringFromValue (AAX_CParamID id, double value, AAX_IString* text,
                                                               int32_t maxLength) const
{
    const auto* p = mParameterManager.GetParameterByID (id);
    if (p == nullptr)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    AAX_CString shown;
    p->GetValueStringFromNormalized (value, maxLength, &shown);
    setText (text, shown.Get());
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterValueString (AAX_CParamID id, AAX_IString* text, int32_t maxLength) const
{
    const auto* p = mParameterManager.GetParameterByID (id);
    if (p == nullptr)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    AAX_CString shown;
    p->GetValueString (maxLength, &shown);
    setText (text, shown.Get());
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterNormalizedValue (AAX_CParamID id, double* value) const
{
    const auto* p = mParameterManager.GetParameterByID (id);
    if (p == nullptr)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    if (value)
        *value = p->GetNormalizedValue();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::SetParameterNormalizedValue (AAX_CParamID id, double value)
{
    auto* p = mParameterManager.GetParameterByID (id);
    if (p == nullptr)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    // With an AAX_CParameter that is automatable and has a delegate this only posts a request, and
    // the stored value stays the old one until UpdateParameterNormalizedValue is called.
    p->SetNormalizedValue (value);
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::TouchParameter (AAX_CParamID id)
{
    auto* p = mParameterManager.GetParameterByID (id);
    if (p == nullptr)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    p->Touch();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::ReleaseParameter (AAX_CParamID id)
{
    auto* p = mParameterManager.GetParameterByID (id);
    if (p == nullptr)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    p->Release();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::UpdateParameterNormalizedValue (AAX_CParamID id, double value, AAX_EUpdateSource)
{
    auto* p = mParameterManager.GetParameterByID (id);
    if (p == nullptr)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    // Stores the value before setting the mark; in the reverse order a dispatch in between could
    // use up the mark while the old value is still in place. The source of the update makes no
    // difference here.
    p->UpdateNormalizedValue (value);
    ++mNumberOfChanges;
    mPacketDispatcher.SetDirty (id, true);
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GenerateCoefficients()
{
    // The empty handler sends nothing and only clears the marks; an effect with packets to post
    // overrides this and passes its own handler.
    mPacketDispatcher.Dispatch (nullptr);
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::ResetFieldData (AAX_CFieldIndex, void* data, uint32_t size) const
{
    if (data != nullptr && size > 0)
        std::memset (data, 0, size);
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetNumberOfChunks (int32_t* count) const
{
    if (count == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    *count = 1;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetChunkIDFromIndex (int32_t index, AAX_CTypeID* chunkId) const
{
    // Index 0 is the sole valid one, in step with the count of 1 from GetNumberOfChunks; an
    // override that adds chunks must extend both, along with the id checks in the other chunk
    // methods.
    if (index != 0)
        return AAX_ERROR_INVALID_CHUNK_INDEX;
    if (chunkId)
        *chunkId = AAX_ControlsChunkID;
    return AAX_SUCCESS;
}

void AAX_CEffectParameters::BuildControlsChunk (AAX_CChunkDataParser& parser) const
{
    parser.Clear();
    for (int32_t i = 0; i < mParameterManager.NumParameters(); ++i)
    {
        const auto* p = mParameterManager.GetParameter (i);
        if (IsParameterFilteredOnSave (p->GetIdentifier()))
            continue;

        bool b = false; int32_t n = 0; float f = 0.0f; double d = 0.0;
        // An AAX_CParameter answers only the getter of its own type, so one branch at most is
        // taken for it. A float widens to double without loss and a bool is stored as 0 or 1, so
        // doubles and 32-bit integers cover all four types.
        if (p->GetValueAsFloat (&f))
            parser.AddDouble (p->GetIdentifier(), f);
        else if (p->GetValueAsInt32 (&n))
            parser.AddInt32 (p->GetIdentifier(), n);
        else if (p->GetValueAsBool (&b))
            parser.AddInt32 (p->GetIdentifier(), b ? 1 : 0);
        else if (p->GetValueAsDouble (&d))
            parser.AddDouble (p->GetIdentifier(), d);
    }
}

AAX_Result AAX_CEffectParameters::GetChunkSize (AAX_CTypeID chunkId, uint32_t* size) const
{
    if (size)
        *size = 0;
    if (chunkId != AAX_ControlsChunkID)
        return AAX_ERROR_INVALID_CHUNK_ID;
    AAX_CChunkDataParser parser;
    // Collects the entries the same way as GetChunk; the parameter set and the save filter should
    // not change between the two calls, or the size may no longer fit the chunk.
    BuildControlsChunk (parser);
    if (size)
        *size = static_cast<uint32_t> (parser.GetDataSize());
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetChunk (AAX_CTypeID chunkId, AAX_SPlugInChunk* chunk) const
{
    if (chunkId != AAX_ControlsChunkID)
        return AAX_ERROR_INVALID_CHUNK_ID;
    if (chunk == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    AAX_CChunkDataParser parser;
    BuildControlsChunk (parser);
    parser.WriteChunk (chunk);
    chunk->fChunkID = chunkId;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::SetChunk (AAX_CTypeID chunkId, const AAX_SPlugInChunk* chunk)
{
    if (chunkId != AAX_ControlsChunkID)
        return AAX_ERROR_INVALID_CHUNK_ID;

    // All or nothing: a chunk that does not parse changes no value.
    AAX_CChunkDataParser parser;
    if (! parser.LoadChunk (chunk))
        return AAX_ERROR_INVALID_ARGUMENT;

    for (const auto& entry : parser.GetEntries())
    {
        auto* p = mParameterManager.GetParameterByID (entry.id.c_str());
        // Entries with an unknown id, a filtered id or a NaN or infinite value are passed over,
        // and parameters the chunk does not name keep their value.
        if (p == nullptr || IsParameterFilteredOnSave (entry.id.c_str()) || ! std::isfinite (entry.value))
            continue;
        // The first setter that accepts the value ends the chain. For a bool AAX_CParameter the
        // float and int32 setters return false, then SetValueWithBool takes a stored 1 as true.
        // These setters go through SetNormalizedValue, so automatable parameters with a delegate
        // change by request.
        p->SetValueWithFloat (static_cast<float> (entry.value))
            || p->SetValueWithInt32 (static_cast<int32_t> (entry.value))
            || p->SetValueWithBool (entry.value != 0.0)
            || p->SetValueWithDouble (entry.value);
    }
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::CompareActiveChunk (const AAX_SPlugInChunk* chunk, bool* isEqual) const
{
    if (isEqual == nullptr || chunk == nullptr)
        return AAX_ERROR_NULL_OBJECT;

    *isEqual = true;
    // A chunk with another id counts as equal, because the controls have nothing to compare it
    // with.
    if (chunk->fChunkID != AAX_ControlsChunkID)
        return AAX_SUCCESS;

    AAX_CChunkDataParser current, given;
    BuildControlsChunk (current);
    if (! given.LoadChunk (chunk))
    {
        *isEqual = false;
        return AAX_SUCCESS;
    }

    // Walks the entries of the current state, so ids found only in the given chunk do not affect
    // the answer.
    for (const auto& entry : current.GetEntries())
    {
        double d = 0.0; int32_t n = 0;
        const bool found = entry.type == AAX_CChunkDataParser::kDouble ? given.FindDouble (entry.id.c_str(), &d)
                                                                       : given.FindInt32 (entry.id.c_str(), &n);
        const double value = entry.type == AAX_CChunkDataParser::kDouble ? d : n;
        // Compares without a tolerance: a given 0.5 against a current 0.501 already counts as
        // different, and so does an entry that is not found.
        if (! found || value != entry.value)
        {
            *isEqual = false;
            break;
        }
    }
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetNumberOfChanges (int32_t* changes) const
{
    if (changes == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    *changes = mNumberOfChanges.load();
    return AAX_SUCCESS;
}

// The base knows no curves, so both curve calls refuse whatever type is asked; an effect that
// draws one overrides the two together.
AAX_Result AAX_CEffectParameters::GetCurveData (AAX_CTypeID, const float*, uint32_t, float*) const
{
    return AAX_ERROR_UNKNOWN_CURVE_TYPE;
}

AAX_Result AAX_CEffectParameters::GetCustomData (AAX_CTypeID, uint32_t, void*, uint32_t* written) const
{
    if (written)
        *written = 0;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetCurveDataDisplayRange (AAX_CTypeID, float*, float*, float*, float*) const
{
    return AAX_ERROR_UNKNOWN_CURVE_TYPE;
}

// The filter works in both directions: a listed id is left out by BuildControlsChunk and ignored
// by SetChunk. Null is ignored, as a std::string cannot be built from it.
void AAX_CEffectParameters::FilterParameterIDOnSave (AAX_CParamID id)
{
    if (id != nullptr)
        mFilteredParameters.insert (id);
}

bool AAX_CEffectParameters::IsParameterFilteredOnSave (AAX_CParamID id) const
{
    return id != nullptr && mFilteredParameters.count (id) != 0;
}
