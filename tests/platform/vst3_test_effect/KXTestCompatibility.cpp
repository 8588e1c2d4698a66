/*
 * Writes the JSON text to the host's stream without its terminating zero, and refuses a null
 * stream.
 */
#include "tests/platform/vst3_test_effect/KXTestCompatibility.h"

#include <cstring>

using namespace Steinberg;

namespace KXTest
{
const FUID KXTestCompatibility::kClassId (0x4B58C0DE, 0x7E570002, 0x9A1BCDEF, 0x00000002);

FUnknown* KXTestCompatibility::create (void*)
{
    // FObject and IPluginCompatibility both lead to FUnknown; without the cast the conversion
    // would be ambiguous.
    return static_cast<IPluginCompatibility*> (new KXTestCompatibility());
}

tresult PLUGIN_API KXTestCompatibility::getCompatibilityJSON (IBStream* stream)
{
    if (stream == nullptr)
        return kInvalidArgument;
    stream->write (const_cast<char*> (kJson), static_cast<int32> (std::strlen (kJson)));
    return kResultOk;
}
} // namespace KXTest
