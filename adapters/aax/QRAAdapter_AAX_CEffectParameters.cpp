/*
 * Turns a table of descriptor rows into AAX parameter objects and lets the plug-in read and write
 * them by code or index. EffectInit builds the objects, so the tables must be set before it runs;
 * afterwards values travel through typed accessors chosen by a row's taper, which must match the
 * type the object was built with. Calls to the host's controller hold a pass of one shared gate,
 * opened before the base initialises and closed before it lets go. The cached preset is offered as
 * an extra chunk, its bytes passing from the size request to the data request under a lock.
 */
#include "adapters/aax/QRAAdapter_AAX_CEffectParameters.h"

#include "adapters/aax/VNQ_AAX_ExpTaperDelegate.h"
#include "adapters/aax/VNQ_AAX_ScaledNumberDisplayDelegate.h"
#include "core/parameters/KXParameterSet.h"
#include "core/presets/KXGenericPreset.h"
#include "core/presets/KXGenericPresetStream.h"
#include "core/presets/MemoryStream.h"
#include "core/support/KXCodes.h"
#include "core/support/KXLog.h"
#include "core/support/KXRefuseOnException.h"
#include "platform/aax/AAX_CBinaryDisplayDelegate.h"
#include "platform/aax/AAX_CBinaryTaperDelegate.h"
#include "platform/aax/AAX_CChunkDataParser.h"
#include "platform/aax/AAX_CDecibelDisplayDelegateDecorator.h"
#include "platform/aax/AAX_CLinearTaperDelegate.h"
#include "platform/aax/AAX_CLogTaperDelegate.h"
#include "platform/aax/AAX_CNumberDisplayDelegate.h"
#include "platform/aax/AAX_CParameter.h"
#include "platform/aax/AAX_CStateDisplayDelegate.h"
#include "platform/aax/AAX_CStateTaperDelegate.h"
#include "platform/aax/AAX_CUnitDisplayDelegateDecorator.h"
#include "platform/aax/AAX_IController.h"

#include <climits>
#include <cmath>
#include <string>

