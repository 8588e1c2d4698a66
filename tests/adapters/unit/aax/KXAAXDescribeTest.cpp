// The describe step run in-process into the harness's logging collection: the exact calls, the
// stem-format and channel-order tables, categories, meters, failures and the format tag.
#include "adapters/aax/KXAAXAlgorithm.h"
#include "adapters/aax/KXAAXDescribe.h"
#include "adapters/aax/KXAAXGlobals.h"
#include "adapters/common/KXPluginFormatTag.h"
#include "core/model/IQRAPlugInType.h"
#include "core/model/IQRAPlugInTypeGroup.h"
#include "core/support/KXChannelLayouts.h"
#include "dsp/product/SorvikSoundStudiosDI.h"
#include "dsp/product/SorvikSoundStudiosDIPlugInType.h"
#include "dsp/product/SorvikSoundStudiosDIPlugInTypeGroup.h"
#include "core/model/QRAPlugInEnvironment.h"
#include <cstring>
#include "platform/aax/AAX_CComponentDescriptor.h"
#include "tests/adapters/unit/aax/KXAAXExpectedDescribe.h"
#include "tests/platform/aax/harness/AAXHarnessCollection.h"
#include "tests/platform/aax/harness/AAXHarnessHostServices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace KXTest;

// Starts the library with the harness's services around each test, so checks that fail while
// describing can be read back from services.assertions().
class KXAAXDescribe : public ::testing::Test
{
protected:
    void SetUp() override { AAX_Startup (&services); }
    void TearDown() override { AAX_Shutdown (&services); }

    AAXHarnessHostServices services;
    AAXHarnessCollection collection;
};

int stateSize (int variant)
{
    return int (SorvikSoundStudiosDI::getDSPStateSize (variant));
}

AAX_CPropertyValue property (const AAX_CComponentDescriptor& component, AAX_EProperty number)
{
    // If the property is missing, the failure is recorded and -1 is returned, so the caller's
    // comparison still runs. A component without a process procedure makes at() throw instead.
    AAX_CPropertyValue value = -1;
    EXPECT_TRUE (component.GetProcessProcs().at (0).properties.GetProperty (number, &value)) << number;
    return value;
}
} // namespace

TEST_F (KXAAXDescribe, GoldenLogOfTheDescribeCalls)
{
    ASSERT_EQ (AAX_SUCCESS, GetEffectDescriptions (&collection));
    const auto expected = KXAAXExpected::describeCalls (stateSize (0), stateSize (1));
    const auto& actual = collection.log().lines();
    // Stops at the shorter list, so neither is read past its end and the first differing call is
    // reported with its index. The size comparison after the loop catches missing or extra calls.
    for (size_t i = 0; i < std::min (expected.size(), actual.size()); ++i)
        EXPECT_EQ (expected[i], actual[i]) << "call " << i;
    EXPECT_EQ (expected.size(), actual.size());
    EXPECT_TRUE (services.assertions().empty());
}

