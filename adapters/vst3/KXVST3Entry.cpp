// Module entry points of the VST3 format. The module entry starts the library's message thread
// and the exit stops it, before the host unloads us. The factory arrives with the VST3 adapter;
// until then a host that loads the bundle finds the module valid but empty.
#include "core/messaging/KXMessageThread.h"
#include "platform/KXExport.h"

KX_EXPORT bool ModuleEntry (void*)
{
    KX::KXMessageThread::acquire();
    return true;
}

KX_EXPORT bool ModuleExit()
{
    KX::KXMessageThread::release();
    return true;
}

KX_EXPORT void* GetPluginFactory() { return nullptr; }
