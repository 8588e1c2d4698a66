/*
 * Answers questions about one plug-in type: its names and codes, its channel layout and its
 * parameters. Instances are not stored here; creation, lookup and notifications pass through the
 * group, keyed by the type code, and without a group they give empty results or an error.
 * Parameter queries go to the parameter set when there is one and otherwise to the built-in
 * tables, where an unknown index yields a neutral value. Channel counts, layouts and roles are set
 * together by setIOConfiguration. Id searches in the built-in tables use sorted lists that are
 * built on first use under one lock.
 */
#include "core/model/QRAPlugInType.h"

#include "core/model/IQRAPlugInEnvironment.h"
#include "core/model/IQRAPlugInProcessingHost.h"
#include "core/model/IQRAPlugInTypeGroup.h"
#include "core/parameters/IKXParameterSet.h"
#include "core/support/KXChannelLayouts.h"
#include "core/support/KXLog.h"
#include "core/support/KXVersion.h"

#include <algorithm>

namespace
{
constexpr int32_t kStringCopyMode = 3;

// Layout code of each I/O configuration index.
constexpr int32_t kIOConfigurationLayouts[QRAPlugInType::kNumIOConfigurations] = {
    -1, 0, 1, 2, 3, 5, 6, 10, 11, 27, 13, 28, 14, 29, 17, 30, 23,
};

// Table entries may be null, and constructing a std::string from a null pointer is undefined, so
// the texts pass through here first.
const char* orEmpty (const char* text)
{
    return text != nullptr ? text : "";
}
} // namespace

// The index within the group is looked up once and kept. Neither the group nor the environment is
// owned, so both must outlive this object.
QRAPlugInType::QRAPlugInType (IQRAPlugInTypeGroup* group, IQRAPlugInEnvironment* environment, uint32_t typeCode)
    : mTypeCode (typeCode), mGroup (group), mEnvironment (environment)
{
    if (mGroup != nullptr)
        mGroupTypeIndex = mGroup->getPlugInTypeIndex (typeCode);
}

QRAPlugInType::~QRAPlugInType()
{
    // The parameter set is the one helper object owned here; the group and the environment are
    // merely used and are left alone.
    delete mParameterSet;
    mParameterSet = nullptr;

    if (mEnvironment != nullptr)
        mEnvironment->releaseMetadata (mMetadataHandle);
}

//==============================================================================
IQRAPlugIn* QRAPlugInType::createPlugIn()
{
    // The base makes no instance, so createPlugInInstance returns null unless a derived type
    // overrides this.
    return nullptr;
}

// Takes the instance out of the group's list and does not delete it. A missing group and an
// unknown instance give the same error code.
int32_t QRAPlugInType::unregisterPlugIn (IQRAPlugIn* plugIn)
{
    if (mGroup == nullptr)
        return kQRANoSuchPlugIn;

    return mGroup->removePlugIn (mTypeCode, plugIn) ? kQRANoError : kQRANoSuchPlugIn;
}

int32_t QRAPlugInType::getGroupTypeIndex()
{
    return mGroupTypeIndex;
}

bool QRAPlugInType::wantsSamplePosition()
{
    return mWantsSamplePosition;
}

uint8_t QRAPlugInType::getOptionByteB()
{
    return mOptionByteB;
}

int32_t QRAPlugInType::getInputLayout()
{
    return mInputLayout;
}

int32_t QRAPlugInType::getOutputLayout()
{
    return mOutputLayout;
}

int32_t QRAPlugInType::getExtraLayout()
{
    return mExtraLayout;
}

void QRAPlugInType::setDataBlockA (const std::vector<uint8_t>& block)
{
    // The getter hands out a reference to this very member, so a caller can pass it straight back;
    // the copy is then skipped.
    if (&block != &mDataBlockA)
        mDataBlockA = block;
}

void QRAPlugInType::setDataBlockB (const std::vector<uint8_t>& block)
{
    if (&block != &mDataBlockB)
        mDataBlockB = block;
}

// The reference follows the member: after a later setDataBlockA the caller sees the new bytes.
// Copy the block if the old content is still needed.
const std::vector<uint8_t>& QRAPlugInType::getDataBlockA()
{
    return mDataBlockA;
}

const std::vector<uint8_t>& QRAPlugInType::getDataBlockB()
{
    return mDataBlockB;
}

