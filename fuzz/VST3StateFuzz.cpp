// The VST3 effect's setState as a host calls it: the state frame, or a VST2 bank of our VST2
// build. A state it answers false for must have changed nothing.
#include "fuzz/support/KXFuzzHosts.h"
#include "fuzz/support/KXFuzzProcess.h"
#include "tests/adapters/unit/vst3/Vst3HostFakes.h"

#include "adapters/vst3/KXShellVST3.h"
#include "core/model/IQRAPlugIn.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    KXShellVST3& effect = KXFuzz::vst3Effect();
    IQRAPlugIn& plugIn = *effect.getPlugIn();
    plugIn.clearUndoHistory();

    const std::string before = KXFuzz::stateDump (plugIn);
    Steinberg::IPtr<KXVst3Test::FakeStream> stream (new KXVst3Test::FakeStream (std::vector<uint8_t> (data, data + size)), false);
    if (effect.setState (stream) != Steinberg::kResultOk)
        KXFuzz::requireUnchanged (before, plugIn, "VST3 state");

    KXFuzz::requireFiniteValues (plugIn, "VST3 state");
    return 0;
}
