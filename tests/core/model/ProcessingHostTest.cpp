/*
 * Exercises KXShellPlugInProcessingHost through its public calls: remote memory blocks, scratch
 * buffers, plug-in slots, word transfer, memory read-out, capture read-out and deferred frees.
 * HostedPlugIn stands in for a product: the host sends it request packets, it copies canned data
 * into the packet and records what arrived, so a test can check both sides of the exchange. In
 * remote mode the host reads word and capture areas that a test points it at, and the instance is
 * not sent a request. Buffers are filled with marker values before a call so that a byte or word
 * written in the wrong place shows up.
 */
#include "tests/core/model/FakePlugIn.h"
#include "tests/core/model/LogCapture.h"

#include "core/model/KXShellPlugInProcessingHost.h"
#include "core/model/QRAPacket.h"
#include "core/model/QRAPlugInEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

namespace
{
/** Records what the host asks of it and answers requests the way a product does. */
class HostedPlugIn : public KXTest::FakePlugInBase
{
public:
    // The count lets a test prove that the host left the instance alone, which the stored pointer
    // could not show if it were set and then cleared again.
    int32_t setProcessingHost (IQRAPlugInProcessingHost* host) override
    {
        ++hostChanges;
        mHost = host;
        return 0;
    }
    IQRAPlugInProcessingHost* getProcessingHost() override { return mHost; }
    std::string getName (int32_t) override { return "Fake DI"; }
    void* getHostSlotRecord() override { return slotRecord; }
    bool hasPerChannelCapture() override { return perChannelCapture; }
    void* getExposedMemory() override { return exposedMemory; }

    // Writes the answer in place, copying the whole canned vector whatever length was asked for,
    // so the packet has to have room for all of it. Capture samples start 8 bytes in, leaving the
    // two leading words, channel count and samples per channel, untouched. Any other request code
    // is only recorded.
    void receiveRequestPacket (QRAPacket& packet) override
    {
        ++requests;
        lastPacketCode = packet.mCode;
        lastPacketLength = packet.mByteLength;
        lastRequest = packet.getRequestCode();
        auto* answer = packet.getRequestBuffer();
        if (lastRequest == QRAPacket::kRequestMeterWords)
            std::memcpy (answer, meterWords.data(), meterWords.size() * sizeof (uint32_t));
        else if (lastRequest == QRAPacket::kRequestCaptureData)
            std::memcpy (static_cast<uint8_t*> (answer) + 8, capture.data(), capture.size() * sizeof (float));
    }

    int hostChanges = 0;
    int requests = 0;
    uint32_t lastPacketCode = 0, lastRequest = 0;
    uint64_t lastPacketLength = 0;
    void* slotRecord = nullptr;
    bool perChannelCapture = false;
    void* exposedMemory = nullptr;
    std::vector<uint32_t> meterWords;
    std::vector<float> capture;

private:
    IQRAPlugInProcessingHost* mHost = nullptr;
};
} // namespace

TEST (ProcessingHost, NativeAndRemoteModes)
{
    KXShellPlugInProcessingHost host (nullptr);
    EXPECT_EQ (host.getRuntimeArchitecture(), 13);
    EXPECT_EQ (host.getSampleRate(), 44100.0);
    EXPECT_STREQ (host.getClassName(), "KXShellPlugInProcessingHost");
    EXPECT_STREQ (host.getPlatformName(), "n/a");

    // Remote mode changes the reported architecture from 13 to 14, and both getters have to agree
    // on it.
    host.setRemoteMode (true);
    EXPECT_EQ (host.getRuntimeArchitecture(), 14);
    EXPECT_EQ (host.getRuntimeArchitectureAlt(), 14);

    HostedPlugIn plugIn;
    const uint32_t words[] = { 1, 2 };
    // Status 6 does not by itself mean that nothing was moved: WordTransfer below gets 6 from
    // calls that do deliver their words.
    EXPECT_EQ (host.postWords (0, &plugIn, nullptr, 2, words), 6);
    EXPECT_EQ (host.postRequestWords (0, &plugIn, nullptr, 2, words), 6);
    EXPECT_EQ (host.postCommandWords (0, &plugIn, nullptr, 2, words), 6);
    EXPECT_EQ (host.readAnalysisData (&plugIn, nullptr, nullptr), 6);
}

