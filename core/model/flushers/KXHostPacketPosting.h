#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

#include "core/model/QRAPacket.h"

namespace KX
{
/** The packet's whole words as the host's 32-bit word count. */
inline uint32_t getHostWordCount (const QRAPacket& packet)
{
    return static_cast<uint32_t> (std::min<uint64_t> (packet.getWordCount(), std::numeric_limits<uint32_t>::max()));
}

/** The packet's data as words (null when it has none). */
inline uint32_t* getPacketWords (const QRAPacket& packet)
{
    return reinterpret_cast<uint32_t*> (packet.mData);
}
} // namespace KX
