/*
 * Checks the plug-in type group for the DI from the outside: what the group answers about itself,
 * the two types it owns, and the instances and editors those types create. The fixture builds a
 * fresh environment and group for each test, and most tests reach a type through the group by
 * index, 0 for mono and 1 for stereo. Lookups run in both directions, index to code and code to
 * index, and include values outside the range. Ownership matters in several tests: a group given
 * to the environment must first leave its smart pointer, and created instances end with release().
 * The named editor factory is static, so the test that sets it also clears it.
 */
#include "core/model/IQRAPlugIn.h"
#include "core/model/QRAPlugInEnvironment.h"
#include "core/parameters/IKXParameterSet.h"
#include "core/support/KXCodes.h"
#include "dsp/product/SorvikSoundStudiosDI.h"
#include "dsp/product/SorvikSoundStudiosDIPlugInType.h"
#include "dsp/product/SorvikSoundStudiosDIPlugInTypeGroup.h"
#include "support/ProductParameters.h"
#include "tests/core/model/StubPlugInUI.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using KXTest::Product::kMonoCode;
constexpr uint32_t kStereo = KXFourCC ("ZKD2");
constexpr uint32_t kMaker = KXFourCC ("KXQ ");

struct SorvikSoundStudiosDIGroupTest : ::testing::Test
{
    // Declared before the group, which is built with its address, so that it is constructed first
    // and destroyed last.
    QRAPlugInEnvironment environment;
    std::unique_ptr<IQRAPlugInTypeGroup> group { createPlugInTypeGroup (&environment) };

    // Gives access to methods of the concrete type that the group's interface pointer does not
    // offer. The index must be 0 or 1, because the result is dereferenced even after the
    // expectation has failed.
    SorvikSoundStudiosDIPlugInType& type (int32_t index)
    {
        auto* t = dynamic_cast<SorvikSoundStudiosDIPlugInType*> (group->getPlugInType (index));
        EXPECT_NE (t, nullptr);
        return *t;
    }
};
} // namespace

//==============================================================================
TEST_F (SorvikSoundStudiosDIGroupTest, NamesCodesAndLogo)
{
    ASSERT_NE (group, nullptr);
    EXPECT_EQ (group->getName(), "WQ SorvikSoundStudios DI");
    EXPECT_EQ (group->getShortName(), "zkdi");
    EXPECT_EQ (group->getManufacturerCode(), kMaker);
    EXPECT_EQ (group->getPlugInTypeCount(), 2);
    // Vector equality compares the order too, so swapping the two images fails here.
    EXPECT_EQ (group->getLogoImageNames(),
               (std::vector<std::string> { "KXLogo_128x128ForDark.png", "PellarootStudiosOfficalLogoWEBbiginvert.webp" }));
}

TEST_F (SorvikSoundStudiosDIGroupTest, TypeCodesAndIndicesBothWays)
{
    // The last two rows lie one past the end and one below the start: both must answer code 0
    // instead of a neighbouring type's code.
    const struct { int32_t index; uint32_t code; } rows[] = {
        { 0, kMonoCode }, { 1, kStereo }, { 2, 0 }, { -1, 0 },
    };
    for (const auto& row : rows)
        EXPECT_EQ (group->getPlugInTypeCode (row.index), row.code) << row.index;

    EXPECT_EQ (group->getPlugInTypeIndex (kMonoCode), 0);
    EXPECT_EQ (group->getPlugInTypeIndex (kStereo), 1);
    EXPECT_EQ (group->getPlugInTypeIndex (KXFourCC ("ZKD3")), -1);
    // Code 0 is what an index out of range yields, so looking it up must give -1. Otherwise index
    // 2 would turn into a valid type on the way back.
    EXPECT_EQ (group->getPlugInTypeIndex (0), -1);
}

TEST_F (SorvikSoundStudiosDIGroupTest, TypesAreMadeOnceAndOutsideIndicesAnswerNull)
{
    auto* mono = group->getPlugInType (0);
    auto* stereo = group->getPlugInType (1);
    ASSERT_NE (mono, nullptr);
    ASSERT_NE (stereo, nullptr);
    EXPECT_NE (mono, stereo);
    // Same address as before: asking again must not build a second type, since callers compare
    // types by pointer.
    EXPECT_EQ (group->getPlugInType (0), mono);
    EXPECT_EQ (group->getPlugInType (1), stereo);
    EXPECT_EQ (group->getPlugInType (2), nullptr);
    EXPECT_EQ (group->getPlugInType (-1), nullptr);

    EXPECT_EQ (mono->getPlugInTypeCode(), kMonoCode);
    EXPECT_EQ (stereo->getPlugInTypeCode(), kStereo);
    // The I/O configuration counts from 1 while the group index counts from 0, so mono is 1 here
    // and 0 below.
    EXPECT_EQ (type (0).getIOConfiguration(), 1u);
    EXPECT_EQ (type (1).getIOConfiguration(), 2u);
    EXPECT_EQ (mono->getGroupTypeIndex(), 0);
    EXPECT_EQ (stereo->getGroupTypeIndex(), 1);
}

