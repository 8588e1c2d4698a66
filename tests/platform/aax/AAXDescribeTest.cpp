// The test effect, loaded and described through the host harness as a host does it.
#include "tests/platform/aax/effect/KXTestAAXLayout.h"
#include "tests/platform/aax/harness/AAXHarnessCollection.h"
#include "tests/platform/aax/harness/AAXHarnessHostServices.h"
#include "tests/platform/aax/harness/AAXHostLibrary.h"
#include "platform/aax/AAX_IEffectParameters.h"

#include <gtest/gtest.h>

namespace
{
using namespace KXTest;

// Loads the effect binary while the fixture is constructed, then starts it with the host services
// before a test body runs. GoogleTest builds a new fixture for every test, so each one begins with
// an empty collection, log and assertion list. A fatal failure in SetUp keeps the test body from
// running, so the bodies can rely on a loaded and started library.
class AAXDescribeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (library.isLoaded()) << library.error();
        ASSERT_EQ (AAX_SUCCESS, library.startup (&services));
    }

    // Members are destroyed in reverse order, so the library object outlives the services and the
    // collection, whose effects refer to procedures inside the binary. Keep it first.
    AAXHostLibrary library { KX_AAX_TEST_EFFECT_BINARY };
    AAXHarnessHostServices services;
    AAXHarnessCollection collection;
};

// Lists, in order, the calls expected for one component. Only the property map's name, the stem
// format and the native ID differ between components. The leading Clear matters because one
// component object is reused, and the fields are added with indices 0 to 8 without gaps. The same
// stem value goes to properties 51 and 52.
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
    // The cast matters: converting to the interface may adjust the address, and the entry point
    // hands back the interface pointer, not the address of the harness object.
    EXPECT_EQ (static_cast<AAX_ICollection*> (&collection), out);

    // Both descriptors are created once, ahead of the two component blocks. The whole log is
    // compared as one list, so an extra, missing or reordered call fails the test.
    std::vector<std::string> expected { "Collection.NewDescriptor()", "Effect.NewComponentDescriptor()" };
    for (const auto& line : componentCalls ("Map1", "1", "'Tst1'"))
        expected.push_back (line);
    // 65538 is 0x00010002, the value of AAX_eStemFormat_Stereo. Maps are numbered as they are
    // created, so the components take Map1 and Map2, the effect Map3 and the meter Map4.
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
    // An empty list means that no describe call failed on the way, since such failures are
    // reported to the host as assertions.
    EXPECT_TRUE (services.assertions().empty());
}
} // namespace