TEST (ProcessingHost, RemoteBlockAccessStaysInsideTheBlock)
{
    KXTest::LogCapture log;
    KXShellPlugInProcessingHost host (nullptr);
    const uint64_t block = host.allocateRemoteBlock (128, "Test Block");
    ASSERT_NE (block, 0u);

    // Byte i holds i + 1, so the 128 bytes stored in the block run from 1 to 128. None of them
    // equals the fill values 0xEE and 0xAB used below, so a byte left alone or copied by mistake
    // cannot pass for the right one.
    std::vector<uint8_t> pattern (256);
    std::iota (pattern.begin(), pattern.end(), uint8_t (1));
    ASSERT_EQ (host.writeRemoteBlock (block, 0, 128, pattern.data()), 0);

    struct Case
    {
        const char* name;
        uint64_t address;
        uint32_t offset, length;
        // In these tables 0 is success, 6 an address that is not the start of a live block, and 4
        // a write that does not fit.
        int32_t status;
        size_t copied; // bytes that reach the destination (reads) or the block (writes)
        bool logsTruncation;
    };

    // 0xFFFFFFF0 + 0x20 is 0x10 in 32 bits, which a plain check of offset + length against 128
    // would let through.
    const uint32_t wrappingOffset = 0xFFFFFFF0u; // offset + length wraps in 32 bits
    // A read that runs past the end is shortened and still succeeds: at offset 90 only 128 - 90 =
    // 38 of the 100 bytes are copied, and the truncation is logged. From offset 128 on nothing is
    // left to copy, yet the status stays 0.
    const Case reads[] = {
        { "whole block", block, 0, 128, 0, 128, false },
        { "inside", block, 10, 20, 0, 20, false },
        { "past the end", block, 90, 100, 0, 38, true },
        { "offset at the end", block, 128, 4, 0, 0, true },
        { "offset beyond the end", block, 200, 10, 0, 0, true },
        { "wrapping offset", block, wrappingOffset, 0x20, 0, 0, true },
        { "inside the block, not its start", block + 1, 0, 4, 6, 0, false },
        { "unknown address", 12345, 0, 4, 6, 0, false },
    };

    for (const auto& c : reads)
    {
        SCOPED_TRACE (c.name);
        // The longest read is 128 bytes, so the last 32 bytes act as a guard zone behind it.
        std::vector<uint8_t> destination (160, 0xEE);
        EXPECT_EQ (host.readRemoteBlock (c.address, c.offset, c.length, destination.data()), c.status);
        for (size_t i = 0; i < destination.size(); ++i)
        {
            // The pattern is indexed only for copied bytes; with the wrapping offset the index
            // would lie far outside the vector.
            const uint8_t expected = i < c.copied ? pattern[c.offset + i] : 0xEE;
            ASSERT_EQ (destination[i], expected) << "byte " << i;
        }
        // take() also has to empty the log, or the message from the wrapping offset would still be
        // found in the next case, which expects none.
        EXPECT_EQ (log.take().find ("Requested Length extends past remote block; truncating!\n") != std::string::npos, c.logsTruncation);
    }

    // Writes are refused as a whole where reads are shortened: 100 bytes at offset 90 give status
    // 4 and leave even the 38 bytes that would fit unchanged.
    const Case writes[] = {
        { "inside", block, 100, 28, 0, 28, false },
        { "past the end", block, 90, 100, 4, 0, false },
        { "wrapping offset", block, wrappingOffset, 0x20, 4, 0, false },
        { "unknown address", block + 1, 0, 4, 6, 0, false },
    };

    for (const auto& c : writes)
    {
        SCOPED_TRACE (c.name);
        // Restores the pattern, so that 0xAB bytes from an earlier case are not taken for this
        // one's.
        ASSERT_EQ (host.writeRemoteBlock (block, 0, 128, pattern.data()), 0);
        std::vector<uint8_t> source (128, 0xAB);
        EXPECT_EQ (host.writeRemoteBlock (c.address, c.offset, c.length, source.data()), c.status);

        std::vector<uint8_t> contents (128);
        ASSERT_EQ (host.readRemoteBlock (block, 0, 128, contents.data()), 0);
        for (size_t i = 0; i < contents.size(); ++i)
        {
            const bool written = c.copied > 0 && i >= c.offset && i < c.offset + c.copied;
            ASSERT_EQ (contents[i], written ? 0xAB : pattern[i]) << "byte " << i;
        }
    }

    host.freeRemoteBlock (block + 1); // not a block's start: nothing
    uint8_t byte = 0;
    EXPECT_EQ (host.readRemoteBlock (block, 0, 1, &byte), 0);
    // Once freed, the block's own start address is answered like an unknown one, with status 6.
    host.freeRemoteBlock (block);
    EXPECT_EQ (host.readRemoteBlock (block, 0, 1, &byte), 6);
    // Freeing address 0 has to return without effect; there is no state to compare, so the call
    // itself is the check.
    host.freeRemoteBlock (0);
}