namespace
{
using KX::kBypassParameterId;

/** A whole number a parameter object can take: truncated, limited to the i32 range; NaN
    gives 0. */
int32_t toWholeNumber (double value)
{
    // NaN is the one value that differs from itself. It has to be caught first, since both limit
    // tests below are false for it and casting it to an integer is undefined.
    if (! (value == value))
        return 0;
    // The limits are tested before the cast because converting a double outside the i32 range is
    // undefined behaviour.
    if (value >= static_cast<double> (INT32_MAX))
        return INT32_MAX;
    if (value <= static_cast<double> (INT32_MIN))
        return INT32_MIN;
    // The cast drops the fraction towards zero: 2.9 gives 2 and -2.9 gives -2.
    return static_cast<int32_t> (value);
}

// Counts up to the null pointer that must end the list; a null list counts as 0. Without that end
// mark the loop would read past the array.
int32_t countValueNames (const char* const* names)
{
    int32_t count = 0;
    while (names != nullptr && names[count] != nullptr)
        ++count;
    return count;
}

// A step count from a table value, with the fraction dropped. Zero, negative and too large values
// give 0, and so does NaN, which fails both comparisons.
uint32_t stepsOf (double value)
{
    return value > 0.0 && value < static_cast<double> (UINT32_MAX) ? static_cast<uint32_t> (value) : 0u;
}

// Makes the object for one row with new and hands it to the caller; EffectInit passes it on to the
// parameter manager. The value type picked here (int32_t for stepped, float for the others) is the
// one readObject and setParameterValueByCode must use later.
AAX_IParameter* makeParameterObject (const KXParameterDescriptor& row)
{
    // findParameterObject turns a code into text with the same function, so a different id text
    // here would make the object impossible to find by code.
    const std::string id = fourCharCodeToString (row.id);
    const AAX_CString name (row.name != nullptr ? row.name : "");
    const AAX_CString unit (row.unit != nullptr ? row.unit : "");
    const auto minValue = static_cast<float> (row.minValue);
    const auto maxValue = static_cast<float> (row.maxValue);
    const auto defaultValue = static_cast<float> (row.defaultValue);
    const auto scale = static_cast<float> (row.scale);

    switch (row.taper)
    {
        case kKXTaperStepped:
        {
            // Table values are doubles, so the range and the default are brought to whole numbers
            // in the same way and stay consistent with each other.
            const AAX_CStateTaperDelegate<int32_t> taper (toWholeNumber (row.minValue), toWholeNumber (row.maxValue));
            AAX_IParameter* p = nullptr;
            // The first name belongs to minValue, not to 0: with a minimum of 1, the value 1 shows
            // the first name. Rows without names show the plain number.
            if (row.valueNames != nullptr)
                p = new AAX_CParameter<int32_t> (id.c_str(), name, toWholeNumber (row.defaultValue), taper,
                                                 AAX_CStateDisplayDelegate<int32_t> (countValueNames (row.valueNames), row.valueNames,
                                                                                     toWholeNumber (row.minValue)),
                                                 row.automatable);
            else
                p = new AAX_CParameter<int32_t> (id.c_str(), name, toWholeNumber (row.defaultValue), taper,
                                                 AAX_CNumberDisplayDelegate<int32_t, 0, 0>(), row.automatable);
            // Both ends of the range count as steps: 0 to 3 gives 3 - 0 + 1 = 4.
            p->SetNumberOfSteps (stepsOf (row.maxValue - row.minValue + 1.0));
            p->SetType (AAX_eParameterType_Discrete);
            return p;
        }

        case kKXTaperLinear:
        {
            // The scale reaches the display only. The taper, the default and the stored value stay
            // in the row's own unscaled range.
            const AAX_CUnitDisplayDelegateDecorator<float> display (VNQ_AAX_ScaledNumberDisplayDelegate<float, 2, 0> (scale), unit);
            AAX_IParameter* p = nullptr;
            // The precision is a template argument, so it can't be picked at run time and needs
            // two constructions. 1 rounds values to whole numbers, -1 leaves them unrounded.
            if (row.step == 1.0)
                p = new AAX_CParameter<float> (id.c_str(), name, defaultValue, AAX_CLinearTaperDelegate<float, 1> (minValue, maxValue),
                                               display, row.automatable);
            else
                p = new AAX_CParameter<float> (id.c_str(), name, defaultValue, AAX_CLinearTaperDelegate<float, -1> (minValue, maxValue),
                                               display, row.automatable);

            // The order of the tests matters: a step of 1.0 wins over the unit type. A range of 0
            // to 24 with step 1.0 gives 25 steps; a range of -60 to 12 with unit type 13 and
            // another step gives 72 * 4 = 288; a row that matches no test keeps 201.
            uint32_t steps = 201;
            if (row.step == 1.0)
                steps = stepsOf (row.maxValue - row.minValue + 1.0);
            else if (row.unitType == 13)
                steps = stepsOf ((row.maxValue - row.minValue) * 4.0);
            else if (row.unitType == 4)
                steps = 401;
            p->SetNumberOfSteps (steps);
            return p;
        }

        case kKXTaperLogarithmic:
        {
            // Neither the row's scale nor its unit text is used for this taper. The number is
            // shown as it is, and the suffix follows from unitType alone.
            const AAX_CLogTaperDelegate<float, -1> taper (minValue, maxValue);
            const AAX_CNumberDisplayDelegate<float, 2, 0> number;
            AAX_IParameter* p = nullptr;
            // Type 13 is shown in decibels, 8 with "Hz" and 24 with "ms"; other types get no
            // suffix.
            if (row.unitType == 13)
                p = new AAX_CParameter<float> (id.c_str(), name, defaultValue, taper,
                                               AAX_CDecibelDisplayDelegateDecorator<float> (number), row.automatable);
            else
                p = new AAX_CParameter<float> (id.c_str(), name, defaultValue, taper,
                                               AAX_CUnitDisplayDelegateDecorator<float> (number, row.unitType == 8 ? "Hz"
                                                                                                 : row.unitType == 24 ? "ms" : ""),
                                               row.automatable);
            p->SetNumberOfSteps (201);
            return p;
        }

        // Both tapers share one delegate and differ only in the row's extraValue, which shapes the
        // curve. The display is scaled but carries no unit text.
        case kKXTaperLogarithmic1000:
        case kKXTaperPower:
        {
            auto* p = new AAX_CParameter<float> (id.c_str(), name, defaultValue,
                                                 VNQ_AAX_ExpTaperDelegate<float, -1> (minValue, maxValue, static_cast<float> (row.extraValue)),
                                                 AAX_CUnitDisplayDelegateDecorator<float> (VNQ_AAX_ScaledNumberDisplayDelegate<float, 2, 0> (scale), ""),
                                                 row.automatable);
            p->SetNumberOfSteps (801);
            return p;
        }

        // An unknown taper yields no object. EffectInit checks for null before it adds anything.
        default:
            return nullptr;
    }
}

// Must list exactly the tapers for which makeParameterObject builds a float object. A new float
// taper missing here would read as 0.0 and ignore values set by code.
bool isFloatKind (uint32_t taper)
{
    return taper == kKXTaperLinear || taper == kKXTaperLogarithmic || taper == kKXTaperLogarithmic1000 || taper == kKXTaperPower;
}

// Reads through the accessor that fits the object's type; a missing object, an unknown taper or a
// refused read gives 0.0. Floats are widened to double, so a stored 0.1 comes back as about
// 0.100000001.
double readObject (const AAX_IParameter* p, uint32_t taper)
{
    if (p == nullptr)
        return 0.0;
    if (taper == kKXTaperStepped)
    {
        int32_t n = 0;
        return p->GetValueAsInt32 (&n) ? static_cast<double> (n) : 0.0;
    }
    if (isFloatKind (taper))
    {
        float f = 0.0f;
        return p->GetValueAsFloat (&f) ? static_cast<double> (f) : 0.0;
    }
    return 0.0;
}
} // namespace

