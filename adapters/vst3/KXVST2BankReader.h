#pragma once

#include "adapters/common/KXVST2Chunk.h"

#include "pluginterfaces/base/ibstream.h"

#include <cstdint>
#include <string>
#include <vector>

namespace KX
{
/** One program of a VST 2 bank file: a parameter list ("FxCk") or an opaque chunk ("FPCh"). */
struct KXVST2Program
{
    std::vector<float> mParameterValues;
    std::vector<uint8_t> mChunk;
    uint32_t mPluginId = 0;
    uint32_t mPluginVersion = 0;
    std::string mName;
};

/** A VST 2 bank as readVST2BankChunk found it: the programs of a regular bank ("FxBk") or the
    chunk of an opaque bank ("FBCh"). All fields are empty and mOk false when it did not read. */
struct KXVST2BankChunk
{
    std::vector<KXVST2Program> mPrograms;
    std::vector<uint8_t> mChunk;
    uint32_t mPluginId = 0;
    uint32_t mPluginVersion = 0;
    uint32_t mCurrentProgram = 0;
    bool mBypassed = false;
    bool mOk = false;
};

/** The result of readBigEndianU32: the stream's status and how many bytes arrived. */
struct KXStreamReadResult
{
    Steinberg::tresult mStatus = Steinberg::kResultFalse;
    Steinberg::int32 mBytesRead = 0;
};

/** Reads a big-endian u32; `value` is set only when all four bytes arrived. */
KXStreamReadResult readBigEndianU32 (Steinberg::IBStream* stream, uint32_t& value);

/** Reads a VST 2 bank from the stream's position: an optional "VstW" wrapper (header size,
    version, bypass), then "CcnK" with a regular ("FxBk") or chunk ("FBCh") bank. With checkId,
    a bank or program of another plug-in id fails.

    The stream is outside input: every count and length is bounded, and bytes are kept only as
    they arrive, so a header that claims more than the stream holds fails without allocating
    for the claim. The stream is left wherever reading stopped. */
KXVST2BankChunk readVST2BankChunk (Steinberg::IBStream* stream, uint32_t expectedPluginId, bool checkId);

/** Looks for a VST 2 adapter chunk in a VST 2 bank at the stream's position (a project saved
    with the VST 2 build of the plug-in): the bank must be a chunk bank whose chunk parses as one
    (parseVST2Chunk). Either way the stream is moved back to where it was, so that a caller can
    go on to read its own state from there. */
bool readVST2CompatibleChunk (Steinberg::IBStream* stream, KXVST2ChunkData& chunk);
} // namespace KX