TEST_F (KXAAXDescribe, ComponentsPerTypeReadBack)
{
    ASSERT_EQ (AAX_SUCCESS, GetEffectDescriptions (&collection));
    const auto* effect = collection.FindEffect (KXAAXExpected::kEffectId);
    ASSERT_NE (nullptr, effect);
    ASSERT_EQ (2u, effect->GetComponents().size());

    // The low 16 bits of a stem format are its channel count, so 0x00010002 has two channels. Only
    // the mono component is expected to carry the AudioSuite property.
    const struct { AAX_CPropertyValue stem; const char* nativeId; bool audioSuite; } rows[] = {
        { 0x00000001, "Nat1", true },
        { 0x00010002, "Nat2", false },
    };
    for (size_t i = 0; i < 2; ++i)
    {
        const auto& component = *effect->GetComponents()[i];
        EXPECT_EQ (rows[i].stem, property (component, 51)) << i;
        EXPECT_EQ (rows[i].stem, property (component, 52)) << i;
        // The last character of a four-character code sits in the lowest byte, so adding 1 to
        // "Nat0" gives "Nat1" and adding 2 gives "Nat2".
        EXPECT_EQ (AAX_CPropertyValue (AAX_FourCC ("Nat0") + uint32_t (i + 1)), property (component, 13)) << i;
        AAX_CPropertyValue audioSuite = 0;
        // The return value of GetProperty tells whether property 14 is present at all; the value
        // it holds is checked in the value-tag test further down.
        EXPECT_EQ (rows[i].audioSuite, component.GetProcessProcs()[0].properties.GetProperty (14, &audioSuite)) << i;
        EXPECT_EQ (algorithmProcess, component.GetProcessProcs()[0].process);
        EXPECT_EQ (algorithmInstanceInit, component.GetProcessProcs()[0].instanceInit);

        // Field 5 is private data the size of the engine; no side-chain field.
        const auto* state = component.FindField (kAAXFieldDSPState);
        // Fatal, because the next line reads through the pointer.
        ASSERT_NE (nullptr, state);
        EXPECT_EQ (uint32_t (stateSize (int (i))), state->size);
        EXPECT_EQ (nullptr, component.FindField (kAAXFieldSideChain));
        // Without a side input there are nine slots. A type that has one gets ten, as
        // SideInputDeclaresField9 shows.
        EXPECT_EQ (9, component.GetFieldSlotCount());
    }

    EXPECT_EQ (0x2002u, effect->GetCategory());
    ASSERT_EQ (1u, effect->GetResources().size());
    ASSERT_EQ (1u, effect->GetMeters().size());
    EXPECT_EQ ("Comp Input", effect->GetMeters()[0].name);
    EXPECT_EQ ("Vorlund", collection.GetManufacturerName());
    EXPECT_EQ (std::vector<std::string> { "TarvelDI" }, collection.GetPackageNames());
}

TEST_F (KXAAXDescribe, DescribingLeavesTheLoadTimeGroupAlone)
{
    ASSERT_NE (nullptr, gAAXTypeGroup);
    // auto takes a copy of the block, so before keeps the old contents even if describing were to
    // write into the group's own data.
    const auto before = gAAXTypeGroup->getPlugInType (1)->getDataBlockA();
    ASSERT_EQ (AAX_SUCCESS, GetEffectDescriptions (&collection));
    EXPECT_EQ (before, gAAXTypeGroup->getPlugInType (1)->getDataBlockA());
    // No instance may be left registered with either load-time type after describing.
    EXPECT_EQ (0u, gAAXTypeGroup->getPlugInType (0)->getPlugIns().size());
    EXPECT_EQ (0u, gAAXTypeGroup->getPlugInType (1)->getPlugIns().size());
}

TEST_F (KXAAXDescribe, NullCollectionStillSetsTheFormatTagAndPlatform)
{
    // Both names are first set to something else, so "aax" can only come from the call below. It
    // must set them even though it then fails on the null collection.
    KX::setPluginFormatTag ("vst3");
    KX::setPluginPlatformName ("vst");
    EXPECT_EQ (AAX_ERROR_NULL_OBJECT, GetEffectDescriptions (nullptr));
    EXPECT_STREQ ("aax", KX::getPluginFormatTag());
    EXPECT_STREQ ("aax", KX::getPluginPlatformName());
}

TEST_F (KXAAXDescribe, NullDescriptorAnswersNullObject)
{
    collection.log().failCall ("Collection.NewDescriptor");
    EXPECT_EQ (AAX_ERROR_NULL_OBJECT, GetEffectDescriptions (&collection));
    // The failed call is the only line in the log, so nothing more was asked of the collection
    // after it answered null.
    EXPECT_EQ (std::vector<std::string> { "Collection.NewDescriptor() -> (null)" }, collection.log().lines());
}

TEST_F (KXAAXDescribe, NullMeterPropertyMapFailsWithoutAddingTheEffect)
{
    // A complete run first, to learn how many calls a successful describe logs. The failing run
    // below has to stop short of that number.
    ASSERT_EQ (AAX_SUCCESS, GetEffectDescriptions (&collection));
    const size_t calls = collection.log().lines().size();

    // Fail only the effect's property maps: the effect map is allowed to be missing, the meter
    // map is not.
    AAXHarnessCollection failing;
    failing.log().failCall ("Effect.NewPropertyMap");
    EXPECT_EQ (AAX_ERROR_NULL_OBJECT, GetEffectDescriptions (&failing));
    EXPECT_TRUE (failing.GetEffects().empty());
    EXPECT_TRUE (failing.GetPackageNames().empty());
    // The last logged call is the failed one: describing ends there and the effect, checked above,
    // was never added to the collection.
    EXPECT_EQ ("Effect.NewPropertyMap() -> (null)", failing.log().lines().back());
    EXPECT_LT (failing.log().lines().size(), calls);
}

