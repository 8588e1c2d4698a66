/*
 * Keeps the state that lives beside the plain parameter values: named properties, registers,
 * variations and the instance group, plus text dumps of the values. Saving copies mProperties and
 * adds the other parts in buildStateJson. Restoring runs the other way: validateState must accept
 * the JSON before anything changes, the caller then puts it into mProperties, and the read methods
 * unpack it into members. Register keys are erased from mProperties once read, while the variation
 * and group blocks stay there and are overwritten by the next build.
 */
#include "core/parameters/KXParameterValues.h"

#include "core/support/KXLog.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <random>
#include <unistd.h>

namespace KX
{
namespace
{
using Lock = std::lock_guard<std::recursive_mutex>;
using json = nlohmann::json;

// The prefixes keep the kinds of property apart in one JSON object: the name x becomes j_x, s_x or
// d_x, so equal names do not collide with each other or with state keys such as mSnapshots.
constexpr const char* kJsonPrefix = "j_";
constexpr const char* kStringPrefix = "s_";
constexpr const char* kDataPrefix = "d_";

// These strings are part of the saved format. With a renamed key, states saved earlier would no
// longer be recognised.
constexpr const char* kSnapshotsKey = "mSnapshots";
constexpr const char* kSnapshotsUIDsKey = "mSnapshotsUIDs";
constexpr const char* kSnapshotPopulatedKey = "mSnapshotPopulated";
constexpr const char* kActiveSnapshotKey = "mActiveSnapshot";
constexpr const char* kBlendXKey = "mBlendX";
constexpr const char* kBlendYKey = "mBlendY";
constexpr const char* kVariationDataKey = "variation_data";
constexpr const char* kInstanceGroupKey = "instance_group_data";

// Makes randomizeVariations draw one offset per variation instead of one per position.
constexpr uint32_t kUniformVariationMode = 0xFFFFFFFFu;
// The blend needs registers 0 and 1, so readSnapshotsJson never leaves fewer than these.
constexpr int32_t kMinimumSnapshotCount = 2;
constexpr const char* kDumpFolderName = "kx-parameter-dumps";

// One engine serves all KXParameterValues objects, so it carries its own mutex.
struct VariationGenerator
{
    std::mutex mutex;
    std::mt19937 engine { std::random_device {}() };
};

// A local static is built on the first call, and the language makes that safe against several
// threads arriving at once.
VariationGenerator& getVariationGenerator()
{
    static VariationGenerator generator;
    return generator;
}

/** A number or boolean as u32 when it lies in range; nothing otherwise. */
bool toUnsigned32 (const json& value, uint32_t& result)
{
    if (value.is_boolean())
    {
        result = value.get<bool>() ? 1u : 0u;
        return true;
    }

    if (! value.is_number())
        return false;

    // Truncation comes before the range test, so 4294967295.9 is accepted as 4294967295 and -0.5
    // as 0. The test is written negated so that NaN fails it too.
    const double number = std::trunc (value.get<double>());
    if (! (number >= 0.0 && number <= static_cast<double> (std::numeric_limits<uint32_t>::max())))
        return false;

    result = static_cast<uint32_t> (number);
    return true;
}

// Spells an id as four characters, highest byte first: 0x41424344 gives ABCD. A zero byte stays in
// the string, so printing it through c_str stops there.
std::string idText (uint32_t id)
{
    std::string text (4, ' ');
    for (int k = 0; k < 4; ++k)
        text[static_cast<size_t> (k)] = static_cast<char> ((id >> (24 - 8 * k)) & 0xFFu);
    return text;
}

// An empty array passes whatever the test is.
bool isArrayOf (const json& value, bool (json::*test)() const noexcept)
{
    if (! value.is_array())
        return false;

    return std::all_of (value.begin(), value.end(), [test] (const json& element) { return (element.*test)(); });
}
} // namespace

//==============================================================================
void KXParameterValues::setJsonProperty (const std::string& name, const nlohmann::json& value)
{
    const Lock lock (mParameterLock);
    // Indexing by key turns a null mProperties into an object but throws on an array or a plain
    // value, which is why readSnapshotsJson replaces such states.
    mProperties[kJsonPrefix + name] = value;
}

void KXParameterValues::setDataProperty (const std::string& name, const std::vector<uint8_t>& bytes)
{
    const Lock lock (mParameterLock);
    // Stored as a JSON array of numbers, the form getDataProperty expects.
    mProperties[kDataPrefix + name] = json (bytes);
}

void KXParameterValues::setStringProperty (const std::string& name, const std::string& text)
{
    const Lock lock (mParameterLock);
    mProperties[kStringPrefix + name] = text;
}

bool KXParameterValues::getJsonProperty (const std::string& name, nlohmann::json& value)
{
    const Lock lock (mParameterLock);

    if (mProperties.is_object())
    {
        const auto it = mProperties.find (kJsonPrefix + name);
        if (it != mProperties.end())
        {
            value = *it;
            return true;
        }
    }

    // On a miss the caller gets the empty value of the type it passed in: a string becomes an
    // empty string, a number 0 and an object an empty object.
    value = json (value.type());
    return false;
}

bool KXParameterValues::getDataProperty (const std::string& name, std::vector<uint8_t>& bytes)
{
    const Lock lock (mParameterLock);
    // Cleared up front, so a false result leaves the output empty rather than holding old bytes.
    bytes.clear();

    if (! mProperties.is_object())
        return false;

    const auto it = mProperties.find (kDataPrefix + name);
    if (it == mProperties.end() || ! it->is_array())
        return false;

    // A property from a foreign state may hold anything; only a clean byte array counts.
    std::vector<uint8_t> result;
    result.reserve (it->size());

    for (const auto& element : *it)
    {
        // One bad element rejects the whole property: 12 followed by 300 returns false and no
        // bytes. An unsigned number too large for int64_t converts to a negative one and is
        // refused as well.
        if (! element.is_number_integer() || element.get<int64_t>() < 0 || element.get<int64_t>() > 255)
            return false;

        result.push_back (static_cast<uint8_t> (element.get<int64_t>()));
    }

    // Handed over only once each element has passed.
    bytes = std::move (result);
    return true;
}

bool KXParameterValues::getStringProperty (const std::string& name, std::string& text)
{
    const Lock lock (mParameterLock);
    text.clear();

    if (! mProperties.is_object())
        return false;

    const auto it = mProperties.find (kStringPrefix + name);
    // A stored value of another type counts as missing, with the text left empty.
    if (it == mProperties.end() || ! it->is_string())
        return false;

    text = it->get<std::string>();
    return true;
}

void KXParameterValues::removeJsonProperty (const std::string& name)
{
    const Lock lock (mParameterLock);
    // Erasing by key throws on a value that is no object, hence the test. A name that is not
    // stored is simply ignored.
    if (mProperties.is_object())
        mProperties.erase (kJsonPrefix + name);
}

void KXParameterValues::removeDataProperty (const std::string& name)
{
    const Lock lock (mParameterLock);
    if (mProperties.is_object())
        mProperties.erase (kDataPrefix + name);
}

void KXParameterValues::removeStringProperty (const std::string& name)
{
    const Lock lock (mParameterLock);
    if (mProperties.is_object())
        mProperties.erase (kStringPrefix + name);
}

nlohmann::json KXParameterValues::getCustomState()
{
    return nullptr;
}

//==============================================================================
void KXParameterValues::writeSnapshotsJson (nlohmann::json& state)
{
    // Writes the registers with their ids, flags, active choice and blend position. The entries of
    // the first three lists belong together by index.
    const Lock lock (mParameterLock);

    json uids = json::array();
    for (const auto uid : mSnapshotsUIDs)
        uids.push_back (uid);

    json populated = json::array();
    for (const bool flag : mSnapshotPopulated)
        populated.push_back (flag);

    // Lists the parameter id behind each value position, which lets applySnapshot find a parameter
    // by id after the order has changed.
    json nicknames = json::array();
    for (int32_t i = 0; i < getNumParameters(); ++i)
        nicknames.push_back (getParameterId (i));

    state[kSnapshotsKey] = mSnapshots;
    state[kSnapshotsUIDsKey] = std::move (uids);
    state[kSnapshotPopulatedKey] = std::move (populated);
    state[kActiveSnapshotKey] = mActiveSnapshot;
    state[kBlendXKey] = static_cast<double> (mBlendX);
    state[kBlendYKey] = static_cast<double> (mBlendY);
    state[kNicknamesKey] = std::move (nicknames);
}

void KXParameterValues::writeVariationsJson (nlohmann::json& state)
{
    const Lock lock (mParameterLock);

    json variations; // null, not an empty array, when there are none
    // The first push_back turns the null into an array. Each element becomes an object because its
    // entries are key and value pairs.
    for (const auto& variation : mVariations)
        variations.push_back ({ { "mEnable", variation.mEnable },
                                { "mVariation", variation.mVariation },
                                { "mVariationNickName", variation.mVariationNickName } });

    // Assigns the whole block at once, so an older one left in mProperties by a restore does not
    // survive in the saved state.
    state[kVariationDataKey] = { { "mTolerance", mTolerance },
                                 { "mEnableVariation", mEnableVariation },
                                 { "mVariations", std::move (variations) } };
}

void KXParameterValues::writeInstanceGroupJson (nlohmann::json& state)
{
    const Lock lock (mParameterLock);
    state[kInstanceGroupKey] = { { "comment", mInstanceGroupComment }, { "grp", mInstanceGroup } };
}

// Works on a copy, so mProperties does not collect the added keys. withSnapshots also decides
// whether the id list is written, since writeSnapshotsJson adds it along with the registers.
nlohmann::json KXParameterValues::buildStateJson (bool withSnapshots)
{
    const Lock lock (mParameterLock);

    // Properties are always null or an object here: applied states that are not objects are
    // taken as empty objects, so building can never fail on a foreign state.
    json state = mProperties.is_object() ? mProperties : json::object();

    if (withSnapshots)
        writeSnapshotsJson (state);

    writeVariationsJson (state);
    writeInstanceGroupJson (state);
    return state;
}

// Null, an empty object and an empty array count as empty; 0, false and an empty string do not.
bool KXParameterValues::isEmptyState (const nlohmann::json& state)
{
    return state.is_null() || ((state.is_object() || state.is_array()) && state.empty());
}

//==============================================================================
bool KXParameterValues::validateState (const nlohmann::json& state, std::string& problem)
{
    // A state that is no object is accepted here because readSnapshotsJson treats it as an empty
    // one.
    if (! state.is_object())
        return true;

    // Returns false so that a check can return it directly; the text then reads like "mBlendX" is
    // not a number.
    auto fail = [&problem] (const char* key, const char* expected)
    {
        problem = std::string ("\"") + key + "\" is not " + expected;
        return false;
    };

    // A missing key is fine throughout, since the readers have an answer for it. What must be
    // caught is a present key of the wrong type, because the later conversion would throw halfway
    // through a restore.
    if (const auto it = state.find (kSnapshotsKey); it != state.end())
    {
        if (! it->is_array())
            return fail (kSnapshotsKey, "an array");

        for (const auto& snapshot : *it)
            if (! isArrayOf (snapshot, &json::is_number))
                return fail (kSnapshotsKey, "an array of arrays of numbers");
    }

    // Accepts non-negative integers only; a negative number or a fraction is refused.
    if (const auto it = state.find (kSnapshotsUIDsKey); it != state.end())
        if (! isArrayOf (*it, &json::is_number_unsigned))
            return fail (kSnapshotsUIDsKey, "an array of unsigned numbers");

    // Read as u32 parameter ids by applySnapshot: anything else would convert out of range.
    if (const auto it = state.find (kNicknamesKey); it != state.end())
        if (! isArrayOf (*it, &json::is_number_unsigned)
            || std::any_of (it->begin(), it->end(), [] (const json& id) { return id.get<uint64_t>() > std::numeric_limits<uint32_t>::max(); }))
            return fail (kNicknamesKey, "an array of 32-bit parameter ids");

    if (const auto it = state.find (kSnapshotPopulatedKey); it != state.end())
        if (! isArrayOf (*it, &json::is_boolean))
            return fail (kSnapshotPopulatedKey, "an array of booleans");

    // Fractions and booleans pass, because readSnapshotsJson truncates the former and maps the
    // latter to register 0 or 1.
    if (const auto it = state.find (kActiveSnapshotKey); it != state.end())
        if (! it->is_number() && ! it->is_boolean())
            return fail (kActiveSnapshotKey, "a number");

    for (const char* key : { kBlendXKey, kBlendYKey })
        if (const auto it = state.find (key); it != state.end() && ! it->is_number())
            return fail (key, "a number");

    // A block that is no object passes, as readVariationsJson ignores it.
    if (const auto it = state.find (kVariationDataKey); it != state.end() && it->is_object())
    {
        // The reader converts this one without asking for its type. mTolerance needs no check,
        // because the reader skips it unless it is a number.
        if (const auto enable = it->find ("mEnableVariation"); enable != it->end() && ! enable->is_boolean())
            return fail ("mEnableVariation", "a boolean");

        // Null is the form writeVariationsJson uses for no variations. Iterating it yields
        // nothing, and iterating an object yields its values.
        if (const auto variations = it->find ("mVariations"); variations != it->end())
        {
            if (! variations->is_null() && ! variations->is_array() && ! variations->is_object())
                return fail ("mVariations", "a list of objects");

            for (const auto& element : *variations)
                if (! element.is_object())
                    return fail ("mVariations", "a list of objects");
        }
    }

    // Only the comment is converted unchecked later; a group number that cannot be used is turned
    // away by toUnsigned32.
    if (const auto it = state.find (kInstanceGroupKey); it != state.end() && it->is_object())
        if (const auto comment = it->find ("comment"); comment != it->end() && ! comment->is_string())
            return fail ("comment", "a string");

    return true;
}

// Moves the register keys from mProperties into the members, then repairs their shape. A key that
// is missing leaves its member as it was.
void KXParameterValues::readSnapshotsJson()
{
    const Lock lock (mParameterLock);

    // An applied state that is no object carries nothing we know; kept as it is, it would
    // make every later property store and state save throw.
    if (! mProperties.is_null() && ! mProperties.is_object())
        mProperties = json::object();

    if (mProperties.is_object())
    {
        // Looks a key up, applies its value and then erases it. If it stayed, a later
        // buildStateJson without registers would still carry the old ones.
        auto take = [this] (const char* key, auto&& apply)
        {
            const auto it = mProperties.find (key);
            if (it == mProperties.end())
                return;

            apply (*it);
            mProperties.erase (key);
        };

        take (kSnapshotsKey,
              [this] (const json& value)
              {
                  // The conversion throws on any other shape; applySnapshot has had validateState
                  // rule that out.
                  mSnapshots = value.get<std::vector<std::vector<double>>>();

                  for (auto& snapshot : mSnapshots)
                      for (auto i = static_cast<int32_t> (snapshot.size()); i < mNumParameters; ++i)
                          snapshot.push_back (getParameterDefault (i));
              });
        take (kSnapshotsUIDsKey, [this] (const json& value) { mSnapshotsUIDs = value.get<std::vector<uint64_t>>(); });
        take (kSnapshotPopulatedKey,
              [this] (const json& value) { mSnapshotPopulated = value.get<std::vector<bool>>(); });
        take (kActiveSnapshotKey,
              [this] (const json& value)
              {
                  // True selects register 1 and false register 0.
                  if (value.is_boolean())
                  {
                      mActiveSnapshot = value.get<bool>() ? 1 : 0;
                      return;
                  }

                  // Range-checked before narrowing; an index out of range is dropped below.
                  const double number = std::trunc (value.get<double>());
                  // The lower bound lets -2, the blend, through. NaN fails both comparisons and
                  // ends as -1, while 1.9 has been truncated to 1.
                  mActiveSnapshot = number >= -2.0 && number <= static_cast<double> (std::numeric_limits<int32_t>::max())
                                        ? static_cast<int32_t> (number)
                                        : -1;
              });

        // Builds a reader for one coordinate. It holds a reference to the member, so both can
        // share the same rule: clamp finite numbers to 0..1 and keep the old value otherwise.
        auto readBlend = [] (float& field)
        {
            return [&field] (const json& value)
            {
                const double number = value.get<double>();
                if (std::isfinite (number))
                    field = static_cast<float> (std::clamp (number, 0.0, 1.0));
            };
        };

        take (kBlendXKey, readBlend (mBlendX));
        take (kBlendYKey, readBlend (mBlendY));
    }

    // Each key may come from a different writer (or none); the registers are used by index
    // across all three vectors and against the values, so bring them back to one shape.
    const auto count = std::max (static_cast<size_t> (kMinimumSnapshotCount), mSnapshots.size());
    // The number of registers decides the length of the other two lists. Three ids for two
    // registers lose the third, and registers added here start with id 0 and unpopulated.
    mSnapshots.resize (count);
    mSnapshotsUIDs.resize (count, 0);
    mSnapshotPopulated.resize (count, false);

    // Works both ways: with five parameters, a register of three values gets defaults for indices
    // 3 and 4, and one of seven is cut to five. Registers just added are empty and become all
    // defaults.
    for (auto& snapshot : mSnapshots)
    {
        for (auto i = static_cast<int32_t> (snapshot.size()); i < mNumParameters; ++i)
            snapshot.push_back (getParameterDefault (i));

        snapshot.resize (static_cast<size_t> (mNumParameters));
    }

    // Checked only now that the final number of registers is known: with two registers, an active
    // index of 3 becomes -1.
    if (mActiveSnapshot < -2 || mActiveSnapshot >= static_cast<int32_t> (count))
        mActiveSnapshot = -1;
}

// A state without the block resets tolerance, switch and offsets. With the block present, only
// what it names is changed, and variations it does not list keep their offsets.
void KXParameterValues::readVariationsJson()
{
    const Lock lock (mParameterLock);

    if (! mProperties.is_object() || ! mProperties.contains (kVariationDataKey))
    {
        resetVariations();
        return;
    }

    // A reference into mProperties, so the properties must not change while this method reads it.
    const json& data = mProperties[kVariationDataKey];
    if (! data.is_object())
        return;

    if (const auto it = data.find ("mTolerance"); it != data.end() && it->is_number())
        mTolerance = it->get<double>();

    // Throws on anything but a boolean, so the state must have passed validateState.
    if (const auto it = data.find ("mEnableVariation"); it != data.end())
        mEnableVariation = it->get<bool>();

    const auto variations = data.find ("mVariations");
    if (variations == data.end())
        return;

    for (const auto& element : *variations)
    {
        // validateState refuses such a list, so a restore through applySnapshot does not get here.
        if (! element.is_object())
            throw json::type_error::create (305,
                                            std::string ("cannot use operator[] with a string argument with ")
                                                + element.type_name(),
                                            &element);

        // Entries are matched by nickname, not by position, so a reordered list still restores
        // correctly. An entry whose nickname is missing, unusable or unknown is skipped.
        uint32_t nickname = 0;
        const auto nicknameValue = element.find ("mVariationNickName");
        if (nicknameValue == element.end() || ! toUnsigned32 (*nicknameValue, nickname))
            continue;

        const int32_t index = findVariationIndex (nickname);
        if (index < 0)
            continue;

        auto& variation = mVariations[static_cast<size_t> (index)];

        if (const auto enable = element.find ("mEnable"); enable != element.end() && enable->is_boolean())
            variation.mEnable = enable->get<bool>();

        // The stored list replaces the old one whole, so the number of offsets follows the state.
        // The accessors below check positions against the actual length.
        if (const auto offsets = element.find ("mVariation"); offsets != element.end()
                                                               && isArrayOf (*offsets, &json::is_number))
            variation.mVariation = offsets->get<std::vector<double>>();
    }
}

// Needs the block to be an object; otherwise the group and its comment stay unchanged.
void KXParameterValues::readInstanceGroupJson()
{
    const Lock lock (mParameterLock);

    if (! mProperties.is_object())
        return;

    const auto data = mProperties.find (kInstanceGroupKey);
    if (data == mProperties.end() || ! data->is_object())
        return;

    // Copied first: the group hooks may change the properties.
    const json group = *data;

    uint32_t number = 0;
    // Goes through setInstanceGroup so that the change hooks run, and only if the number really
    // differs. The comment has no hooks and is assigned directly.
    if (const auto it = group.find ("grp"); it != group.end() && toUnsigned32 (*it, number))
        setInstanceGroup (number);

    if (const auto it = group.find ("comment"); it != group.end())
        mInstanceGroupComment = it->get<std::string>();
}

//==============================================================================
int32_t KXParameterValues::findVariationIndex (uint32_t nickname)
{
    const Lock lock (mParameterLock);

    // The lookup table is filled on first use. If two variations share a nickname, the later one
    // wins.
    if (mVariationIndexCache.empty())
        for (size_t k = 0; k < mVariations.size(); ++k)
            mVariationIndexCache[mVariations[k].mVariationNickName] = static_cast<int32_t> (k);

    const auto it = mVariationIndexCache.find (nickname);
    // A cached position is tested against the current list, which may have become shorter since
    // the table was built.
    if (it == mVariationIndexCache.end() || it->second < 0 || static_cast<size_t> (it->second) >= mVariations.size())
        return -1;

    return it->second;
}

// Sets the offsets to zero but keeps the length of each list and the mEnable flags. It sends no
// notification itself.
void KXParameterValues::resetVariations()
{
    const Lock lock (mParameterLock);
    mTolerance = 0.0;
    mEnableVariation = false;

    for (auto& variation : mVariations)
        std::fill (variation.mVariation.begin(), variation.mVariation.end(), 0.0);
}

// The engine is shared, so a seed affects the draws of every object. The same seed followed by the
// same calls gives the same offsets.
void KXParameterValues::seedVariationGenerator (uint32_t seed)
{
    auto& generator = getVariationGenerator();
    const std::lock_guard<std::mutex> lock (generator.mutex);
    generator.engine.seed (seed);
}

// Fills the variations with random offsets from -1 up to but not including 1. The parameter lock
// is taken before the generator mutex; code that needs both must keep that order to avoid a
// deadlock.
void KXParameterValues::randomizeVariations (uint32_t mode)
{
    const Lock lock (mParameterLock);

    {
        auto& generator = getVariationGenerator();
        const std::lock_guard<std::mutex> generatorLock (generator.mutex);
        std::uniform_real_distribution<double> uniform (-1.0, 1.0);

        for (auto& variation : mVariations)
        {
            // The draw is an argument of fill and so happens once, giving all positions of this
            // variation the same offset. The other branch draws again for each position.
            if (mode == kUniformVariationMode)
                std::fill (variation.mVariation.begin(), variation.mVariation.end(), uniform (generator.engine));
            else
                for (auto& offset : variation.mVariation)
                    offset = uniform (generator.engine);
        }
    }

    // The generator mutex is already released here, so code reached by the notification may seed
    // or draw again without blocking on it. While variations are off nothing is sent, because
    // setVariationsEnabled notifies when they are turned on.
    if (mEnableVariation)
        notifyParametersChanged();
}

void KXParameterValues::setVariationTolerance (double tolerance)
{
    const Lock lock (mParameterLock);

    if (tolerance == mTolerance)
        return;

    mTolerance = tolerance;
    // With variations off, the new tolerance is kept without a notification, for the same reason
    // as in randomizeVariations.
    if (mEnableVariation)
        notifyParametersChanged();
}

double KXParameterValues::getVariationTolerance()
{
    const Lock lock (mParameterLock);
    return mTolerance;
}

void KXParameterValues::setVariationsEnabled (bool enabled)
{
    const Lock lock (mParameterLock);

    if (enabled == mEnableVariation)
        return;

    mEnableVariation = enabled;
    notifyParametersChanged();
}

bool KXParameterValues::areVariationsEnabled()
{
    const Lock lock (mParameterLock);
    return mEnableVariation;
}

bool KXParameterValues::hasVariations()
{
    const Lock lock (mParameterLock);
    return ! mVariations.empty();
}

// Reports the length of the first variation's list, or 0 without variations.
int32_t KXParameterValues::getNumVariationValues()
{
    const Lock lock (mParameterLock);
    return mVariations.empty() ? 0 : static_cast<int32_t> (mVariations.front().mVariation.size());
}

// Hands out the live list by reference and takes no lock. Changes made through it bypass the
// notifications that the setters send.
std::vector<KXParameterVariation>& KXParameterValues::getVariations()
{
    return mVariations;
}

void KXParameterValues::setVariationEnabled (int32_t variation, bool enabled)
{
    const Lock lock (mParameterLock);

    if (variation < 0 || static_cast<size_t> (variation) >= mVariations.size())
        return;

    auto& flag = mVariations[static_cast<size_t> (variation)].mEnable;
    if (flag == enabled)
        return;

    flag = enabled;
    // Sent even while variations are switched off as a whole, unlike the notification for a new
    // tolerance.
    notifyParametersChanged();
}

bool KXParameterValues::isVariationEnabled (int32_t variation)
{
    const Lock lock (mParameterLock);
    // The range tests come first, so an invalid index yields false without touching the list.
    return variation >= 0 && static_cast<size_t> (variation) < mVariations.size()
           && mVariations[static_cast<size_t> (variation)].mEnable;
}

void KXParameterValues::setVariationValue (int32_t variation, int32_t position, double value)
{
    const Lock lock (mParameterLock);

    if (variation < 0 || static_cast<size_t> (variation) >= mVariations.size())
        return;

    auto& offsets = mVariations[static_cast<size_t> (variation)].mVariation;
    if (position < 0 || static_cast<size_t> (position) >= offsets.size())
        return;

    auto& offset = offsets[static_cast<size_t> (position)];
    // Writing the value already there ends here, which spares a notification that would announce
    // no change.
    if (offset == value)
        return;

    offset = value;
    notifyParametersChanged();
}

// An invalid variation or position gives 0.0, which callers cannot tell from a stored offset of
// 0.0.
double KXParameterValues::getVariationValue (int32_t variation, int32_t position)
{
    const Lock lock (mParameterLock);

    if (variation < 0 || static_cast<size_t> (variation) >= mVariations.size())
        return 0.0;

    const auto& offsets = mVariations[static_cast<size_t> (variation)].mVariation;
    if (position < 0 || static_cast<size_t> (position) >= offsets.size())
        return 0.0;

    return offsets[static_cast<size_t> (position)];
}

//==============================================================================
void KXParameterValues::setInstanceGroup (uint32_t group)
{
    const Lock lock (mParameterLock);

    if (group == mInstanceGroup)
        return;

    const uint32_t oldGroup = mInstanceGroup;
    // During the first hook getInstanceGroup still returns the old group, during the second the
    // new one. Both run with the lock held.
    willChangeInstanceGroup (oldGroup, group);
    mInstanceGroup = group;
    didChangeInstanceGroup (oldGroup, group);
}

uint32_t KXParameterValues::getInstanceGroup()
{
    const Lock lock (mParameterLock);
    return mInstanceGroup;
}

void KXParameterValues::setInstanceGroupComment (const std::string& comment)
{
    const Lock lock (mParameterLock);
    mInstanceGroupComment = comment;
}

std::string KXParameterValues::getInstanceGroupComment()
{
    const Lock lock (mParameterLock);
    return mInstanceGroupComment;
}

// Both hooks receive the old group first and the new one second, and do nothing here.
void KXParameterValues::willChangeInstanceGroup (uint32_t, uint32_t) {}

void KXParameterValues::didChangeInstanceGroup (uint32_t, uint32_t) {}

//==============================================================================
void KXParameterValues::dumpParameters()
{
    const Lock lock (mParameterLock);

    logMessage (1, "==================================\n");

    for (int32_t i = 0; i < mNumParameters; ++i)
    {
        // A null name must not reach a %s format, so it is logged as an empty string.
        const char* name = getParameterName (i);
        logMessage (1,
                    "\t %d \t %s \t %s \t %g \n",
                    i,
                    idText (getParameterId (i)).c_str(),
                    name != nullptr ? name : "",
                    mValues[static_cast<size_t> (i)]);
    }
}

// Turns a display name into something close to an identifier. A run of spaces, brackets and commas
// gives one underscore, plus becomes p and minus becomes m: "Gain (dB)" gives Gain_dB_ and "+6,
// -3" gives p6_m3. Other characters pass unchanged, so writeStateDumpFile filters the result
// again.
std::string KXParameterValues::makeIdentifier (const std::string& name)
{
    std::string result;

    for (const char c : name)
    {
        if (c == ' ' || c == '(' || c == ')' || c == ',')
        {
            if (result.empty() || result.back() != '_')
                result += '_';
        }
        else if (c == '+')
            result += 'p';
        else if (c == '-')
            result += 'm';
        else
            result += c;
    }

    return result;
}

// Uses XDG_STATE_HOME, or .local/state below HOME. A relative path in either variable is ignored,
// and an empty result means there is no folder to write to.
std::string KXParameterValues::getStateDumpFolder()
{
    std::filesystem::path base;

    if (const char* state = std::getenv ("XDG_STATE_HOME"); state != nullptr && state[0] == '/')
        base = state;
    else if (const char* home = std::getenv ("HOME"); home != nullptr && home[0] == '/')
        base = std::filesystem::path (home) / ".local" / "state";
    else
        return {};

    return (base / kDumpFolderName).string();
}

// Writes the dump to a temporary file and renames it into place, so a failed write leaves an
// earlier dump of the same name intact. Each failure path returns false.
bool KXParameterValues::writeStateDumpFile (const std::string& name)
{
    const Lock lock (mParameterLock);

    // The dump goes into the user's own folder under a name that is one plain path
    // component, so a name from a product table can never aim the write elsewhere.
    const std::string folder = getStateDumpFolder();
    if (folder.empty())
        return false;

    std::string fileName = makeIdentifier (name);
    // Plain ASCII ranges do not depend on the locale. Dots and slashes turn into underscores, so
    // "../x" ends up as ___x.
    for (auto& c : fileName)
        if (! ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            c = '_';

    if (fileName.empty())
        fileName = "kDefaultValues";

    std::error_code error;
    // A folder that already exists is no error, and the error_code form reports failures without
    // throwing.
    std::filesystem::create_directories (folder, error);
    if (error)
        return false;

    const auto target = std::filesystem::path (folder) / (fileName + ".h");
    // Placed in the target's own folder because a rename only works within one file system.
    // mkstemp needs the six X characters at the end and overwrites them with the real name, so the
    // string must be writable.
    std::string temporary = (std::filesystem::path (folder) / (fileName + ".h.XXXXXX")).string();

    const int descriptor = ::mkstemp (temporary.data());
    if (descriptor < 0)
        return false;

    std::FILE* file = ::fdopen (descriptor, "w");
    // From a successful fdopen on, the stream owns the descriptor and fclose closes it. On failure
    // the descriptor is still ours, and the empty file has to go as well.
    if (file == nullptr)
    {
        ::close (descriptor);
        ::unlink (temporary.c_str());
        return false;
    }

    printDefaultValuesSource (name.c_str(), file);
    // Write errors may surface only when the buffer is flushed, so the result is judged after
    // fflush and not after the prints.
    const bool written = std::fflush (file) == 0 && std::ferror (file) == 0;

    // fclose stands first in the condition so that the stream is closed even when writing had
    // failed. An error while closing also discards the file.
    if (std::fclose (file) != 0 || ! written)
    {
        ::unlink (temporary.c_str());
        return false;
    }

    // Replaces an existing dump in one step, so a reader finds either the old file or the complete
    // new one.
    std::filesystem::rename (temporary, target, error);
    if (error)
    {
        ::unlink (temporary.c_str());
        return false;
    }

    return true;
}

// Prints the live values as the source text of a C array. Without a file it writes to stdout, and
// without a name the array is called kDefaultValues.
void KXParameterValues::printDefaultValuesSource (const char* name, std::FILE* file)
{
    const Lock lock (mParameterLock);
    std::FILE* out = file != nullptr ? file : stdout;

    if (name != nullptr)
    {
        std::fprintf (out, "// parameters for %s \n", name);
        std::fprintf (out, "static QRAPlugInParameter k%s[] =  {\n\t", name);
    }
    else
    {
        std::fprintf (out, "static QRAPlugInParameter kDefaultValues[] =  {\n\t");
    }

    for (int32_t i = 0; i < mNumParameters; ++i)
    {
        const char* parameterName = getParameterName (i);
        // The comma has to come before the trailing comment, so the last row needs a format of its
        // own: with three parameters, i = 2 gives 3 < 3, which is false, and no comma.
        std::fprintf (out,
                      i + 1 < mNumParameters ? "\t%14.8f,\t// %d '%s' '%s'\n\t" : "\t%14.8f \t// %d '%s' '%s'\n\t",
                      mValues[static_cast<size_t> (i)],
                      i,
                      idText (getParameterId (i)).c_str(),
                      parameterName != nullptr ? parameterName : "");
    }

    std::fprintf (out, "\n};\n");
}
} // namespace KX
