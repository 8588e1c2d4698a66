// The one definition of each interface id that the bundled SDK subset declares but defines in no
// source of its own (JUCE's hosting code defines them itself, which is why kx_juce_host users
// must not link this library), plus the id of our compatibility interface.
#include "platform/vst3/IPluginCompatibility.h"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

namespace Steinberg
{
DEF_CLASS_IID (IPluginCompatibility)
DEF_CLASS_IID (IPlugView)
DEF_CLASS_IID (IPlugFrame)
DEF_CLASS_IID (IPlugViewContentScaleSupport)
DEF_CLASS_IID (Linux::IRunLoop)
DEF_CLASS_IID (Linux::IEventHandler)
DEF_CLASS_IID (Linux::ITimerHandler)
} // namespace Steinberg
