// Module entry points of the VST3 format. The factory arrives with the VST3 adapter; until then a
// host that loads the bundle finds the module valid but empty.
#include "platform/KXExport.h"

KX_EXPORT bool ModuleEntry (void*) { return true; }
KX_EXPORT bool ModuleExit() { return true; }
KX_EXPORT void* GetPluginFactory() { return nullptr; }