TEST_F (KXAAXDescribe, FailingComponentCallsAreReportedAndDescribingGoesOn)
{
    // reports is the number of failed checks expected over the whole describe. There are two
    // components, so a call made once in each gives 2, and the 6 for AddPrivateData is three in
    // each.
    const struct { const char* call; size_t reports; } rows[] = {
        { "Component.AddMeters", 2 },
        { "Component.AddPrivateData", 6 },
        { "Component.AddProcessProc_Native", 2 },
        { "Effect.AddComponent", 2 },
        { "Effect.AddProcPtr", 2 }, // the direct-data and editor procedures are checked
    };
    for (const auto& row : rows)
    {
        // New services for each row, so the reports of one failing call do not add to those of the
        // next.
        AAXHarnessHostServices reports;
        AAX_Startup (&reports);
        AAXHarnessCollection failing;
        failing.log().failCall (row.call);
        EXPECT_EQ (AAX_SUCCESS, GetEffectDescriptions (&failing)) << row.call;
        // This vector constructor makes reports copies of the text, so both the number of reports
        // and their wording are compared.
        EXPECT_EQ (std::vector<std::string> (row.reports, "err == AAX_SUCCESS"), reports.assertions()) << row.call;
        EXPECT_NE (nullptr, failing.FindEffect (KXAAXExpected::kEffectId)) << row.call;
    }
}

//==============================================================================
TEST (KXAAXStemFormats, LayoutCodesToStemFormats)
{
    // Layouts 6 to 9 all map to 0x00060006, so a stem format cannot be turned back into one
    // layout. Codes without a stem format answer -6553600, and so does the negative code -1.
    const struct { int32_t layout; int32_t stem; } rows[] = {
        { 0, 0x00000001 }, { 1, 0x00010002 }, { 2, 0x00020003 }, { 3, 0x00030004 }, { 4, 0x00040004 },
        { 5, 0x00050005 }, { 6, 0x00060006 }, { 7, 0x00060006 }, { 8, 0x00060006 }, { 9, 0x00060006 },
        { 10, 0x000B0007 }, { 11, 0x000C0008 }, { 12, 0x000A0008 }, { 13, 0x0018000A }, { 14, 0x001A000C },
        { 17, 0x001C000E }, { 22, 0x0024000E }, { 23, 0x001E0010 }, { 27, 0x00170009 }, { 28, 0x0019000B },
        { 29, 0x0023000D }, { 30, 0x001D000F },
        { 15, -6553600 }, { 16, -6553600 }, { 18, -6553600 }, { 21, -6553600 }, { 26, -6553600 },
        { 31, -6553600 }, { -1, -6553600 },
    };
    for (const auto& row : rows)
        EXPECT_EQ (row.stem, toAAXStemFormat (row.layout)) << row.layout;

    // Every stem format a layout maps to carries that layout's channel count.
    for (int32_t layout = 0; layout < kNumChannelLayouts; ++layout)
        if (const int32_t stem = toAAXStemFormat (layout); stem != AAX_eStemFormat_None)
            EXPECT_EQ (getLayoutChannelCount (layout), stem & 0xFFFF) << layout;
}