QRAAdapter_AAX_CEffectParameters::QRAAdapter_AAX_CEffectParameters() = default;
QRAAdapter_AAX_CEffectParameters::~QRAAdapter_AAX_CEffectParameters() = default;

// Only the pointer is kept, so the rows must outlive their use here. A null table or a negative
// count is stored as count 0, which lets the loops and index checks rely on the count.
void QRAAdapter_AAX_CEffectParameters::setDescriptorTable (const KXParameterDescriptor* rows, int32_t count)
{
    mDescriptors = rows;
    mDescriptorCount = rows != nullptr && count > 0 ? count : 0;
}

// Follows the same rule as the descriptor table: the pointer is borrowed, and a null table counts
// as empty.
void QRAAdapter_AAX_CEffectParameters::setAuxEntryTable (const KXParameterSetAuxEntry* rows, int32_t count)
{
    mAuxEntries = rows;
    mAuxEntryCount = rows != nullptr && count > 0 ? count : 0;
}

// Doesn't find the bypass, which is registered under kMasterBypassID instead of a four-character
// text. This is why the value operations treat kBypassParameterId separately.
AAX_IParameter* QRAAdapter_AAX_CEffectParameters::findParameterObject (uint32_t code) const
{
    return mParameterManager.GetParameterByID (fourCharCodeToString (code).c_str());
}

//==============================================================================
AAX_Result QRAAdapter_AAX_CEffectParameters::EffectInit()
{
    // The objects reach the host's delegate only through the gate that Uninitialize closes.
    mParameterManager.SetAutomationDelegate (AutomationDelegate() != nullptr ? &mGatedAutomation : nullptr);

    // The bypass is added before the rows and so takes the place of row 0, which keeps object
    // positions in line with row positions.
    auto* bypass = new AAX_CParameter<bool> (kMasterBypassID, AAX_CString ("Master Bypass"), false, AAX_CBinaryTaperDelegate<bool>(),
                                             AAX_CBinaryDisplayDelegate<bool> ("bypass", "on"), true);
    bypass->SetNumberOfSteps (2);
    bypass->SetType (AAX_eParameterType_Discrete);
    mParameterManager.AddParameter (bypass);

    AAX_CString bypassId;
    GetMasterBypassParameter (&bypassId);
    // The layer's base names no bypass parameter; the object just built is the one.
    mMasterBypassId = bypassId.Length() > 0 ? bypassId : AAX_CString (kMasterBypassID);
    // getBypass and setBypass use this index instead of searching by id on each call.
    mBypassIndex = mParameterManager.GetParameterIndex (mMasterBypassId.Get());

    // Starts at row 1 because the bypass object stands in for row 0: a table of 5 rows adds rows 1
    // to 4. Clearing the map first drops entries from an earlier table.
    mIndexByCode.clear();
    for (int32_t i = 1; mDescriptors != nullptr && i < mDescriptorCount; ++i)
    {
        const auto& row = mDescriptors[i];
        if (auto* p = makeParameterObject (row))
            mParameterManager.AddParameter (p);
        // The row is recorded even when no object was made for it, so a known code doesn't prove
        // that an object exists. If two rows share an id, the later one wins.
        mIndexByCode[row.id] = i;
    }

    mAuxStateCount = 0;
    buildAuxEntryStates (mRequestedAuxStateCount);
    rebuildParameterIDList();
    return AAX_SUCCESS;
}