uint32_t QRAPlugInType::getTypeID()
{
    return mTypeCode;
}

uint8_t QRAPlugInType::getOptionByteE()
{
    return mOptionByteE;
}

// A type described by the built-in tables alone has no parameter values, so callers must expect
// null.
KX::IKXParameterValues* QRAPlugInType::createParameterValues()
{
    return mParameterSet != nullptr ? mParameterSet->createParameterValues() : nullptr;
}

bool QRAPlugInType::hasSideInput()
{
    return mHasSideInput;
}

// The new instance is registered with the group before it is returned, which is what lets
// instantiate accept it afterwards.
IQRAPlugIn* QRAPlugInType::createPlugInInstance()
{
    auto* plugIn = createPlugIn();

    if (mGroup != nullptr)
        mGroup->addPlugIn (mTypeCode, plugIn);

    return plugIn;
}

// Starts an instance on a host. The instance must already be listed in the group under this type
// code, as createPlugInInstance arranges; otherwise the host is not called at all.
QRAErrorCode QRAPlugInType::instantiate (IQRAPlugIn* plugIn, IQRAPlugInProcessingHost* host)
{
    if (plugIn == nullptr || mGroup == nullptr || ! mGroup->containsPlugIn (mTypeCode, plugIn))
        return kQRANoSuchPlugIn;

    // A null host is not a crash but an error code, and it is logged like a failed start.
    const QRAErrorCode status = host != nullptr ? host->instantiatePlugIn (plugIn) : kQRANoHostAvailable;

    // A driver without a device is still returned to the caller as a failure, but it is not logged
    // as an error.
    if (status != kQRANoError && status != kQRADriverNoDevice)
        logMessage (1, "QPIT[%p]: Error: %d [%s] while instantiating plug.\n", static_cast<void*> (this), status, getErrorText (status));

    return status;
}

IQRAPlugIn* QRAPlugInType::getPlugIn (uint32_t index)
{
    return mGroup != nullptr ? mGroup->getPlugIn (mTypeCode, index) : nullptr;
}

// The callback is moved on to the group. Without a group it is not called even once.
void QRAPlugInType::forEachPlugIn (std::function<void (IQRAPlugIn*)> fn)
{
    if (mGroup != nullptr)
        mGroup->forEachPlugIn (mTypeCode, std::move (fn));
}

void QRAPlugInType::findPlugIn (std::function<bool (IQRAPlugIn*)> fn)
{
    if (mGroup != nullptr)
        mGroup->findPlugIn (mTypeCode, std::move (fn));
}

std::vector<IQRAPlugIn*> QRAPlugInType::getPlugIns()
{
    return mGroup != nullptr ? mGroup->getPlugIns (mTypeCode) : std::vector<IQRAPlugIn*>();
}

// Adds the type code, so that the group knows whose list the change concerns. QRAPlugIn sends kind
// 2 for its info fields, 5 for the group comment and 6 for the instance group.
void QRAPlugInType::plugInListChanged (int32_t kind, IQRAPlugIn* plugIn)
{
    if (mGroup != nullptr)
        mGroup->plugInListChanged (mTypeCode, kind, plugIn);
}

int32_t QRAPlugInType::getCustomUICount()
{
    return 0;
}

const char* QRAPlugInType::getUIName()
{
    return "n/a";
}

// The requested index is ignored and the environment's generic editor is returned, which fits the
// custom editor count of 0 above. Without an environment the result is null.
IKXPlugInUI* QRAPlugInType::createPlugInUI (int32_t, IQRAPlugIn* plugIn)
{
    return mEnvironment != nullptr ? mEnvironment->createGenericPlugInUI (plugIn) : nullptr;
}

int32_t QRAPlugInType::getReservedCount()
{
    return 0;
}

int32_t QRAPlugInType::getTypeIndex()
{
    return mTypeIndex;
}

void QRAPlugInType::setTypeIndex (int32_t index)
{
    mTypeIndex = index;
}

bool QRAPlugInType::isReservedOptionA()
{
    return false;
}

bool QRAPlugInType::isReservedOptionB()
{
    return false;
}

bool QRAPlugInType::allowsSubsetChannelCounts()
{
    return mAllowsSubsetChannelCounts;
}

