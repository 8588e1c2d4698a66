/*
 * Appends little-endian fields to one growing byte vector; each call returns the object, so a test
 * writes a stream as one chain in file order. Nothing is checked, so a chain can build a broken
 * stream as easily as a valid one.
 */
#pragma once

// Builds preset-stream images byte by byte for the reader tests.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace KXTest
{
class StreamBytes
{
public:
    StreamBytes& text (const std::string& s)
    {
        mBytes.insert (mBytes.end(), s.begin(), s.end());
        return *this;
    }

    StreamBytes& u8 (uint8_t value)
    {
        mBytes.push_back (value);
        return *this;
    }

    StreamBytes& u32 (uint32_t value)
    {
        // Low byte first whatever the host order: 0x01020304 becomes 04 03 02 01.
        for (int shift = 0; shift < 32; shift += 8)
            mBytes.push_back (static_cast<uint8_t> (value >> shift));
        return *this;
    }

    StreamBytes& u64 (uint64_t value)
    {
        for (int shift = 0; shift < 64; shift += 8)
            mBytes.push_back (static_cast<uint8_t> (value >> shift));
        return *this;
    }

    StreamBytes& f64 (double value)
    {
        // The bit pattern is copied unchanged and goes through u64, so 0.5 (0x3FE0000000000000)
        // ends in E0 3F.
        uint64_t bits = 0;
        std::memcpy (&bits, &value, sizeof (bits));
        return u64 (bits);
    }

    StreamBytes& bytes (const std::vector<uint8_t>& more)
    {
        mBytes.insert (mBytes.end(), more.begin(), more.end());
        return *this;
    }

    /** "pbxk", the version, identity words (1, 2, 3, 4) and a name. */
    StreamBytes& header (uint32_t version, const std::string& name = "Name")
    {
        return text ("pbxk").u32 (version).u32 (1).u32 (2).u32 (3).u32 (4).u32 (static_cast<uint32_t> (name.size())).text (name);
    }

    /** The extra-state block and the trailer of a version 2 stream. */
    StreamBytes& trailer (const std::vector<uint8_t>& block, const std::string& tag, uint64_t uniqueId)
    {
        // The size follows the block it counts, whereas a name's length comes before the name.
        return bytes (block).text (tag).u32 (static_cast<uint32_t> (block.size())).u64 (uniqueId);
    }

    const std::vector<uint8_t>& get() const { return mBytes; }
    // Lets a test alter or cut bytes already written.
    std::vector<uint8_t>& get() { return mBytes; }

private:
    std::vector<uint8_t> mBytes;
};
} // namespace KXTest