TEST (ProcessingHost, ScratchBuffersFollowTheBlockSize)
{
    KXShellPlugInProcessingHost host (nullptr);
    // Until a block size is set there are no buffers, and the getter answers null.
    EXPECT_EQ (host.getScratchBufferA(), nullptr);

    host.setBlockSize (64);
    float* a = host.getScratchBufferA();
    float* b = host.getScratchBufferB();
    ASSERT_NE (a, nullptr);
    ASSERT_NE (b, nullptr);
    EXPECT_NE (a, b);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ (a[i] + b[i], 0.0f);
    EXPECT_EQ (host.getScratchBufferA(), a) << "the getters hand out the same buffer";

    host.setBlockSize (64);
    EXPECT_EQ (host.getScratchBufferA(), a) << "the same size keeps the buffer";

    // A larger block gets buffers of its size (an overrun would show under AddressSanitizer).
    host.setBlockSize (4096);
    // The pointers are fetched again because those from the 64-sample size need not be valid after
    // the change.
    a = host.getScratchBufferA();
    b = host.getScratchBufferB();
    ASSERT_NE (a, nullptr);
    ASSERT_NE (b, nullptr);
    for (int i = 0; i < 4096; ++i)
    {
        // Writing both buffers over their full length is what would expose one that kept its
        // 64-sample size.
        ASSERT_EQ (a[i], 0.0f);
        a[i] = b[i] = 1.0f;
    }

    // Size 0 takes the buffers away, so a and b must not be used from here on.
    host.setBlockSize (0);
    EXPECT_EQ (host.getScratchBufferA(), nullptr);
    EXPECT_EQ (host.getScratchBufferB(), nullptr);
}

TEST (ProcessingHost, SlotsStayEmptyWithTheConstructionSlotLimit)
{
    KXTest::LogCapture log;
    KXShellPlugInProcessingHost host (nullptr);
    HostedPlugIn plugIn;

    EXPECT_EQ (host.instantiatePlugIn (&plugIn), 7);
    // Searches for the start of the message only, because the line goes on after the bracket.
    EXPECT_NE (log.take().find ("Error: Instantiate Plugin: TestInstantiatePlugIn returned 7 for Fake DI["), std::string::npos);
    // The refusal comes before the instance is told about a host, so there is nothing to undo on
    // it.
    EXPECT_EQ (plugIn.hostChanges, 0);
    EXPECT_EQ (host.getPlugInCount(), 0);
    EXPECT_EQ (host.getPlugInInSlot (0), nullptr);
    EXPECT_EQ (host.getPlugInInSlot (-1), nullptr);
    EXPECT_EQ (host.getSlotRecord (0), nullptr);
    EXPECT_EQ (host.getSlotRecord (-1), nullptr);

    EXPECT_EQ (host.removePlugIn (nullptr), 2);
    EXPECT_EQ (host.removePlugIn (&plugIn), 2);

    for (int32_t slot : { -1, 0, 5 })
    {
        SCOPED_TRACE (slot);
        // The record points at the loop variable and is valid for this pass only. Whether it holds
        // -1, 0 or 5, removal answers 2, because the host has no instance in any slot.
        plugIn.slotRecord = &slot;
        EXPECT_EQ (host.removePlugIn (&plugIn), 2);
    }
    EXPECT_EQ (plugIn.hostChanges, 0);
}

TEST (ProcessingHost, SampleRateIsStoredOnlyWhenItChanges)
{
    // Declared before the host that keeps a pointer to it, so it is destroyed after the host.
    QRAPlugInEnvironment environment;
    KXShellPlugInProcessingHost host (&environment);
    EXPECT_EQ (host.getEnvironment(), &environment);

    // Repeats the rate a new host starts with, so this call changes nothing; 96000 is the real
    // change.
    host.setSampleRate (44100.0);
    EXPECT_EQ (host.getSampleRate(), 44100.0);
    host.setSampleRate (96000.0);
    EXPECT_EQ (host.getSampleRate(), 96000.0);
}

