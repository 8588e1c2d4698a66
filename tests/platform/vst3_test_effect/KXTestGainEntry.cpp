// The exported entry points of the test bundle, shaped as a shipped VST 3 bundle's are.
#include "platform/KXExport.h"
#include "platform/vst3/CPluginFactory.h"
#include "platform/vst3/KXVST3Module.h"
#include "platform/vst3/KXVST3SdkVersion.h"
#include "tests/platform/vst3_test_effect/KXTestCompatibility.h"
#include "tests/platform/vst3_test_effect/KXTestGainEffect.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"

using namespace Steinberg;

// A VST 3 host on Linux finds these functions by name, so the names are fixed. It calls
// ModuleEntry after loading the library, before it asks for the factory, and ModuleExit before
// unloading.
KX_EXPORT bool ModuleEntry (void* libraryHandle)
{
    return KX::KXVST3Module::enter (libraryHandle);
}

KX_EXPORT bool ModuleExit()
{
    return KX::KXVST3Module::exit();
}

KX_EXPORT IPluginFactory* GetPluginFactory()
{
    return acquireModuleFactory ([]() -> CPluginFactory* {
        auto* factory = new CPluginFactory (PFactoryInfo ("KX Test", "https://example.invalid", "test@example.invalid",
                                                          PFactoryInfo::kUnicode));
        // The class infos take ids as raw bytes, so both FUIDs are converted first.
        TUID effectId, compatibilityId;
        KXTest::KXTestGainEffect::kClassId.toTUID (effectId);
        KXTest::KXTestCompatibility::kClassId.toTUID (compatibilityId);

        // The category tells a host what a class is for: this one is offered as an audio effect,
        // the next is looked up for its compatibility JSON.
        const PClassInfo2 effect (effectId, PClassInfo::kManyInstances, kVstAudioEffectClass, "KX Test Gain", 0,
                                  Vst::PlugType::kFx, "", "1.2.3", kVstVersionString);
        const PClassInfo2 compatibility (compatibilityId, PClassInfo::kManyInstances, kPluginCompatibilityClass,
                                         "KX Test Gain", 1, "", "", "1.2.3", kVstVersionString);
        // Each info goes with the create function of the class whose id it carries; crossed over,
        // a host would get the wrong object for an id.
        factory->registerClass (&effect, &KXTest::KXTestGainEffect::create);
        factory->registerClass (&compatibility, &KXTest::KXTestCompatibility::create);
        return factory;
    });
}

/** Lets the tests see that instances die when their last reference goes. */
KX_EXPORT int KXTestGainLiveInstances()
{
    // The counter is a static of this library. A test program with the effect built in has a
    // counter of its own, so the bundle's instances have to be asked for through this export.
    return KXTest::KXTestGainEffect::getLiveCount();
}
