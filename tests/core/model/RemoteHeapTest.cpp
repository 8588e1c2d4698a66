/*
 * Checks how QRARemoteHeap hands out and takes back ranges of an address region. Allocation
 * returns absolute addresses, with 0 for failure, while the free and allocated maps hold offsets
 * from the region's base mapped to lengths. Freed ranges merge with free neighbours, bad frees
 * only log, and an attached list turns frees into queued entries that someone else has to run.
 */
#include "tests/core/model/LogCapture.h"

#include "core/model/QRARemoteHeap.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

using Extents = std::map<uint32_t, uint32_t>;

TEST (RemoteHeap, FreedBlocksMergeWithTheirFreeNeighbours)
{
    QRARemoteHeap heap ("DSP", 64, 48);
    EXPECT_EQ (heap.allocate (16), 64u);
    EXPECT_EQ (heap.allocate (16), 80u);
    EXPECT_EQ (heap.allocate (16), 96u);
    EXPECT_TRUE (heap.getFreeExtents().empty());
    EXPECT_EQ (heap.allocate (1), 0u) << "full";

    // Address 80 minus the base 64 gives the map's offset 16.
    heap.free (80);
    EXPECT_EQ (heap.getFreeExtents(), (Extents { { 16, 16 } }));
    heap.free (64);
    EXPECT_EQ (heap.getFreeExtents(), (Extents { { 0, 32 } }));
    heap.free (96);
    EXPECT_EQ (heap.getFreeExtents(), (Extents { { 0, 48 } }));
    EXPECT_TRUE (heap.getAllocatedExtents().empty());
}

TEST (RemoteHeap, EveryFreeOrderEndsInOneExtent)
{
    // Four blocks of 8 bytes; free them in different orders and watch the free map.
    struct Case
    {
        std::vector<int> order;
        // The expected free map after each step. In the order 0, 2, 1, 3 the third free closes the
        // gap between two extents, so { 0, 8 } and { 16, 8 } become { 0, 24 }.
        std::vector<Extents> after;
    };
    const Case cases[] = {
        { { 0, 1, 2, 3 }, { { { 0, 8 } }, { { 0, 16 } }, { { 0, 24 } }, { { 0, 32 } } } },
        { { 3, 2, 1, 0 }, { { { 24, 8 } }, { { 16, 16 } }, { { 8, 24 } }, { { 0, 32 } } } },
        { { 0, 2, 1, 3 }, { { { 0, 8 } }, { { 0, 8 }, { 16, 8 } }, { { 0, 24 } }, { { 0, 32 } } } },
        { { 1, 3, 2, 0 }, { { { 8, 8 } }, { { 8, 8 }, { 24, 8 } }, { { 8, 24 } }, { { 0, 32 } } } },
    };

    for (const auto& c : cases)
    {
        QRARemoteHeap heap ("DSP", 0x100, 32);
        std::vector<uint32_t> blocks;
        for (int i = 0; i < 4; ++i)
            blocks.push_back (heap.allocate (8));

        for (size_t step = 0; step < c.order.size(); ++step)
        {
            heap.free (blocks[size_t (c.order[step])]);
            ASSERT_EQ (heap.getFreeExtents(), c.after[step]) << "step " << step;
        }
    }
}

TEST (RemoteHeap, AllocationTakesTheFirstFreeExtentThatFits)
{
    QRARemoteHeap heap ("DSP", 0x100, 64);
    const uint32_t a = heap.allocate (8);
    const uint32_t b = heap.allocate (24);
    // Stays allocated at offset 32, so the freed range in front of it cannot merge with the tail
    // at 40.
    heap.allocate (8);
    EXPECT_EQ (heap.allocate (0), 0u);

    heap.free (a);
    heap.free (b);
    EXPECT_EQ (heap.getFreeExtents(), (Extents { { 0, 32 }, { 40, 24 } }));

    // Taking 30 of the 32 bytes leaves an extent of 2, so sizes are not rounded up. The next
    // request for 24 has to pass over that rest, and one for 3 finds no room.
    EXPECT_EQ (heap.allocate (30), 0x100u) << "lowest offset first";
    EXPECT_EQ (heap.getFreeExtents(), (Extents { { 30, 2 }, { 40, 24 } }));
    EXPECT_EQ (heap.allocate (24), 0x100u + 40);
    EXPECT_EQ (heap.allocate (3), 0u);
}

TEST (RemoteHeap, BadFreesOnlyLog)
{
    KXTest::LogCapture log;
    QRARemoteHeap heap ("DSP", 64, 48);
    heap.allocate (16);
    heap.allocate (16);

    heap.free (80);
    EXPECT_EQ (log.take(), "");

    const auto allocated = heap.getAllocatedExtents();
    const auto freeExtents = heap.getFreeExtents();

    // The three are a block that is already free, an address inside the live block at 64, and one
    // below the region's base.
    for (uint32_t address : { 80u, 72u, 8u })
    {
        SCOPED_TRACE (address);
        heap.free (address);
        char expected[128];
        std::snprintf (expected, sizeof (expected), "Error: Attempt to free an unallocated block from Heap[DSP] addr=0x%x\n", address);
        EXPECT_NE (log.take().find (expected), std::string::npos);
        EXPECT_EQ (heap.getAllocatedExtents(), allocated);
        EXPECT_EQ (heap.getFreeExtents(), freeExtents);
    }

    heap.free (0);
    EXPECT_EQ (log.take(), "") << "address 0 is ignored";
}

TEST (RemoteHeap, DeferredFreesWaitInTheAttachedList)
{
    QRARemoteHeap heap ("DSP", 64, 32);
    const uint32_t a = heap.allocate (16);

    std::vector<QRADeferredFree> deferred;
    heap.setDeferralList (&deferred);
    heap.free (a);
    // Address 0 is queued like any other while a list is attached.
    heap.free (0);
    ASSERT_EQ (deferred.size(), 2u);
    EXPECT_EQ (deferred[0].heap, &heap);
    EXPECT_EQ (deferred[0].address, a);
    EXPECT_EQ (heap.getAllocatedExtents().size(), 1u);

    // Detaching does not run the queued entries; the block is still allocated and is freed by the
    // direct call that follows.
    heap.setDeferralList (nullptr);
    heap.free (a);
    EXPECT_TRUE (heap.getAllocatedExtents().empty());
}

TEST (RemoteHeap, RegionEndsAtTheAddressSpace)
{
    // Only 16 bytes lie between 0xFFFFFFF0 and the end of the 32-bit address space, so the region
    // is cut from 64 to 16.
    QRARemoteHeap heap ("DSP", 0xFFFFFFF0u, 64);
    EXPECT_EQ (heap.getFreeExtents(), (Extents { { 0, 16 } }));
    EXPECT_EQ (heap.allocate (16), 0xFFFFFFF0u);
    EXPECT_EQ (heap.allocate (1), 0u);
}
