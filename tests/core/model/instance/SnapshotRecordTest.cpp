/*
 * Pins down the byte layout of a QRAPlugInSnapshot record and how its static functions treat
 * native, byte-swapped, corrupt and unaligned data. A record is a 280-byte header, then 8-byte
 * values, then an optional MessagePack block that runs to the total size. The tests build one with
 * create or by hand in RawRecord and compare raw bytes, so a moved field or a changed size fails
 * here. A marker in the header tells which byte order the numbers are in, and the accessors read
 * through it.
 */
#include "core/model/snapshot/QRAPlugInSnapshot.h"

#include "tests/core/model/LogCapture.h"
#include "tests/core/model/SnapshotRecordPtr.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <memory>
#include <vector>

namespace
{
using Record = KXTest::SnapshotRecordPtr;

// The length comes from getTotalSize, which reads through the marker, so this works on a swapped
// record too. The result is a separate copy that later swaps leave alone. The record must be
// non-null and its total size true, as that many bytes are read.
std::vector<uint8_t> bytesOf (const QRAPlugInSnapshot* record)
{
    const auto* bytes = reinterpret_cast<const uint8_t*> (record);
    return { bytes, bytes + record->getTotalSize() };
}

// Reads in the machine's own byte order, so a swapped field comes out reversed. There is no bounds
// check: offset + 4 must not exceed the size.
uint32_t readU32 (const std::vector<uint8_t>& bytes, size_t offset)
{
    uint32_t value;
    std::memcpy (&value, bytes.data() + offset, 4);
    return value;
}

/** A native record of three values with every header field set to something recognisable. */
Record makeFilledRecord (const nlohmann::json* json = nullptr)
{
    Record record (QRAPlugInSnapshot::create (3, json));
    record->mFormatVersion = 0x0102;
    record->mPluginCode = 0x50534C47;
    record->mFamilyCode = 0x46414D31;
    record->mReserved260 = 0x11223344;
    record->mPresetUniqueId = 0x8000000012345678ull;
    record->getValues()[0] = 1.5;
    record->getValues()[1] = -2.25;
    record->getValues()[2] = 1000.0;
    return record;
}
} // namespace

TEST (SnapshotRecord, ThreeValuesWithoutJsonAre304ZeroFilledBytes)
{
    const Record record (QRAPlugInSnapshot::create (3));
    ASSERT_NE (record, nullptr);

    const auto bytes = bytesOf (record.get());
    ASSERT_EQ (bytes.size(), 304u);
    EXPECT_EQ (readU32 (bytes, 0), 304u);
    EXPECT_EQ (bytes[7], 0) << "has-JSON flag";
    EXPECT_EQ (readU32 (bytes, 16), 0u) << "marker";
    EXPECT_EQ (readU32 (bytes, 276), 3u) << "count";
    // Bytes 0 to 3, 16 to 19 and 276 to 279 hold the size, marker and count checked above. The
    // rest must be zero, so create may not hand out uninitialised memory.
    for (size_t i = 4; i < 276; ++i)
        if (i < 16 || i >= 20)
            EXPECT_EQ (bytes[i], 0) << "byte " << i;
    for (size_t i = 280; i < 304; ++i)
        EXPECT_EQ (bytes[i], 0) << "value byte " << i;
}

// A pointer to a JSON null is not the same as no pointer: it still stores a block, here one byte
// at offset 304, which makes 280 + 24 + 1 = 305 bytes. The flag at byte 7 tells the two apart.
TEST (SnapshotRecord, NullJsonTakesOneMessagePackByteAndSetsTheFlag)
{
    const nlohmann::json null;
    const Record record (QRAPlugInSnapshot::create (3, &null));

    const auto bytes = bytesOf (record.get());
    ASSERT_EQ (bytes.size(), 305u);
    EXPECT_EQ (readU32 (bytes, 0), 305u);
    EXPECT_EQ (bytes[7], 1);
    EXPECT_EQ (bytes[304], 0xC0) << "MessagePack nil";
    EXPECT_TRUE (QRAPlugInSnapshot::loadJson (record.get()).is_null());
}