// With two inputs and two outputs and subsets allowed, 1 in and 2 out passes while 3 in and 2 out
// fails; without subsets just 2 and 2 passes. A side input is part of the input count here.
bool QRAPlugInType::supportsChannelCounts (int32_t inputs, int32_t outputs)
{
    if (mAllowsSubsetChannelCounts)
        return inputs <= mInputChannelCount && outputs <= mOutputChannelCount;

    return inputs == mInputChannelCount && outputs == mOutputChannelCount;
}

uint32_t QRAPlugInType::getManufacturerCode()
{
    return mGroup != nullptr ? mGroup->getManufacturerCode() : 0;
}

uint32_t QRAPlugInType::getPlugInTypeCode()
{
    return mTypeCode;
}

// 0 means that no override is set, so 0 cannot itself be used as an override.
uint32_t QRAPlugInType::getEffectiveManufacturerCode()
{
    return mManufacturerCodeOverride != 0 ? mManufacturerCodeOverride : getManufacturerCode();
}

uint32_t QRAPlugInType::getEffectiveTypeCode()
{
    return mTypeCodeOverride != 0 ? mTypeCodeOverride : getPlugInTypeCode();
}

// Positions start at 1: with three tags, positions 1 to 3 read elements 0 to 2 and anything else
// returns the pair of zeros.
std::pair<double, uint32_t> QRAPlugInType::getValueTagEntry (int32_t position)
{
    if (position < 1 || static_cast<size_t> (position) > mValueTags.size())
        return { 0.0, 0 };

    // The range test above has to come first, since position 0 would otherwise become a huge index
    // after the cast.
    return mValueTags[static_cast<size_t> (position - 1)];
}

std::string QRAPlugInType::getManufacturerName()
{
    return mGroup != nullptr ? mGroup->getManufacturerName() : std::string();
}

std::string QRAPlugInType::getPlugInIdentifier()
{
    return mPlugInIdentifier;
}

std::vector<std::string> QRAPlugInType::getLogoImageNames()
{
    return mGroup != nullptr ? mGroup->getLogoImageNames() : std::vector<std::string>();
}

std::vector<std::string> QRAPlugInType::getStringList()
{
    return mStringList;
}

std::string QRAPlugInType::getProductName()
{
    // Length 0 asks for the name without cutting or padding.
    return mProductName.empty() ? getName (0) : mProductName;
}

std::string QRAPlugInType::getProductCode()
{
    return mProductCode.empty() ? getTypeCodeText() : mProductCode;
}

// The version and the build number are those of the framework and therefore the same for types
// that do not override them.
std::string QRAPlugInType::getVersionString()
{
    return getFrameworkVersionString();
}

int32_t QRAPlugInType::getBuildNumber()
{
    return static_cast<int32_t> (getFrameworkBuildNumber());
}

std::string QRAPlugInType::getProductGroup()
{
    return mProductGroup;
}

std::string QRAPlugInType::getProductSubgroup()
{
    return mProductSubgroup;
}

std::string QRAPlugInType::getUniqueIDString()
{
    return mUniqueID;
}

//==============================================================================
std::string QRAPlugInType::fitToLength (std::string text, int32_t length)
{
    // A positive length gives a string of exactly that many bytes: "Delay" becomes "Del" for 3,
    // and "Delay" plus three zero bytes for 8. Zero or a negative length leaves the text as it is.
    // After padding, size() counts the zero bytes too.
    if (length >= 1)
        text.resize (static_cast<size_t> (length), '\0');

    return text;
}

std::string QRAPlugInType::getName (int32_t length)
{
    // Nine bytes is the short-name field of the hosts that ask this way.
    if (length == 9)
        return getShortName (9);

    return fitToLength (mName, length);
}

std::string QRAPlugInType::getShortName (int32_t length)
{
    // Falls back to mName directly and not to getName, because getName (9) calls this method and
    // the two would recurse without end.
    return fitToLength (mShortName.empty() ? mName : mShortName, length);
}

// The fallback passes through getName, so a request for 9 bytes yields the short name when no
// alternate name is set.
std::string QRAPlugInType::getAlternateName1 (int32_t length)
{
    return mAlternateName1.empty() ? getName (length) : fitToLength (mAlternateName1, length);
}

// Falls back in steps: the second alternate name, then the first, then the ordinary name.
std::string QRAPlugInType::getAlternateName2 (int32_t length)
{
    return mAlternateName2.empty() ? getAlternateName1 (length) : fitToLength (mAlternateName2, length);
}

