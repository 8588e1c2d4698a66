/*
 * Writes a packet to the log as a hex listing, and holds the switch that the flushers check before
 * asking for one. The switch and the log level are separate conditions, so a listing appears only
 * when both allow it.
 */
#include "core/model/flushers/QRAPacketDump.h"

#include "core/model/QRAPacket.h"
#include "core/support/KXLog.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <string>

namespace
{
constexpr int kPacketDumpLevel = 3;
constexpr uint64_t kBytesPerRow = 16;

// Relaxed order is enough because the flag stands alone: no other data is published through it.
std::atomic<bool> packetDumpEnabled { false };
} // namespace

void setPacketDumpEnabled (bool enabled)
{
    packetDumpEnabled.store (enabled, std::memory_order_relaxed);
}

bool isPacketDumpEnabled()
{
    return packetDumpEnabled.load (std::memory_order_relaxed);
}

void dumpPacket (const QRAPacket& packet)
{
    // Nothing would reach the file: spare the formatting of every byte.
    if (KX::getLogVerbosity() < kPacketDumpLevel)
        return;

    const uint64_t length = packet.mByteLength;
    logMessage (kPacketDumpLevel, "Packet Len: %d\n", static_cast<int> (std::min<uint64_t> (length, INT_MAX)));

    beginRawLogOutput();

    if (packet.mData != nullptr)
    {
        // One entry per row keeps a row whole even when other threads log at the same time.
        for (uint64_t row = 0; row < length; row += kBytesPerRow)
        {
            // The row offset needs at most 10 characters, 16 bytes need 48, and line break and
            // terminator 2, so 60 of the 66 are used at most.
            char text[16 + 3 * kBytesPerRow + 2];
            int used = std::snprintf (text, sizeof (text), "%04x: ", static_cast<unsigned int> (row));

            // The last row may be short: 20 bytes give a full row and then "0010: " with four
            // bytes.
            const uint64_t end = std::min (row + kBytesPerRow, length);
            for (uint64_t i = row; i < end; ++i)
                used += std::snprintf (text + used, sizeof (text) - size_t (used), "%02x ", packet.mData[i]);

            std::snprintf (text + used, sizeof (text) - size_t (used), "\n");
            logMessage (kPacketDumpLevel, "%s", text);
        }
    }

    endRawLogOutput();
    logMessage (kPacketDumpLevel, "\n");
}
