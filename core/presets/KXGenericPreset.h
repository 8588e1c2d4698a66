#pragma once

#include "core/support/KXCodes.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <string>

/**
    The generic preset record: the whole state of a plug-in instance.

    Parameter values keyed by four-character parameter id (kept in ascending id order), a
    name, four identity words saying which plug-in wrote it, a 64-bit unique id and a JSON
    value with everything else (snapshots, blend, properties). Presets files and every host
    state chunk carry it as the preset stream (see KXGenericPresetStream.h).

    A plain record: copyable, no virtual operations. Identity word 0 is the values' preset
    format version, word 1 the plug-in family code, word 2 the plug-in code and word 3 '****'
    in every record the plug-in builds.
*/
class KXGenericPreset
{
public:
    /** The tag that tells a generic preset from a snapshot record. */
    static constexpr uint32_t kTag = KXFourCC ("GPre");

    /** Word 3 of every record the plug-in builds. */
    static constexpr uint32_t kIdentityMark = KXFourCC ("****");

    /** Bit 63, set in every unique id the system makes. */
    static constexpr uint64_t kUniqueIdMark = 0x8000000000000000ull;

    using ValueMap = std::map<uint32_t, double>;

    /** Tag 'GPre', empty name, identity 0, no values, unique id 0, null extra state. */
    KXGenericPreset() = default;

    void setName (std::string name) { mName = std::move (name); }

    uint32_t getIdentity1() const { return mIdentity[1]; }
    uint32_t getIdentity2() const { return mIdentity[2]; }
    uint32_t getIdentity3() const { return mIdentity[3]; }
    void setIdentity1 (uint32_t word) { mIdentity[1] = word; }
    void setIdentity2 (uint32_t word) { mIdentity[2] = word; }
    void setIdentity3 (uint32_t word) { mIdentity[3] = word; }

    bool hasValue (uint32_t id) const { return mValues.count (id) != 0; }

    /** The stored value; throws std::out_of_range for an absent id (test hasValue first). */
    double getValue (uint32_t id) const { return mValues.at (id); }

    /** Inserts or replaces a value; the stored count follows the number of values. */
    void setValue (uint32_t id, double value);

    /** The (id, value) pairs in ascending id order. */
    ValueMap::const_iterator begin() const { return mValues.begin(); }
    ValueMap::const_iterator end() const { return mValues.end(); }

    /** The extra state, changeable in place. */
    nlohmann::json& getExtraState() { return mExtraState; }
    const nlohmann::json& getExtraState() const { return mExtraState; }
    void setExtraState (const nlohmann::json& state) { mExtraState = state; }

    uint64_t getUniqueId() const { return mUniqueId; }
    void setUniqueId (uint64_t id) { mUniqueId = id; }

    /** Gives the record a new id from the system clock: whole microseconds since 1970-01-01
        UTC with bit 63 set. Returns it. */
    uint64_t assignNewUniqueId();

    uint32_t mTag = kTag;
    std::string mName;
    uint32_t mIdentity[4] = {};

    /** The number of pairs the last stream read announced; every insertion sets it to the
        number of values. */
    uint32_t mStoredValueCount = 0;

    ValueMap mValues;
    uint64_t mUniqueId = 0;
    nlohmann::json mExtraState;
};
