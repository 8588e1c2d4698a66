/*
 * Describes the library's two VST3 classes, the audio effect and the compatibility object, and
 * builds the factory through which a host creates them. getVST3PluginFactory hands
 * acquireModuleFactory a lambda that prepares the class infos once, then makes a factory and
 * registers both classes with it. The order inside matters, since the effect info and the
 * compatibility text are both taken from the description made first.
 */
#include "adapters/vst3/KXVST3Factory.h"

#include "adapters/vst3/KXShellVST3.h"
#include "adapters/vst3/PluginCompatibility.h"
#include "core/support/KXLog.h"
#include "core/support/KXVersion.h"
#include "platform/vst3/CPluginFactory.h"
#include "platform/vst3/KXVST3SdkVersion.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"


#include <exception>
#include <memory>

namespace KX
{
namespace
{
constexpr const char* kVendor = "Vorlund";
constexpr const char* kVendorUrl = "https://www.vorlund.com";
constexpr const char* kVendorEmail = "support@vorlund.com";
constexpr const char* kEffectClassName = "WQTarvelDI";
} // namespace

Steinberg::PFactoryInfo makeVST3FactoryInfo()
{
    return Steinberg::PFactoryInfo (kVendor, kVendorUrl, kVendorEmail, Steinberg::PFactoryInfo::kUnicode);
}

// The class id and subcategories come from the description, while the name is fixed here and
// shared with the compatibility class.
Steinberg::PClassInfo2 makeVST3EffectClassInfo (const KXVST3ClassDescription& description)
{
    Steinberg::TUID classId;
    description.mClassId.toTUID (classId);
    // A local string is enough, as PClassInfo2 copies the text into its own arrays.
    const std::string version = getFrameworkVersionString();
    return Steinberg::PClassInfo2 (classId, Steinberg::PClassInfo::kManyInstances, kVstAudioEffectClass, kEffectClassName,
                                   0, description.mSubCategories.c_str(), "", version.c_str(), kVST3SdkVersionString);
}

Steinberg::PClassInfo2 makeVST3CompatibilityClassInfo()
{
    Steinberg::TUID classId;
    PluginCompatibility::kClassId.toTUID (classId);
    const std::string version = getFrameworkVersionString();
    return Steinberg::PClassInfo2 (classId, Steinberg::PClassInfo::kManyInstances, kPluginCompatibilityClass,
                                   kEffectClassName, 1, "", "", version.c_str(), kVST3SdkVersionString);
}

Steinberg::IPluginFactory* getVST3PluginFactory()
{
    // An exception must not cross into the host through GetPluginFactory, so a standard one is
    // logged and becomes a null factory.
    try
    {
        return Steinberg::acquireModuleFactory ([]() -> Steinberg::CPluginFactory* {
            // Made once per process; a factory made again after the last one died registers the
            // same. The compatibility text is set once too: a compatibility object of an earlier
            // factory may be reading it.
            static const KXVST3ClassDescription description = makeVST3ClassDescription();
            // If making one of these statics throws, it stays uninitialised and the next call
            // tries it again.
            static const Steinberg::PClassInfo2 effectInfo = makeVST3EffectClassInfo (description);
            static const Steinberg::PClassInfo2 compatibilityInfo = makeVST3CompatibilityClassInfo();
            static const bool compatibilityJsonSet = (gCompatibilityJson = description.mCompatibilityJson, true);
            (void) compatibilityJsonSet;

            // Held by unique_ptr until both classes are registered, so an exception on the way
            // frees the factory; release() then passes it to acquireModuleFactory.
            auto factory = std::make_unique<Steinberg::CPluginFactory> (makeVST3FactoryInfo());
            factory->registerClass (&effectInfo, &::createKXShellVST3);
            factory->registerClass (&compatibilityInfo, &createPluginCompatibility);
            return factory.release();
        });
    }
    catch (const std::exception& e)
    {
        logMessage (1, "Error: the VST3 factory could not be made: %s\n", e.what());
        return nullptr;
    }
}
} // namespace KX