TEST (KXAAXStemFormats, ChannelOrderTable)
{
    // Each row pairs a stem format with its complete channel order. Stem formats with equal
    // channel counts can differ in order: 0x00060006 ends in 4, 7 while 0x00070006 ends in 8, 4.
    const std::vector<std::pair<int32_t, std::vector<uint8_t>>> rows {
        { 0x00000001, { 0 } },
        { 0x00010002, { 0, 2 } },
        { 0x00020003, { 0, 1, 2 } },
        { 0x00030004, { 0, 1, 2, 8 } },
        { 0x00040004, { 0, 2, 3, 4 } },
        { 0x00050005, { 0, 1, 2, 3, 4 } },
        { 0x00060006, { 0, 1, 2, 3, 4, 7 } },
        { 0x00070006, { 0, 1, 2, 3, 8, 4 } },
        { 0x00080007, { 0, 1, 2, 3, 8, 4, 7 } },
        { 0x00090007, { 0, 5, 1, 6, 2, 3, 4 } },
        { 0x000A0008, { 0, 5, 1, 6, 2, 3, 4, 7 } },
        { 0x000B0007, { 0, 1, 2, 12, 13, 10, 11 } },
        { 0x000C0008, { 0, 1, 2, 12, 13, 10, 11, 7 } },
        { 0x000D000A, { 0, 1, 2, 12, 13, 10, 11, 7, 18, 19 } },
        { 0x00140009, { 0, 1, 2, 12, 13, 10, 11, 18, 19 } },
        { 0x00150007, { 0, 1, 2, 3, 4, 14, 15 } },
        { 0x00160008, { 0, 1, 2, 3, 4, 7, 14, 15 } },
        { 0x00170009, { 0, 1, 2, 3, 4, 14, 15, 16, 17 } },
        { 0x0018000A, { 0, 1, 2, 3, 4, 7, 14, 15, 16, 17 } },
        { 0x0019000B, { 0, 1, 2, 12, 13, 10, 11, 14, 15, 16, 17 } },
        { 0x001A000C, { 0, 1, 2, 12, 13, 10, 11, 7, 14, 15, 16, 17 } },
        { 0x001B000D, { 0, 1, 2, 12, 13, 3, 4, 10, 11, 14, 15, 16, 17 } },
        { 0x001C000E, { 0, 1, 2, 12, 13, 3, 4, 10, 11, 7, 14, 15, 16, 17 } },
        { 0x001D000F, { 0, 1, 2, 12, 13, 3, 4, 10, 11, 14, 15, 18, 19, 16, 17 } },
        { 0x001E0010, { 0, 1, 2, 12, 13, 3, 4, 10, 11, 7, 14, 15, 18, 19, 16, 17 } },
        { 0x0023000D, { 0, 1, 2, 12, 13, 10, 11, 14, 15, 18, 19, 16, 17 } },
        { 0x0024000E, { 0, 1, 2, 12, 13, 10, 11, 7, 14, 15, 18, 19, 16, 17 } },
    };
    // There are 27 rows with distinct keys and each must be found, so this size rules out extra
    // entries in the table. A new stem format needs a row above and a new number here.
    ASSERT_EQ (27u, kAAXStemChannelOrders.size());
    for (const auto& [stem, order] : rows)
    {
        // Checked before at(), which would throw on a missing key and end the test without naming
        // the stem format.
        ASSERT_EQ (1u, kAAXStemChannelOrders.count (stem)) << std::hex << stem;
        EXPECT_EQ (order, kAAXStemChannelOrders.at (stem)) << std::hex << stem;
        // The low half of the key gives the length: 0x0018000A & 0xFFFF is 10, and that row lists
        // ten positions.
        EXPECT_EQ (size_t (stem & 0xFFFF), order.size()) << std::hex << stem;
    }
}

TEST (KXAAXStemFormats, DescribedTypesKeepTheirChannelOrders)
{
    // The describe step works on a group of its own; describing such a group's types by hand
    // shows what it leaves in their data blocks.
    std::unique_ptr<IQRAPlugInTypeGroup> group (createPlugInTypeGroup (nullptr));
    AAX_CComponentDescriptor component;
    // The expected orders are those of the channel order table for 0x00000001 and 0x00010002, the
    // stem formats of the mono and the stereo type.
    const struct { int32_t index; std::vector<uint8_t> order; } rows[] = { { 0, { 0 } }, { 1, { 0, 2 } } };
    for (const auto& row : rows)
    {
        IQRAPlugInType* type = group->getPlugInType (row.index);
        // One descriptor serves both types, so what the first one declared has to go before the
        // second is described.
        component.Clear();
        describeAlgorithmComponent (type, &component);
        EXPECT_EQ (row.order, type->getDataBlockA()) << row.index;
        EXPECT_EQ (row.order, type->getDataBlockB()) << row.index;
    }
}