//==============================================================================
void QRAAdapter_AAX_CEffectParameters::setParameterValueByCode (uint32_t code, double value)
{
    // Any value other than 0.0 switches the bypass on, so 0.5 does too.
    if (code == kBypassParameterId)
    {
        setBypass (value != 0.0);
        return;
    }

    // The object takes the value and the row tells its type, so both are needed; an unknown code
    // is ignored.
    auto* p = findParameterObject (code);
    const auto* row = findDescriptor (code);
    if (p == nullptr || row == nullptr)
        return;

    // Stepped values are truncated, not rounded: 2.9 sets 2. A taper that is neither stepped nor a
    // float kind changes nothing.
    if (row->taper == kKXTaperStepped)
        p->SetValueWithInt32 (toWholeNumber (value));
    else if (isFloatKind (row->taper))
        p->SetValueWithFloat (static_cast<float> (value));
}

double QRAAdapter_AAX_CEffectParameters::getParameterValueByCode (uint32_t code)
{
    if (code == kBypassParameterId)
        return getBypass() ? 1.0 : 0.0;

    const auto* row = findDescriptor (code);
    return row != nullptr ? readObject (findParameterObject (code), row->taper) : 0.0;
}

double QRAAdapter_AAX_CEffectParameters::getParameterValueByIndex (int32_t index)
{
    if (mDescriptors == nullptr || index < 0 || index >= mDescriptorCount)
        return 0.0;
    // The same index is used for the object and for its row. This holds only while the bypass sits
    // at 0 and every later row has added exactly one object, in table order.
    return readObject (mParameterManager.GetParameter (index), mDescriptors[index].taper);
}

// Answers false when there is no bypass object or when it doesn't give a bool, so failure reads as
// not bypassed.
bool QRAAdapter_AAX_CEffectParameters::getBypass()
{
    bool bypassed = false;
    const auto* p = mParameterManager.GetParameter (mBypassIndex);
    return p != nullptr && p->GetValueAsBool (&bypassed) && bypassed;
}

void QRAAdapter_AAX_CEffectParameters::setBypass (bool bypassed)
{
    if (auto* p = mParameterManager.GetParameter (mBypassIndex))
        p->SetValueWithBool (bypassed);
}

// Starts an edit gesture on the control; a matching releaseParameterByCode has to follow, or the
// host goes on treating the control as held.
void QRAAdapter_AAX_CEffectParameters::touchParameterByCode (uint32_t code)
{
    if (auto* p = findParameterObject (code))
        p->Touch();
}

void QRAAdapter_AAX_CEffectParameters::releaseParameterByCode (uint32_t code)
{
    if (auto* p = findParameterObject (code))
        p->Release();
}

AAX_Result QRAAdapter_AAX_CEffectParameters::Initialize (AAX_IController* controller, AAX_IAutomationDelegate* automation,
                                                         AAX_ITransport* transport)
{
    // Opened before the base runs because the base's Initialize calls EffectInit. With the gate
    // still shut, host queries made during set-up would get only their fallback answers.
    mHostCalls.open();
    return AAX_CEffectParameters::Initialize (controller, automation, transport);
}

AAX_Result QRAAdapter_AAX_CEffectParameters::Uninitialize()
{
    // The order matters: closing waits for running calls, and only then may the base drop its host
    // pointers. The other way round, another thread could still be using the controller while it
    // is let go.
    mHostCalls.close();
    return AAX_CEffectParameters::Uninitialize();
}

double QRAAdapter_AAX_CEffectParameters::getSampleRate()
{
    float rate = 0.0f;
    // The pass is taken before the controller pointer is read and is held to the end of the
    // function, so Uninitialize can't drop the controller between the check and the call. The
    // other host queries follow the same pattern.
    const KXAAXCallGate::Pass pass (mHostCalls);
    if (auto* controller = Controller(); pass && controller != nullptr)
        controller->GetSampleRate (&rate);
    // The rate is still 0 when the gate was shut, there was no controller or the host gave none,
    // so one test covers all these cases.
    return rate == 0.0f ? 44100.0 : static_cast<double> (rate);
}

