/*
 * Joins the SDK's reference-counted object with the compatibility interface, so that a factory can
 * make one through create and the host can query it for the JSON.
 */
#pragma once

#include "platform/vst3/IPluginCompatibility.h"

#include "base/source/fobject.h"

namespace KXTest
{
/** The compatibility class of the test bundle: writes a fixed JSON text. */
class KXTestCompatibility : public Steinberg::FObject, public Steinberg::IPluginCompatibility
{
public:
    static const Steinberg::FUID kClassId;
    static constexpr const char* kJson = "[{\"New\":\"0123456789ABCDEF0123456789ABCDEF\",\"Old\":[]}]";

    static Steinberg::FUnknown* create (void* context);

    Steinberg::tresult PLUGIN_API getCompatibilityJSON (Steinberg::IBStream* stream) SMTG_OVERRIDE;

    // The interface leaves reference counting and queries abstract. These macros supply both
    // through FObject; without the DEF_INTERFACE entry a query for IPluginCompatibility would
    // fail.
    OBJ_METHODS (KXTestCompatibility, FObject)
    REFCOUNT_METHODS (FObject)
    DEFINE_INTERFACES
        DEF_INTERFACE (IPluginCompatibility)
    END_DEFINE_INTERFACES (FObject)
};
} // namespace KXTest
