/*
 * Encodes a preset record into the layout described in the header and parses it back. Writing
 * builds the whole image in memory and hands it to the stream in one write. Both readers parse
 * into a copy of the caller's record, rewind the stream on failure and move the copy back only on
 * success. parseHeader works from both ends: header and pair count forward from the start
 * position, then unique id and extra state backward from the stream's end.
 */
#include "core/presets/KXGenericPresetStream.h"

#include "core/presets/KXGenericPreset.h"
#include "core/support/KXLog.h"
#include "core/support/KXOutsideJson.h"

#include <cstring>
#include <exception>
#include <limits>
#include <string>
#include <vector>

namespace
{
constexpr char kMagic[4] = { 'p', 'b', 'x', 'k' };
constexpr uint32_t kWrittenVersion = 2;
constexpr uint32_t kMessagePackTag = KXFourCC ("msgp"); // the bytes "pgsm" in the stream
constexpr uint32_t kJsonTag = KXFourCC ("json");        // the bytes "nosj" in the stream
constexpr int64_t kFixedHeaderSize = 28;                // magic, version, identity, name length
constexpr int64_t kPairSize = 12;
constexpr int64_t kUniqueIdTrailerSize = 8;
constexpr int64_t kExtraStateTrailerSize = 16;          // tag, length, unique id

// Emits the low byte first whatever the host's byte order: 0x6D736770 becomes 70 67 73 6D, which
// reads as "pgsm".
void appendU32 (std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back (static_cast<uint8_t> (value >> shift));
}

void appendU64 (std::vector<uint8_t>& out, uint64_t value)
{
    for (int shift = 0; shift < 64; shift += 8)
        out.push_back (static_cast<uint8_t> (value >> shift));
}

uint32_t readU32 (const uint8_t* bytes)
{
    return static_cast<uint32_t> (bytes[0]) | (static_cast<uint32_t> (bytes[1]) << 8)
         | (static_cast<uint32_t> (bytes[2]) << 16) | (static_cast<uint32_t> (bytes[3]) << 24);
}

uint64_t readU64 (const uint8_t* bytes)
{
    return static_cast<uint64_t> (readU32 (bytes)) | (static_cast<uint64_t> (readU32 (bytes + 4)) << 32);
}

bool readExactly (KXGenericPresetStream& stream, void* bytes, int64_t size)
{
    if (size == 0)
        return true;

    return stream.read (static_cast<uint32_t> (size), bytes) == 0;
}

// Compares the position now in effect with the one requested, because a stream may clamp instead
// of failing: MemoryStream asked for 50 in 40 bytes answers 40, which counts as a failure here.
bool seekTo (KXGenericPresetStream& stream, int64_t position)
{
    return stream.setPosition (static_cast<int32_t> (position)) == position;
}

void logExtraStateError (const char* text)
{
    logMessage (1, "Error loading json from Generic Preset (%s)\n", text);
}

/** Decodes an extra-state block by its tag into `state`. A block that does not decode is
    logged and leaves `state` as it was; an unknown tag leaves it too. */
void decodeExtraState (uint32_t tag, const std::vector<uint8_t>& block, nlohmann::json& state)
{
    if (tag != kMessagePackTag && tag != kJsonTag)
        return;

    const auto format = tag == kMessagePackTag ? KX::KXOutsideJsonFormat::kMessagePack : KX::KXOutsideJsonFormat::kJson;
    std::string error;
    if (! KX::decodeOutsideJson (block.data(), block.size(), format, state, error))
        logExtraStateError (error.c_str());
}

/** Reads the header, unique id and extra state into `parsed` and leaves the stream at the
    first pair, whose offset is returned in `firstPair`; what the stream does not carry stays as
    `parsed` held it. Every length is checked against the bytes between the start position and
    the stream's end before use. */
bool parseHeader (KXGenericPresetStream& stream, KXGenericPreset& parsed, int64_t& firstPair)
{
    if (! stream.isOpen())
        return false;

    const int64_t start = stream.tell();
    const int64_t size = stream.getSize();

    // Positions are int32_t, so seekTo could not address a larger stream. This also refuses the
    // 0xFFFFFFFF that StdFileStream reports for an oversized file.
    if (start < 0 || size > std::numeric_limits<int32_t>::max() || start > size)
        return false;

    const int64_t available = size - start;
    uint8_t header[kFixedHeaderSize];

    if (available < 4 || ! readExactly (stream, header, 4) || std::memcmp (header, kMagic, 4) != 0)
        return false;

    if (available < kFixedHeaderSize || ! readExactly (stream, header + 4, kFixedHeaderSize - 4))
        return false;

    const uint32_t version = readU32 (header + 4);
    // Widening to int64_t keeps the sums below from wrapping: a name length of 0xFFFFFFFF gives a
    // countOffset of 4294967323, which then fails the check against available.
    const int64_t nameLength = readU32 (header + 24);
    const int64_t countOffset = kFixedHeaderSize + nameLength;

    // Has to come before the string is allocated, so that a false length cannot ask for more
    // memory than the stream holds bytes.
    if (countOffset + 4 > available)
        return false;

    std::string name (static_cast<size_t> (nameLength), '\0');
    uint8_t countBytes[4];

    if (! readExactly (stream, name.data(), nameLength) || ! readExactly (stream, countBytes, 4))
        return false;

    const uint32_t count = readU32 (countBytes);
    // Offsets here are relative to start. With a 4-byte name, 2 pairs and version 2, countOffset
    // is 32 and pairsEnd is 32 + 4 + 24 = 60, so at least 76 bytes must be available. Versions
    // above 2 are held to the version 2 trailer.
    const int64_t pairsEnd = countOffset + 4 + kPairSize * count;
    const int64_t trailerSize = version >= 2 ? kExtraStateTrailerSize : version == 1 ? kUniqueIdTrailerSize : 0;

    if (pairsEnd + trailerSize > available)
        return false;

    parsed.mIdentity[0] = readU32 (header + 8);
    parsed.mIdentity[1] = readU32 (header + 12);
    parsed.mIdentity[2] = readU32 (header + 16);
    parsed.mIdentity[3] = readU32 (header + 20);
    // The name ends at its first NUL byte; without one, find gives npos and the whole string is
    // kept.
    parsed.mName = name.substr (0, name.find ('\0'));
    parsed.mStoredValueCount = count;

    if (version >= 1)
    {
        uint8_t uniqueId[8];
        if (! seekTo (stream, size - kUniqueIdTrailerSize) || ! readExactly (stream, uniqueId, 8))
            return false;

        parsed.mUniqueId = readU64 (uniqueId);
    }

    if (version >= 2)
    {
        uint8_t tagAndLength[8];
        if (! seekTo (stream, size - kExtraStateTrailerSize) || ! readExactly (stream, tagAndLength, 8))
            return false;

        const uint32_t tag = readU32 (tagAndLength);
        const int64_t blockLength = readU32 (tagAndLength + 4);

        // The block has to fit between the last pair and the trailer. With a 10-byte block, the
        // example above needs 60 + 10 + 16 = 86 bytes; in a stream of just that size starting at
        // 0, the block begins at 60 and the trailer at 70.
        if (pairsEnd + blockLength + kExtraStateTrailerSize > available)
            return false;

        std::vector<uint8_t> block (static_cast<size_t> (blockLength));
        if (! seekTo (stream, size - kExtraStateTrailerSize - blockLength) || ! readExactly (stream, block.data(), blockLength))
            return false;

        decodeExtraState (tag, block, parsed.mExtraState);
    }

    // The trailer reads moved the position away, so go back to the pairs, at offset 36 in the
    // example. readGenericPreset relies on this to read them next.
    firstPair = start + countOffset + 4;
    return seekTo (stream, firstPair);
}

/** Runs a parse and puts the stream back where it was when the parse fails. */
template <typename Parse>
bool readAllOrNothing (KXGenericPresetStream& stream, Parse&& parse)
{
    const int32_t start = stream.isOpen() ? stream.tell() : -1;
    if (parse())
        return true;

    if (start >= 0)
        stream.setPosition (start);

    return false;
}
} // namespace