// Uses mName and not getName as the fallback, so a length of 9 does not switch to the short name
// here.
std::string QRAPlugInType::getFullName (int32_t length)
{
    return fitToLength (mFullName.empty() ? mName : mFullName, length);
}

std::string QRAPlugInType::getDescription (int32_t length)
{
    return fitToLength (mDescription, length);
}

// The list is never empty: without aliases it holds the ordinary name at full length.
std::vector<std::string> QRAPlugInType::getAliases()
{
    if (mAliases.empty())
        return { getName (0) };

    return mAliases;
}

std::string QRAPlugInType::getSecondaryIdentifier()
{
    return mSecondaryIdentifier;
}

//==============================================================================
void QRAPlugInType::setArchitectureCount (uint32_t count)
{
    // The cache gets one slot per architecture and starts again with null entries, so nothing
    // cached for an earlier count is used again.
    mArchitectureCount = count;
    mImplementationCache.assign (count, nullptr);
}

namespace
{
// The index has to pass both the declared count and the table's real size, as the tables are
// filled separately from the count. With a count of 4 and a table of 2 entries, architecture 3
// reads as zero. The negative test comes before the casts.
template <typename T>
T readArchitectureTable (const std::vector<T>& table, uint32_t count, QRARuntimeArchitecture architecture)
{
    if (architecture < 0 || static_cast<uint32_t> (architecture) >= count || static_cast<size_t> (architecture) >= table.size())
        return T {};

    return table[static_cast<size_t> (architecture)];
}
} // namespace

uint64_t QRAPlugInType::getArchitectureWord1 (QRARuntimeArchitecture architecture)
{
    return readArchitectureTable (mArchitectureWords1, mArchitectureCount, architecture);
}

uint64_t QRAPlugInType::getArchitectureWord2 (QRARuntimeArchitecture architecture)
{
    return readArchitectureTable (mArchitectureWords2, mArchitectureCount, architecture);
}

uint64_t QRAPlugInType::getArchitectureWord3 (QRARuntimeArchitecture architecture)
{
    return readArchitectureTable (mArchitectureWords3, mArchitectureCount, architecture);
}

uint64_t QRAPlugInType::getArchitectureWord4 (QRARuntimeArchitecture architecture)
{
    return readArchitectureTable (mArchitectureWords4, mArchitectureCount, architecture);
}

// An architecture outside the table counts as not flagged.
bool QRAPlugInType::hasArchitectureFlag (QRARuntimeArchitecture architecture)
{
    return readArchitectureTable (mArchitectureFlags, mArchitectureCount, architecture) != 0;
}

//==============================================================================
int32_t QRAPlugInType::getIOConfigurationLayout (int32_t configuration)
{
    // -1 is also the entry of configuration 0, so the result alone does not tell an invalid index
    // from that one. Configuration 7, for example, gives layout 10.
    if (configuration < 0 || configuration >= kNumIOConfigurations)
        return -1;

    return kIOConfigurationLayouts[configuration];
}

// Gives input and output the same layout, then optionally adds a side input. An invalid
// configuration changes nothing, so the previous setup stays in force.
void QRAPlugInType::setIOConfiguration (int32_t configuration, bool sideInput)
{
    if (configuration < 0 || configuration >= kNumIOConfigurations)
        return;

    const int32_t layout = kIOConfigurationLayouts[configuration];
    mInputLayout = layout;
    mOutputLayout = layout;

    const int32_t count = getLayoutChannelCount (layout);
    mInputChannelCount = count;
    mOutputChannelCount = count;

    // Starts from zeros, so a channel the layout order does not cover keeps role 0. Assigning also
    // drops the side input role left by an earlier call.
    mInputChannelRoles.assign (static_cast<size_t> (count), 0);
    mOutputChannelRoles.assign (static_cast<size_t> (count), 0);

    // Configuration 0 carries layout -1, which the unsigned cast would turn into a huge layout
    // number.
    if (layout >= 0)
    {
        if (const auto* order = getLayoutChannelOrder (static_cast<uint32_t> (layout)))
        {
            // The channel count and the length of the order come from two different calls, so the
            // shorter of them limits the copy.
            const auto n = std::min (static_cast<size_t> (count), order->size());
            for (size_t i = 0; i < n; ++i)
            {
                mInputChannelRoles[i] = static_cast<uint32_t> ((*order)[i]);
                mOutputChannelRoles[i] = static_cast<uint32_t> ((*order)[i]);
            }
        }
    }

    // The side input is added to the inputs alone and comes last: a two-channel layout then has 3
    // inputs, with the side role at index 2, and 2 outputs. mInputLayout still names the layout
    // without it.
    if (sideInput)
    {
        mInputChannelCount += 1;
        mInputChannelRoles.push_back (kSideChainRole);
    }

    mHasSideInput = sideInput;
}

