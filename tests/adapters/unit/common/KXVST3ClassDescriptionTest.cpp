/*
 * Checks how VST3 class ids are built from a product code and a name, and how a class description
 * gathers its own id, its sub-categories and the old ids it claims to replace. The first tests pin
 * the text and binary id builders to literal values; later ones use those builders to compute what
 * a description should hold. The description's compatibility JSON is checked both as exact text
 * and parsed. The last test is separate: it reads the process-wide format tag while another thread
 * rewrites it.
 */
#include "adapters/common/KXPluginFormatTag.h"
#include "adapters/common/KXVST3ClassDescription.h"
#include "core/support/KXCodes.h"
#include "support/ProductParameters.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <thread>

using namespace KX;

namespace
{
using KXTest::Product::kStereoCode;
// Exactly 32 hex digits, the length at which a description takes a given id as its own instead of
// deriving one.
constexpr const char* kProductUid = "8C3E5A1F0B7D4E62A9F1D3C5B7E90426";
// "VST", 'ZKD2', then the first nine bytes of "wq tarvel di" and of "wqtarveldi".
constexpr const char* kOldIdWithBlank = "5653545A4B443277712074617276656C";
constexpr const char* kOldIdCompact = "5653545A4B4432777174617276656C64";
} // namespace

TEST (KXVST3ClassIdText, FollowsTheVST2TakeOverRule)
{
    // An id is three prefix bytes, four code bytes and nine name bytes, so 6 + 8 + 18 = 32 digits.
    // "ab" gives 6162 and seven 00 pairs. Asking for the controller changes only the third byte,
    // from 54 to 45.
    const struct
    {
        uint32_t code;
        std::string name;
        bool controller;
        const char* expected;
    } rows[] = {
        { kStereoCode, "wqtarveldi", false, kOldIdCompact },
        { kStereoCode, "wq tarvel di", false, kOldIdWithBlank },
        { kStereoCode, "wqtarveldi", true, "5653455A4B4432777174617276656C64" },
        { 0x00000001, "ab", false, "565354" "00000001" "6162" "00000000000000" }, // short names pad with "00" pairs
        { 0xFFFFFFFF, "", false, "565354" "FFFFFFFF" "000000000000000000" },
        { 0x41424344, "\xE9t\x80", false, "565354" "41424344" "E97480" "000000000000" }, // bytes >= 0x80 as two digits
    };
    for (const auto& row : rows)
    {
        const std::string text = makeVST3ClassIdText (row.code, row.name, row.controller);
        EXPECT_EQ (text, row.expected) << row.name;
        EXPECT_EQ (text.size(), 32u);
        // The binary id is turned back into text, so the two builders have to agree on the whole
        // id, including its byte order.
        EXPECT_EQ (toVST3ClassIdText (makeVST3ClassId (row.code, row.name, row.controller)), text) << row.name;
    }
}

TEST (KXVST3ClassIdText, BlankCharactersOfTheCLocaleAreRemovedInOrder)
{
    std::string text = " a\tb\nc\vd\fe\rf  g";
    removeBlankCharacters (text);
    EXPECT_EQ (text, "abcdefg");

    // The flag chooses whether blanks go before the name's bytes are taken: nine bytes of
    // "wqtarveldi" with true, of "wq tarvel di" with false. Since only nine bytes fit, a blank
    // that stays pushes later letters out of the id.
    EXPECT_EQ (makeVST3ClassIdTextFromName (kStereoCode, "wq tarvel di", true), kOldIdCompact);
    EXPECT_EQ (makeVST3ClassIdTextFromName (kStereoCode, "wq tarvel di", false), kOldIdWithBlank);
}

TEST (KXVST3ClassDescription, SubCategoriesFollowTheCategoryBitsInFixedOrder)
{
    // 133 is 0x80 + 0x4 + 0x1; the row with 0x1 shows that this bit has no name, so two names
    // follow "Fx". Bit 0x400 puts "Instrument" in the place of "Fx", even when the other bits are
    // set too.
    const struct
    {
        uint32_t bits;
        const char* expected;
    } rows[] = {
        { 0, "Fx" },
        { 133, "Fx|Dynamics|Mastering" },
        { 0x400, "Instrument" },
        { 0x1 | 0x8 | 0x200 | 0x800, "Fx" }, // bits without a name add nothing
        { 0xFFFFFFFF, "Instrument|Channel Strip|Delay|EQ|Dynamics|Mastering|Reverb|Analyzer|Tools|Distortion|Guitar|Modulation" },
        { 0x2000000 | 0x2, "Fx|EQ|Modulation" },
    };
    for (const auto& row : rows)
        EXPECT_EQ (makeVST3SubCategories (row.bits), row.expected) << row.bits;
}

TEST (KXVST3ClassDescription, TheProductsStereoTypeGivesTheEffectClass)
{
    const KXVST3ClassDescription description = makeVST3ClassDescription();

    EXPECT_EQ (toVST3ClassIdText (description.mClassId), kProductUid);
    EXPECT_EQ (description.mName, "WQ Tarvel DI");
    EXPECT_EQ (description.mSubCategories, "Fx|Dynamics|Mastering");
    // The name begins with the maker's "wq", so no "kx "-prefixed ids; the compact name and the
    // blank-free name give one id.
    EXPECT_EQ (description.mOldClassIds, (std::set<std::string> { kOldIdWithBlank, kOldIdCompact }));
    // The text is compared whole, so key order, spacing and the order of the old ids count. The
    // ids first differ after 7771, where 20 sorts before 74, which puts the one with the blank
    // first.
    EXPECT_EQ (description.mCompatibilityJson,
               std::string ("[{\"New\":\"") + kProductUid + "\",\"Old\":[\"" + kOldIdWithBlank + "\",\"" + kOldIdCompact
                   + "\"]}]");
}