TEST (KXAAXCategories, OwnBitsToAAXBits)
{
    // Single bits come first, then a combination. Results are merged with OR: 133 is 1 + 4 + 128,
    // giving 0x2000, 0x0002 and 0x2000 again, together 0x2002. Bits that map to 0 add nothing, and
    // one bit can set two, as bit 6 does with 0x0003.
    const struct { uint32_t bits; uint32_t aax; } rows[] = {
        { 1u << 0, 0x2000 }, { 1u << 1, 0x0001 }, { 1u << 2, 0x0002 }, { 1u << 3, 0x0010 }, { 1u << 4, 0x0010 },
        { 1u << 5, 0x0008 }, { 1u << 6, 0x0003 }, { 1u << 7, 0x2000 }, { 1u << 8, 0 }, { 1u << 9, 0x0800 },
        { 1u << 10, 0x0800 }, { 1u << 11, 0x2000 }, { 1u << 12, 0x0800 }, { 1u << 13, 0 }, { 1u << 14, 0x0001 },
        { 1u << 15, 0x0040 }, { 1u << 16, 0x2000 }, { 1u << 17, 0 }, { 1u << 18, 0x0100 }, { 1u << 19, 0x0001 },
        { 1u << 20, 0x0200 }, { 1u << 25, 0x0020 }, { 1u << 31, 0 },
        { 133, 0x2002 }, // the product: bits 0, 2 and 7
        { 0, 0 },
    };
    for (const auto& row : rows)
        EXPECT_EQ (row.aax, toAAXCategoryBits (row.bits)) << std::hex << row.bits;
}

TEST (KXAAXMeters, KindToMeterTypeAndOrientation)
{
    // Indexed by kind. Kind 4 shares type 2 with kind 2, and kinds 5 to 8 all give type 5, yet
    // only kind 5 has an orientation other than 0.
    const int32_t types[] = { 0, 1, 2, 3, 2, 5, 5, 5, 5 };
    for (uint32_t kind = 0; kind < 9; ++kind)
    {
        EXPECT_EQ (types[kind], toAAXMeterType (kind)) << kind;
        EXPECT_EQ (kind == 5 ? 2 : 0, toAAXMeterOrientation (kind)) << kind;
    }
    // Kinds past the table fall back to type 0. The largest unsigned value is tried too, since it
    // would turn into -1 in a signed comparison and slip under an upper limit.
    EXPECT_EQ (0, toAAXMeterType (9));
    EXPECT_EQ (0, toAAXMeterType (0xFFFFFFFFu));
}

namespace
{
/** A product type with (value, tag) entries and a side input, as other products of the
    framework have them. */
class TaggedType : public SorvikSoundStudiosDIPlugInType
{
public:
    using SorvikSoundStudiosDIPlugInType::SorvikSoundStudiosDIPlugInType;

    std::pair<double, uint32_t> getValueTagEntry (int32_t position) override
    {
        // Only the position equal to the input channel count has an entry: 1 for a mono type, 2
        // for a stereo one. Other positions answer an empty pair.
        if (position != getInputChannelCount())
            return { 0.0, 0 };
        // The double is only a container for two 32-bit codes, a in its first four bytes and b in
        // the next four. The bytes are copied, as a numeric conversion would change them.
        const uint32_t words[2] = { a, b };
        double value;
        std::memcpy (&value, words, sizeof value);
        return { value, c };
    }
    bool hasSideInput() override { return side; }

    // All zero means no entry, so a test sets just the codes it is about.
    uint32_t a = 0, b = 0, c = 0;
    bool side = false;
};

// Returns the IDs in the order they were declared, which the rows below compare as well. A
// property without an ID array gives an empty list.
std::vector<uint32_t> plugInIds (const AAX_CComponentDescriptor& component, AAX_EProperty number)
{
    std::vector<uint32_t> ids;
    const auto& arrays = component.GetProcessProcs().at (0).properties.GetIDArrays();
    if (const auto it = arrays.find (number); it != arrays.end())
        for (const auto& triad : it->second)
        {
            EXPECT_EQ (AAX_FourCC ("KXQ "), triad.mManufacturerId);
            ids.push_back (triad.mPlugInId);
        }
    return ids;
}
} // namespace

