/*
 * Derives the identity of the VST 3 effect class from a plug-in type's code, unique id, name and
 * category bits. The version of makeVST3ClassDescription without arguments fetches these from a
 * temporary type group and passes them to the other one, which settles the class id, then collects
 * the ids it replaces, and builds the compatibility JSON from both. Ids are composed as 32-digit
 * hex texts, so the spelling, case and blanks of a name decide which id results. The one piece of
 * lasting state is the map of legacy product codes.
 */
#include "adapters/common/KXVST3ClassDescription.h"

#include "core/model/IQRAPlugInType.h"
#include "core/model/IQRAPlugInTypeGroup.h"
#include "core/support/KXCodes.h"
#include "dsp/product/SorvikSoundStudiosDIPlugInTypeGroup.h"

#include <juce_core/juce_core.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <utility>

namespace KX
{
namespace
{
// Products of the maker that took over from an earlier product; their VST 3 classes also claim
// the class ids of the product they replace.
constexpr std::pair<uint32_t, uint32_t> kLegacyProductTable[] = {
    { KXFourCC ("ZKC2"), KXFourCC ("ZKC1") }, { KXFourCC ("ZKE2"), KXFourCC ("ZKE1") },
    { KXFourCC ("ZKF2"), KXFourCC ("ZKF1") }, { KXFourCC ("ZKG2"), KXFourCC ("ZKG1") },
    { KXFourCC ("ZKL2"), KXFourCC ("ZKL1") }, { KXFourCC ("ZKM2"), KXFourCC ("ZKM1") },
    { KXFourCC ("ZKP2"), KXFourCC ("ZKP1") }, { KXFourCC ("ZKR2"), KXFourCC ("ZKR1") },
};

// One category bit and the text it adds. The text carries its own leading separator, so it can be
// appended as it is.
struct CategoryName
{
    uint32_t mBit;
    const char* mText;
};

// The order in which the host reads them matters to some hosts' browsers: keep it.
constexpr CategoryName kCategoryNames[] = {
    { 0x40, "|Channel Strip" }, { 0x10, "|Delay" },      { 0x2, "|EQ" },           { 0x4, "|Dynamics" },
    { 0x80, "|Mastering" },     { 0x20, "|Reverb" },     { 0x100, "|Analyzer" },   { 0x400000, "|Tools" },
    { 0x8000, "|Distortion" },  { 0x10000, "|Guitar" },  { 0x2000000, "|Modulation" },
};

// Kept out of the table because it chooses the leading word instead of adding a category.
constexpr uint32_t kInstrumentBit = 0x400;

// Expects text that is already lower case. Searching backwards from position 0 tests the start of
// the string only.
bool hasMakersPrefix (const std::string& lower)
{
    return lower.rfind ("kx", 0) == 0 || lower.rfind ("wq", 0) == 0;
}
} // namespace

const std::map<uint32_t, uint32_t>& kLegacyProductCodes()
{
    // The initialiser of a static local runs once even when several threads arrive together, and
    // the returned reference stays good for later calls.
    static const std::map<uint32_t, uint32_t> codes = [] {
        std::map<uint32_t, uint32_t> map (std::begin (kLegacyProductTable), std::end (kLegacyProductTable));
        map.emplace (KXFourCC ("ZKT2"), KXFourCC ("ZKT1"));
        return map;
    }();
    return codes;
}

// Six digits of prefix, eight of code and eighteen of name make 32. Code 0x41424344 with the name
// "ab" gives 565354, 41424344, 6162 and seven times 00. Names that share their first nine bytes
// get the same id under the same code.
std::string makeVST3ClassIdText (uint32_t code, const std::string& name, bool controller)
{
    char text[40] = {};
    int at = std::snprintf (text, sizeof (text), "%06X%08X", controller ? 0x565345u : 0x565354u, code);
    for (size_t i = 0; i < 9; ++i)
    {
        // Without the cast to unsigned char, a byte such as 0xE9 could be sign-extended and print
        // as eight digits, which would break the fixed length.
        const unsigned byte = i < name.size() ? static_cast<unsigned char> (name[i]) : 0u;
        at += std::snprintf (text + at, sizeof (text) - size_t (at), "%02X", byte);
    }
    return std::string (text, size_t (at));
}

Steinberg::FUID makeVST3ClassId (uint32_t code, const std::string& name, bool controller)
{
    Steinberg::FUID id;
    id.fromString (makeVST3ClassIdText (code, name, controller).c_str());
    return id;
}

void removeBlankCharacters (std::string& text)
{
    // The C locale's white space, spelled out so that no global locale can change it.
    const auto isBlank = [] (char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
    text.erase (std::remove_if (text.begin(), text.end(), isBlank), text.end());
}

// The name is taken by value, so the caller's string keeps its blanks. Removing them also moves
// later letters into the nine bytes used: "kx ab cdefgh" contributes "kx ab cde" with blanks and
// "kxabcdefg" without.
std::string makeVST3ClassIdTextFromName (uint32_t code, std::string name, bool removeBlanks)
{
    if (removeBlanks)
        removeBlankCharacters (name);
    return makeVST3ClassIdText (code, name, false);
}

std::string toVST3ClassIdText (const Steinberg::FUID& classId)
{
    Steinberg::char8 text[64] = {};
    classId.toString (text);
    return text;
}

std::string makeVST3SubCategories (uint32_t categoryBits)
{
    std::string text = (categoryBits & kInstrumentBit) != 0 ? "Instrument" : "Fx";
    // The table's order decides, not the bit's value: 0x12 gives "Fx|Delay|EQ", and 0x402 gives
    // "Instrument|EQ". Bits without an entry add nothing.
    for (const auto& category : kCategoryNames)
        if ((categoryBits & category.mBit) != 0)
            text += category.mText;
    return text;
}

std::string makeVST3CompatibilityJson (const Steinberg::FUID& classId, const std::set<std::string>& oldClassIds)
{
    nlohmann::json entry = nlohmann::json::object();
    entry["New"] = toVST3ClassIdText (classId);
    entry["Old"] = nlohmann::json::array();
    for (const auto& old : oldClassIds)
        entry["Old"].push_back (old);
    nlohmann::json list = nlohmann::json::array();
    list.push_back (std::move (entry));
    return list.dump();
}

KXVST3ClassDescription makeVST3ClassDescription (uint32_t code, const std::string& uniqueId, const std::string& name,
                                                 uint32_t categoryBits)
{
    KXVST3ClassDescription description;

    // Lower-cased as UTF-8 text, so letters outside ASCII are handled as characters. The class id
    // is built from this form, while the byte-wise form further down serves the replaced ids.
    std::string compact = juce::String (juce::CharPointer_UTF8 (name.c_str())).toLowerCase().toStdString();
    compact.erase (std::remove (compact.begin(), compact.end(), ' '), compact.end());

    // A unique id is used only if it has 32 characters and also parses. The id derived from code
    // and name then joins the replaced ones; otherwise it becomes the class id itself.
    if (uniqueId.size() == 32 && description.mClassId.fromString (uniqueId.c_str()))
        description.mOldClassIds.insert (makeVST3ClassIdText (code, compact, false));
    else
        description.mClassId = makeVST3ClassId (code, compact, false);

    std::string lower = name;
    // std::tolower is undefined for negative values other than EOF, hence the cast to unsigned
    // char.
    for (char& c : lower)
        c = static_cast<char> (std::tolower (static_cast<unsigned char> (c)));
    const bool prefixed = hasMakersPrefix (lower);

    std::vector<uint32_t> codes { code };
    const auto& legacy = kLegacyProductCodes();
    // The earlier product's code is combined with the current name below, since the table holds
    // codes only.
    if (const auto found = legacy.find (code); found != legacy.end())
        codes.push_back (found->second);

    // Each code adds the name with and without blanks, and both again with "kx " in front unless
    // the name already starts with a maker's prefix. The set drops duplicates: "abc" gives three
    // ids per code, as its two plain forms are equal.
    for (const uint32_t c : codes)
    {
        if (! prefixed)
        {
            description.mOldClassIds.insert (makeVST3ClassIdTextFromName (c, "kx " + lower, false));
            description.mOldClassIds.insert (makeVST3ClassIdTextFromName (c, "kx " + lower, true));
        }
        description.mOldClassIds.insert (makeVST3ClassIdTextFromName (c, lower, false));
        description.mOldClassIds.insert (makeVST3ClassIdTextFromName (c, lower, true));
    }

    // Has to follow the loop, because the JSON lists the finished set.
    description.mCompatibilityJson = makeVST3CompatibilityJson (description.mClassId, description.mOldClassIds);
    description.mName = name;
    description.mSubCategories = makeVST3SubCategories (categoryBits);
    return description;
}

KXVST3ClassDescription makeVST3ClassDescription()
{
    // Owns the group for the length of this call. The description keeps its own strings, so it can
    // outlive the group.
    std::unique_ptr<IQRAPlugInTypeGroup> group (createPlugInTypeGroup (nullptr));
    // Index 1 is the type with two inputs; the VST 2 effect likewise uses its input count minus
    // one.
    IQRAPlugInType* type = group != nullptr ? group->getPlugInType (1) : nullptr;
    // The empty description has a class id that is not valid, which is what a caller can test for.
    if (type == nullptr)
        return {};
    return makeVST3ClassDescription (type->getPlugInTypeCode(), type->getUniqueIDString(), type->getName (0),
                                     type->getCategoryBits());
}
} // namespace KX
