/*
 * Keeps the tables in which an AAX effect looks up its parameters, and answers neutrally for
 * values and host facilities that this class cannot reach itself. A code goes through mIndexByCode
 * to a row number, findDescriptor checks that number against the descriptor table, and the getters
 * for range, default and names read the row or return a fallback. Aux states and capture buffers
 * are sized by their own calls, which must run before pointers to them are fetched. findDescriptor
 * and the float getter call virtual methods, so overriding those changes their answers too.
 */
#include "adapters/aax/KXEffectParameters.h"

#include "core/presets/KXGenericPreset.h"
#include "core/support/KXCodes.h"

#include <type_traits>

// Both are defined here because the header only forward-declares KXGenericPreset, and destroying
// the unique_ptr to it needs the complete type.
KXEffectParameters::KXEffectParameters() = default;
KXEffectParameters::~KXEffectParameters() = default;

//==============================================================================
void KXEffectParameters::setGenericPreset (const KXGenericPreset* preset)
{
    mGenericPreset.reset();
    // The caller keeps its own preset and this class owns the copy. A pointer obtained earlier
    // from getGenericPreset is invalid after this call, also when preset is null.
    if (preset != nullptr)
        mGenericPreset = std::make_unique<KXGenericPreset> (*preset);
}

KXGenericPreset* KXEffectParameters::getGenericPreset() { return mGenericPreset.get(); }

void KXEffectParameters::setParameterValueByCode (uint32_t, double) {}
double KXEffectParameters::getParameterValueByCode (uint32_t) { return 0.0; }
double KXEffectParameters::getParameterValueByIndex (int32_t) { return 0.0; }
bool KXEffectParameters::getBypass() { return false; }
void KXEffectParameters::setBypass (bool) {}
void KXEffectParameters::touchParameterByCode (uint32_t) {}
void KXEffectParameters::releaseParameterByCode (uint32_t) {}

double KXEffectParameters::getSampleRate() { return 0.0; }
int32_t KXEffectParameters::postPacket (const void*, uint32_t) { return -20004; }
uint32_t KXEffectParameters::getInputStemFormat() { return 0; }
uint32_t KXEffectParameters::getOutputStemFormat() { return 0; }
int32_t KXEffectParameters::getInputChannelCount() { return 0; }
int32_t KXEffectParameters::getOutputChannelCount() { return 0; }

void KXEffectParameters::reservedEffectHook() {}
int32_t KXEffectParameters::hostIndexToParameterIndex (int32_t index) { return index; }
int32_t KXEffectParameters::parameterIndexToHostIndex (int32_t index) { return index; }

//==============================================================================
int32_t KXEffectParameters::getNumParameters() { return mDescriptorCount; }

float KXEffectParameters::getParameterValueByIndexAsFloat (int32_t index)
{
    return static_cast<float> (getParameterValueByIndex (index));
}

const KXParameterDescriptor* KXEffectParameters::findDescriptor (uint32_t code)
{
    const uint32_t index = getParameterIndex (code);
    // The map and the table are separate members, so a mapped row is checked against the table
    // before use: with 5 rows, index 5 gives null. A negative entry becomes a large unsigned
    // number and fails the same test.
    if (index == kNotFound || mDescriptors == nullptr || index >= static_cast<uint32_t> (mDescriptorCount))
        return nullptr;
    return &mDescriptors[index];
}

namespace
{
// One field of a descriptor row, or the answer for a code without a row.
template <typename Field>
Field fieldOr (const KXParameterDescriptor* row, Field KXParameterDescriptor::* field, std::type_identity_t<Field> fallback)
{
    // type_identity_t keeps fallback out of the deduction, so Field comes from the member pointer
    // alone; that lets getParameterValueNames pass a bare nullptr.
    return row != nullptr ? row->*field : fallback;
}
} // namespace

double KXEffectParameters::getParameterMinimum (uint32_t code)
{
    return fieldOr (findDescriptor (code), &KXParameterDescriptor::minValue, 0.0);
}

double KXEffectParameters::getParameterMaximum (uint32_t code)
{
    // Together with the minimum's 0.0, an unknown code gets the range 0 to 1 rather than an empty
    // one.
    return fieldOr (findDescriptor (code), &KXParameterDescriptor::maxValue, 1.0);
}

double KXEffectParameters::getParameterDefault (uint32_t code)
{
    return fieldOr (findDescriptor (code), &KXParameterDescriptor::defaultValue, 0.0);
}

double KXEffectParameters::getParameterTaper (uint32_t code)
{
    return fieldOr (findDescriptor (code), &KXParameterDescriptor::scale, 1.0);
}

double KXEffectParameters::getParameterResolution (uint32_t code)
{
    return fieldOr (findDescriptor (code), &KXParameterDescriptor::step, 1.0);
}

const char* const* KXEffectParameters::getParameterValueNames (uint32_t code)
{
    return fieldOr (findDescriptor (code), &KXParameterDescriptor::valueNames, nullptr);
}

