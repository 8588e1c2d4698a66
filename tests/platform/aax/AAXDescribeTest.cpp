// The test effect, loaded and described through the host harness as a host does it.
#include "tests/platform/aax/effect/KXTestAAXLayout.h"
#include "tests/platform/aax/harness/AAXHarnessCollection.h"
#include "tests/platform/aax/harness/AAXHarnessHostServices.h"
#include "tests/platform/aax/harness/AAXHostLibrary.h"

#include <gtest/gtest.h>

namespace
{
using namespace KXTest;

class AAXDescribeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (library.isLoaded()) << library.error();
        ASSERT_EQ (AAX_SUCCESS, library.startup (&services));
    }

    AAXHostLibrary library { KX_AAX_TEST_EFFECT_BINARY };
    AAXHarnessHostServices services;
    AAXHarnessCollection collection;
};

std::vector<std::string> componentCalls (const std::string& map, const std::string& stem, const std::string& nativeId)
{
    return {
        "Component.Clear()",
        "Component.AddAudioIn(0)",
        "Component.AddAudioOut(1)",
        "Component.AddAudioBufferLength(2)",
        "Component.AddClock(3)",
        "Component.AddDataInPort(4, 16, 1)",
        "Component.AddPrivateData(5, 128, 0)",
        "Component.AddPrivateData(6, 8, 0)",
        "Component.AddPrivateData(7, 56, 0)",
        "Component.AddMeters(8, ['peak'], 1)",
        "Component.NewPropertyMap() -> " + map,
        map + ".AddProperty(51, " + stem + ")",
        map + ".AddProperty(52, " + stem + ")",
        map + ".AddProperty(13, " + nativeId + ")",
        map + ".AddPropertyWithIDArray(22, [('KXts' 'Gain' 'Dsp1'), ('KXts' 'Gain' 'Nat1')])",
        "Component.AddProcessProc_Native(process, " + map + ", init)",
        "Effect.AddComponent(component)",
    };
}

TEST_F (AAXDescribeTest, GoldenLogOfTheDescribeCalls)
{
    void* out = nullptr;
    ASSERT_EQ (AAX_SUCCESS, library.registerPlugin (&collection, &out));
    EXPECT_EQ (static_cast<AAX_ICollection*> (&collection), out);

    std::vector<std::string> expected { "Collection.NewDescriptor()", "Effect.NewComponentDescriptor()" };
    for (const auto& line : componentCalls ("Map1", "1", "'Tst1'"))
        expected.push_back (line);
    for (const auto& line : componentCalls ("Map2", "65538", "'Tst2'"))
        expected.push_back (line);
    for (const auto* line : {
             "Effect.AddName(\"KX Test Gain\")",
             "Effect.AddName(\"TestGain\")",
             "Effect.AddCategory(0x0002)",
             "Effect.AddProcPtr(proc, 5)",
             "Effect.AddProcPtr(proc, 1)",
             "Effect.AddProcPtr(proc, 0)",
             "Effect.NewPropertyMap() -> Map3",
             "Map3.AddProperty(11, 'KXts')",
             "Map3.AddProperty(12, 'Gain')",
             "Effect.SetProperties(Map3)",
             "Effect.NewPropertyMap() -> Map4",
             "Map4.AddProperty(200, 0)",
             "Map4.AddProperty(201, 0)",
             "Effect.AddMeterDescription('peak', \"Peak\", Map4)",
             "Collection.AddEffect(\"org.kx.test.aax.Gain\", effect)",
             "Collection.SetManufacturerName(\"KX Test\")",
             "Collection.AddPackageName(\"KX Test Gain\")" })
        expected.emplace_back (line);

    EXPECT_EQ (expected, collection.log().lines());
    EXPECT_TRUE (services.assertions().empty());
}
} // namespace
