#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class QRARemoteHeap;

/** A free of one heap address postponed until the processing host's outermost update ends. */
struct QRADeferredFree
{
    QRARemoteHeap* heap = nullptr;
    uint32_t address = 0;
};

/**
    The bookkeeping of a memory region that belongs to a processing side outside the library
    (a signal processor's memory): which extents of the region are handed out and which are
    free. Addresses are 32-bit addresses of that region; nothing here touches the memory.

    Freed extents merge with the free extents they touch, so no two free extents are adjacent.
    While a deferral list is attached, frees are queued there instead of performed (the
    processing host attaches its list for the length of an update, see
    KXShellPlugInProcessingHost::getDeferredFrees).

    Address 0 never names a block, so a region should not start at 0. Not thread-safe: a heap
    is used by the thread that drives its processing side.
*/
class QRARemoteHeap
{
public:
    /** A region of size bytes starting at base, all of it free. The region is cut short where
        it would pass the end of the 32-bit address space. */
    QRARemoteHeap (const char* name, uint32_t base, uint32_t size);

    QRARemoteHeap (const QRARemoteHeap&) = delete;
    QRARemoteHeap& operator= (const QRARemoteHeap&) = delete;

    /** Hands out size bytes from the first free extent large enough (lowest offset first) and
        answers their address; 0 when size is 0 or no free extent is large enough. */
    uint32_t allocate (uint32_t size);

    /** Frees the block starting at address, merging it with the free extents it touches. With
        a deferral list attached the free is queued there instead. Address 0 is ignored; an
        address that does not start a block only logs an error. */
    void free (uint32_t address);

    /** Performs a free now, whether or not a deferral list is attached (used by the host when
        it runs the deferred frees). */
    void freeNow (uint32_t address);

    /** Attaches (or, with null, detaches) a deferral list, not owned. */
    void setDeferralList (std::vector<QRADeferredFree>* list) { mDeferralList = list; }
    std::vector<QRADeferredFree>* getDeferralList() const { return mDeferralList; }

    /** Extents by offset from the base: offset -> size. */
    const std::map<uint32_t, uint32_t>& getAllocatedExtents() const { return mAllocated; }
    const std::map<uint32_t, uint32_t>& getFreeExtents() const { return mFree; }

    const std::string& getName() const { return mName; }
    uint32_t getBase() const { return mBase; }

private:
    std::string mName;
    uint32_t mBase;
    std::map<uint32_t, uint32_t> mAllocated;
    std::map<uint32_t, uint32_t> mFree;
    std::vector<QRADeferredFree>* mDeferralList = nullptr;
};
