#pragma once

#include "pluginterfaces/base/funknown.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace KX
{
/** What the VST 3 factory says about the effect class, derived from the product's stereo type;
    the VST 2 adapter answers a host's request for the VST 3 class id from it too. */
struct KXVST3ClassDescription
{
    /** The effect's class id. */
    Steinberg::FUID mClassId;

    /** The type's full name. */
    std::string mName;

    /** VST 3 sub-category text, e.g. "Fx|Dynamics|Mastering". */
    std::string mSubCategories;

    /** 32-digit texts of the class ids this class replaces, in ascending byte order. */
    std::set<std::string> mOldClassIds;

    /** The JSON answer of the compatibility class: [{"New":id,"Old":[ids]}], compact. */
    std::string mCompatibilityJson;
};

/** Product codes of the maker's products that replace an earlier product, mapped to the code of
    that earlier product. Built once, on first use, from any thread. */
const std::map<uint32_t, uint32_t>& kLegacyProductCodes();

/** The description of the product's effect class: made from the stereo type of a temporary type
    group (deleted again before returning). */
KXVST3ClassDescription makeVST3ClassDescription();

/** The description for a type with these properties: its four-character code, its unique id
    string (used as the class id when it has 32 characters), its full name and its category bits.
    makeVST3ClassDescription() is this with the stereo type's values. */
KXVST3ClassDescription makeVST3ClassDescription (uint32_t code, const std::string& uniqueId, const std::string& name,
                                                 uint32_t categoryBits);

/** The sub-category text for a type's category bits: "Instrument" (bit 0x400) or "Fx", then one
    "|Name" per known bit in a fixed order. */
std::string makeVST3SubCategories (uint32_t categoryBits);

/** The compatibility JSON for a class id and the ids it replaces (in set order). */
std::string makeVST3CompatibilityJson (const Steinberg::FUID& classId, const std::set<std::string>& oldClassIds);

/** The 32 upper-case hex digits of a class id that takes over from a VST 2 plug-in: "VST" (or
    "VSE" for a controller), the code, then the first nine bytes of the name, zero-padded. */
std::string makeVST3ClassIdText (uint32_t code, const std::string& name, bool controller);

/** makeVST3ClassIdText parsed into a class id. */
Steinberg::FUID makeVST3ClassId (uint32_t code, const std::string& name, bool controller);

/** makeVST3ClassIdText (code, name, false), with the name's blank characters removed first when
    removeBlanks is set. */
std::string makeVST3ClassIdTextFromName (uint32_t code, std::string name, bool removeBlanks);

/** Removes, in place, every character that the C locale calls white space (blank, tab, line feed,
    vertical tab, form feed, carriage return), keeping the order of the rest. */
void removeBlankCharacters (std::string& text);

/** The 32 upper-case hex digits of a class id, without braces. */
std::string toVST3ClassIdText (const Steinberg::FUID& classId);
} // namespace KX
