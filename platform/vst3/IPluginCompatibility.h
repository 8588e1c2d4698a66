#pragma once

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/base/ibstream.h"

namespace Steinberg
{
/** Category of the factory class that answers a host's question which earlier plug-ins this
    module replaces. */
#define kPluginCompatibilityClass "Plugin Compatibility Class"

/** The compatibility interface of VST 3.7.5 and later, which the bundled 3.7.2 interfaces lack.

    A host creates the class registered under kPluginCompatibilityClass and asks it for this
    interface; the object writes a JSON array of {"New": class id, "Old": [class ids]} records,
    class ids as 32 upper-case hex digits, into the stream. The interface id and the layout of the
    table of operations are part of the binary contract with hosts and must not change.
*/
class IPluginCompatibility : public FUnknown
{
public:
    /** Writes the compatibility JSON text (UTF-8, no terminator) into the stream. */
    virtual tresult PLUGIN_API getCompatibilityJSON (IBStream* stream) = 0;

    static const FUID iid;
};

DECLARE_CLASS_IID (IPluginCompatibility, 0x4AFD4B6A, 0x35D7C240, 0xA5C31414, 0xFB7D15E6)
} // namespace Steinberg
