#pragma once

namespace KX
{
/** Keeps the shared library this code is linked into mapped until the process ends.

    A host unloads a plug-in library (dlclose) when it believes nothing of it runs any more. Some
    hosts are wrong about that: they still hold a view or a component of ours, or a worker of ours
    has not ended yet. Code of ours that runs after the unload would run in unmapped memory, so
    the library pins itself first: it opens itself once more with RTLD_NODELETE, found through
    dladdr of one of its own functions, and the host's dlclose then leaves it where it is. Its
    static destructors run at exit() instead.

    There is no way back: once pinned, the library stays for the life of the process. Safe from
    any thread; pinning twice does no more than pinning once.

    A pinned library's statics are destroyed at exit(), and a host may let go of an object of
    ours only after that, from a static destructor of its own: isExiting() tells the code such
    a late release runs to leave every static of ours alone.
*/
class KXLibraryPin
{
public:
    /** Pins the library. False when the library could not be found or opened again (nothing
        changed then: a library built into an executable, say). */
    static bool keepThisLibraryLoaded();

    /** Whether an earlier call pinned it. */
    static bool isPinned();

    /** True once exit() has begun to destroy the statics of the pinned library: the statics
        made before it was pinned (all but those made later) are gone or going. False in a
        library never pinned, whose statics go with the host's dlclose. */
    static bool isExiting();
};
} // namespace KX