// A closed gate gives the same error as a missing controller; otherwise the host's own result is
// passed on, so callers should check it.
int32_t QRAAdapter_AAX_CEffectParameters::postPacket (const void* data, uint32_t size)
{
    const KXAAXCallGate::Pass pass (mHostCalls);
    auto* controller = Controller();
    return pass && controller != nullptr ? controller->PostPacket (mCoefficientField, data, size) : AAX_ERROR_NULL_OBJECT;
}

uint32_t QRAAdapter_AAX_CEffectParameters::getInputStemFormat()
{
    // Stays 0 when the host can't be asked, which getInputChannelCount then reports as 0 channels.
    AAX_EStemFormat format = 0;
    const KXAAXCallGate::Pass pass (mHostCalls);
    if (auto* controller = Controller(); pass && controller != nullptr)
        controller->GetInputStemFormat (&format);
    return static_cast<uint32_t> (format);
}

uint32_t QRAAdapter_AAX_CEffectParameters::getOutputStemFormat()
{
    AAX_EStemFormat format = 0;
    const KXAAXCallGate::Pass pass (mHostCalls);
    if (auto* controller = Controller(); pass && controller != nullptr)
        controller->GetOutputStemFormat (&format);
    return static_cast<uint32_t> (format);
}

int32_t QRAAdapter_AAX_CEffectParameters::getInputChannelCount()
{
    // The low 16 bits of an AAX stem format hold the channel count: 0x00010002 gives 2.
    return static_cast<int32_t> (getInputStemFormat() & 0xFFFFu);
}

int32_t QRAAdapter_AAX_CEffectParameters::getOutputChannelCount()
{
    return static_cast<int32_t> (getOutputStemFormat() & 0xFFFFu);
}

//==============================================================================
bool QRAAdapter_AAX_CEffectParameters::isMasterBypassId (const char* id)
{
    return mMasterBypassId == id;
}

// These default rules ignore the id and the chunk version. Both are passed so that an override can
// judge single parameters or older chunks differently.
bool QRAAdapter_AAX_CEffectParameters::boolValuesEqual (const char*, int32_t, bool a, bool b) { return a == b; }
bool QRAAdapter_AAX_CEffectParameters::intValuesEqual (const char*, int32_t, int32_t a, int32_t b) { return a == b; }

bool QRAAdapter_AAX_CEffectParameters::floatValuesEqual (const char*, int32_t, float a, float b)
{
    // The tolerance is absolute, whatever the parameter's range: 1.000 and 1.004 are equal, 1.000
    // and 1.006 are not. NaN is equal to nothing, itself included.
    return std::fabs (a - b) < 0.005f;
}

//==============================================================================
AAX_Result QRAAdapter_AAX_CEffectParameters::UpdateParameterNormalizedValue (AAX_CParamID id, double value, AAX_EUpdateSource)
{
    auto* p = mParameterManager.GetParameterByID (id);
    if (p == nullptr)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    // This is the host delivering a value, so the object is updated and not set; setting it would
    // send a new request back to the host. The change count and the dirty flag move only for a
    // known id.
    p->UpdateNormalizedValue (value);
    ++mNumberOfChanges;
    mDirty = true;
    return AAX_SUCCESS;
}

AAX_Result QRAAdapter_AAX_CEffectParameters::GetNumberOfChunks (int32_t* count) const
{
    // The extra one is the state chunk. It must agree with GetChunkIDFromIndex, which answers for
    // that additional index.
    const AAX_Result result = AAX_CEffectParameters::GetNumberOfChunks (count);
    if (result == AAX_SUCCESS && count != nullptr)
        *count += 1;
    return result;
}

AAX_Result QRAAdapter_AAX_CEffectParameters::GetChunkIDFromIndex (int32_t index, AAX_CTypeID* chunkId) const
{
    // The base is asked first and the state chunk fills index 1 only when the base rejects it.
    // This relies on the base having a single chunk at index 0; index 2 and above keep the base's
    // error.
    const AAX_Result result = AAX_CEffectParameters::GetChunkIDFromIndex (index, chunkId);
    if (result == AAX_ERROR_INVALID_CHUNK_INDEX && index == 1)
    {
        if (chunkId != nullptr)
            *chunkId = kStateChunkID;
        return AAX_SUCCESS;
    }
    return result;
}

