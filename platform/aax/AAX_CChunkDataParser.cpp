/*
 * Turns a list of id, type and value entries into one little-endian byte block and back. Loading
 * checks each length against the block before reading and fills a local list, which replaces the
 * member list only once the whole block has been accepted. Writing walks the member list in order,
 * and GetDataSize has to follow the same layout as WriteData. Values are held as double whatever
 * their type, so the stored type decides the width on writing and which Find method returns the
 * entry.
 */
#include "platform/aax/AAX_CChunkDataParser.h"

#include <cstring>

namespace
{
    // The -1 for an unlisted type lets the loader accept any value length for it; the size and
    // write code clamp it to 0, so such an entry is written without value bytes.
    int valueWidth (uint8_t type)
    {
        switch (type)
        {
            case AAX_CChunkDataParser::kFloat:  return 4;
            case AAX_CChunkDataParser::kInt32:  return 4;
            case AAX_CChunkDataParser::kDouble: return 8;
            case AAX_CChunkDataParser::kInt16:  return 2;
            default: return -1;
        }
    }

    uint64_t readLE (const uint8_t* p, int width)
    {
        uint64_t v = 0;
        // Starting at the highest byte makes the result independent of the host's byte order:
        // bytes 34 12 (hex) give 0x12, then 0x1234.
        for (int i = width - 1; i >= 0; --i)
            v = (v << 8) | p[i];
        return v;
    }

    void writeLE (std::vector<uint8_t>& out, uint64_t v, int width)
    {
        for (int i = 0; i < width; ++i)
            out.push_back (static_cast<uint8_t> (v >> (8 * i)));
    }
}

void AAX_CChunkDataParser::add (const char* id, uint8_t type, double value)
{
    // Ids longer than the layout's length byte cannot be written; they are not taken.
    if (id == nullptr || *id == '\0' || std::strlen (id) > 255)
        return;
    // An id that is already present is appended again, not replaced, and find returns the earliest
    // entry.
    mEntries.push_back ({ id, type, value });
}

bool AAX_CChunkDataParser::LoadChunk (const AAX_SPlugInChunk* chunk)
{
    mEntries.clear();
    return chunk != nullptr && LoadData (chunk->GetData(), chunk->GetDataSize());
}

bool AAX_CChunkDataParser::LoadData (const uint8_t* data, size_t size)
{
    mEntries.clear();
    if (data == nullptr || size < 4)
        return false;

    const uint64_t count = readLE (data, 4);
    uint64_t pos = 4;
    std::vector<Entry> entries;

    // The count comes from the data, so no memory is reserved from it; a count that is too large
    // fails at the first entry that runs past the end.
    for (uint64_t n = 0; n < count; ++n)
    {
        if (pos + 1 > size)
            return false;
        const uint64_t idLength = data[pos++];
        // The 2 stands for the type and length bytes after the id, so both can be read below
        // without another check.
        if (idLength == 0 || pos + idLength + 2 > size)
            return false;

        Entry entry;
        entry.id.assign (reinterpret_cast<const char*> (data + pos), static_cast<size_t> (idLength));
        pos += idLength;
        entry.type = data[pos++];
        const uint64_t valueLength = data[pos++];
        if (pos + valueLength > size)
            return false;

        const int width = valueWidth (entry.type);
        if (width >= 0 && static_cast<uint64_t> (width) != valueLength)
            return false;

        const uint64_t raw = width > 0 ? readLE (data + pos, width) : 0;
        switch (entry.type)
        {
            case kFloat:  { float f; const auto w = static_cast<uint32_t> (raw); std::memcpy (&f, &w, 4); entry.value = f; break; }
            case kInt32:  entry.value = static_cast<int32_t> (static_cast<uint32_t> (raw)); break;
            case kDouble: { double d; std::memcpy (&d, &raw, 8); entry.value = d; break; }
            // Narrowing to 16 bits before the signed cast restores the sign: raw 0xFFFF becomes
            // -1, not 65535.
            case kInt16:  entry.value = static_cast<int16_t> (static_cast<uint16_t> (raw)); break;
            default:      entry.value = 0.0; break;
        }
        pos += valueLength;
        entries.push_back (std::move (entry));
    }

    // Bytes left over after the last entry also make the data malformed.
    if (pos != size)
        return false;

    mEntries = std::move (entries);
    return true;
}

size_t AAX_CChunkDataParser::GetDataSize() const
{
    size_t size = 4;
    // One i16 entry with the id "ab" takes 1 + 2 + 2 + 2 = 7 bytes, 11 with the count.
    for (const auto& e : mEntries)
        size += 1 + e.id.size() + 2 + static_cast<size_t> (std::max (valueWidth (e.type), 0));
    return size;
}

std::vector<uint8_t> AAX_CChunkDataParser::WriteData() const
{
    std::vector<uint8_t> out;
    out.reserve (GetDataSize());
    writeLE (out, mEntries.size(), 4);
    for (const auto& e : mEntries)
    {
        out.push_back (static_cast<uint8_t> (e.id.size()));
        out.insert (out.end(), e.id.begin(), e.id.end());
        out.push_back (e.type);
        const int width = std::max (valueWidth (e.type), 0);
        out.push_back (static_cast<uint8_t> (width));
        switch (e.type)
        {
            case kFloat:  { const float f = static_cast<float> (e.value); uint32_t w; std::memcpy (&w, &f, 4); writeLE (out, w, 4); break; }
            case kInt32:  writeLE (out, static_cast<uint32_t> (static_cast<int32_t> (e.value)), 4); break;
            case kDouble: { uint64_t w; std::memcpy (&w, &e.value, 8); writeLE (out, w, 8); break; }
            case kInt16:  writeLE (out, static_cast<uint16_t> (static_cast<int16_t> (e.value)), 2); break;
            default: break;
        }
    }
    return out;
}

bool AAX_CChunkDataParser::WriteChunk (AAX_SPlugInChunk* chunk) const
{
    if (chunk == nullptr)
        return false;
    const auto data = WriteData();
    chunk->fVersion = 0;
    std::memset (chunk->fName, 0, sizeof (chunk->fName));
    return chunk->SetData (data.data(), data.size());
}

const AAX_CChunkDataParser::Entry* AAX_CChunkDataParser::find (const char* id) const
{
    if (id == nullptr)
        return nullptr;
    for (const auto& e : mEntries)
        if (e.id == id)
            return &e;
    return nullptr;
}

bool AAX_CChunkDataParser::FindDouble (const char* id, double* value) const
{
    const auto* e = find (id);
    if (e == nullptr || (e->type != kDouble && e->type != kFloat))
        return false;
    // A null value pointer turns the call into a test for presence and type.
    if (value)
        *value = e->value;
    return true;
}

bool AAX_CChunkDataParser::FindInt32 (const char* id, int32_t* value) const
{
    const auto* e = find (id);
    if (e == nullptr || (e->type != kInt32 && e->type != kInt16))
        return false;
    if (value)
        *value = static_cast<int32_t> (e->value);
    return true;
}
