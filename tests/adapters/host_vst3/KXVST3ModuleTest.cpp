// The shipped VST3 binary as a host's scanner meets it before any instance exists: module entry,
// factory, both class records and the compatibility class's JSON text.
#include "platform/vst3/IPluginCompatibility.h"

#include <juce_audio_processors/format_types/VST3_SDK/pluginterfaces/base/ipluginbase.h>
#include <juce_audio_processors/format_types/VST3_SDK/public.sdk/source/common/memorystream.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <string>

namespace
{
/** The library opened and entered as a Linux VST3 host does; left again at the end. */
struct KXVST3Module : ::testing::Test
{
    // All three members start null, and googletest runs TearDown even after a fatal failure in
    // SetUp. The null tests there let it undo just the steps that were reached.
    void* library = nullptr;
    bool (*moduleExit)() = nullptr;
    Steinberg::IPluginFactory* factory = nullptr;

    void SetUp() override
    {
        // RTLD_NOW resolves undefined function symbols at load, so a missing one fails here with
        // dlerror's text instead of at a later call. RTLD_LOCAL keeps the library's symbols from
        // being used to resolve those of libraries loaded afterwards.
        library = dlopen (KX_VST3_BINARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE (library, nullptr) << dlerror();
        auto moduleEntry = reinterpret_cast<bool (*) (void*)> (dlsym (library, "ModuleEntry"));
        moduleExit = reinterpret_cast<bool (*)()> (dlsym (library, "ModuleExit"));
        auto getFactory = reinterpret_cast<Steinberg::IPluginFactory* (*)()> (dlsym (library, "GetPluginFactory"));
        // dlsym gives null for a name the library does not export, so all three pointers are
        // tested before the first is called.
        ASSERT_TRUE (moduleEntry != nullptr && moduleExit != nullptr && getFactory != nullptr);
        ASSERT_TRUE (moduleEntry (library));
        factory = getFactory();
        ASSERT_NE (factory, nullptr);
    }

    void TearDown() override
    {
        // The order matters: the factory's code lives in the library, so its reference goes first,
        // then the module exit runs, and only then may dlclose unmap that code.
        if (factory != nullptr)
            factory->release();
        if (moduleExit != nullptr)
            moduleExit();
        if (library != nullptr)
            dlclose (library);
    }
};

// Turns a 16-byte class id into its 32 hexadecimal digits; with the terminator that is 33
// characters, well within the 64-byte buffer.
std::string idText (const Steinberg::TUID id)
{
    char text[64] = {};
    Steinberg::FUID::fromTUID (id).toString (text);
    return text;
}
} // namespace

TEST_F (KXVST3Module, TheFactoryOffersTheEffectThenTheCompatibilityClass)
{
    Steinberg::PFactoryInfo info;
    ASSERT_EQ (factory->getFactoryInfo (&info), Steinberg::kResultOk);
    EXPECT_STREQ (info.vendor, "Vorlund");
    EXPECT_EQ (info.flags, Steinberg::PFactoryInfo::kUnicode);

    Steinberg::IPluginFactory2* factory2 = nullptr;
    // A successful queryInterface adds a reference, which is given back below once both class
    // records have been copied into local structs.
    ASSERT_EQ (factory->queryInterface (Steinberg::IPluginFactory2::iid, reinterpret_cast<void**> (&factory2)),
               Steinberg::kResultOk);
    ASSERT_EQ (factory2->countClasses(), 2);

    Steinberg::PClassInfo2 effect, compatibility;
    ASSERT_EQ (factory2->getClassInfo2 (0, &effect), Steinberg::kResultOk);
    ASSERT_EQ (factory2->getClassInfo2 (1, &compatibility), Steinberg::kResultOk);
    factory2->release();

    EXPECT_EQ (idText (effect.cid), "8C3E5A1F0B7D4E62A9F1D3C5B7E90426");
    EXPECT_STREQ (effect.category, "Audio Module Class");
    EXPECT_STREQ (effect.name, "WQTarvelDI");
    EXPECT_EQ (effect.cardinality, 0x7FFFFFFF);
    EXPECT_EQ (effect.classFlags, 0u);
    EXPECT_STREQ (effect.subCategories, "Fx|Dynamics|Mastering");
    EXPECT_STREQ (effect.vendor, "");
    EXPECT_STREQ (effect.version, "4.0.69.233");
    EXPECT_STREQ (effect.sdkVersion, "VST 3.7.6");

    // The compatibility class's own id is not pinned to a value; it only has to differ from the
    // effect's, since hosts create classes by id.
    EXPECT_NE (idText (compatibility.cid), idText (effect.cid));
    EXPECT_STREQ (compatibility.category, "Plugin Compatibility Class");
    EXPECT_STREQ (compatibility.name, "WQTarvelDI");
    EXPECT_EQ (compatibility.cardinality, 0x7FFFFFFF);
    EXPECT_EQ (compatibility.classFlags, 1u);
    EXPECT_STREQ (compatibility.subCategories, "");
    EXPECT_STREQ (compatibility.version, "4.0.69.233");

    // The compatibility class says which ids of the VST 2 build's take-over rule it replaces.
    Steinberg::IPluginCompatibility* object = nullptr;
    ASSERT_EQ (factory->createInstance (compatibility.cid, Steinberg::IPluginCompatibility_iid,
                                        reinterpret_cast<void**> (&object)),
               Steinberg::kResultOk);
    ASSERT_NE (object, nullptr);
    Steinberg::MemoryStream stream;
    EXPECT_EQ (object->getCompatibilityJSON (&stream), Steinberg::kResultOk);
    object->release();
    // The text is built from the stream's size, so it needs no terminator. Its "New" id is the
    // same 32 digits expected of effect.cid above; changing the effect's id means changing both.
    EXPECT_EQ (std::string (stream.getData(), size_t (stream.getSize())),
               "[{\"New\":\"8C3E5A1F0B7D4E62A9F1D3C5B7E90426\",\"Old\":[\"5653545A4B443277712074617276656C\","
               "\"5653545A4B4432777174617276656C64\"]}]");
}

TEST_F (KXVST3Module, LaterFactoryCallsShareOneFactory)
{
    auto getFactory = reinterpret_cast<Steinberg::IPluginFactory* (*)()> (dlsym (library, "GetPluginFactory"));
    Steinberg::IPluginFactory* again = getFactory();
    // The second call hands out the same object with a reference of its own. That one is released
    // here, and the fixture's is released in TearDown.
    EXPECT_EQ (again, factory);
    again->release();
}