bool QRAAdapter_AAX_CEffectParameters::buildStateChunkData (std::vector<uint8_t>& bytes) const
{
    // Cleared first, so that no preset means success with zero bytes, while false is kept for a
    // stream that couldn't be written.
    bytes.clear();
    if (mGenericPreset == nullptr)
        return true;

    MemoryStream stream (4096);
    if (! writeGenericPreset (*mGenericPreset, stream))
        return false;
    // Copied out because the stream and its buffer end with this function.
    bytes.assign (stream.getData(), stream.getData() + stream.getSize());
    return true;
}

AAX_Result QRAAdapter_AAX_CEffectParameters::prepareStateChunk (uint32_t* size) const
{
    // Set to 0 up front so that the host never reads a stale size after a failure.
    if (size != nullptr)
        *size = 0;

    std::vector<uint8_t> bytes;
    // A chunk's size field is a signed 32-bit number, so a larger stream couldn't be described to
    // the host. The bytes are built before the lock is taken, which keeps the locked part short.
    if (! buildStateChunkData (bytes) || bytes.size() > static_cast<size_t> (INT32_MAX))
    {
        logMessage (1, "Error: the state chunk could not be written\n");
        return AAX_ERROR_NULL_OBJECT;
    }

    const std::lock_guard<std::mutex> lock (mChunkLock);
    mPreparedChunk = std::move (bytes);
    // A separate flag is needed because an empty vector is a valid prepared chunk: it means there
    // is no preset.
    mChunkPrepared = true;
    if (size != nullptr)
        *size = static_cast<uint32_t> (mPreparedChunk.size());
    return AAX_SUCCESS;
}

AAX_Result QRAAdapter_AAX_CEffectParameters::serveStateChunk (AAX_SPlugInChunk* chunk) const
{
    if (chunk == nullptr)
        return AAX_ERROR_NULL_OBJECT;

    std::vector<uint8_t> bytes;
    {
        // The lock is also held while fresh bytes are built below. An override of
        // buildStateChunkData must therefore not take mChunkLock or call prepareStateChunk, since
        // std::mutex can't be locked twice by one thread.
        const std::lock_guard<std::mutex> lock (mChunkLock);
        if (mChunkPrepared)
        {
            // Prepared bytes serve one request only. A second GetChunk without a new GetChunkSize
            // builds them from the current state.
            bytes.swap (mPreparedChunk);
            mChunkPrepared = false;
        }
        else if (! buildStateChunkData (bytes))
        {
            logMessage (1, "Error: the state chunk could not be written\n");
            return AAX_ERROR_NULL_OBJECT;
        }
    }

    // The host made room for the size it was told; more would run past its buffer.
    if (chunk->fSize < 0 || bytes.size() > static_cast<size_t> (chunk->fSize))
    {
        // The prepared bytes have already been taken by now, so another GetChunk after this
        // refusal builds new ones.
        logMessage (1, "Error: state chunk of %u bytes does not fit the host's %d bytes\n",
                    static_cast<unsigned> (bytes.size()), static_cast<int> (chunk->fSize));
        return AAX_ERROR_INVALID_ARGUMENT;
    }

    // The chunk's fields are written only after the size check, so a refused request leaves the
    // host's chunk untouched.
    chunk->fChunkID = kStateChunkID;
    chunk->fVersion = 0;
    std::fill (std::begin (chunk->fName), std::end (chunk->fName), '\0');
    if (! chunk->SetData (bytes.data(), bytes.size()))
        return AAX_ERROR_INVALID_ARGUMENT;
    return AAX_SUCCESS;
}

// A size request for another chunk goes to the base and leaves prepared state bytes in place.
AAX_Result QRAAdapter_AAX_CEffectParameters::GetChunkSize (AAX_CTypeID chunkId, uint32_t* size) const
{
    if (chunkId == kStateChunkID)
        return prepareStateChunk (size);
    return AAX_CEffectParameters::GetChunkSize (chunkId, size);
}

AAX_Result QRAAdapter_AAX_CEffectParameters::GetChunk (AAX_CTypeID chunkId, AAX_SPlugInChunk* chunk) const
{
    if (chunkId == kStateChunkID)
        return serveStateChunk (chunk);
    return AAX_CEffectParameters::GetChunk (chunkId, chunk);
}

