// Module entry points of the VST3 format. The module entry starts the library's message thread
// and the exit stops it, before the host unloads us.
#include "adapters/vst3/KXVST3Factory.h"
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

KX_EXPORT Steinberg::IPluginFactory* GetPluginFactory()
{
    return KX::getVST3PluginFactory();
}
