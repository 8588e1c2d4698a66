/*
 * Tracks a remote memory region in two maps from offset to size, one for free extents and one for
 * allocated blocks. Allocation moves the front of a free extent into the allocated map; freeing
 * moves the block back and merges it with its neighbours.
 */
#include "core/model/QRARemoteHeap.h"

#include "core/support/KXLog.h"

#include <algorithm>

QRARemoteHeap::QRARemoteHeap (const char* name, uint32_t base, uint32_t size)
    : mName (name != nullptr ? name : ""), mBase (base)
{
    // Needs 64 bits, as base 0 leaves 2^32 bytes. With base 0xFFFFF000 and size 0x2000, 0x1000
    // bytes remain usable.
    const uint64_t available = (uint64_t (1) << 32) - base;
    const auto usable = uint32_t (std::min<uint64_t> (size, available));
    if (usable > 0)
        mFree.emplace (0u, usable);
}

uint32_t QRARemoteHeap::allocate (uint32_t size)
{
    if (size == 0)
        return 0;

    for (auto extent = mFree.begin(); extent != mFree.end(); ++extent)
    {
        // Copies the pair, so both values outlive the erase of the extent below.
        const auto [offset, extentSize] = *extent;
        if (extentSize < size)
            continue;

        const uint32_t address = mBase + offset;
        if (address == 0)
            continue; // 0 cannot be freed: never hand it out

        mFree.erase (extent);
        if (extentSize > size)
            mFree.emplace (offset + size, extentSize - size);

        mAllocated.emplace (offset, size);
        return address;
    }

    return 0;
}

void QRARemoteHeap::free (uint32_t address)
{
    if (mDeferralList != nullptr)
    {
        // The block stays in the allocated map until freeNow runs, so its memory cannot be handed
        // out again meanwhile.
        mDeferralList->push_back ({ this, address });
        return;
    }

    freeNow (address);
}

void QRARemoteHeap::freeNow (uint32_t address)
{
    if (address == 0)
        return;

    // An address below the base wraps to an offset past the region's end, which matches no block.
    // A second free of the same block finds nothing either.
    const uint32_t offset = address - mBase;
    const auto block = mAllocated.find (offset);
    if (block == mAllocated.end())
    {
        logMessage (1, "Error: Attempt to free an unallocated block from Heap[%s] addr=0x%x\n", mName.c_str(), address);
        return;
    }

    uint64_t start = offset;
    uint64_t size = block->second;
    mAllocated.erase (block);

    // Sizes are added in 64 bits: adjacent extents of one 32-bit region never exceed it, but
    // nothing is left to wrap should the maps ever disagree.
    const auto next = mFree.lower_bound (offset);
    // With free extents 0x0 (size 0x20) and 0x60 (size 0xA0), freeing 0x40 bytes at 0x20 first
    // grows to 0xE0 here, then joins the lower extent as 0x0 with size 0x100.
    if (next != mFree.end() && start + size == next->first)
    {
        size += next->second;
        mFree.erase (next);
    }

    // Looked up again because next may just have been erased.
    const auto after = mFree.lower_bound (offset);
    if (after != mFree.begin())
    {
        const auto previous = std::prev (after);
        if (uint64_t (previous->first) + previous->second == start)
        {
            start = previous->first;
            size += previous->second;
            mFree.erase (previous);
        }
    }

    mFree.emplace (uint32_t (start), uint32_t (size));
}