AAX_Result QRAAdapter_AAX_CEffectParameters::SetChunk (AAX_CTypeID chunkId, const AAX_SPlugInChunk* chunk)
{
    // An exception thrown while the chunk is read is turned into AAX_ERROR_INVALID_ARGUMENT and
    // doesn't travel into the host.
    return KX::refuseOnException ("QRAAdapter_AAX_CEffectParameters::SetChunk", AAX_Result (AAX_ERROR_INVALID_ARGUMENT),
                                  [&]() -> AAX_Result {
        if (chunkId != kStateChunkID)
            return AAX_CEffectParameters::SetChunk (chunkId, chunk);
        if (chunk == nullptr)
            return AAX_ERROR_NULL_OBJECT;

        // An empty chunk is what an effect without a preset saves. It is accepted and leaves the
        // current preset as it is, without clearing it.
        const size_t size = chunk->GetDataSize();
        if (size == 0)
            return AAX_SUCCESS;

        // Read into a local preset, so a stream that fails halfway can't leave the cached one
        // partly overwritten.
        KXGenericPreset preset;
        // The stream takes a 32-bit size. Without this test a size of 2^32 + 10 would shrink to 10
        // and only a fragment would be read.
        const bool fits = size <= UINT32_MAX;
        MemoryStream stream (chunk->GetData(), fits ? static_cast<uint32_t> (size) : 0u);
        if (! fits || ! readGenericPreset (preset, stream))
        {
            // The cached state stays as it was.
            logMessage (1, "Error: state chunk of %zu bytes is not a preset stream\n", size);
            return AAX_ERROR_INVALID_ARGUMENT;
        }
        // The preset ends with this call, so setGenericPreset must not hold on to the pointer.
        setGenericPreset (&preset);
        return AAX_SUCCESS;
    });
}

AAX_Result QRAAdapter_AAX_CEffectParameters::CompareActiveChunk (const AAX_SPlugInChunk* chunk, bool* isEqual) const
{
    if (chunk == nullptr || isEqual == nullptr)
        return AAX_ERROR_NULL_OBJECT;

    *isEqual = true;
    // Only the controls chunk is compared. Others, the state chunk included, are reported as
    // equal.
    if (chunk->fChunkID != AAX_ControlsChunkID)
        return AAX_SUCCESS;

    *isEqual = false;
    // From here on the answer is "different" until every parameter has matched, so a chunk that
    // can't be parsed counts as different while the call itself succeeds.
    AAX_CChunkDataParser parser;
    if (! parser.LoadChunk (chunk))
        return AAX_SUCCESS;

    // The rules are virtual and not const; the comparison itself changes nothing.
    auto& self = const_cast<QRAAdapter_AAX_CEffectParameters&> (*this);
    // Filtered and excluded parameters are skipped, so a difference in them doesn't make the chunk
    // differ.
    const auto& filtered = GetFilteredParameterIDs();
    for (int32_t i = 0; i < mParameterManager.NumParameters(); ++i)
    {
        const auto* p = mParameterManager.GetParameter (i);
        const char* id = p->GetIdentifier();
        if (filtered.count (id) != 0 || isParameterIdExcluded (id))
            continue;

        float f = 0.0f; int32_t n = 0; bool b = false; double d = 0.0;
        double stored = 0.0; int32_t storedInt = 0;
        bool equal = true;
        // The object's type is found by trying the accessors in turn, and the first that answers
        // decides. A value missing from the chunk counts as different. Bools are looked up as
        // int32 with any non-zero value as true, and doubles use the float tolerance. An object
        // that answers none of the four is taken as equal.
        if (p->GetValueAsFloat (&f))
            equal = parser.FindDouble (id, &stored) && self.floatValuesEqual (id, chunk->fVersion, static_cast<float> (stored), f);
        else if (p->GetValueAsInt32 (&n))
            equal = parser.FindInt32 (id, &storedInt) && self.intValuesEqual (id, chunk->fVersion, storedInt, n);
        else if (p->GetValueAsBool (&b))
            equal = parser.FindInt32 (id, &storedInt) && self.boolValuesEqual (id, chunk->fVersion, storedInt != 0, b);
        else if (p->GetValueAsDouble (&d))
            equal = parser.FindDouble (id, &stored) && self.floatValuesEqual (id, chunk->fVersion, static_cast<float> (stored),
                                                                               static_cast<float> (d));
        // One difference settles the result; *isEqual is still false at this point.
        if (! equal)
            return AAX_SUCCESS;
    }
    *isEqual = true;
    return AAX_SUCCESS;
}