TEST (ProcessingHost, WordTransfer)
{
    KXShellPlugInProcessingHost host (nullptr);
    HostedPlugIn plugIn;
    plugIn.meterWords = { 11, 22, 33 };

    // Native: the instance is asked for its meter words, which land in the caller's buffer.
    std::vector<uint32_t> words (3, 0);
    EXPECT_EQ (host.transferWords (&plugIn, nullptr, 0, 3, words.data()), 6);
    EXPECT_EQ (words, plugIn.meterWords);
    EXPECT_EQ (plugIn.lastPacketCode, 1u);
    // Three words are 12 bytes, and the packet carries 4 bytes more than that.
    EXPECT_EQ (plugIn.lastPacketLength, 16u);
    EXPECT_EQ (plugIn.lastRequest, QRAPacket::kRequestMeterWords);

    // Remote: the words come from the adapter's area; the instance is not asked.
    host.setRemoteMode (true);
    uint32_t area[] = { 7, 8, 9 };
    host.mRemoteWordArea = area;
    // Cleared so that words left over from the native transfer cannot satisfy the remote check.
    std::fill (words.begin(), words.end(), 0);
    EXPECT_EQ (host.transferWords (&plugIn, nullptr, 0, 3, words.data()), 6);
    EXPECT_EQ (words, (std::vector<uint32_t> { 7, 8, 9 }));
    // Still the single request from the native transfer.
    EXPECT_EQ (plugIn.requests, 1);
}

TEST (ProcessingHost, PlugInMemoryReadOut)
{
    KXShellPlugInProcessingHost host (nullptr);
    HostedPlugIn plugIn;
    uint8_t out[4] = {};
    // An instance that exposes no memory gives 9 and not an empty success.
    EXPECT_EQ (host.readPlugInMemory (&plugIn, nullptr, 0, 4, out), 9);

    uint8_t memory[] = { 1, 2, 3, 4, 5, 6 };
    plugIn.exposedMemory = memory;
    // Offset and length count bytes: 4 bytes from offset 2 are the last four of the six, 3 to 6.
    EXPECT_EQ (host.readPlugInMemory (&plugIn, nullptr, 2, 4, out), 0);
    EXPECT_EQ (std::vector<uint8_t> (out, out + 4), (std::vector<uint8_t> { 3, 4, 5, 6 }));
}

//==============================================================================
namespace
{
// The worked numbers further down fit a ring of 2176 samples and a read-out of 2048, so a read-out
// leaves out 128 samples of the ring.
constexpr uint32_t kRing = KXShellPlugInProcessingHost::kCaptureRingSamples;
constexpr uint32_t kRead = KXShellPlugInProcessingHost::kCaptureReadSamples;

/** Float bits of sample value v, so rings and answers compare as words. */
uint32_t sampleBits (float v)
{
    // Copying the bytes gives the exact bit pattern without reading a float through a pointer to
    // another type.
    uint32_t bits;
    std::memcpy (&bits, &v, sizeof (bits));
    return bits;
}

/** The ring indices a read-out at write position w copies, oldest first. */
std::vector<uint32_t> expectedRingIndices (uint32_t w)
{
    std::vector<uint32_t> indices;
    // Signed 64-bit arithmetic lets the start go below zero before it is wrapped. For w = 100 it
    // is 100 - 2048 = -1948, plus 2176 gives 228; for w = 2048 it is 0 and needs no wrap.
    int64_t start = int64_t (w) - kRead;
    if (start < 0)
        start += kRing;
    for (uint32_t i = 0; i < kRead; ++i)
        indices.push_back (uint32_t ((start + i) % kRing));
    return indices;
}
} // namespace