const char* KXEffectParameters::getParameterName (uint32_t code)
{
    const auto* row = findDescriptor (code);
    // A row without a name also gives an empty string, so the result is never null.
    return row != nullptr && row->name != nullptr ? row->name : "";
}

const KXParameterDescriptor* KXEffectParameters::getParameterDescriptor (uint32_t code)
{
    return findDescriptor (code);
}

uint32_t KXEffectParameters::getParameterIndex (uint32_t code)
{
    const auto it = mIndexByCode.find (code);
    return it != mIndexByCode.end() ? static_cast<uint32_t> (it->second) : kNotFound;
}

uint32_t KXEffectParameters::getParameterID (int32_t index)
{
    if (mDescriptors == nullptr || index < 0 || index >= mDescriptorCount)
        return kNotFound;
    return mDescriptors[index].id;
}

int32_t KXEffectParameters::getNumParameterIDs() { return static_cast<int32_t> (mParameterIds.size()); }

uint32_t KXEffectParameters::getParameterIDAt (int32_t i)
{
    // Reads the list made by rebuildParameterIDList, so a changed descriptor table shows up here
    // only after that call.
    return i >= 0 && static_cast<size_t> (i) < mParameterIds.size() ? mParameterIds[static_cast<size_t> (i)] : kNotFound;
}

uint32_t KXEffectParameters::findAuxStateIndex (uint32_t code)
{
    const auto it = mAuxIndexByCode.find (code);
    return it != mAuxIndexByCode.end() ? static_cast<uint32_t> (it->second) : kNotFound;
}

KXEffectParameters::AuxState* KXEffectParameters::getAuxState (int32_t i)
{
    if (i < 0 || i >= mAuxStateCount || static_cast<size_t> (i) >= mAuxStates.size())
        return nullptr;
    // The pointer holds until buildAuxEntryStates changes the number of records.
    return &mAuxStates[static_cast<size_t> (i)];
}

int32_t KXEffectParameters::getNumAuxStates() { return mAuxStateCount; }

//==============================================================================
bool KXEffectParameters::getFlagB() { return mFlagB; }
bool KXEffectParameters::getFlagA() { return mFlagA; }
void KXEffectParameters::setFlagB (bool on) { mFlagB = on; }
void KXEffectParameters::setFlagA (bool on) { mFlagA = on; }

void KXEffectParameters::markDirty()
{
    if (mDescriptors != nullptr)
        mDirty = true;
}

uint8_t* KXEffectParameters::getCaptureBuffers()
{
    // Buffers lie one after another, so channel c starts at byte c * 8708. Setting a different
    // channel count invalidates the pointer.
    return mCaptureBuffers.empty() ? nullptr : mCaptureBuffers.data();
}

void KXEffectParameters::clearParameterMaps()
{
    mExcludedIds.clear();
    mExcludedCodes.clear();
    excludeParameterId (KXFourCC ("mbyp"));
}

void KXEffectParameters::rebuildParameterIDList()
{
    mParameterIds.clear();
    for (int32_t i = 0; mDescriptors != nullptr && i < mDescriptorCount; ++i)
        mParameterIds.push_back (mDescriptors[i].id);
}

//==============================================================================
void KXEffectParameters::setCaptureChannels (int32_t n)
{
    // Clamped before the cast to size_t below, where -1 would ask for an enormous buffer.
    n = n < 0 ? 0 : n;
    // An unchanged count returns early and keeps the captured contents; a new count zeroes them.
    if (n == mCaptureChannels)
        return;
    mCaptureBuffers.assign (static_cast<size_t> (n) * kCaptureBytesPerChannel, 0);
    mCaptureBuffers.shrink_to_fit();
    mCaptureChannels = n;
}

void KXEffectParameters::buildAuxEntryStates (int32_t n)
{
    n = n < 0 ? 0 : n;
    if (n != mAuxStateCount)
    {
        mAuxStateCount = n;
        mAuxStates.assign (static_cast<size_t> (n), AuxState {});
    }

    if (static_cast<int32_t> (mAuxIndexByCode.size()) == mAuxEntryCount)
        return;

    mAuxIndexByCode.clear();
    // Stops at the shorter of the entry table and the records, since i indexes both: 5 entries
    // with n = 3 map the first three.
    for (int32_t i = 0; mAuxEntries != nullptr && i < mAuxEntryCount && i < n; ++i)
    {
        mAuxIndexByCode[mAuxEntries[i].id] = i;
        mAuxStates[static_cast<size_t> (i)] = AuxState {};
        mAuxStates[static_cast<size_t> (i)].index = static_cast<uint32_t> (i);
    }
}

void KXEffectParameters::excludeParameterId (uint32_t code)
{
    // Exclusions are kept twice, by id text and by code, for the two lookups in the header; both
    // must be updated together or their answers diverge.
    mExcludedIds[fourCharCodeToString (code)] = code;
    mExcludedCodes.insert (code);
}