int32_t QRAPlugInType::getInputChannelCount()
{
    return mInputChannelCount;
}

int32_t QRAPlugInType::getOutputChannelCount()
{
    return mOutputChannelCount;
}

uint32_t QRAPlugInType::getInputChannelRole (int32_t channel)
{
    // The role list includes the side input, so its index is valid here as well.
    if (channel < 0 || static_cast<size_t> (channel) >= mInputChannelRoles.size())
        return kNoChannelRole;

    return mInputChannelRoles[static_cast<size_t> (channel)];
}

uint32_t QRAPlugInType::getOutputChannelRole (int32_t channel)
{
    if (channel < 0 || static_cast<size_t> (channel) >= mOutputChannelRoles.size())
        return kNoChannelRole;

    return mOutputChannelRoles[static_cast<size_t> (channel)];
}

const char* QRAPlugInType::getInputChannelName (int32_t channel)
{
    // An invalid channel passes kNoChannelRole on to the name lookup, so no separate range test is
    // needed here.
    return getSpeakerName (static_cast<int32_t> (getInputChannelRole (channel)));
}

const char* QRAPlugInType::getOutputChannelName (int32_t channel)
{
    return getSpeakerName (static_cast<int32_t> (getOutputChannelRole (channel)));
}

uint8_t QRAPlugInType::getOptionByteC()
{
    return mOptionByteC;
}

uint8_t QRAPlugInType::getOptionByteD()
{
    return mOptionByteD;
}

uint32_t QRAPlugInType::getCategoryBits()
{
    return mCategoryBits;
}

uint32_t QRAPlugInType::getLatencySamples()
{
    return mLatencySamples;
}

uint32_t QRAPlugInType::getTailSamples()
{
    return mTailSamples;
}

//==============================================================================
bool QRAPlugInType::isBuiltInParameter (int32_t index) const
{
    // Checks the table pointer as well as the range, because a count may be set while no table is.
    return mBuiltInDescriptors != nullptr && index >= 0 && index < mBuiltInParameterCount;
}

// The built-in branches of the parameter getters read their row through this, so one null test
// covers both a missing table and a bad index. The pointer refers to the table itself, not to a
// copy.
const KXParameterDescriptor* QRAPlugInType::getBuiltInRow (int32_t index) const
{
    return isBuiltInParameter (index) ? &mBuiltInDescriptors[index] : nullptr;
}

const KXParameterDescriptor* QRAPlugInType::getBuiltInParameterDescriptors()
{
    return mBuiltInDescriptors;
}

// The parameter set's own count takes precedence; the built-in count matters just when there is no
// set.
int32_t QRAPlugInType::getParameterCount()
{
    return mParameterSet != nullptr ? mParameterSet->getNumParameters() : mBuiltInParameterCount;
}

char* QRAPlugInType::copyNameGroupName (int32_t group, char* buffer, uint32_t size)
{
    // With a parameter set the arguments are passed on untouched, before any buffer test here, as
    // in the other methods of this pattern.
    if (mParameterSet != nullptr)
        return mParameterSet->copyNameGroupName (group, buffer, size);

    if (buffer == nullptr || size < 1)
        return buffer;

    const char* prefix = (mBuiltInNameGroups != nullptr && group >= 0 && group < mBuiltInNameGroupCount)
                           ? orEmpty (mBuiltInNameGroups[group].prefix)
                           : "";
    // The size is limited before the signed cast; 0xFFFFFFFF would otherwise arrive as -1.
    return copyStringTruncated (buffer, prefix, static_cast<int32_t> (std::min<uint32_t> (size, INT32_MAX)), kStringCopyMode);
}

