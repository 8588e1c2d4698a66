#pragma once

#include "adapters/common/KXVST3ClassDescription.h"

#include "pluginterfaces/base/ipluginbase.h"

namespace KX
{
/** The factory's information: vendor "Vorlund", the maker's web and support addresses, unicode. */
Steinberg::PFactoryInfo makeVST3FactoryInfo();

/** The class information of the effect for a class description ("Audio Module Class", many
    instances, the name "WQTarvelDI", the description's sub-categories, the framework's version). */
Steinberg::PClassInfo2 makeVST3EffectClassInfo (const KXVST3ClassDescription& description);

/** The class information of the compatibility class ("Plugin Compatibility Class", distributable). */
Steinberg::PClassInfo2 makeVST3CompatibilityClassInfo();

/** The module's factory, what GetPluginFactory answers. The first call makes it with the effect
    class and then the compatibility class, and sets gCompatibilityJson; later calls add a
    reference to the same factory. The caller owns the reference it gets. Null when the factory
    cannot be made. Any thread, several at once (Steinberg::acquireModuleFactory). */
Steinberg::IPluginFactory* getVST3PluginFactory();
} // namespace KX
