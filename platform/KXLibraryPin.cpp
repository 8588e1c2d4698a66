#include "platform/KXLibraryPin.h"

#include <dlfcn.h>

#include <atomic>

namespace KX
{
namespace
{
// Constant-initialised and trivially destroyed: still readable when every other static is gone.
std::atomic<bool> gPinned { false };
std::atomic<bool> gExiting { false };

// Made when the library is pinned, so exit() destroys it before every static made earlier.
struct ExitWatch
{
    ~ExitWatch() { gExiting = true; }
};
} // namespace

bool KXLibraryPin::keepThisLibraryLoaded()
{
    if (gPinned.load())
        return true;
    Dl_info info {};
    if (dladdr (reinterpret_cast<const void*> (&KXLibraryPin::keepThisLibraryLoaded), &info) == 0 || info.dli_fname == nullptr)
        return false;
    // NOLOAD: only the copy already mapped, never a second one from the same path. The handle is
    // never closed: that reference is the pin.
    if (dlopen (info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) == nullptr)
        return false;
    static ExitWatch watch;
    (void) watch;
    gPinned = true;
    return true;
}

bool KXLibraryPin::isPinned()
{
    return gPinned.load();
}

bool KXLibraryPin::isExiting()
{
    return gExiting.load();
}
} // namespace KX