TEST (KXVST3ClassDescription, AUniqueIdThatIsNot32CharactersLongGivesTheDerivedId)
{
    // Lengths 0, 31 and 33: the empty id and both neighbours of the accepted length.
    for (const std::string uid : { std::string(), std::string ("8C3E5A1F0B7D4E62A9F1D3C5B7E9042"), std::string (kProductUid) + "0" })
    {
        const auto description = makeVST3ClassDescription (kStereoCode, uid, "WQ Tarvel DI", 133);
        EXPECT_EQ (toVST3ClassIdText (description.mClassId), kOldIdCompact) << uid;
        // The derived id is the class's own, and is also among the ids the blank-free name gives.
        EXPECT_EQ (description.mOldClassIds, (std::set<std::string> { kOldIdWithBlank, kOldIdCompact })) << uid;
    }
}

TEST (KXVST3ClassDescription, ANameWithoutTheMakersPrefixAlsoClaimsTheKxNames)
{
    const uint32_t code = KXFourCC ("ABCD");
    const auto description = makeVST3ClassDescription (code, kProductUid, "Tarvel DI", 0);
    const std::set<std::string> expected {
        makeVST3ClassIdText (code, "kx tarvel di", false), makeVST3ClassIdText (code, "kxtarveldi", false),
        makeVST3ClassIdText (code, "tarvel di", false), makeVST3ClassIdText (code, "tarveldi", false),
    };
    EXPECT_EQ (description.mOldClassIds, expected);
    // Sets drop duplicates, so the comparison above would still pass if two of the four expected
    // ids were equal. The count rules that out.
    EXPECT_EQ (description.mOldClassIds.size(), 4u);

    const struct
    {
        const char* name;
        const char* lower;
        const char* compact;
    } prefixed[] = { { "KX Tarvel", "kx tarvel", "kxtarvel" }, { "wqTarvel", "wqtarvel", "wqtarvel" },
                     { "Wq Tarvel", "wq tarvel", "wqtarvel" } };
    // The prefix is recognised in either case and with or without a blank after it. For "wqTarvel"
    // the lower-case and the compact name are the same, so that set holds a single id.
    for (const auto& row : prefixed)
    {
        const auto withPrefix = makeVST3ClassDescription (code, kProductUid, row.name, 0);
        const std::set<std::string> own { makeVST3ClassIdText (code, row.lower, false),
                                          makeVST3ClassIdText (code, row.compact, false) };
        EXPECT_EQ (withPrefix.mOldClassIds, own) << row.name;
    }
}

TEST (KXVST3ClassDescription, ALegacyProductCodeAlsoClaimsTheEarlierProductsIds)
{
    const auto& legacy = kLegacyProductCodes();
    ASSERT_EQ (legacy.size(), 9u);
    EXPECT_EQ (legacy.count (KXFourCC ("ZKD1")), 0u);
    EXPECT_EQ (legacy.count (kStereoCode), 0u);

    const uint32_t code = legacy.begin()->first;
    const uint32_t earlier = legacy.begin()->second;
    // The name lacks the maker's prefix, so it yields four names; taken with both the present and
    // the earlier code they make 4 x 2 = 8 ids.
    const auto description = makeVST3ClassDescription (code, kProductUid, "Tarvel DI", 0);
    EXPECT_EQ (description.mOldClassIds.count (makeVST3ClassIdText (earlier, "tarvel di", false)), 1u);
    EXPECT_EQ (description.mOldClassIds.count (makeVST3ClassIdText (earlier, "kxtarveldi", false)), 1u);
    EXPECT_EQ (description.mOldClassIds.size(), 8u);

    const auto json = nlohmann::json::parse (description.mCompatibilityJson);
    ASSERT_TRUE (json.is_array());
    ASSERT_EQ (json.size(), 1u);
    const auto old = json[0]["Old"].get<std::vector<std::string>>();
    EXPECT_EQ (old.size(), 8u);
    EXPECT_TRUE (std::is_sorted (old.begin(), old.end()));
    // adjacent_find sees only neighbouring duplicates, so it proves the ids unique only because
    // the list was found sorted just before.
    EXPECT_EQ (std::adjacent_find (old.begin(), old.end()), old.end());
}

TEST (KXPluginFormatTagThreads, TheLatestTagIsReadWholeFromAnyThread)
{
    // Set before the writer starts, so the reader may still see "vst3" until the first write; that
    // is why three tags are accepted below.
    setPluginFormatTag ("vst3");
    EXPECT_STREQ (getPluginFormatTag(), "vst3");

    std::thread writer ([] {
        for (int i = 0; i < 2000; ++i)
            setPluginFormatTag ((i & 1) != 0 ? "vst2" : "aax");
    });
    for (int i = 0; i < 2000; ++i)
    {
        const std::string tag = getPluginFormatTag();
        ASSERT_TRUE (tag == "vst3" || tag == "vst2" || tag == "aax") << tag;
    }
    // Joining first makes the writer's last call visible here. That call has i = 1999, which is
    // odd, so the tag must end as "vst2".
    writer.join();
    EXPECT_STREQ (getPluginFormatTag(), "vst2");
}
