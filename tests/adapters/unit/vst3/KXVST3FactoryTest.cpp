/*
 * Checks the plugin module's class records, its factory and the compatibility object that hands a
 * JSON text to the host. The class info tests build the records directly, while the fixture tests
 * read them back through the factory interfaces, so a wrong record and a wrong registration fail
 * in different places. Both routes to the compatibility object, direct creation and creation by
 * class id, end in one helper that reads its JSON through a memory stream. The tests share the
 * global factory and the global JSON text, so each reference taken is released and a replaced text
 * is put back.
 */
#include "adapters/vst3/KXVST3Factory.h"
#include "adapters/vst3/PluginCompatibility.h"
#include "platform/vst3/CPluginFactory.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "public.sdk/source/common/memorystream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace KX;

namespace
{
// Borrows the object: the reference gained by the query is released here and the caller still owns
// its own. An object without the interface yields a marker text that matches no expected JSON, so
// the caller's comparison fails instead of a null pointer being used.
std::string compatibilityJsonOf (Steinberg::FUnknown* object)
{
    Steinberg::IPluginCompatibility* compatibility = nullptr;
    if (object->queryInterface (Steinberg::IPluginCompatibility::iid, reinterpret_cast<void**> (&compatibility))
            != Steinberg::kResultOk
        || compatibility == nullptr)
        return "<no interface>";
    Steinberg::MemoryStream stream;
    // EXPECT is used because a fatal ASSERT can't return from a function that has a result.
    EXPECT_EQ (compatibility->getCompatibilityJSON (&stream), Steinberg::kResultOk);
    compatibility->release();
    // The string takes its length from the stream, not from a terminator, so a written zero byte
    // would show: "[]" must give 2 characters, not 3.
    return std::string (stream.getData(), size_t (stream.getSize()));
}

/** Holds the module's factory for one test and gives it back. */
struct KXVST3FactoryTest : ::testing::Test
{
    Steinberg::IPluginFactory* factory = nullptr;
    Steinberg::IPluginFactory2* factory2 = nullptr;

    void SetUp() override
    {
        factory = getVST3PluginFactory();
        ASSERT_NE (factory, nullptr);
        ASSERT_EQ (factory->queryInterface (Steinberg::IPluginFactory2::iid, reinterpret_cast<void**> (&factory2)),
                   Steinberg::kResultOk);
    }

    // Runs even after a fatal failure in SetUp, so either pointer may still be null. The query
    // added a reference of its own, hence two releases for one factory.
    void TearDown() override
    {
        if (factory2 != nullptr)
            factory2->release();
        if (factory != nullptr)
            factory->release();
    }
};
} // namespace

TEST (KXVST3ClassInfo, TheEffectClassDescribesTheProduct)
{
    const auto description = makeVST3ClassDescription();
    const Steinberg::PClassInfo2 info = makeVST3EffectClassInfo (description);
    EXPECT_EQ (std::memcmp (info.cid, description.mClassId.toTUID(), sizeof (Steinberg::TUID)), 0);
    EXPECT_EQ (info.cardinality, 0x7FFFFFFF);
    EXPECT_STREQ (info.category, "Audio Module Class");
    EXPECT_STREQ (info.name, "WQTarvelDI");
    EXPECT_EQ (info.classFlags, 0u);
    EXPECT_STREQ (info.subCategories, "Fx|Dynamics|Mastering");
    EXPECT_STREQ (info.vendor, "");
    EXPECT_STREQ (info.version, "4.0.69.233");
    EXPECT_STREQ (info.sdkVersion, "VST 3.7.6");
}

TEST (KXVST3ClassInfo, TheCompatibilityClassHasItsOwnId)
{
    const Steinberg::PClassInfo2 info = makeVST3CompatibilityClassInfo();
    EXPECT_EQ (std::memcmp (info.cid, PluginCompatibility::kClassId.toTUID(), sizeof (Steinberg::TUID)), 0);
    // The factory creates instances by class id, so a shared id would make the two classes
    // indistinguishable.
    EXPECT_FALSE (PluginCompatibility::kClassId == makeVST3ClassDescription().mClassId);
    EXPECT_EQ (info.cardinality, 0x7FFFFFFF);
    EXPECT_STREQ (info.category, "Plugin Compatibility Class");
    EXPECT_STREQ (info.name, "WQTarvelDI");
    EXPECT_EQ (info.classFlags, 1u);
    EXPECT_STREQ (info.subCategories, "");
    EXPECT_STREQ (info.vendor, "");
    EXPECT_STREQ (info.version, "4.0.69.233");
    EXPECT_STREQ (info.sdkVersion, "VST 3.7.6");
}