TEST_F (SorvikSoundStudiosDIGroupTest, EnvironmentRegistersBothTypesAndFindsThemByCode)
{
    // The smart pointer must let go before the environment takes over, or the group would be
    // deleted twice. From here group is null, so type() cannot be used in this test.
    auto* owned = group.release();
    environment.addPlugInTypeGroup (owned); // the environment deletes it

    // Counts types and not groups: one added group raises it to 2.
    EXPECT_EQ (environment.getPlugInTypeCount(), 2u);
    EXPECT_EQ (environment.findPlugInTypeGroup ("zkdi"), owned);
    EXPECT_EQ (environment.findPlugInType (int32_t (kMaker), kStereo), owned->getPlugInType (1));
    EXPECT_EQ (environment.findPlugInType (int32_t (kMaker), kMonoCode), owned->getPlugInType (0));
}

//==============================================================================
TEST_F (SorvikSoundStudiosDIGroupTest, TypeTextsByLayout)
{
    // None of these texts may depend on the layout. The names that do are checked after the loop.
    for (int32_t index : { 0, 1 })
    {
        auto& t = type (index);
        EXPECT_EQ (t.getName (0), "WQ Tarvel DI");
        EXPECT_EQ (t.getShortName (0), "TarvelDI");
        EXPECT_EQ (t.getAlternateName1 (0), "TarvelDI");
        EXPECT_EQ (t.getDescription (0), "The Tarvel DI Emulation");
        EXPECT_EQ (t.getProductCode(), "WQZKDI");
        EXPECT_EQ (t.getProductName(), "WQ Tarvel DI");
        EXPECT_EQ (t.getProductGroup(), "VIVozozu");
        EXPECT_EQ (t.getProductSubgroup(), "KXShell");
        EXPECT_EQ (t.getUIName(), std::string ("SorvikSoundStudiosDI UI"));
        EXPECT_EQ (t.getCategoryBits(), 133u);
        EXPECT_EQ (t.getManufacturerCode(), kMaker);
        EXPECT_EQ (t.getLatencySamples(), 0u);
        EXPECT_EQ (t.getAliases(), (std::vector<std::string> { "WQ Tarvel DI", "WQTarvelDI", "TarvelDI", "T-DI" }));

        // Just the form is pinned: 32 hexadecimal digits, which is 128 bits.
        const std::string id = t.getUniqueIDString();
        EXPECT_EQ (id.size(), 32u);
        EXPECT_EQ (id.find_first_not_of ("0123456789ABCDEFabcdef"), std::string::npos) << id;
    }

    EXPECT_EQ (type (0).getFullName (0), "WQ Tarvel DI (m/m)");
    EXPECT_EQ (type (1).getFullName (0), "WQ Tarvel DI (s/s)");
    EXPECT_EQ (type (0).getInputChannelCount(), 1);
    EXPECT_EQ (type (0).getOutputChannelCount(), 1);
    EXPECT_EQ (type (1).getInputChannelCount(), 2);
    EXPECT_EQ (type (1).getOutputChannelCount(), 2);
    EXPECT_FALSE (type (1).hasSideInput());
}

TEST_F (SorvikSoundStudiosDIGroupTest, FullNamesOfTheWiderLayouts)
{
    // The group offers two layouts, so the wider ones are built directly. Configurations 4, 5 and
    // 6 put their own number in the suffix, while 3 falls back to the default name.
    const struct { uint32_t configuration; const char* fullName; } rows[] = {
        { 4, "WQ Tarvel DI (4/4)" }, { 5, "WQ Tarvel DI (5/5)" }, { 6, "WQ Tarvel DI (6/6)" },
        { 3, QRAPlugInType::kDefaultName },
    };
    for (const auto& row : rows)
    {
        // Each row passes the stereo code, so a difference in the name can come from the
        // configuration alone.
        SorvikSoundStudiosDIPlugInType t (group.get(), &environment, row.configuration, kStereo);
        EXPECT_EQ (t.getFullName (0), row.fullName) << row.configuration;
    }
}

TEST_F (SorvikSoundStudiosDIGroupTest, ProductLinksComeFirstInOrder)
{
    auto& t = type (1);
    const auto links = t.getLinks();
    // Fatal, because the first two entries are indexed below.
    ASSERT_GE (links.size(), 2u);

    // Read from the type so that the expected links follow a version change without an edit here.
    const std::string version = t.getVersionString();
    EXPECT_EQ (links[0].url, QRAPlugInType::makeLinkURL ("wqsite", version, "WQZKDI"));
    EXPECT_EQ (links[0].label, "Pellaroot Website");
    EXPECT_EQ (links[0].kind, 0u);
    EXPECT_EQ (links[1].url, QRAPlugInType::makeLinkURL ("wqsupport", version, "WQZKDI"));
    EXPECT_EQ (links[1].label, "Pellaroot Tech Support");
    EXPECT_EQ (links[1].kind, 8u);
    EXPECT_GT (links.size(), 2u); // the maker's default links follow
}