// Use the returned pointer and not the buffer: an unknown group or member returns an empty literal
// and leaves the buffer untouched, and without a buffer the text of the table itself is returned.
const char* QRAPlugInType::getNameGroupMemberName (int32_t group, int32_t member, char* buffer, uint32_t size)
{
    if (mParameterSet != nullptr)
        return mParameterSet->getNameGroupMemberName (group, member, buffer, size);

    if (mBuiltInNameGroups == nullptr || group < 0 || group >= mBuiltInNameGroupCount || member < 0)
        return "";

    const auto& nameGroup = mBuiltInNameGroups[group];
    if (nameGroup.memberNames == nullptr || member >= nameGroup.memberCount)
        return "";

    const char* name = orEmpty (nameGroup.memberNames[member]);
    if (buffer == nullptr || size < 1)
        return name;

    return copyStringTruncated (buffer, name, static_cast<int32_t> (std::min<uint32_t> (size, INT32_MAX)), kStringCopyMode);
}

// For an unknown index the buffer receives an empty text, so it can be read after the call
// whenever it is non-null and has room.
char* QRAPlugInType::copyParameterName (int32_t index, char* buffer, int32_t size)
{
    if (mParameterSet != nullptr)
        return mParameterSet->copyParameterName (index, buffer, size);

    if (buffer == nullptr || size < 1)
        return buffer;

    const auto* row = getBuiltInRow (index);
    return copyStringTruncated (buffer, row != nullptr ? orEmpty (row->name) : "", size, kStringCopyMode);
}

// Builds the long name from the row's name group, the member within that group and the parameter's
// own name.
char* QRAPlugInType::copyParameterFullName (int32_t index, char* buffer, int32_t size)
{
    if (mParameterSet != nullptr)
        return mParameterSet->copyParameterFullName (index, buffer, size);

    if (buffer == nullptr || size < 1)
        return buffer;

    const auto* row = getBuiltInRow (index);
    if (row == nullptr)
        return copyStringTruncated (buffer, "", size, kStringCopyMode);

    std::string prefix, member;
    // The row's group number is unsigned, so a negative count is raised to 0 first; cast directly,
    // it would let any group number through.
    if (mBuiltInNameGroups != nullptr && row->nameGroup < static_cast<uint32_t> (std::max (mBuiltInNameGroupCount, 0)))
    {
        const auto& nameGroup = mBuiltInNameGroups[row->nameGroup];
        prefix = orEmpty (nameGroup.prefix);
        if (nameGroup.memberNames != nullptr && nameGroup.memberCount > 0
            && row->nameGroupMember < static_cast<uint32_t> (nameGroup.memberCount))
            member = orEmpty (nameGroup.memberNames[row->nameGroupMember]);
    }

    const std::string name = orEmpty (row->name);
    std::string text;
    // Prefix "Band", member "1" and name "Gain" give "Band 1 Gain", and "Band Gain" without a
    // member. Without a prefix the member is left out too and just "Gain" remains.
    if (prefix.empty())
        text = name;
    else if (member.empty())
        text = prefix + " " + name;
    else
        text = prefix + " " + member + " " + name;

    return copyStringTruncated (buffer, text.c_str(), size, kStringCopyMode);
}

char* QRAPlugInType::copyParameterUnit (int32_t index, char* buffer, int32_t size)
{
    if (mParameterSet != nullptr)
        return mParameterSet->copyParameterUnit (index, buffer, size);

    if (buffer == nullptr || size < 1)
        return buffer;

    const auto* row = getBuiltInRow (index);
    return copyStringTruncated (buffer, row != nullptr ? orEmpty (row->unit) : "", size, kStringCopyMode);
}

char* QRAPlugInType::formatParameterValue (int32_t index, double value, char* buffer, int32_t size)
{
    if (mParameterSet != nullptr)
        return mParameterSet->formatParameterValue (this, index, value, buffer, size);

    const auto* row = getBuiltInRow (index);
    // Without a formatter or a valid row nothing is written, unlike the name methods, which store
    // an empty text. The caller should therefore initialise the buffer.
    if (buffer != nullptr && size >= 1 && row != nullptr && row->formatter != nullptr)
        row->formatter (this, index, value, buffer, size);

    return buffer;
}

