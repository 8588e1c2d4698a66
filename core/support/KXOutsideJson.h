#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

namespace KX
{
/**
    The one decoder for JSON and MessagePack that comes from outside the process: preset
    streams, snapshot records and the host state that carries them.

    nlohmann's readers, and the copy, comparison and destruction of the value they build,
    recurse once per nesting level, so a crafted block of nested arrays would exhaust the stack
    of whatever host thread loads it. The block is therefore walked first without building
    anything, and a block that nests deeper than kMaxOutsideJsonDepth is refused. Real state
    nests a handful of levels.
*/
inline constexpr int kMaxOutsideJsonDepth = 256;

enum class KXOutsideJsonFormat
{
    kJson,        ///< JSON text
    kMessagePack  ///< nlohmann's MessagePack
};

/** Decodes the `size` bytes at `bytes` into `result`. Answers false, with the reason in
    `error` and `result` untouched, when the bytes do not decode as one whole value, nest
    deeper than kMaxOutsideJsonDepth or hold trailing bytes. Whatever the bytes, nothing is
    thrown (short of the allocator failing). */
bool decodeOutsideJson (const uint8_t* bytes, size_t size, KXOutsideJsonFormat format, nlohmann::json& result,
                        std::string& error);
} // namespace KX
