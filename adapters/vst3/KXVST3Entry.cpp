// Module entry points of the VST3 format. The first entry holds the library's message thread and
// the exit that balances it gives it back, before the host unloads us. The one library also
// carries the VST 2 and AAX formats, whose effects hold uses of their own: an exit without an
// entry is refused, so it cannot take one of theirs.
#include "adapters/vst3/KXVST3Factory.h"
#include "platform/KXExport.h"
#include "platform/vst3/KXVST3Module.h"
#include "shell/editors/vst3/KXVST3RunLoopDriver.h"

KX_EXPORT bool ModuleEntry (void* libraryHandle)
{
    return KX::KXVST3Module::enter (libraryHandle);
}

KX_EXPORT bool ModuleExit()
{
    // A host may unload us with a view still attached: its run loop must not keep handlers or a
    // timer whose code goes with the library.
    if (KX::KXVST3Module::getEntryCount() == 1)
        KX::KXVST3RunLoopDriver::forgetAllLoops();
    return KX::KXVST3Module::exit();
}

KX_EXPORT Steinberg::IPluginFactory* GetPluginFactory()
{
    return KX::getVST3PluginFactory();
}