bool writeGenericPreset (const KXGenericPreset& preset, KXGenericPresetStream& stream)
{
    if (! stream.isOpen())
        return false;

    // Encoded first because its length goes into the trailer, and because a failed encoding then
    // returns before a byte reaches the stream.
    std::vector<uint8_t> extraState;
    try
    {
        extraState = nlohmann::json::to_msgpack (preset.mExtraState);
    }
    catch (const std::exception& e)
    {
        logMessage (1, "Error writing json of Generic Preset (%s)\n", e.what());
        return false;
    }

    // Lengths are stored as u32; a larger one would be cut by the casts below and no longer match
    // the data.
    constexpr uint64_t kMaxField = std::numeric_limits<uint32_t>::max();
    if (preset.mName.size() > kMaxField || preset.mValues.size() > kMaxField || extraState.size() > kMaxField)
        return false;

    std::vector<uint8_t> image;
    // 48 is the 28-byte header, the 4-byte count and the 16-byte trailer.
    image.reserve (48 + preset.mName.size() + 12 * preset.mValues.size() + extraState.size());

    image.insert (image.end(), kMagic, kMagic + 4);
    appendU32 (image, kWrittenVersion);

    for (const uint32_t word : preset.mIdentity)
        appendU32 (image, word);

    appendU32 (image, static_cast<uint32_t> (preset.mName.size()));
    image.insert (image.end(), preset.mName.begin(), preset.mName.end());

    // The map's own size, not the count announced by the last read: repeated ids collapse.
    appendU32 (image, static_cast<uint32_t> (preset.mValues.size()));
    for (const auto& [id, value] : preset.mValues)
    {
        // Going through an integer with the same bits gives the value a fixed byte order: 1.0 is
        // 0x3FF0000000000000 and is stored as six zero bytes, then F0 3F.
        uint64_t bits = 0;
        std::memcpy (&bits, &value, sizeof (bits));
        appendU32 (image, id);
        appendU64 (image, bits);
    }

    // The reader finds tag, length and id by their distance from the end, so this order is fixed
    // and nothing may follow the unique id.
    image.insert (image.end(), extraState.begin(), extraState.end());
    appendU32 (image, kMessagePackTag);
    appendU32 (image, static_cast<uint32_t> (extraState.size()));
    appendU64 (image, preset.mUniqueId);

    // The parts can each fit and still add up to more than the u32 size that write() takes.
    if (image.size() > kMaxField)
        return false;

    return stream.write (static_cast<uint32_t> (image.size()), image.data()) == 0;
}

