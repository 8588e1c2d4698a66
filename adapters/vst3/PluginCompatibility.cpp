/*
 * Hands a host the compatibility JSON through its stream, reading one shared string at the time of
 * the call.
 */
#include "adapters/vst3/PluginCompatibility.h"

#include <new>

namespace KX
{
std::string gCompatibilityJson = "[]";

const Steinberg::FUID PluginCompatibility::kClassId (0x7A4C3E91, 0x5D2B4F08, 0xB61E9C27, 0x3F8A0D54);

Steinberg::tresult PLUGIN_API PluginCompatibility::getCompatibilityJSON (Steinberg::IBStream* stream)
{
    if (stream == nullptr)
        return Steinberg::kInvalidArgument;
    stream->write (const_cast<char*> (gCompatibilityJson.data()), static_cast<Steinberg::int32> (gCompatibilityJson.size()),
                   nullptr);
    return Steinberg::kResultOk;
}

Steinberg::FUnknown* createPluginCompatibility (void*)
{
    auto* object = new (std::nothrow) PluginCompatibility();
    if (object == nullptr)
        return nullptr;
    // FUnknown is a base through both FObject and IPluginCompatibility, so the cast must name one
    // path; a direct conversion would be ambiguous.
    return static_cast<Steinberg::IPluginCompatibility*> (object);
}
} // namespace KX
