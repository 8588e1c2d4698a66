#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>

/**
    The snapshot record: all parameter values of an instance plus a JSON document, as one
    self-contained block of bytes that can be copied, stored and handed between threads.

    Layout (every multi-byte field in the byte order of the machine that wrote it; C values,
    J bytes of JSON):

    | offset | size | field                                                        |
    |--------|------|--------------------------------------------------------------|
    | 0      | 4    | u32 total size: 280 + 8C + J                                 |
    | 4      | 2    | u16 preset format version                                    |
    | 6      | 1    | 0                                                            |
    | 7      | 1    | 1 when a JSON block follows the values, else 0               |
    | 8      | 4    | u32 plug-in code                                             |
    | 12     | 4    | u32 family code                                              |
    | 16     | 4    | u32 byte-order marker: 0 = reader's order, else foreign      |
    | 20     | 240  | zero (byte 20 is a flag, always 0)                           |
    | 260    | 4    | u32 reserved, 0                                              |
    | 264    | 8    | u64 preset unique id (0 = none)                              |
    | 272    | 4    | zero                                                         |
    | 276    | 4    | u32 value count C                                            |
    | 280    | 8C   | f64 values in parameter-index order                          |
    | 280+8C | J    | the JSON document as MessagePack                             |

    Records are made by create() and freed by destroy(); whoever receives one owns it. A record
    may come from outside (a host, another process, a file), so every operation that reads one
    first checks its header and sizes (isValid) and refuses a record that does not hold
    together: clone() answers null, loadJson() answers null, swapByteOrder() leaves it alone.

    The struct is only the header's view; never construct or copy it directly.
*/
class QRAPlugInSnapshot
{
public:
    /** Bytes before the values. */
    static constexpr uint32_t kHeaderSize = 280;

    /** The marker of a record swapped out of native order: the bytes 00 00 00 01. */
    static constexpr uint32_t kForeignMarker = 0x01000000u;

    //==============================================================================
    /** A zero-filled record for `valueCount` values, with the MessagePack encoding of `json`
        after them when `json` is given (a null JSON value still takes one byte). Total size,
        marker 0 and the has-JSON flag are set; the caller fills the rest. Null when the
        record would not fit the 32-bit size field or cannot be allocated. */
    static QRAPlugInSnapshot* create (uint32_t valueCount, const nlohmann::json* json = nullptr);

    /** Frees a record made here; null allowed. */
    static void destroy (QRAPlugInSnapshot* record);

    /** Reverses the byte order of every multi-byte field except the JSON block and flips the
        marker between native (0) and foreign (kForeignMarker, as stored bytes 00 00 00 01).
        Nothing for null or an invalid record. */
    static void swapByteOrder (QRAPlugInSnapshot* record);

    /** swapByteOrder when the record is in foreign order. */
    static void makeNative (QRAPlugInSnapshot* record);

    /** A native-order copy; null for null, an invalid record or when allocation fails. */
    static QRAPlugInSnapshot* clone (const QRAPlugInSnapshot* record);

    /** The JSON document; null when there is none, the record is invalid or the block does
        not decode or nests too deeply (KX::decodeOutsideJson; logged). */
    static nlohmann::json loadJson (const QRAPlugInSnapshot* record);

    /** The preset unique id, read / written in the record's own byte order. */
    static uint64_t getPresetUniqueId (const QRAPlugInSnapshot* record);
    static void setPresetUniqueId (QRAPlugInSnapshot* record, uint64_t uniqueId);

    //==============================================================================
    /** Whether the header holds together: total size at least the header, room for the
        value count in it (64-bit arithmetic), and a has-JSON flag that agrees with the bytes
        left after the values. Read through the marker. */
    static bool isValid (const QRAPlugInSnapshot* record);

    /** isValid for bytes from outside, which need not be aligned (the header is copied out,
        never read through the struct): additionally `length` must hold the header and the
        record's total size must not exceed it. */
    static bool isValid (const void* bytes, uint64_t length);

    /** Whether the record is in foreign byte order. */
    bool isForeign() const { return mByteOrderMarker != 0; }

    /** Fields read in native order (swapped when the marker says foreign). */
    uint32_t getTotalSize() const;
    uint32_t getValueCount() const;

    /** The values; only meaningful on a valid native record. */
    double* getValues();
    const double* getValues() const;

    //==============================================================================
    uint32_t mTotalSize;
    uint16_t mFormatVersion;
    uint8_t mZero6;
    uint8_t mHasJson;
    uint32_t mPluginCode;
    uint32_t mFamilyCode;
    uint32_t mByteOrderMarker;
    uint8_t mFlag20;
    uint8_t mZero21[239];
    uint32_t mReserved260;
    uint64_t mPresetUniqueId;
    uint32_t mZero272;
    uint32_t mValueCount;

    QRAPlugInSnapshot() = delete;
    QRAPlugInSnapshot (const QRAPlugInSnapshot&) = delete;
    QRAPlugInSnapshot& operator= (const QRAPlugInSnapshot&) = delete;
};
