// The extra state of a preset (JSON or MessagePack, by the first byte), applied with the
// instance's own values: a state that is taken must also be writable again.
#include "fuzz/support/KXFuzzProcess.h"

#include "core/model/IQRAPlugIn.h"
#include "core/presets/KXGenericPreset.h"
#include "core/support/KXOutsideJson.h"

#include <nlohmann/json.hpp>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;

    const auto format = (data[0] & 1) != 0 ? KX::KXOutsideJsonFormat::kJson : KX::KXOutsideJsonFormat::kMessagePack;
    nlohmann::json state;
    std::string error;
    if (! KX::decodeOutsideJson (data + 1, size - 1, format, state, error))
        return 0;

    IQRAPlugIn& plugIn = KXFuzz::instance();
    plugIn.clearUndoHistory();

    KXGenericPreset preset;
    plugIn.getCurrentPreset (preset, true);
    preset.setExtraState (state);

    const std::string before = KXFuzz::stateDump (plugIn);
    if (! plugIn.loadPreset (preset, 1, nullptr))
        KXFuzz::requireUnchanged (before, plugIn, "extra state");
    else
        KXFuzz::currentPresetStream (plugIn); // ends the process when the taken state cannot be written

    KXFuzz::requireFiniteValues (plugIn, "extra state");
    return 0;
}
