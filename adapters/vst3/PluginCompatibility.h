#pragma once

#include "platform/vst3/IPluginCompatibility.h"

#include "base/source/fobject.h"

#include <string>

namespace KX
{
/** The compatibility JSON that the compatibility class answers: "[]" until the factory has
    been made, then the effect's description (KXVST3ClassDescription::mCompatibilityJson). Set
    once, when the first factory is made, before any compatibility object exists. */
extern std::string gCompatibilityJson;

/** The factory's compatibility class: tells a host which earlier class ids the effect replaces,
    so that projects saved with them open with this plug-in. */
class PluginCompatibility : public Steinberg::FObject, public Steinberg::IPluginCompatibility
{
public:
    /** The compatibility class's own id (never the effect's). */
    static const Steinberg::FUID kClassId;

    /** Writes gCompatibilityJson (its bytes, no terminator) with one write; the write's result is
        not looked at. */
    Steinberg::tresult PLUGIN_API getCompatibilityJSON (Steinberg::IBStream* stream) SMTG_OVERRIDE;

    OBJ_METHODS (PluginCompatibility, FObject)
    REFCOUNT_METHODS (FObject)
    DEFINE_INTERFACES
        DEF_INTERFACE (IPluginCompatibility)
    END_DEFINE_INTERFACES (FObject)
};

/** The factory's create function of the compatibility class: a new object with one reference,
    as its IPluginCompatibility interface; null when it cannot be allocated. */
Steinberg::FUnknown* createPluginCompatibility (void* context);
} // namespace KX