TEST (ProcessingHost, RemoteCaptureSharedRings)
{
    KXShellPlugInProcessingHost host (nullptr);
    host.setRemoteMode (true);
    HostedPlugIn plugIn;

    // Two channels of rings; sample i of channel c holds c * 10000 + i.
    std::vector<uint32_t> area (1 + 2 * kRing);
    // Word 0 of the area is the write position shared by both channels, and the rings follow one
    // after another, which is why each index is shifted by one.
    for (uint32_t c = 0; c < 2; ++c)
        for (uint32_t i = 0; i < kRing; ++i)
            area[1 + c * kRing + i] = sampleBits (float (c * 10000 + i));
    host.mCaptureArea = area.data();
    host.mCaptureAreaSize = area.size() * sizeof (uint32_t);

    std::vector<uint32_t> answer (2 + 2 * kRead);
    // Refills the answer with the marker and sets only the channel count, so each request starts
    // clean. The status is 0 even when nothing is answered; callers have to look at the words.
    auto request = [&] (uint32_t channels) {
        std::fill (answer.begin(), answer.end(), 0xDEADu);
        answer[0] = channels;
        EXPECT_EQ (host.readCaptureBuffers (&plugIn, nullptr, answer.data()), 0);
    };

    // These positions cover a read-out that wraps (100), one starting at ring index 0 (2048), one
    // ending on the last ring sample (0, indices 128 to 2175) and the last valid write position
    // (2175).
    for (uint32_t w : { 100u, 2048u, 0u, 2175u })
    {
        SCOPED_TRACE (w);
        area[0] = w;
        request (2);
        ASSERT_EQ (answer[0], 2u);
        ASSERT_EQ (answer[1], kRead);
        const auto indices = expectedRingIndices (w);
        for (uint32_t c = 0; c < 2; ++c)
            for (uint32_t i = 0; i < kRead; ++i)
                ASSERT_EQ (answer[2 + c * kRead + i], sampleBits (float (c * 10000 + indices[i]))) << "channel " << c << " sample " << i;
    }

    // W = 100: 1948 samples from ring index 228 on, then 100 from index 0.
    area[0] = 100;
    request (1);
    EXPECT_EQ (answer[2], sampleBits (228.0f));
    EXPECT_EQ (answer[2 + 1947], sampleBits (2175.0f));
    EXPECT_EQ (answer[2 + 1948], sampleBits (0.0f));
    EXPECT_EQ (answer[2 + 2047], sampleBits (99.0f));
    EXPECT_EQ (answer[2 + kRead], 0xDEADu) << "one channel asked, one answered";

    // Requests that are not answered leave the buffer alone.
    struct Refused
    {
        const char* name;
        uint32_t writePosition, channels;
    };
    // A refusal shows only in word 1, which keeps the marker where an answer would put the sample
    // count.
    const Refused refused[] = {
        { "no channels", 100, 0 },
        { "more than 16 channels", 100, 17 },
        { "write position outside the ring", 5000, 1 },
    };
    for (const auto& r : refused)
    {
        SCOPED_TRACE (r.name);
        area[0] = r.writePosition;
        request (r.channels);
        EXPECT_EQ (answer[0], r.channels);
        EXPECT_EQ (answer[1], 0xDEADu);
    }

    // Only the channels whose rings lie inside the area are answered.
    area[0] = 100;
    // The size now covers the write position and one ring. Channel 1 would need 1 + 2 * 2176
    // words, so the count in word 0 drops from 2 to 1.
    host.mCaptureAreaSize = (1 + kRing) * sizeof (uint32_t);
    request (2);
    EXPECT_EQ (answer[0], 1u);
    EXPECT_EQ (answer[2 + kRead], 0xDEADu);

    // The size is still set here, so the null pointer alone has to stop the read-out.
    host.mCaptureArea = nullptr;
    request (1);
    EXPECT_EQ (answer[1], 0xDEADu);
}

