// The AAX effect's SetChunk and CompareActiveChunk as a host calls them: the state chunk 'kxps',
// the legacy state record 'All ' and the controls chunk 'elck' (the first byte picks which).
#include "fuzz/support/KXFuzzHosts.h"
#include "fuzz/support/KXFuzzProcess.h"

#include "adapters/aax/KXAAXLegacyChunks.h"
#include "adapters/aax/KXShell_EffectParameters.h"
#include "core/model/IQRAPlugIn.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;

    static constexpr AAX_CTypeID kChunkIds[] = { KXShell_EffectParameters::kStateChunkID, kAAXAllStateChunkID,
                                                 AAX_ControlsChunkID, 0x3F3F3F3Fu };
    AAX_SPlugInChunk chunk;
    chunk.fChunkID = kChunkIds[data[0] % 4];
    chunk.SetData (data + 1, size - 1);

    KXShell_EffectParameters& effect = KXFuzz::aaxEffect();
    IQRAPlugIn& plugIn = *effect.getPlugIn();
    plugIn.clearUndoHistory();

    bool equal = false;
    effect.CompareActiveChunk (&chunk, &equal);

    const std::string before = KXFuzz::stateDump (plugIn);
    if (effect.SetChunk (chunk.fChunkID, &chunk) != AAX_SUCCESS)
        KXFuzz::requireUnchanged (before, plugIn, "AAX chunk");

    KXFuzz::requireFiniteValues (plugIn, "AAX chunk");
    return 0;
}