TEST_F (SorvikSoundStudiosDIGroupTest, ParameterSetAcceptsBothLayoutsOfTheFamily)
{
    for (int32_t index : { 0, 1 })
    {
        auto* set = type (index).getParameterSet();
        ASSERT_NE (set, nullptr);
        // Either layout's set accepts both codes, so settings can move between mono and stereo.
        // The last two checks change one code at a time to show that maker and type must both
        // match.
        EXPECT_TRUE (set->isCompatiblePluginCode (int32_t (kMaker), int32_t (kMonoCode)));
        EXPECT_TRUE (set->isCompatiblePluginCode (int32_t (kMaker), int32_t (kStereo)));
        EXPECT_FALSE (set->isCompatiblePluginCode (int32_t (kMaker), int32_t (KXFourCC ("ZKD3"))));
        EXPECT_FALSE (set->isCompatiblePluginCode (int32_t (KXFourCC ("XXXX")), int32_t (kStereo)));
    }
}

TEST_F (SorvikSoundStudiosDIGroupTest, InstancesAreListedAndKnowTheirLayout)
{
    auto* plugIn = type (1).createPlugInInstance();
    ASSERT_NE (plugIn, nullptr);
    auto* di = dynamic_cast<SorvikSoundStudiosDI*> (plugIn);
    ASSERT_NE (di, nullptr);

    EXPECT_TRUE (group->containsPlugIn (kStereo, plugIn));
    EXPECT_TRUE (di->isStereo());
    // Equals the I/O configuration, not the group index: 2 for the type at index 1, and 1 for the
    // mono instance below.
    EXPECT_EQ (di->getTypeIndex(), 2u);
    EXPECT_EQ (plugIn->getPlugInType(), group->getPlugInType (1));
    EXPECT_EQ (plugIn->getEnvironment(), &environment);
    EXPECT_EQ (plugIn->getProcessingHost(), nullptr);
    EXPECT_TRUE (plugIn->isPlugInTypeCode (kMonoCode));
    EXPECT_TRUE (plugIn->isPlugInTypeCode (kStereo));
    EXPECT_FALSE (plugIn->isPlugInTypeCode (KXFourCC ("ZKD3")));
    EXPECT_NEAR (plugIn->getInterfaceVersion(), 1.7f, 1e-6f);

    // Releasing takes the instance off the group's list. Afterwards the pointer serves as a value
    // to look up and must not be dereferenced.
    plugIn->release();
    EXPECT_FALSE (group->containsPlugIn (kStereo, plugIn));

    auto* mono = dynamic_cast<SorvikSoundStudiosDI*> (type (0).createPlugInInstance());
    ASSERT_NE (mono, nullptr);
    EXPECT_FALSE (mono->isStereo());
    EXPECT_EQ (mono->getTypeIndex(), 1u);
    mono->release();
}

TEST_F (SorvikSoundStudiosDIGroupTest, ProductEditorComesFromTheFactoryRegisteredUnderItsUIName)
{
    auto* plugIn = type (0).createPlugInInstance();
    // Without the editor shell nothing is registered: no editor, no crash.
    EXPECT_EQ (type (0).createPlugInUI (0, plugIn), nullptr);

    IQRAPlugIn* madeFor = nullptr;
    IQRAPlugInEnvironment* madeWith = nullptr;
    // Lives on the stack and is handed out by address, so the factory must be gone before this
    // test ends.
    KXTest::StubPlugInUI made;
    // The key has to match the type's getUIName() exactly. The lambda notes its arguments so the
    // test can check that instance and environment arrive unchanged.
    QRAPlugInEnvironment::setNamedPlugInUIFactory ("SorvikSoundStudiosDI UI", [&] (IQRAPlugIn* p, IQRAPlugInEnvironment* e) -> IKXPlugInUI* {
        madeFor = p;
        madeWith = e;
        return &made;
    });
    EXPECT_EQ (type (0).createPlugInUI (0, plugIn), &made);
    EXPECT_EQ (madeFor, plugIn);
    EXPECT_EQ (madeWith, &environment);
    // An empty function removes the registration. Left in place, it would refer to dead locals
    // when a later test asks for an editor.
    QRAPlugInEnvironment::setNamedPlugInUIFactory ("SorvikSoundStudiosDI UI", {});
    EXPECT_EQ (type (0).createPlugInUI (0, plugIn), nullptr);
    plugIn->release();
}

TEST_F (SorvikSoundStudiosDIGroupTest, ProcessingObjectsAreNotPartOfThisSystem)
{
    // Null is the expected answer for both layouts, not a failure to load.
    EXPECT_EQ (type (0).loadSharcImplementation(), nullptr);
    EXPECT_EQ (type (1).loadSharcImplementation(), nullptr);
}
