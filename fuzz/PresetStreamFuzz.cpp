// The preset stream reader, and the instance that loads what it reads.
#include "fuzz/support/KXFuzzProcess.h"

#include "core/model/IQRAPlugIn.h"
#include "core/presets/KXGenericPreset.h"
#include "core/presets/KXGenericPresetStream.h"
#include "core/presets/MemoryStream.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // MemoryStream is given a 32-bit size, so a longer input would be cut by the cast below.
    if (size > UINT32_MAX)
        return 0;

    IQRAPlugIn& plugIn = KXFuzz::instance();
    plugIn.clearUndoHistory();

    KXGenericPreset preset;
    MemoryStream stream (data, static_cast<uint32_t> (size));
    if (! readGenericPreset (preset, stream))
        return 0;

    // Taken after parsing and just before the load, so a difference after a refused preset can
    // only come from loadPreset itself.
    const std::string before = KXFuzz::stateDump (plugIn);
    if (! plugIn.loadPreset (preset, 1, nullptr))
        KXFuzz::requireUnchanged (before, plugIn, "preset stream");

    KXFuzz::requireFiniteValues (plugIn, "preset stream");
    return 0;
}
