#pragma once

#include "platform/aax/AAX_SPlugInChunk.h"

#include <string>
#include <vector>

/** Reads and writes the data of the controls chunk ('elck'): the values of an effect's
    parameter objects by id.

    Data layout (little-endian): u32 entry count, then per entry: u8 id length (1..255), the id
    bytes, u8 value type, u8 value length, the value bytes. Value types: 1 f32, 2 i32, 3 f64,
    4 i16; a reader skips entries of other types by their length and reads their value as 0.
*/
class AAX_CChunkDataParser
{
public:
    enum ValueType : uint8_t { kFloat = 1, kInt32 = 2, kDouble = 3, kInt16 = 4 };

    /** One parsed or added entry. */
    struct Entry
    {
        std::string id;
        uint8_t type = 0;
        double value = 0.0; // widened; 0.0 for unknown types
    };

    /** Parses a chunk; false (and no entries) when it is malformed in any way. */
    bool LoadChunk (const AAX_SPlugInChunk* chunk);
    /** Parses raw data; false (and no entries) when it is malformed in any way. */
    bool LoadData (const uint8_t* data, size_t size);
    void Clear() { mEntries.clear(); }

    void AddFloat (const char* id, float value) { add (id, kFloat, value); }
    void AddInt32 (const char* id, int32_t value) { add (id, kInt32, value); }
    void AddDouble (const char* id, double value) { add (id, kDouble, value); }
    void AddInt16 (const char* id, int16_t value) { add (id, kInt16, value); }

    /** Bytes WriteData produces. */
    size_t GetDataSize() const;
    /** The entries in the layout above. */
    std::vector<uint8_t> WriteData() const;
    /** Writes the entries as the chunk's data (version 0, empty name). */
    bool WriteChunk (AAX_SPlugInChunk* chunk) const;

    int32_t GetSize() const noexcept { return static_cast<int32_t> (mEntries.size()); }
    const std::vector<Entry>& GetEntries() const noexcept { return mEntries; }
    bool HasIdentifier (const char* id) const { return find (id) != nullptr; }
    /** The value of an entry of type f64 or f32. */
    bool FindDouble (const char* id, double* value) const;
    /** The value of an entry of type i32 or i16. */
    bool FindInt32 (const char* id, int32_t* value) const;

private:
    void add (const char* id, uint8_t type, double value);
    const Entry* find (const char* id) const;

    std::vector<Entry> mEntries;
};