bool readGenericPresetHeader (KXGenericPreset& preset, KXGenericPresetStream& stream)
{
    // Read into a copy, so that a stream refused half-way leaves the caller's record alone.
    KXGenericPreset parsed = preset;
    int64_t firstPair = 0;

    if (! readAllOrNothing (stream, [&] { return parseHeader (stream, parsed, firstPair); }))
        return false;

    preset = std::move (parsed);
    return true;
}

bool readGenericPreset (KXGenericPreset& preset, KXGenericPresetStream& stream)
{
    KXGenericPreset parsed = preset;

    // Header and pairs form one parse, so a failure among the pairs also rewinds the stream to
    // before the magic.
    const bool ok = readAllOrNothing (stream, [&] {
        int64_t firstPair = 0;
        if (! parseHeader (stream, parsed, firstPair))
            return false;

        // parseHeader has checked that all pairs lie inside the stream.
        std::vector<uint8_t> pairs (static_cast<size_t> (kPairSize * parsed.mStoredValueCount));
        if (! readExactly (stream, pairs.data(), static_cast<int64_t> (pairs.size())))
            return false;

        // In each pair, bytes 0..3 are the id and bytes 4..11 the bits of the double. A count of
        // zero leaves the values as they were.
        for (size_t offset = 0; offset < pairs.size(); offset += kPairSize)
        {
            const uint64_t bits = readU64 (pairs.data() + offset + 4);
            double value = 0.0;
            std::memcpy (&value, &bits, sizeof (value));
            parsed.setValue (readU32 (pairs.data() + offset), value);
        }

        return true;
    });

    if (! ok)
        return false;

    preset = std::move (parsed);
    return true;
}
