#pragma once

#include "core/messaging/KXMessageThread.h"

#include <atomic>
#include <mutex>

namespace KX
{
/** The Linux module entry and exit of a VST 3 bundle.

    A Linux host calls the exported ModuleEntry (with the library's handle) after loading the
    bundle and ModuleExit before unloading it. The bundle's exported functions call enter() and
    exit(); they hold one use of the library's message thread from the first entry to the last
    exit, so JUCE's loop stops, drains and joins before the host unloads us.

    Entries and exits nest: only the first entry and the matching last exit act. An exit without
    an entry answers false and changes nothing, so a host that calls exit once too often cannot
    take the message thread away from adapter objects that still hold it.

    Kept in this header (not in the platform library) because it sits on the core's message
    thread, which the platform library does not link; each bundle gets its own copy of the
    count, as it gets its own message thread.
*/
class KXVST3Module
{
public:
    /** The module entry: the first call remembers the handle and acquires the message thread. */
    static bool enter (void* libraryHandle)
    {
        std::lock_guard<std::mutex> lock (state().mTransitionMutex);
        if (state().mEntryCount.load() == 0)
        {
            state().mLibraryHandle.store (libraryHandle);
            KXMessageThread::acquire();
        }
        state().mEntryCount.fetch_add (1);
        return true;
    }

    /** The module exit: the call that balances the first entry releases the message thread.
        False when there was no entry left to balance. */
    static bool exit()
    {
        std::lock_guard<std::mutex> lock (state().mTransitionMutex);
        const int count = state().mEntryCount.load();
        if (count == 0)
            return false;
        if (count == 1)
        {
            // Releasing joins the message thread; work still queued there may ask for the handle,
            // so the getters below never wait for this lock.
            KXMessageThread::release();
            state().mLibraryHandle.store (nullptr);
        }
        state().mEntryCount.store (count - 1);
        return true;
    }

    /** The handle given to the first entry; nullptr outside entry and exit. */
    static void* getLibraryHandle() { return state().mLibraryHandle.load(); }

    /** Entries not yet balanced by an exit. */
    static int getEntryCount() { return state().mEntryCount.load(); }

private:
    struct State
    {
        std::mutex mTransitionMutex; // entry and exit, one at a time
        std::atomic<int> mEntryCount { 0 };
        std::atomic<void*> mLibraryHandle { nullptr };
    };

    static State& state()
    {
        static State s;
        return s;
    }
};
} // namespace KX