TEST (KXAAXComponent, ValueTagEntriesSelectNativeAudioSuiteAndPlugInIds)
{
    QRAPlugInEnvironment environment;
    std::unique_ptr<IQRAPlugInTypeGroup> group (createPlugInTypeGroup (&environment));
    // A non-zero a changes the native ID from "Nat" to "Nt0" plus the channel count and joins the
    // ID list; c goes in front of it. b replaces the AudioSuite ID of the mono type, but for
    // stereo the property stays absent. The list ends in Dsp1 and Nat1 in each row, even where the
    // native ID is Nat2.
    const struct { uint32_t io; uint32_t a, b, c; uint32_t nativeId; int32_t audioSuite; std::vector<uint32_t> ids; } rows[] = {
        { 1, 0, 0, 0, AAX_FourCC ("Nat1"), int32_t (AAX_FourCC ("ASRF")), { AAX_FourCC ("Dsp1"), AAX_FourCC ("Nat1") } },
        { 1, AAX_FourCC ("AAAA"), 0, 0, AAX_FourCC ("Nt01"), int32_t (AAX_FourCC ("ASRF")),
          { AAX_FourCC ("AAAA"), AAX_FourCC ("Dsp1"), AAX_FourCC ("Nat1") } },
        { 1, AAX_FourCC ("AAAA"), AAX_FourCC ("BBBB"), AAX_FourCC ("CCCC"), AAX_FourCC ("Nt01"), int32_t (AAX_FourCC ("BBBB")),
          { AAX_FourCC ("CCCC"), AAX_FourCC ("AAAA"), AAX_FourCC ("Dsp1"), AAX_FourCC ("Nat1") } },
        { 2, AAX_FourCC ("AAAA"), AAX_FourCC ("BBBB"), 0, AAX_FourCC ("Nt02"), -1,
          { AAX_FourCC ("AAAA"), AAX_FourCC ("Dsp1"), AAX_FourCC ("Nat1") } },
        { 2, 0, 0, AAX_FourCC ("CCCC"), AAX_FourCC ("Nat2"), -1,
          { AAX_FourCC ("CCCC"), AAX_FourCC ("Dsp1"), AAX_FourCC ("Nat1") } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (testing::Message() << "io " << row.io << " a " << row.a << " b " << row.b << " c " << row.c);
        TaggedType type (group.get(), &environment, row.io, row.io == 1 ? AAX_FourCC ("ZKD1") : AAX_FourCC ("ZKD2"));
        type.a = row.a;
        type.b = row.b;
        type.c = row.c;
        AAX_CComponentDescriptor described;
        describeAlgorithmComponent (&type, &described);
        const AAX_CComponentDescriptor component (described); // as the effect keeps it

        EXPECT_EQ (AAX_CPropertyValue (row.nativeId), property (component, 13));
        // Stays -1 if the property is absent, which is what the stereo rows expect. The result of
        // GetProperty is therefore not needed.
        AAX_CPropertyValue audioSuite = -1;
        component.GetProcessProcs().at (0).properties.GetProperty (14, &audioSuite);
        EXPECT_EQ (row.audioSuite, audioSuite);
        // Properties 22 and 23 must both hold the complete list, in the same order.
        EXPECT_EQ (row.ids, plugInIds (component, 22));
        EXPECT_EQ (row.ids, plugInIds (component, 23));
    }
}

TEST (KXAAXComponent, SideInputDeclaresField9)
{
    QRAPlugInEnvironment environment;
    std::unique_ptr<IQRAPlugInTypeGroup> group (createPlugInTypeGroup (&environment));
    TaggedType type (group.get(), &environment, 2, AAX_FourCC ("ZKD2"));
    // The codes stay zero, so the side input is the only thing this type adds to the plain stereo
    // one.
    type.side = true;
    AAX_CComponentDescriptor component;
    describeAlgorithmComponent (&type, &component);
    const auto* side = component.FindField (kAAXFieldSideChain);
    ASSERT_NE (nullptr, side);
    EXPECT_EQ (AAX_CComponentDescriptor::FieldKind::sideChainIn, side->kind);
    // One slot more than the nine of a component without a side input, since slots count from 0
    // and the side-chain field is number 9.
    EXPECT_EQ (10, component.GetFieldSlotCount());
}