char* QRAPlugInType::formatParameterValueWithUnit (int32_t index, double value, char* buffer, int32_t size)
{
    if (mParameterSet != nullptr)
        return mParameterSet->formatParameterValueWithUnit (this, index, value, buffer, size);

    const auto* row = getBuiltInRow (index);
    // This is a separate formatter and not the plain one with a unit appended; a row may have one
    // without the other.
    if (buffer != nullptr && size >= 1 && row != nullptr && row->unitFormatter != nullptr)
        row->unitFormatter (this, index, value, buffer, size);

    return buffer;
}

// 0 is returned for an unknown index but is a valid group number as well, so check the index first
// where the difference matters.
uint32_t QRAPlugInType::getParameterNameGroup (int32_t index)
{
    if (mParameterSet != nullptr)
        return mParameterSet->getParameterNameGroup (index);

    const auto* row = getBuiltInRow (index);
    return row != nullptr ? row->nameGroup : 0;
}

uint32_t QRAPlugInType::getParameterNameGroupMember (int32_t index)
{
    if (mParameterSet != nullptr)
        return mParameterSet->getParameterNameGroupMember (index);

    const auto* row = getBuiltInRow (index);
    return row != nullptr ? row->nameGroupMember : 0;
}

// An unknown index reports 0.0 here and also for minimum, default, step and scale, so its range
// collapses to a single point.
double QRAPlugInType::getParameterMax (int32_t index)
{
    if (mParameterSet != nullptr)
        return mParameterSet->getParameterMax (index);

    const auto* row = getBuiltInRow (index);
    return row != nullptr ? row->maxValue : 0.0;
}

double QRAPlugInType::getParameterMin (int32_t index)
{
    if (mParameterSet != nullptr)
        return mParameterSet->getParameterMin (index);

    const auto* row = getBuiltInRow (index);
    return row != nullptr ? row->minValue : 0.0;
}

double QRAPlugInType::getParameterDefault (int32_t index)
{
    if (mParameterSet != nullptr)
        return mParameterSet->getParameterDefault (index);

    const auto* row = getBuiltInRow (index);
    return row != nullptr ? row->defaultValue : 0.0;
}

uint32_t QRAPlugInType::getParameterTaper (int32_t index)
{
    if (mParameterSet != nullptr)
        return mParameterSet->getParameterTaper (index);

    const auto* row = getBuiltInRow (index);
    return row != nullptr ? row->taper : 0;
}

uint32_t QRAPlugInType::getParameterAuxWord (int32_t index)
{
    if (mParameterSet != nullptr)
        return mParameterSet->getParameterAuxWord (index);

    const auto* row = getBuiltInRow (index);
    return row != nullptr ? row->auxWord : 0;
}

double QRAPlugInType::getParameterStep (int32_t index)
{
    if (mParameterSet != nullptr)
        return mParameterSet->getParameterStep (index);

    const auto* row = getBuiltInRow (index);
    return row != nullptr ? row->step : 0.0;
}

// Since the result can be 0.0, check the index before dividing by it.
double QRAPlugInType::getParameterScale (int32_t index)
{
    if (mParameterSet != nullptr)
        return mParameterSet->getParameterScale (index);

    const auto* row = getBuiltInRow (index);
    return row != nullptr ? row->scale : 0.0;
}

// An unknown index yields the marker that the id searches also use for "not found", here in the
// place of an id.
uint32_t QRAPlugInType::getParameterId (int32_t index)
{
    if (mParameterSet != nullptr)
        return mParameterSet->getParameterId (index);

    const auto* row = getBuiltInRow (index);
    return row != nullptr ? row->id : KX::kKXNoParameterIndex;
}

// Entries are pairs of table index and id. For ids 10, 20, 20, 30 at indexes 0 to 3, searching 20
// stops at the entry for 30, and the one before it gives index 2. Searching 25 stops at the same
// place, but the entry before holds 20, so nothing is found.
uint32_t QRAPlugInType::findInLookup (const IdLookup& lookup, uint32_t id)
{
    // Sorted stably by id, so the last of equal ids wins, as in the parameter set.
    const auto end = std::upper_bound (lookup.begin(), lookup.end(), id, [] (uint32_t wanted, const auto& entry) {
        return wanted < entry.second;
    });

    // The first test also covers an empty list, and it must come before std::prev, which may not
    // step back from the beginning.
    if (end == lookup.begin() || std::prev (end)->second != id)
        return KX::kKXNoParameterIndex;

    return std::prev (end)->first;
}