TEST (SnapshotRecord, FieldsSitAtTheirOffsets)
{
    const auto record = makeFilledRecord();
    const auto bytes = bytesOf (record.get());

    uint16_t version;
    std::memcpy (&version, bytes.data() + 4, 2);
    EXPECT_EQ (version, 0x0102);
    EXPECT_EQ (readU32 (bytes, 8), 0x50534C47u);
    EXPECT_EQ (readU32 (bytes, 12), 0x46414D31u);
    EXPECT_EQ (readU32 (bytes, 260), 0x11223344u);
    uint64_t id;
    std::memcpy (&id, bytes.data() + 264, 8);
    EXPECT_EQ (id, 0x8000000012345678ull);
    double second;
    std::memcpy (&second, bytes.data() + 288, 8);
    EXPECT_EQ (second, -2.25);
}

// swapByteOrder flips a valid record whichever order it is in, so two calls cancel out; makeNative
// is the one that acts on foreign records only.
TEST (SnapshotRecord, SwappingTwiceGivesTheSameBytes)
{
    const nlohmann::json json = { { "a", 1 }, { "b", "text" } };
    const auto record = makeFilledRecord (&json);
    const auto original = bytesOf (record.get());

    QRAPlugInSnapshot::swapByteOrder (record.get());
    const auto swapped = bytesOf (record.get());
    EXPECT_NE (swapped, original);

    // Marker reads 00 00 00 01; the other fields are reversed, the JSON block is untouched.
    EXPECT_EQ (std::vector<uint8_t> (swapped.begin() + 16, swapped.begin() + 20), (std::vector<uint8_t> { 0, 0, 0, 1 }));
    EXPECT_EQ (readU32 (swapped, 8), 0x474C5350u);
    EXPECT_EQ (readU32 (swapped, 260), 0x44332211u);
    EXPECT_EQ (swapped[6], original[6]);
    EXPECT_EQ (swapped[7], original[7]);
    EXPECT_TRUE (std::equal (swapped.begin() + 304, swapped.end(), original.begin() + 304));
    // Each value is mirrored within its own 8 bytes and keeps its place: for v = 1 and b = 0,
    // swapped[288] must equal original[295].
    for (size_t v = 0; v < 3; ++v)
        for (size_t b = 0; b < 8; ++b)
            EXPECT_EQ (swapped[280 + 8 * v + b], original[280 + 8 * v + 7 - b]);

    EXPECT_TRUE (record->isForeign());
    EXPECT_EQ (record->getValueCount(), 3u) << "read through the marker";
    EXPECT_EQ (QRAPlugInSnapshot::getPresetUniqueId (record.get()), 0x8000000012345678ull);

    QRAPlugInSnapshot::swapByteOrder (record.get());
    EXPECT_EQ (bytesOf (record.get()), original);
}

TEST (SnapshotRecord, MakeNativeAndCloneBringForeignRecordsBack)
{
    const nlohmann::json json = { { "k", 7 } };
    const auto record = makeFilledRecord (&json);
    const auto original = bytesOf (record.get());

    QRAPlugInSnapshot::makeNative (record.get());
    EXPECT_EQ (bytesOf (record.get()), original) << "a native record is left alone";

    QRAPlugInSnapshot::swapByteOrder (record.get());
    // clone returns a native copy and leaves its source foreign, which is why the JSON check below
    // still reads a foreign record and the last makeNative has something to do.
    const Record copy (QRAPlugInSnapshot::clone (record.get()));
    ASSERT_NE (copy, nullptr);
    EXPECT_EQ (bytesOf (copy.get()), original);
    EXPECT_EQ (QRAPlugInSnapshot::loadJson (record.get()), json) << "JSON read from the foreign record";

    QRAPlugInSnapshot::makeNative (record.get());
    EXPECT_EQ (bytesOf (record.get()), original);
}

TEST (SnapshotRecord, SetPresetUniqueIdWritesInTheRecordsOrder)
{
    const auto record = makeFilledRecord();
    QRAPlugInSnapshot::swapByteOrder (record.get());
    // The setter must store the id reversed here. Written in native order, it would come out of
    // makeNative as 0x0807060504030201.
    QRAPlugInSnapshot::setPresetUniqueId (record.get(), 0x0102030405060708ull);
    EXPECT_EQ (QRAPlugInSnapshot::getPresetUniqueId (record.get()), 0x0102030405060708ull);

    QRAPlugInSnapshot::makeNative (record.get());
    EXPECT_EQ (record->mPresetUniqueId, 0x0102030405060708ull);
}

