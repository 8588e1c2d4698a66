#pragma once

#include "platform/vst2/AudioEffect.h"

/** Creates the library's effect for a host (defined by the VST2 adapter). The entry exports
    pass it to KX::runVSTPluginMain. */
AudioEffect* createEffectInstance (audioMasterCallback audioMaster);

namespace KX
{
/** Creates a VST2 effect. */
using VSTEffectFactory = AudioEffect* (*) (audioMasterCallback);

/** What the exported VSTPluginMain (and its old name MAIN) does: answers the record of a new
    effect made by factory, or null when there is no host callback, the host reports no VST
    version, the factory gives nothing or throws. The host owns the effect from then on and
    ends it with effClose. */
AEffect* runVSTPluginMain (audioMasterCallback audioMaster, VSTEffectFactory factory);
} // namespace KX
