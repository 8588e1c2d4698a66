// Module entry points of the VST3 format. The first entry holds the library's message thread and
// the exit that balances it gives it back, before the host unloads us. The one library also
// carries the VST 2 and AAX formats, whose effects hold uses of their own: an exit without an
// entry is refused, so it cannot take one of theirs.
#include "adapters/vst3/KXShellVST3.h"
#include "adapters/vst3/KXVST3Factory.h"
#include "platform/KXExport.h"
#include "platform/KXLibraryPin.h"
#include "platform/vst3/KXVST3Module.h"
#include "shell/editors/vst3/KXVST3Editor.h"
#include "shell/editors/vst3/KXVST3RunLoopDriver.h"

KX_EXPORT bool ModuleEntry (void* libraryHandle)
{
    return KX::KXVST3Module::enter (libraryHandle);
}

KX_EXPORT bool ModuleExit()
{
    if (KX::KXVST3Module::getEntryCount() == 1)
    {
        // A host may unload us with a view or an effect still held (Steinberg's editorhost with
        // two windows, the second closed first) and release it later, even from a static
        // destructor at its exit(): our code stays mapped for that, and the views let go of
        // JUCE, which stops with the module, and of the host's run loop now.
        if (getNumLiveVST3Editors() > 0 || getNumLiveVST3Effects() > 0)
        {
            KX::KXLibraryPin::keepThisLibraryLoaded();
            KXVST3Editor::letGoBeforeUnload();
        }
        // Its run loop must not keep handlers or a timer whose code goes with the library.
        KX::KXVST3RunLoopDriver::forgetAllLoops();
    }
    return KX::KXVST3Module::exit();
}

KX_EXPORT Steinberg::IPluginFactory* GetPluginFactory()
{
    return KX::getVST3PluginFactory();
}