TEST (SnapshotRecord, UndecodableJsonIsLoggedAndGivesNull)
{
    KXTest::LogCapture log;
    const nlohmann::json json = { 1, 2, 3 };
    const auto record = makeFilledRecord (&json);

    // An array header announcing three elements, cut to one.
    auto* bytes = reinterpret_cast<uint8_t*> (record.get());
    const uint32_t size = record->getTotalSize();
    bytes[304] = 0x93;
    // [1, 2, 3] is encoded as 93 01 02 03, so the fill replaces the three element bytes and the
    // first one is already undecodable. The record's sizes still agree, so the failure comes from
    // the decoder and not from validation.
    std::memset (bytes + 305, 0xC1, size - 305); // 0xC1 is never used by MessagePack

    EXPECT_TRUE (QRAPlugInSnapshot::loadJson (record.get()).is_null());
    EXPECT_NE (log.take().find ("Error loading json from QRAPlugInSnapshot ("), std::string::npos);
}

TEST (SnapshotRecord, CorruptHeadersAreRefused)
{
    struct Case
    {
        const char* what;
        uint32_t totalSize;
        uint32_t count;
        uint8_t hasJson;
    };

    // Sizes must match exactly, not just fit: 305 bytes with three values and no flag leaves one
    // byte unaccounted for. Four values would need 280 + 32 = 312 bytes, more than 304. For
    // 0x20000000 values the 8 bytes each come to 2^32, which is 0 in 32 bits, so the check must
    // not multiply in that width.
    const Case cases[] = {
        { "size below the header", 279, 0, 0 },
        { "count past the size", 304, 4, 0 },
        { "count that wraps 32-bit arithmetic", 304, 0x20000000u, 0 },
        { "largest count", 304, 0xFFFFFFFFu, 0 },
        { "JSON flag without JSON bytes", 304, 3, 1 },
        { "JSON bytes without the flag", 305, 3, 0 },
        { "flag that is neither 0 nor 1", 305, 3, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const nlohmann::json null;
        const Record record (QRAPlugInSnapshot::create (3, &null));
        record->mTotalSize = c.totalSize;
        record->mValueCount = c.count;
        record->mHasJson = c.hasJson;

        EXPECT_FALSE (QRAPlugInSnapshot::isValid (record.get()));
        EXPECT_EQ (QRAPlugInSnapshot::clone (record.get()), nullptr);
        EXPECT_TRUE (QRAPlugInSnapshot::loadJson (record.get()).is_null());

        // A swap of a record that does not hold together must not walk its values.
        std::vector<uint8_t> before (reinterpret_cast<uint8_t*> (record.get()), reinterpret_cast<uint8_t*> (record.get()) + 305);
        // The copy above uses the literal 305, the real storage size in each row, because bytesOf
        // would follow the spoiled total size. The bytes must come back unchanged, so the swap
        // refuses the record as a whole, header included.
        QRAPlugInSnapshot::swapByteOrder (record.get());
        EXPECT_TRUE (std::equal (before.begin(), before.end(), reinterpret_cast<uint8_t*> (record.get())));
    }
}

TEST (SnapshotRecord, BytesFromOutsideMustHoldTheWholeRecord)
{
    const auto record = makeFilledRecord();
    const auto bytes = bytesOf (record.get());

    EXPECT_TRUE (QRAPlugInSnapshot::isValid (bytes.data(), bytes.size()));
    EXPECT_FALSE (QRAPlugInSnapshot::isValid (bytes.data(), bytes.size() - 1));
    EXPECT_FALSE (QRAPlugInSnapshot::isValid (bytes.data(), 100)) << "shorter than the header";
    EXPECT_FALSE (QRAPlugInSnapshot::isValid (nullptr, 1000));

    QRAPlugInSnapshot::swapByteOrder (record.get());
    const auto foreign = bytesOf (record.get());
    EXPECT_TRUE (QRAPlugInSnapshot::isValid (foreign.data(), foreign.size())) << "sizes read through the marker";
}

TEST (SnapshotRecord, NullIsHandledEverywhere)
{
    QRAPlugInSnapshot::destroy (nullptr);
    QRAPlugInSnapshot::swapByteOrder (nullptr);
    QRAPlugInSnapshot::makeNative (nullptr);
    QRAPlugInSnapshot::setPresetUniqueId (nullptr, 1);
    EXPECT_EQ (QRAPlugInSnapshot::clone (nullptr), nullptr);
    EXPECT_TRUE (QRAPlugInSnapshot::loadJson (nullptr).is_null());
    EXPECT_EQ (QRAPlugInSnapshot::getPresetUniqueId (nullptr), 0u);
}

namespace
{
/** A native record of one value whose JSON block is `block` as it is, in 8-byte aligned
    storage: the bytes a host or another process might hand in. */
struct RawRecord
{
    // Lays the bytes out by hand instead of calling create, so the block can hold what no encoder
    // would write. An empty block gives flag 0 and a total of 288.
    explicit RawRecord (const std::vector<uint8_t>& block)
    {
        const uint32_t total = QRAPlugInSnapshot::kHeaderSize + 8 + uint32_t (block.size());
        storage.assign ((total + 7) / 8, 0);
        auto* bytes = reinterpret_cast<uint8_t*> (storage.data());
        std::memcpy (bytes, &total, 4);
        bytes[7] = block.empty() ? 0 : 1;
        const uint32_t count = 1;
        std::memcpy (bytes + 276, &count, 4);
        std::memcpy (bytes + QRAPlugInSnapshot::kHeaderSize + 8, block.data(), block.size());
    }

    // Points into this object's storage, so it is good only while the RawRecord lives and must not
    // be given to destroy.
    const QRAPlugInSnapshot* get() const { return reinterpret_cast<const QRAPlugInSnapshot*> (storage.data()); }

    std::vector<uint64_t> storage;
};
} // namespace

TEST (SnapshotRecord, JsonNestedTooDeeplyIsRefusedWithoutRecursion)
{
    KXTest::LogCapture log;

    // 10,000 arrays of one element each around a nil: decoding it used to overflow the stack.
    std::vector<uint8_t> deep (10000, 0x91);
    deep.push_back (0xC0);
    const RawRecord record (deep);
    // isValid looks at the header and not inside the JSON block, so the depth limit has to be
    // enforced in loadJson.
    ASSERT_TRUE (QRAPlugInSnapshot::isValid (record.get()));
    EXPECT_TRUE (QRAPlugInSnapshot::loadJson (record.get()).is_null());
    EXPECT_NE (log.take().find ("Error loading json from QRAPlugInSnapshot (nesting deeper than 256 levels)"), std::string::npos);

    // The same rule as the preset stream's: 256 levels still decode.
    std::vector<uint8_t> limit (256, 0x91);
    limit.push_back (0x07);
    nlohmann::json expected = 7;
    for (int i = 0; i < 256; ++i)
        expected = nlohmann::json::array ({ expected });
    EXPECT_EQ (QRAPlugInSnapshot::loadJson (RawRecord (limit).get()), expected);
}

TEST (SnapshotRecord, UnalignedBytesFromOutsideAreCheckedByCopyingTheHeader)
{
    const nlohmann::json json = { { "k", 7 } };
    const auto record = makeFilledRecord (&json);
    const auto native = bytesOf (record.get());
    QRAPlugInSnapshot::swapByteOrder (record.get());
    const auto foreign = bytesOf (record.get());

    // A host buffer need not be 8-byte aligned: every offset from 1 to 7 is read the same as 0
    // (under UBSan a read through the struct would stop the test here).
    for (const auto* bytes : { &native, &foreign })
    {
        for (size_t offset = 0; offset < 8; ++offset)
        {
            SCOPED_TRACE (offset);
            // Two extra words leave room for the offset: the 308-byte record gets 308 / 8 + 2 = 40
            // words, or 320 bytes, and at offset 7 it ends at 315.
            std::vector<uint64_t> storage (bytes->size() / 8 + 2, 0);
            auto* at = reinterpret_cast<uint8_t*> (storage.data()) + offset;
            std::memcpy (at, bytes->data(), bytes->size());

            EXPECT_TRUE (QRAPlugInSnapshot::isValid (at, bytes->size()));
            EXPECT_FALSE (QRAPlugInSnapshot::isValid (at, bytes->size() - 1)) << "shorter than its total size";
            EXPECT_FALSE (QRAPlugInSnapshot::isValid (at, QRAPlugInSnapshot::kHeaderSize - 1));

            // Flips a bit in the count's lowest byte, which is at 276 in native order and at 279
            // in foreign order. The count goes from 3 to 0x43 = 67, which needs 280 + 536 = 816
            // bytes. This comes last because it spoils the copy; the next offset starts from a
            // fresh one.
            at[276 + (bytes == &foreign ? 3 : 0)] ^= 0x40; // a value count past the total size
            EXPECT_FALSE (QRAPlugInSnapshot::isValid (at, bytes->size()));
        }
    }
}
