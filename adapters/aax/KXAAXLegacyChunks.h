#pragma once

#include "platform/aax/AAX_CChunkDataParser.h"
#include "platform/aax/AAX_SPlugInChunk.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class IQRAPlugIn;

/**
    The two older kinds of AAX state that the effect still accepts from a host: the chunk
    'All ', one 1084-byte big-endian state record of a channel-strip parameter set, and the
    chunk 'elck', the layer's controls chunk (AAX_CChunkDataParser).

    Both are applied value by value through a setter that the effect supplies (its
    setParameterFromGUI), so only the codes the instance knows take effect; for the DI product
    that is 'thrs' alone, from the record's compressor threshold. The effect never writes
    either chunk.

    These are free functions over the chunk and a callback, so that they can be driven without
    a host; the effect's SetChunk and CompareActiveChunk call them.

    Outside input: a record shorter than kAllStateRecordSize is refused as a whole (nothing is
    set); a converted value that is not finite (20 * log10 of 0 or of a negative gain, a NaN
    field) is never handed to the setter and is left out of the comparison.
*/

/** 'All ': the chunk that carries the state record. */
constexpr AAX_CTypeID kAAXAllStateChunkID = 0x416C6C20u;

/** Bytes of the state record; a chunk's data beyond it are not read. */
constexpr size_t kAAXAllStateRecordSize = 1084;

/** Bytes of one filter record inside the state record. */
constexpr size_t kAAXAllFilterRecordSize = 120;

/** The answer for a chunk that cannot be taken (a record that is too short, a controls chunk
    without entries): the layer's "invalid chunk" result. */
constexpr AAX_Result kAAXLegacyChunkRefused = AAX_ERROR_INVALID_CHUNK_ID;

/** Sets one parameter by four-character code to a plain value. The callee skips codes it does
    not know. */
using KXAAXParameterSetter = std::function<void (uint32_t code, double value)>;

/** Reads the current plain value of one parameter by code into value; false when the code is
    unknown (the comparison then leaves that code out). */
using KXAAXParameterGetter = std::function<bool (uint32_t code, double& value)>;

/** The record's bytes, swapped to host order in place by swapAllStateRecord. */
using KXAllStateRecord = std::array<uint8_t, kAAXAllStateRecordSize>;

/** Converts every field of a 1084-byte record from big-endian to host order in place: 4-byte
    words and 8-byte doubles by their widths, the three filter areas (six EQ bands, the gate and
    the compressor side-chain filter) through swapAllFilterRecord. */
void swapAllStateRecord (uint8_t* record) noexcept;

/** Converts one 120-byte filter record in place. The 4 bytes at offset 4 stay as they are;
    the type word at offset 0 is left for readAllFilterType, which accepts either byte order. */
void swapAllFilterRecord (uint8_t* filter) noexcept;

/** The filter type of a (swapped) filter record: of the stored word, the least significant
    byte when it is at most 5, else the most significant byte when it is below 6, else the
    least significant byte. So a type stored in either byte order reads correctly. */
int32_t readAllFilterType (const uint8_t* filter) noexcept;

/** The values a record carries (and the fixed values that go with them), as (code, plain value)
    in the order of the import. version is the chunk header's version word (1 replaces the
    gate's attack at offset 48 with -1e-06). Values may be non-finite here; the import and the
    comparison drop those. Empty when record is null or size is below kAAXAllStateRecordSize. */
std::vector<std::pair<uint32_t, double>> readAllStateImportValues (const uint8_t* record, size_t size, int32_t version);

/** The same values in the order of the comparison, with 'mbyp' (offset 0) first. */
std::vector<std::pair<uint32_t, double>> readAllStateCompareValues (const uint8_t* record, size_t size, int32_t version);

/** Imports an 'All ' chunk: every finite value goes to set, in the order of the record's
    import table. Answers 0; kAAXLegacyChunkRefused (nothing set, one error line logged) when
    the chunk holds fewer than 1084 bytes. */
AAX_Result importAllChunk (const AAX_SPlugInChunk& chunk, const KXAAXParameterSetter& set);

/** Compares an 'All ' chunk with the current values that get reads: equal stays true while
    every compared code matches (parameterMatches), and becomes false at the first mismatch.
    Codes that get does not know and non-finite record values are left out, as the import
    leaves them out. Answers 0; for a chunk of fewer than 1084 bytes equal = false and the
    answer is kAAXLegacyChunkRefused. */
AAX_Result compareAllChunk (const AAX_SPlugInChunk& chunk, const KXAAXParameterGetter& get, bool& equal);

/** compareAllChunk against the instance's own values (IQRAPlugIn::findParameterIndex and
    getParameterValue); a null instance knows no code. */
AAX_Result compareAllChunk (const AAX_SPlugInChunk& chunk, IQRAPlugIn* instance, bool& equal);

/** Whether current matches expected: with |current| > 0.001, their relative difference is below
    1 %; otherwise both agree when rounded to the nearest multiple of 1e-5 (halves away from
    zero). */
bool parameterMatches (double current, double expected) noexcept;

/** Imports an 'elck' controls chunk: for each entry in order, set (code of the entry's id text,
    its value widened to f64); non-finite values are skipped. Answers 0, or
    kAAXLegacyChunkRefused (nothing set) when the chunk does not parse or holds no entries. */
AAX_Result importControlsChunk (const AAX_SPlugInChunk& chunk, const KXAAXParameterSetter& set);

/** Whether a parsed controls chunk holds an entry for the id text of code. */
bool controlsChunkHasParameter (const AAX_CChunkDataParser& parser, uint32_t code);