TEST (KXVST3Compatibility, WritesTheCurrentJsonWithoutTerminator)
{
    // Another test compares this global with the description's JSON, so the old text is kept and
    // restored at the end.
    const std::string saved = gCompatibilityJson;
    gCompatibilityJson = "[]";
    Steinberg::FUnknown* object = createPluginCompatibility (nullptr);
    ASSERT_NE (object, nullptr);
    EXPECT_EQ (compatibilityJsonOf (object), "[]");

    Steinberg::FObject* asObject = nullptr;
    ASSERT_EQ (object->queryInterface (Steinberg::FObject::iid, reinterpret_cast<void**> (&asObject)), Steinberg::kResultOk);
    EXPECT_TRUE (asObject->isTypeOf ("PluginCompatibility"));
    EXPECT_STREQ (asObject->isA(), "PluginCompatibility");
    asObject->release();

    // The cast adds no reference, unlike the queries above, so only the creation reference is left
    // to release.
    auto* compatibility = static_cast<Steinberg::IPluginCompatibility*> (object);
    EXPECT_EQ (compatibility->getCompatibilityJSON (nullptr), Steinberg::kInvalidArgument);
    object->release();
    gCompatibilityJson = saved;
}

TEST_F (KXVST3FactoryTest, FactoryInfoNamesTheMaker)
{
    Steinberg::PFactoryInfo info;
    ASSERT_EQ (factory->getFactoryInfo (&info), Steinberg::kResultOk);
    EXPECT_STREQ (info.vendor, "Vorlund");
    EXPECT_EQ (info.flags, 16);
    EXPECT_EQ (std::strncmp (info.url, "https://", 8), 0);
    EXPECT_NE (std::strchr (info.email, '@'), nullptr);
}

TEST_F (KXVST3FactoryTest, TheEffectIsRegisteredBeforeTheCompatibilityClass)
{
    const auto description = makeVST3ClassDescription();
    // A fatal check, since the reads below rely on indices 0 and 1 existing.
    ASSERT_EQ (factory->countClasses(), 2);

    Steinberg::PClassInfo2 effect;
    ASSERT_EQ (factory2->getClassInfo2 (0, &effect), Steinberg::kResultOk);
    EXPECT_EQ (std::memcmp (effect.cid, description.mClassId.toTUID(), sizeof (Steinberg::TUID)), 0);
    EXPECT_STREQ (effect.category, kVstAudioEffectClass);
    EXPECT_STREQ (effect.subCategories, "Fx|Dynamics|Mastering");

    Steinberg::PClassInfo2 compatibility;
    ASSERT_EQ (factory2->getClassInfo2 (1, &compatibility), Steinberg::kResultOk);
    EXPECT_STREQ (compatibility.category, "Plugin Compatibility Class");
    EXPECT_EQ (compatibility.classFlags, 1u);
}

TEST_F (KXVST3FactoryTest, LaterCallsShareTheFactoryAndTheCompatibilityClassAnswersTheDescription)
{
    Steinberg::IPluginFactory* again = getVST3PluginFactory();
    EXPECT_EQ (again, factory);
    // Gives back only the second call's reference; the fixture's keeps the factory alive for the
    // rest of the test.
    again->release();

    // SetUp has already obtained the factory, so the global must hold the description's text by
    // now.
    EXPECT_EQ (gCompatibilityJson, makeVST3ClassDescription().mCompatibilityJson);

    Steinberg::FUnknown* object = nullptr;
    ASSERT_EQ (factory->createInstance (PluginCompatibility::kClassId.toTUID(), Steinberg::FUnknown::iid,
                                        reinterpret_cast<void**> (&object)),
               Steinberg::kResultOk);
    ASSERT_NE (object, nullptr);
    EXPECT_EQ (compatibilityJsonOf (object), makeVST3ClassDescription().mCompatibilityJson);
    object->release();
}
