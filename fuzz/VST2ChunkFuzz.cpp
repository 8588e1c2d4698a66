// The VST2 chunk as a VST2 host hands it to setChunk (the first byte picks bank or program),
// and the same block inside a VST2 bank as a VST3 host hands it to setState.
#include "fuzz/support/KXFuzzHosts.h"
#include "fuzz/support/KXFuzzProcess.h"
#include "tests/adapters/unit/vst3/Vst3HostFakes.h"

#include "adapters/vst2/KXShellVST.h"
#include "adapters/vst3/KXShellVST3.h"
#include "core/model/IQRAPlugIn.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;

    const uint8_t how = data[0];
    ++data;
    --size;

    if ((how & 1) == 0)
    {
        KXShellVST& effect = KXFuzz::vst2Effect();
        IQRAPlugIn& plugIn = *effect.getPlugIn();
        plugIn.clearUndoHistory();

        // The host's block is the effect's to read, not to keep; an exact-size copy lets the
        // sanitizer see a read past its end.
        std::vector<uint8_t> block (data, data + size);
        const std::string before = KXFuzz::stateDump (plugIn);
        AEffect* record = effect.getAeffect();
        if (record->dispatcher (record, effSetChunk, (how & 2) != 0 ? 1 : 0, VstIntPtr (block.size()), block.data(), 0.0f) != 1)
            KXFuzz::requireUnchanged (before, plugIn, "VST2 chunk");
        KXFuzz::requireFiniteValues (plugIn, "VST2 chunk");
        return 0;
    }

    KXShellVST3& effect = KXFuzz::vst3Effect();
    IQRAPlugIn& plugIn = *effect.getPlugIn();
    plugIn.clearUndoHistory();

    const std::string before = KXFuzz::stateDump (plugIn);
    Steinberg::IPtr<KXVst3Test::FakeStream> stream (new KXVst3Test::FakeStream (std::vector<uint8_t> (data, data + size)), false);
    if (! effect.loadVST2CompatibleState (stream))
        KXFuzz::requireUnchanged (before, plugIn, "VST2 bank");
    KXFuzz::requireFiniteValues (plugIn, "VST2 bank");
    return 0;
}
