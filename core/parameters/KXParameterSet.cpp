/*
 * Serves names, ranges, texts and value conversions for a plug-in's parameters from a runtime
 * table copied out of static tables. The constructor only records the static tables, and the first
 * setPluginCode call copies them, runs the subclass hook, appends the built-in rows and fills the
 * id maps. Before that call there are no rows, so the count is 0 and id lookups find nothing. Row
 * getters taking a signed index mostly go through descriptorAt, which answers a neutral row for an
 * index outside the table. Conversions between normalized and real values are driven by the taper
 * of the row.
 */
#include "core/parameters/KXParameterSet.h"

#include "core/parameters/KXParameterFormatters.h"
#include "core/support/KXCodes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace KX
{
namespace
{
constexpr uint32_t kBlendUnitType = 25;
constexpr uint32_t kOversamplingUnitType = 1;
constexpr int32_t kStringCopyMode = 3;

// Rows may hold null texts, and building a std::string from null is undefined, so texts pass
// through here first.
const char* orEmpty (const char* text)
{
    return text != nullptr ? text : "";
}
} // namespace

// The position is the exponent of two: entry 3 is "8x" because 2^3 = 8. Keep the order and the
// null end, since formatParameterValue indexes the list by value and stops at the null.
const char* const KXParameterSet::kOversamplingValueNames[] = {
    "None", "2x", "4x", "8x", "16x", "32x", "64x", "128x", "256x", nullptr,
};

// A count is forced to 0 when its table is null or the count is negative, so the copy loops in
// buildParameterTable never touch a missing table.
KXParameterSet::KXParameterSet (const KXParameterDescriptor* descriptors,
                                int32_t numDescriptors,
                                const KXParameterNameGroup* nameGroups,
                                int32_t numNameGroups,
                                const KXParameterSetAuxEntry* auxEntries,
                                int32_t numAuxEntries,
                                uint32_t familyCode,
                                uint32_t pluginCode)
    : mStaticDescriptors (descriptors),
      mNumStaticDescriptors (descriptors != nullptr ? std::max (0, numDescriptors) : 0),
      mStaticNameGroups (nameGroups),
      mNumStaticNameGroups (nameGroups != nullptr ? std::max (0, numNameGroups) : 0),
      mStaticAuxEntries (auxEntries),
      mNumStaticAuxEntries (auxEntries != nullptr ? std::max (0, numAuxEntries) : 0),
      mPluginFamilyCode (familyCode),
      mPluginCode (pluginCode)
{
    // A code of 0 counts as not set, so an incomplete pair is not recorded.
    if (familyCode != 0 && pluginCode != 0)
        mCompatiblePluginCodes.emplace (familyCode, pluginCode);
}

KXParameterSet::~KXParameterSet() = default;

// Pairs accepted earlier stay accepted. Starting from (A, B), a change to family C accepts (C, B)
// next to (A, B), provided neither code is 0.
void KXParameterSet::setPluginFamilyCode (uint32_t familyCode)
{
    mPluginFamilyCode = familyCode;
    addCompatiblePluginCodes (static_cast<int32_t> (mPluginFamilyCode), static_cast<int32_t> (mPluginCode));
}

void KXParameterSet::setPluginCode (uint32_t pluginCode)
{
    // Built here and not in the constructor because the build calls virtual functions, and during
    // base construction those would not reach a subclass override. While the build runs,
    // getPluginCode still gives the previous code.
    buildParameterTable();
    mPluginCode = pluginCode;
    addCompatiblePluginCodes (static_cast<int32_t> (mPluginFamilyCode), static_cast<int32_t> (mPluginCode));
}

void KXParameterSet::addCompatiblePluginCodes (int32_t familyCode, int32_t pluginCode)
{
    if (familyCode == 0 || pluginCode == 0)
        return;

    // The set drops a pair it already holds, so repeated calls do no harm.
    mCompatiblePluginCodes.emplace (static_cast<uint32_t> (familyCode), static_cast<uint32_t> (pluginCode));
}

const KXParameterIdGroups& KXParameterSet::getParameterIdGroups()
{
    return mParameterIdGroups;
}

uint32_t KXParameterSet::getPluginFamilyCode()
{
    return mPluginFamilyCode;
}

uint32_t KXParameterSet::getPluginCode()
{
    return mPluginCode;
}

bool KXParameterSet::isCompatiblePluginCode (int32_t familyCode, int32_t pluginCode)
{
    return mCompatiblePluginCodes.count ({ static_cast<uint32_t> (familyCode), static_cast<uint32_t> (pluginCode) }) != 0;
}

uint32_t KXParameterSet::getMaxOversamplingExponent()
{
    return mMaxOversamplingExponent;
}

bool KXParameterSet::isFirstOption()
{
    return false;
}

bool KXParameterSet::isSecondOption()
{
    return false;
}

bool KXParameterSet::isThirdOption()
{
    return false;
}

int32_t KXParameterSet::getNumParameters()
{
    return static_cast<int32_t> (mDescriptors.size());
}

const char* KXParameterSet::findNameGroupPrefix (uint32_t group) const
{
    // Compared with the runtime groups, which are empty until the table is built, so every group
    // reads as "" before that.
    if (group >= mNameGroups.size())
        return "";

    return orEmpty (mNameGroups[group].prefix);
}

const char* KXParameterSet::findNameGroupMember (uint32_t group, uint32_t member) const
{
    if (group >= mNameGroups.size())
        return "";

    const auto& nameGroup = mNameGroups[group];
    // A count of 0 or less must be ruled out before the cast, because a negative count would
    // become a huge unsigned limit and let any member through.
    if (nameGroup.memberNames == nullptr || nameGroup.memberCount <= 0
        || member >= static_cast<uint32_t> (nameGroup.memberCount))
        return "";

    return orEmpty (nameGroup.memberNames[member]);
}

char* KXParameterSet::copyNameGroupName (int32_t group, char* buffer, uint32_t size)
{
    if (buffer == nullptr || size < 1)
        return buffer;

    const char* prefix = group >= 0 ? findNameGroupPrefix (static_cast<uint32_t> (group)) : "";
    // The copy takes a signed size, so a larger unsigned one is capped at INT32_MAX instead of
    // turning negative.
    return copyStringTruncated (buffer, prefix, static_cast<int32_t> (std::min<uint32_t> (size, INT32_MAX)), kStringCopyMode);
}

const char* KXParameterSet::getNameGroupMemberName (int32_t group, int32_t member, char* buffer, uint32_t size)
{
    // An unknown group or member answers "" and leaves the buffer as it was, whereas
    // copyNameGroupName passes an empty text on to the copy.
    if (group < 0 || member < 0 || static_cast<uint32_t> (group) >= mNameGroups.size())
        return "";

    const auto& nameGroup = mNameGroups[static_cast<size_t> (group)];
    if (nameGroup.memberNames == nullptr || member >= nameGroup.memberCount)
        return "";

    const char* name = orEmpty (nameGroup.memberNames[member]);
    // Without a buffer the caller gets the table's own static string, which it must not free.
    if (buffer == nullptr || size < 1)
        return name;

    return copyStringTruncated (buffer, name, static_cast<int32_t> (std::min<uint32_t> (size, INT32_MAX)), kStringCopyMode);
}

char* KXParameterSet::copyParameterName (int32_t index, char* buffer, int32_t size)
{
    if (buffer == nullptr || size < 1)
        return buffer;

    return copyStringTruncated (buffer, orEmpty (descriptorAt (index).name), size, kStringCopyMode);
}

const char* KXParameterSet::getParameterName (int32_t index)
{
    return descriptorAt (index).name;
}

// Joins the non-empty parts with single blanks. Prefix "EQ", member "Low" and name "Gain" give "EQ
// Low Gain"; without a member it is "EQ Gain". Without a prefix the member is dropped as well,
// leaving "Gain".
char* KXParameterSet::copyParameterFullName (int32_t index, char* buffer, int32_t size)
{
    if (buffer == nullptr || size < 1)
        return buffer;

    const auto& row = descriptorAt (index);
    const std::string prefix = findNameGroupPrefix (row.nameGroup);
    const std::string member = findNameGroupMember (row.nameGroup, row.nameGroupMember);
    const std::string name = orEmpty (row.name);

    std::string text;
    if (prefix.empty())
        text = name;
    else if (member.empty())
        text = prefix + " " + name;
    else
        text = prefix + " " + member + " " + name;

    return copyStringTruncated (buffer, text.c_str(), size, kStringCopyMode);
}

const char* KXParameterSet::getParameterUnit (int32_t index)
{
    return descriptorAt (index).unit;
}

char* KXParameterSet::copyParameterUnit (int32_t index, char* buffer, int32_t size)
{
    if (buffer == nullptr || size < 1)
        return buffer;

    return copyStringTruncated (buffer, orEmpty (descriptorAt (index).unit), size, kStringCopyMode);
}

// Tries three sources in order: the row's own formatter, its value names, then a plain number. An
// index outside the table, or a value that has no name in a list, leaves the buffer unchanged, so
// callers should put a defined text in it first.
char* KXParameterSet::formatParameterValue (IKXParameterFormatContext* context,
                                            int32_t index,
                                            double value,
                                            char* buffer,
                                            int32_t size)
{
    if (buffer == nullptr || size < 1 || index < 0 || index >= getNumParameters())
        return buffer;

    const auto& row = descriptorAt (index);

    if (row.formatter != nullptr)
    {
        row.formatter (context, index, value, buffer, size);
        return buffer;
    }

    if (row.valueNames != nullptr)
    {
        // Work in doubles: a NaN or a huge value must never reach an integer conversion.
        const double position = std::trunc (std::trunc (value) - row.minValue);
        // Counts both ends of the range: min 0 and max 3 give 4 positions. A value of 2.7 is cut
        // to 2 and takes the third name.
        const double count = std::trunc (row.maxValue - row.minValue) + 1.0;

        // Written as a negated condition because comparisons with NaN are false, so NaN is turned
        // away here together with values outside the range.
        if (! (position >= 0.0 && position < count))
            return buffer;

        // The list ends with a null entry; walk up to the wanted name so a list shorter than
        // the row's range is never read past its end.
        const auto wanted = static_cast<size_t> (position);
        for (size_t i = 0; i <= wanted; ++i)
            if (row.valueNames[i] == nullptr)
                return buffer;

        return copyStringTruncated (buffer, row.valueNames[wanted], size, kStringCopyMode);
    }

    const auto bufferSize = static_cast<size_t> (size);
    // Four significant digits from 10 upwards and three below: 2500 gives "2.5k", 12.3456 gives
    // "12.35" and 0.5 gives "0.5".
    if (value >= 1000.0)
        std::snprintf (buffer, bufferSize, "%0.4gk", value / 1000.0);
    else if (value >= 10.0)
        std::snprintf (buffer, bufferSize, "%0.4g", value);
    else
        std::snprintf (buffer, bufferSize, "%0.3g", value);

    return buffer;
}

// Has no fallback, unlike formatParameterValue: a row without a unit formatter leaves the buffer
// as the caller passed it.
char* KXParameterSet::formatParameterValueWithUnit (IKXParameterFormatContext* context,
                                                    int32_t index,
                                                    double value,
                                                    char* buffer,
                                                    int32_t size)
{
    if (buffer == nullptr || size < 1 || index < 0 || index >= getNumParameters())
        return buffer;

    const auto& row = descriptorAt (index);
    if (row.unitFormatter != nullptr)
        row.unitFormatter (context, index, value, buffer, size);

    return buffer;
}

uint32_t KXParameterSet::getParameterNameGroup (int32_t index)
{
    return descriptorAt (index).nameGroup;
}

uint32_t KXParameterSet::getParameterNameGroupMember (int32_t index)
{
    return descriptorAt (index).nameGroupMember;
}

// Maps 0 to the minimum and 1 to the maximum on the curved tapers, while the linear and stepped
// ones also snap the result. The input is not limited to 0..1 here, so callers must keep it in
// range.
double KXParameterSet::normalizedToParameterValue (uint32_t index, double normalized)
{
    if (index >= mDescriptors.size())
        return 0.0;

    const auto& row = mDescriptors[index];
    const double range = row.maxValue - row.minValue;

    switch (row.taper)
    {
        case kKXTaperLogarithmic:
            // With a range of 0..99, 0.5 gives 100^0.5 - 1 = 9. Adding 1 to the range lets the
            // curve start at exactly the minimum, even when that is 0.
            return (std::pow (1.0 + range, normalized) - 1.0) + row.minValue;

        case kKXTaperLogarithmic1000:
            // The same curve computed on thousandths, which bends small ranges noticeably: for
            // 0..0.099, 0.5 gives (100^0.5 - 1) / 1000 = 0.009.
            return (std::pow (1.0 + 1000.0 * range, normalized) - 1.0) / 1000.0 + row.minValue;

        case kKXTaperPower:
            // Undone by the fourth power in parameterValueToNormalized. On 0..10, 0.0625 gives 0.5
            // * 10 = 5, and 5 leads back to 0.0625.
            return std::pow (normalized, 0.25) * range + row.minValue;

        case kKXTaperLinear:
        case kKXTaperStepped:
        default:
        {
            // Unknown tapers are treated as linear.
            double x = range * normalized + row.minValue;
            // The check keeps a step of 0 from dividing by zero. The grid starts at zero and not
            // at the minimum, so limits should be multiples of the step to be reached exactly.
            // With step 0.01, 0.333 becomes 0.33.
            if (row.step > 0.0)
                x = std::round (x / row.step) * row.step;
            // Stepped rows end on whole numbers whatever their step is: on 0..3 with step 1, 0.5
            // gives 1.5, which rounds to 2.
            if (row.taper == kKXTaperStepped)
                x = std::round (x);
            return x;
        }
    }
}

// Inverse of normalizedToParameterValue, with each taper undone by its matching formula, so change
// both together. No step is applied here: a value between two steps gives a position between
// theirs.
double KXParameterSet::parameterValueToNormalized (uint32_t index, double value)
{
    if (index >= mDescriptors.size())
        return 0.0;

    const auto& row = mDescriptors[index];
    const double range = row.maxValue - row.minValue;
    const double offset = std::max (row.minValue, value) - row.minValue; // a NaN value gives min

    double result = 0.0;
    switch (row.taper)
    {
        case kKXTaperLogarithmic:
            // On 0..99 a value of 9 gives log(10) / log(100) = 0.5. The offset cannot be negative,
            // which keeps the logarithm's argument at 1 or more.
            result = std::log (1.0 + offset) / std::log (1.0 + range);
            break;

        case kKXTaperLogarithmic1000:
            result = std::log (1.0 + 1000.0 * offset) / std::log (1.0 + 1000.0 * range);
            break;

        case kKXTaperPower:
            result = std::pow (offset / range, 4.0);
            break;

        case kKXTaperLinear:
        case kKXTaperStepped:
        default:
            result = offset / range;
            break;
    }

    // Hosts reject normalized values outside 0..1 (and an empty range gives NaN), so the
    // answer is pinned to the range; std::max puts 0.0 first so a NaN turns into 0.0.
    return std::min (1.0, std::max (0.0, result));
}

// For an index outside the table this and the getters for minimum, default, step and scale answer
// 0.0, from the neutral row.
double KXParameterSet::getParameterMax (int32_t index)
{
    return descriptorAt (index).maxValue;
}

double KXParameterSet::getParameterMin (int32_t index)
{
    return descriptorAt (index).minValue;
}

double KXParameterSet::getParameterDefault (int32_t index)
{
    return descriptorAt (index).defaultValue;
}

// Changes only the runtime copy, never the product's static table. Before the table is built there
// is no row to change and the call does nothing, so use it after setPluginCode or, for the
// product's rows, in didBuildParameterTable.
void KXParameterSet::setParameterDefault (int32_t index, double value)
{
    if (index < 0 || index >= getNumParameters())
        return;

    mDescriptors[static_cast<size_t> (index)].defaultValue = value;
}

uint32_t KXParameterSet::getParameterTaper (int32_t index)
{
    return descriptorAt (index).taper;
}

double KXParameterSet::getParameterStep (int32_t index)
{
    return descriptorAt (index).step;
}

double KXParameterSet::getParameterScale (int32_t index)
{
    return descriptorAt (index).scale;
}

uint32_t KXParameterSet::getParameterId (int32_t index)
{
    // Checked here because the neutral row would answer id 0, which a caller could not tell from a
    // real id as clearly as from kKXNoParameterIndex.
    if (index < 0 || index >= getNumParameters())
        return kKXNoParameterIndex;

    return descriptorAt (index).id;
}

uint32_t KXParameterSet::findParameterIndex (uint32_t id)
{
    // Uses find and not operator[], which would insert unknown ids and so change the map while
    // other threads read it.
    const auto found = mParameterIndexById.find (id);
    return found != mParameterIndexById.end() ? found->second : kKXNoParameterIndex;
}

int32_t KXParameterSet::getNumAuxEntries()
{
    return static_cast<int32_t> (mAuxEntries.size());
}

char* KXParameterSet::copyAuxEntryName (int32_t entry, char* buffer, int32_t size)
{
    if (buffer == nullptr || size < 1)
        return buffer;

    // The name belongs to the stored entry, so the pointer holds for the copy below. An unknown
    // entry passes an empty text.
    const char* name = (entry >= 0 && entry < getNumAuxEntries()) ? mAuxEntries[static_cast<size_t> (entry)].name.c_str() : "";
    return copyStringTruncated (buffer, name, size, kStringCopyMode);
}

uint32_t KXParameterSet::getAuxEntryId (int32_t entry)
{
    if (entry < 0 || entry >= getNumAuxEntries())
        return 0;

    return mAuxEntries[static_cast<size_t> (entry)].id;
}

uint32_t KXParameterSet::findAuxEntryIndex (uint32_t id)
{
    const auto found = mAuxEntryIndexById.find (id);
    return found != mAuxEntryIndexById.end() ? found->second : kKXNoParameterIndex;
}

const KXParameterSetAuxEntry* KXParameterSet::getAuxEntry (int32_t entry)
{
    if (entry < 0 || entry >= getNumAuxEntries())
        return nullptr;

    // Points into the runtime vector and not the static table. It holds as long as mAuxEntries is
    // not changed, which this class does only during the build.
    return &mAuxEntries[static_cast<size_t> (entry)];
}

uint32_t KXParameterSet::getParameterAuxWord (int32_t index)
{
    return descriptorAt (index).auxWord;
}

// Indices map to themselves here, valid or not; there is no range check.
uint32_t KXParameterSet::mapParameterIndex (uint32_t index)
{
    return index;
}

KXParameterSet* KXParameterSet::getImplementation()
{
    return this;
}

bool KXParameterSet::isFourthOption()
{
    return mFourthOption;
}

bool KXParameterSet::isParameterAutomatable (int32_t index)
{
    // The neutral row answers false here and in isParameterHidden, so an unknown index is neither
    // automatable nor hidden.
    return descriptorAt (index).automatable;
}

uint32_t KXParameterSet::getParameterUnitType (int32_t index)
{
    return descriptorAt (index).unitType;
}

const char* const* KXParameterSet::getParameterValueNames (int32_t index)
{
    // Null when the row has no list. Callers walking the list must stop at its null entry, since
    // it may be shorter than the row's range.
    return descriptorAt (index).valueNames;
}

KXParameterParser KXParameterSet::getParameterParser (int32_t index)
{
    return descriptorAt (index).parser;
}

KXParameterFormatter KXParameterSet::getParameterFormatter (int32_t index)
{
    return descriptorAt (index).formatter;
}

KXParameterFormatter KXParameterSet::getParameterFormatterWithUnit (int32_t index)
{
    return descriptorAt (index).unitFormatter;
}

uint32_t KXParameterSet::getParameterNameGroupMemberIndex (int32_t index)
{
    return getParameterNameGroupMember (index);
}

double KXParameterSet::getParameterExtraValue (int32_t index)
{
    return descriptorAt (index).extraValue;
}

bool KXParameterSet::isParameterHidden (int32_t index)
{
    return descriptorAt (index).hidden;
}

// Replaces the whole list of the key and does not merge it with ids set before.
void KXParameterSet::setParameterIdGroup (uint32_t key, const std::vector<uint32_t>& ids)
{
    mParameterIdGroups[key] = ids;
}

void KXParameterSet::buildParameterTable()
{
    // A second run would append all rows again and move the built-ins to other indices.
    if (mParameterTableBuilt)
        return;

    // Room for the product's rows plus the two built-ins, "AB Blend" and "OS Ratio".
    mDescriptors.reserve (static_cast<size_t> (mNumStaticDescriptors) + 2);
    mNameGroups.reserve (static_cast<size_t> (mNumStaticNameGroups));
    mAuxEntries.reserve (static_cast<size_t> (mNumStaticAuxEntries));

    std::vector<uint32_t> productIds;
    productIds.reserve (static_cast<size_t> (mNumStaticDescriptors));

    for (int32_t i = 0; i < mNumStaticDescriptors; ++i)
    {
        // Product rows go in first and in order, so an index into the static table is also the
        // runtime index, as long as the hook below does not reorder them.
        mDescriptors.push_back (mStaticDescriptors[i]);
        productIds.push_back (mStaticDescriptors[i].id);
    }

    for (int32_t i = 0; i < mNumStaticNameGroups; ++i)
        mNameGroups.push_back (mStaticNameGroups[i]);

    for (int32_t i = 0; i < mNumStaticAuxEntries; ++i)
        mAuxEntries.push_back (mStaticAuxEntries[i]);

    // Rows the hook appends land before the built-ins and still get into the id map, but not into
    // the 'abBl' group, because productIds is already collected. The built-in rows do not exist
    // yet at this point.
    didBuildParameterTable();

    // The braces zero every field not set below. That leaves nameGroup and nameGroupMember at 0,
    // so copyParameterFullName looks up group 0 for this row as well.
    KXParameterDescriptor blend {};
    blend.name = "AB Blend";
    blend.valueNames = nullptr;
    blend.unit = "";
    blend.formatter = kxFormatEngineering;
    blend.unitFormatter = kxFormatEngineeringWithUnit;
    blend.minValue = 0.0;
    blend.maxValue = 1.0;
    blend.defaultValue = 0.0;
    blend.taper = kKXTaperLinear;
    blend.step = 0.01;
    blend.scale = 1.0;
    blend.id = kBlendParameterId;
    blend.automatable = true;
    blend.unitType = kBlendUnitType;
    mDescriptors.push_back (blend);

    // Read only during the build, so a subclass must set the exponent before the first
    // setPluginCode; a later change adds no row.
    if (mMaxOversamplingExponent != 0)
    {
        KXParameterDescriptor oversampling {};
        oversampling.name = "OS Ratio";
        oversampling.valueNames = kOversamplingValueNames;
        oversampling.unit = "";
        oversampling.minValue = 0.0;
        // The largest value is the exponent itself: 3 allows 0..3, shown as "None" to "8x". The
        // row has no formatter, so formatParameterValue takes the text from the value names.
        oversampling.maxValue = static_cast<double> (mMaxOversamplingExponent);
        oversampling.defaultValue = 0.0;
        oversampling.taper = kKXTaperStepped;
        oversampling.step = 1.0;
        oversampling.scale = 1.0;
        oversampling.id = kOversamplingParameterId;
        oversampling.automatable = false;
        oversampling.unitType = kOversamplingUnitType;
        mDescriptors.push_back (oversampling);
    }

    setParameterIdGroup (kBlendParameterId, productIds);

    // The lookup maps are complete before anyone can look up, so lookups from several threads
    // only ever read them.
    for (size_t i = 0; i < mDescriptors.size(); ++i)
        mParameterIndexById[mDescriptors[i].id] = static_cast<uint32_t> (i);

    // As with the rows above, a repeated id ends up pointing at the last entry that has it. For
    // parameters this means a built-in row wins over a product row with the same id.
    for (size_t i = 0; i < mAuxEntries.size(); ++i)
        mAuxEntryIndexById[mAuxEntries[i].id] = static_cast<uint32_t> (i);

    // Set last, so isParameterTableBuilt still answers false inside the hook. It is a plain bool
    // without locking: the first setPluginCode must have finished before other threads use the
    // set.
    mParameterTableBuilt = true;
}

// The reference points into mDescriptors or at the shared neutral row. It must not be kept across
// a change to the vector, which could move the rows.
const KXParameterDescriptor& KXParameterSet::descriptorAt (int32_t index) const
{
    // Hosts and editors pass indices they were given from outside; one that names no row reads
    // a neutral row (empty texts, zero range) instead of memory past the table.
    static const KXParameterDescriptor kNoRow = [] {
        // Zeroing gives null lists and callbacks and equal limits. Only the name and unit need a
        // real empty string, since getParameterName and getParameterUnit hand them out without
        // orEmpty.
        KXParameterDescriptor row {};
        row.name = "";
        row.unit = "";
        return row;
    }();
    if (index < 0 || index >= static_cast<int32_t> (mDescriptors.size()))
        return kNoRow;
    return mDescriptors[static_cast<size_t> (index)];
}
} // namespace KX
