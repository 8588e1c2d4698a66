/*
 * Captures what passes between a plug-in, its host and its parameter values, so that a test can
 * examine it after the calls have returned. Packets enter through the build function of
 * ScriptedValues, RecordingPlugIn notes those handed to it, and RecordingHost notes the words sent
 * to it. Packet fields and words are copied into the records, so they stay readable after a packet
 * is freed or a word buffer is reused.
 */
#pragma once

// Recording doubles for the flusher and controller tests: a host that records the words it is
// given, an instance that records the packets it receives, and values that build a fixed list
// of packets.

#include "core/model/KXShellPlugInProcessingHost.h"
#include "core/model/QRAPacket.h"
#include "core/parameters/KXParameterSet.h"
#include "core/parameters/KXParameterValues.h"
#include "core/support/KXCodes.h"
#include "tests/core/model/FakePlugIn.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace KXTest
{
struct HostCall
{
    std::string operation;
    void* slotRecord = nullptr;
    // Stays zero for the three post calls; only transferWords passes an offset of its own.
    uint32_t wordOffset = 0;
    std::vector<uint32_t> words; // the words as the host saw them at the call
    // Good for comparing identity only: the buffer may be gone or rewritten when a test looks, so
    // read contents from words.
    const uint32_t* address = nullptr;
};

class RecordingHost : public KXShellPlugInProcessingHost
{
public:
    RecordingHost() : KXShellPlugInProcessingHost (nullptr) {}

    int32_t postWords (uint32_t, IQRAPlugIn*, void* slotRecord, uint32_t count, const uint32_t* words) override
    {
        return record ("postWords", slotRecord, 0, count, words);
    }

    int32_t postRequestWords (uint32_t, IQRAPlugIn*, void* slotRecord, uint32_t count, const uint32_t* words) override
    {
        return record ("postRequestWords", slotRecord, 0, count, words);
    }

    int32_t postCommandWords (uint32_t, IQRAPlugIn*, void* slotRecord, uint32_t count, const uint32_t* words) override
    {
        return record ("postCommandWords", slotRecord, 0, count, words);
    }

    int32_t transferWords (IQRAPlugIn*, void* slotRecord, uint32_t offset, uint32_t count, uint32_t* words) override
    {
        return record ("transferWords", slotRecord, offset, count, words);
    }

    uint32_t getHostStatus() override { return 0x5151; }

    std::vector<HostCall> calls;

private:
    // Copies the words before returning because the caller may reuse its buffer. The count itself
    // is not stored: a null pointer with count 4 leaves a call with an empty word list.
    int32_t record (const char* operation, void* slotRecord, uint32_t offset, uint32_t count, const uint32_t* words)
    {
        HostCall call { operation, slotRecord, offset, {}, words };
        if (words != nullptr)
            call.words.assign (words, words + count);
        calls.push_back (call);
        return 0;
    }
};

struct ReceivedPacket
{
    std::string kind;
    uint32_t code;
    uint64_t byteLength;
    uint8_t firstByte;
};

class RecordingPlugIn : public FakePlugInBase
{
public:
    IQRAPlugInProcessingHost* getProcessingHost() override { return host; }
    void* getHostSlotRecord() override { return slotRecord; }

    void receiveCoefficientPacket (QRAPacket& packet) override
    {
        received.push_back ({ "coefficients", packet.mCode, packet.mByteLength, packet.mData != nullptr ? packet.mData[0] : uint8_t (0) });
        // Runs after the entry is appended, so the hook already finds this packet in received.
        // Request packets do not trigger it.
        if (onCoefficients)
            onCoefficients();
    }

    void receiveRequestPacket (QRAPacket& packet) override
    {
        received.push_back ({ "request", packet.mCode, packet.mByteLength, packet.mData != nullptr ? packet.mData[0] : uint8_t (0) });
    }

    IQRAPlugInProcessingHost* host = nullptr;
    // A non-null marker that points at no object; compare it, never dereference it.
    void* slotRecord = reinterpret_cast<void*> (uintptr_t (0x5107));
    std::vector<ReceivedPacket> received;
    std::function<void()> onCoefficients;
};

// FlusherParameterSet passes a row count of 1, which must be raised with any row added here.
inline const KXParameterDescriptor kFlusherRows[] = {
    { "Level", nullptr, "dB", nullptr, nullptr, -12.0, 12.0, 0.0, kKXTaperLinear, 0.01, 1.0, KXFourCC ("levl"), 0, 0, 0, true, 0, nullptr, 0.0, false },
};

/** A parameter set of one row, ready for values. */
class FlusherParameterSet : public KX::KXParameterSet
{
public:
    FlusherParameterSet() : KXParameterSet (kFlusherRows, 1, nullptr, 0, nullptr, 0, KXFourCC ("Test"), KXFourCC ("FLU1"))
    {
        setPluginCode (KXFourCC ("FLU1"));
    }
};

/** A packet of `length` bytes whose first byte is `marker`. */
inline QRAPacket* makeMarkedPacket (uint64_t length, uint32_t code, uint8_t marker)
{
    // The caller receives ownership. A zero length leaves the marker unwritten, as there is no
    // byte to hold it.
    auto* packet = new QRAPacket (length, code);
    if (packet->mData != nullptr && length > 0)
        packet->mData[0] = marker;
    return packet;
}

/** Values that answer each request for coefficient updates with the packets `build` makes and
    count what they are asked and what they release. */
class ScriptedValues : public KX::KXParameterValues
{
public:
    explicit ScriptedValues (KX::IKXParameterSet* set) : KXParameterValues (set, 44100.0) {}

    void getCoefficientUpdates (std::vector<QRAPacket*>& packets) override
    {
        ++coefficientRequests;
        if (build)
            build (packets);
    }

    void getSharcCoefficientUpdates (std::vector<QRAPacket*>& packets) override
    {
        // Both kinds of request share build, so only the two counters tell them apart.
        ++sharcRequests;
        if (build)
            build (packets);
    }

    void releaseCoefficientUpdates (std::vector<QRAPacket*>& packets) override
    {
        ++releases;
        // Codes are read before the base call, while the packets are still valid. A null entry
        // adds 0xDEAD instead of being skipped, so each entry leaves one code.
        for (auto* packet : packets)
            releasedCodes.push_back (packet != nullptr ? packet->mCode : 0xDEADu);
        KXParameterValues::releaseCoefficientUpdates (packets);
        // Overwritten by each release, so it describes the latest one only.
        vectorEmptyAfterRelease = packets.empty();
    }

    // When unset, a request is still counted and the vector is left as it came.
    std::function<void (std::vector<QRAPacket*>&)> build;
    int coefficientRequests = 0;
    int sharcRequests = 0;
    int releases = 0;
    std::vector<uint32_t> releasedCodes;
    bool vectorEmptyAfterRelease = false;
};
} // namespace KXTest
