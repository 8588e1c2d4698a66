#pragma once

class QRAPacket;

/** Logs a packet at level 3: "Packet Len: %d\n" (time-stamped), then one raw line per 16 bytes,
    "%04x: " with the row's byte offset followed by "%02x " for each byte of the row, then one
    more time-stamped line break. A packet without data logs its length line and the closing
    line break only. */
void dumpPacket (const QRAPacket& packet);

/** The process-wide switch that makes the coefficient flushers dump every packet they deliver;
    off at start. Safe from any thread. */
void setPacketDumpEnabled (bool enabled);
bool isPacketDumpEnabled();