// The sorted list is built on the first search instead of in the constructor, so the descriptor
// table can be put in place after construction.
uint32_t QRAPlugInType::findParameterIndex (uint32_t id)
{
    if (mParameterSet != nullptr)
        return mParameterSet->findParameterIndex (id);

    // Covers the search as well as the build, because another thread could otherwise clear or sort
    // the list while it is being read.
    const std::lock_guard<std::mutex> lock (mLookupLock);

    const auto rows = mBuiltInDescriptors != nullptr ? static_cast<size_t> (std::max (mBuiltInParameterCount, 0)) : size_t (0);
    // A difference in size is what triggers a rebuild, so a table exchanged for one with the same
    // number of rows keeps the old list.
    if (mParameterLookup.size() != rows)
    {
        mParameterLookup.clear();
        for (size_t i = 0; i < rows; ++i)
            mParameterLookup.emplace_back (static_cast<uint32_t> (i), mBuiltInDescriptors[i].id);

        // Stable sorting keeps equal ids in table order, which findInLookup needs in order to
        // return the last of them.
        std::stable_sort (mParameterLookup.begin(), mParameterLookup.end(), [] (const auto& a, const auto& b) {
            return a.second < b.second;
        });
    }

    return findInLookup (mParameterLookup, id);
}

KX::IKXParameterSet* QRAPlugInType::getParameterSet()
{
    return mParameterSet;
}

int32_t QRAPlugInType::getNumAuxEntries()
{
    if (mParameterSet != nullptr)
        return mParameterSet->getNumAuxEntries();

    // A missing table or a negative count both come out as 0, so callers can use the count as
    // their sole range test.
    return mBuiltInAuxEntries != nullptr ? std::max (mBuiltInAuxEntryCount, 0) : 0;
}

char* QRAPlugInType::copyAuxEntryName (int32_t entry, char* buffer, int32_t size)
{
    if (mParameterSet != nullptr)
        return mParameterSet->copyAuxEntryName (entry, buffer, size);

    if (buffer == nullptr || size < 1)
        return buffer;

    const auto* auxEntry = getAuxEntry (entry);
    return copyStringTruncated (buffer, auxEntry != nullptr ? auxEntry->name.c_str() : "", size, kStringCopyMode);
}

uint32_t QRAPlugInType::getAuxEntryId (int32_t entry)
{
    if (mParameterSet != nullptr)
        return mParameterSet->getAuxEntryId (entry);

    const auto* auxEntry = getAuxEntry (entry);
    return auxEntry != nullptr ? auxEntry->id : 0;
}

const KXParameterSetAuxEntry* QRAPlugInType::getAuxEntry (int32_t entry)
{
    if (mParameterSet != nullptr)
        return mParameterSet->getAuxEntry (entry);

    // This also protects against a missing table: the count is then 0 and each index is refused.
    if (entry < 0 || entry >= getNumAuxEntries())
        return nullptr;

    return &mBuiltInAuxEntries[entry];
}

// Returns the table index for an id, or the same "not found" marker as the parameter search.
uint32_t QRAPlugInType::findAuxEntryIndex (uint32_t id)
{
    if (mParameterSet != nullptr)
        return mParameterSet->findAuxEntryIndex (id);

    const std::lock_guard<std::mutex> lock (mLookupLock);

    // Unlike the parameter list, this one is built once and not compared with the table again, so
    // the entries must be in place before the first search.
    if (! mAuxEntryLookupBuilt)
    {
        // Called with mLookupLock held, which works because getNumAuxEntries does not take it;
        // std::mutex cannot be locked twice by one thread.
        const auto count = getNumAuxEntries();
        for (int32_t i = 0; i < count; ++i)
            mAuxEntryLookup.emplace_back (static_cast<uint32_t> (i), mBuiltInAuxEntries[i].id);

        std::stable_sort (mAuxEntryLookup.begin(), mAuxEntryLookup.end(), [] (const auto& a, const auto& b) {
            return a.second < b.second;
        });
        mAuxEntryLookupBuilt = true;
    }

    return findInLookup (mAuxEntryLookup, id);
}

// This option comes from the parameter set alone, so a type with built-in tables answers false.
bool QRAPlugInType::isFourthOption()
{
    return mParameterSet != nullptr && mParameterSet->isFourthOption();
}