TEST (ProcessingHost, RemoteCapturePerChannelBlocks)
{
    KXShellPlugInProcessingHost host (nullptr);
    host.setRemoteMode (true);
    HostedPlugIn plugIn;
    // Switches the host to the other layout, where each channel has a block of its own that begins
    // with its own write position.
    plugIn.perChannelCapture = true;

    constexpr uint32_t blockWords = KXShellPlugInProcessingHost::kCaptureChannelBlockBytes / 4;
    std::vector<uint32_t> area (3 * blockWords);
    for (uint32_t c = 0; c < 3; ++c)
        for (uint32_t i = 0; i < kRing; ++i)
            area[c * blockWords + 1 + i] = sampleBits (float (c * 10000 + i));
    area[0 * blockWords] = 100;
    area[1 * blockWords] = 9000; // outside the ring: skipped
    area[2 * blockWords] = 2100;
    host.mCaptureArea = area.data();
    host.mCaptureAreaSize = 2 * blockWords * sizeof (uint32_t); // the third block lies outside

    std::vector<uint32_t> answer (2 + 3 * kRead, 0xDEADu);
    answer[0] = 3;
    EXPECT_EQ (host.readCaptureBuffers (&plugIn, nullptr, answer.data()), 0);

    // Three channels were asked for, but only channel 0 has both a valid write position and a
    // block inside the area.
    EXPECT_EQ (answer[0], 1u);
    EXPECT_EQ (answer[1], kRead);
    const auto indices = expectedRingIndices (100);
    for (uint32_t i = 0; i < kRead; ++i)
        ASSERT_EQ (answer[2 + i], sampleBits (float (indices[i])));
    EXPECT_EQ (answer[2 + kRead], 0xDEADu) << "channel 1 skipped";
    EXPECT_EQ (answer[2 + 2 * kRead], 0xDEADu) << "channel 2 lies outside the area";
}

TEST (ProcessingHost, NativeCaptureNeverCopiesMoreThanTheCaptureHolds)
{
    KXShellPlugInProcessingHost host (nullptr);
    HostedPlugIn plugIn;
    // The instance holds 4096 samples in total, with values 1 to 4096 in order.
    plugIn.capture.resize (2 * kRead);
    std::iota (plugIn.capture.begin(), plugIn.capture.end(), 1.0f);

    struct Case
    {
        uint32_t samplesPerChannel;
        size_t copied;
    };
    // Two channels of 100 samples take 200, two of 2048 take all 4096, and two of 5000 would take
    // 10000 but are cut to the 4096 that exist.
    for (const auto& c : { Case { 100, 200 }, Case { kRead, 2 * kRead }, Case { 5000, 2 * kRead } })
    {
        SCOPED_TRACE (c.samplesPerChannel);
        // Large enough for the biggest request in full, so copying too much would overwrite a
        // marker and not run out of the vector.
        std::vector<uint32_t> answer (2 + 2 * 5000, 0xDEADu);
        answer[0] = 2;
        answer[1] = c.samplesPerChannel;
        EXPECT_EQ (host.readCaptureBuffers (&plugIn, nullptr, answer.data()), 0);

        EXPECT_EQ (plugIn.lastRequest, QRAPacket::kRequestCaptureData);
        EXPECT_EQ (answer[0], 2u) << "words 0 and 1 keep what the caller wrote";
        EXPECT_EQ (answer[1], c.samplesPerChannel);
        for (size_t i = 0; i < c.copied; ++i)
            ASSERT_EQ (answer[2 + i], sampleBits (float (i + 1)));
        EXPECT_EQ (answer[2 + c.copied], 0xDEADu);
    }
}

TEST (ProcessingHost, DeferredFreesRunWhenTheOutermostUpdateEnds)
{
    KXTest::LogCapture log;
    KXShellPlugInProcessingHost host (nullptr);
    QRARemoteHeap heap ("DSP", 0x1000, 64);
    const uint32_t a = heap.allocate (16);
    const uint32_t b = heap.allocate (16);

    // If this took the nesting depth to -1, the two begins below would only raise it to 1, and the
    // first end would already run the frees.
    host.endUpdate(); // without a begin: ignored

    host.beginUpdate();
    host.beginUpdate();
    // From here on the heap queues its frees in the host's list, and the host runs them when its
    // update ends.
    heap.setDeferralList (&host.getDeferredFrees());
    heap.free (a);
    heap.free (b);
    EXPECT_EQ (heap.getAllocatedExtents().size(), 2u) << "deferred";

    host.endUpdate();
    EXPECT_EQ (heap.getAllocatedExtents().size(), 2u) << "an inner end frees nothing";

    // The heap is still attached: the frees happen anyway, and the list is left empty.
    host.endUpdate();
    // Running the frees must not queue them again, although the heap still points at the list
    // being worked through.
    EXPECT_TRUE (heap.getAllocatedExtents().empty());
    EXPECT_EQ (heap.getFreeExtents(), (std::map<uint32_t, uint32_t> { { 0, 64 } }));
    EXPECT_TRUE (host.getDeferredFrees().empty());
    // A block freed twice would have logged an error, so an empty log shows that each queued free
    // ran once.
    EXPECT_EQ (log.take(), "");
}