namespace
{
// Checks what the collection stored and not which calls were made, so it catches data that was
// lost or overwritten after a correct call.
TEST_F (AAXDescribeTest, DescriptionReadsBackPerComponent)
{
    ASSERT_EQ (AAX_SUCCESS, library.registerPlugin (&collection));
    ASSERT_EQ (1u, collection.GetEffects().size());
    const auto* effect = collection.FindEffect (KXTestAAX::kEffectId);
    ASSERT_NE (nullptr, effect);

    EXPECT_EQ ((std::vector<std::string> { "KX Test Gain", "TestGain" }), effect->GetNames());
    EXPECT_EQ (0x0002u, effect->GetCategory());
    for (const AAX_CProcPtrID id : { AAX_ProcPtrID_Create_EffectParameters, AAX_ProcPtrID_Create_EffectGUI,
                                     AAX_ProcPtrID_Create_EffectDirectData })
        EXPECT_NE (nullptr, effect->GetProcedures().Find (id)) << id;
    // The loop above shows that the three expected procedures are there; the count shows that
    // there is no fourth.
    EXPECT_EQ (3u, effect->GetProcedures().GetProcedures().size());

    // One component object was cleared and reused: each copy keeps its own fields and properties.
    ASSERT_EQ (2u, effect->GetComponents().size());
    for (size_t i = 0; i < 2; ++i)
    {
        const auto& component = *effect->GetComponents()[i];
        EXPECT_EQ (9u, component.GetFields().size());
        EXPECT_EQ (9, component.GetFieldSlotCount());
        ASSERT_EQ (1u, component.GetProcessProcs().size());
        AAX_CPropertyValue input = 0, nativeId = 0;
        EXPECT_TRUE (component.GetProcessProcs()[0].properties.GetProperty (51, &input));
        EXPECT_TRUE (component.GetProcessProcs()[0].properties.GetProperty (13, &nativeId));
        // If the stored components shared the reused object, both would show the stereo values
        // written last; mono at index 0 rules that out.
        EXPECT_EQ (i == 0 ? AAX_eStemFormat_Mono : AAX_eStemFormat_Stereo, input);
        EXPECT_EQ (static_cast<AAX_CPropertyValue> (AAX_FourCC (i == 0 ? "Tst1" : "Tst2")), nativeId);
        ASSERT_NE (nullptr, component.FindField (KXTestAAX::kFieldMeters));
        EXPECT_EQ (std::vector<AAX_CTypeID> { KXTestAAX::kMeterPeak }, component.FindField (KXTestAAX::kFieldMeters)->meterIds);
    }

    ASSERT_EQ (1u, effect->GetMeters().size());
    EXPECT_EQ ("Peak", effect->GetMeters()[0].name);
    AAX_CPropertyValue manufacturer = 0;
    EXPECT_TRUE (effect->GetProperties().GetProperty (11, &manufacturer));
    EXPECT_EQ (static_cast<AAX_CPropertyValue> (KXTestAAX::kManufacturer), manufacturer);
    EXPECT_EQ ("KX Test", collection.GetManufacturerName());
}

TEST_F (AAXDescribeTest, NullCollectionAndNullDescriptorFailWithoutAnEffect)
{
    // Starts as a non-null value that is only compared, never followed, so the null seen
    // afterwards must have been written by the entry point.
    void* out = reinterpret_cast<void*> (0x1);
    EXPECT_EQ (AAX_ERROR_NULL_OBJECT, library.registerPlugin (nullptr, &out));
    EXPECT_EQ (nullptr, out);

    // Makes the harness return null from this call, as the logged result shows.
    collection.log().failCall ("Collection.NewDescriptor");
    EXPECT_EQ (AAX_ERROR_NULL_OBJECT, library.registerPlugin (&collection, &out));
    EXPECT_EQ (nullptr, out);
    // The failed call is the only line: describing stopped there, and the earlier call with a null
    // collection logged nothing.
    EXPECT_EQ (std::vector<std::string> { "Collection.NewDescriptor() -> (null)" }, collection.log().lines());
    EXPECT_TRUE (collection.GetEffects().empty());
}

// A failed component call is not fatal: registration still succeeds and the effect is still added.
// The failure is visible only through the host's assertion list, which gets two entries because
// AddMeters is called once for each of the two components.
TEST_F (AAXDescribeTest, FailingComponentCallIsReportedToTheHostAndDescribingGoesOn)
{
    collection.log().failCall ("Component.AddMeters");
    ASSERT_EQ (AAX_SUCCESS, library.registerPlugin (&collection));

    // One report per component, with the condition's own text.
    EXPECT_EQ ((std::vector<std::string> { "err == AAX_SUCCESS", "err == AAX_SUCCESS" }), services.assertions());
    EXPECT_NE (nullptr, collection.FindEffect (KXTestAAX::kEffectId));
}

TEST_F (AAXDescribeTest, EntryPointsAnswerVersionRefuseFactoriesAndTrackLiveObjects)
{
    uint64_t version = 0;
    EXPECT_EQ (AAX_SUCCESS, library.getSDKVersion (&version));
    EXPECT_EQ (kAAXLayerVersion, version);

    // Set to a non-null value before each refused call, to show that a refusal also clears the
    // output pointer.
    void* out = reinterpret_cast<void*> (0x1);
    EXPECT_EQ (AAX_ERROR_UNIMPLEMENTED, library.registerComponent (0, &out));
    EXPECT_EQ (nullptr, out);
    out = reinterpret_cast<void*> (0x1);
    EXPECT_EQ (AAX_ERROR_UNIMPLEMENTED, library.getClassFactory (&out));
    EXPECT_EQ (nullptr, out);

    ASSERT_EQ (AAX_SUCCESS, library.registerPlugin (&collection));
    // Registering alone leaves no live effect object, so the library may still be unloaded.
    EXPECT_EQ (AAX_SUCCESS, library.canUnloadNow());
    const auto* effect = collection.FindEffect (KXTestAAX::kEffectId);
    auto* parameters = static_cast<AAX_IEffectParameters*> (effect->GetProcedures().Create (AAX_ProcPtrID_Create_EffectParameters));
    ASSERT_NE (nullptr, parameters);
    // The object's code lives in the library, so unloading must be refused while it exists.
    EXPECT_EQ (kAAXCannotUnload, library.canUnloadNow());
    // The caller owns what Create returns. Deleting it through the interface brings the live count
    // back down, which the next call confirms.
    delete parameters;
    EXPECT_EQ (AAX_SUCCESS, library.canUnloadNow());
}

// Uses plain TEST because the fixture's SetUp would fail without a loaded library.
TEST (AAXHostLibraryTest, MissingLibraryIsNotLoadedAndRefusesEveryCall)
{
    AAXHostLibrary missing ("/nonexistent/KXNothing.so");
    EXPECT_FALSE (missing.isLoaded());
    EXPECT_FALSE (missing.error().empty());
    AAXHarnessCollection collection;
    // The collection is valid here, so the null-object error comes from the library that was not
    // loaded and not from the argument.
    EXPECT_EQ (AAX_ERROR_NULL_OBJECT, missing.registerPlugin (&collection));
    EXPECT_EQ (AAX_ERROR_NULL_OBJECT, missing.startup (nullptr));
}
} // namespace
