// Entry points of the VST2 format. Answering null tells a host that no effect could be created,
// which is what it sees until the VST2 adapter lands.
#include "platform/KXExport.h"

KX_EXPORT void* VSTPluginMain (void*) { return nullptr; }
KX_EXPORT void* MAIN (void* hostCallback) { return VSTPluginMain (hostCallback); }
