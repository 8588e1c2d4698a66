// The ids of the interfaces in iplugview.h: the SDK subset declares them but defines them in no
// source of its own (the core and Vst ids come from funknown.cpp, coreiids.cpp and
// vstinitiids.cpp, compiled into the host as they are).
#include "pluginterfaces/gui/iplugview.h"

namespace Steinberg
{
DEF_CLASS_IID (IPlugView)
DEF_CLASS_IID (IPlugFrame)
DEF_CLASS_IID (Linux::IRunLoop)
DEF_CLASS_IID (Linux::IEventHandler)
DEF_CLASS_IID (Linux::ITimerHandler)
} // namespace Steinberg
