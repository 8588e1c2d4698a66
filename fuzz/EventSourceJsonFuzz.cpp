// An event source's JSON (a MIDI map entry) as a preset brings it back: made directly, it must
// survive its own round trip; mapped through the instance, a state the instance refuses must
// change nothing.
#include "fuzz/support/KXFuzzProcess.h"

#include "core/control/events/KXGenericEventSource.h"
#include "core/model/IQRAPlugIn.h"
#include "core/presets/KXGenericPreset.h"
#include "core/support/KXOutsideJson.h"

#include <nlohmann/json.hpp>

namespace
{
/** The source's JSON, or null when the JSON makes no source (refused or not a MIDI source). */
nlohmann::json roundTrip (const nlohmann::json& json)
{
    std::unique_ptr<KXGenericEventSource> source;
    try
    {
        source = createEventSourceFromJSON (json);
    }
    catch (const nlohmann::json::exception&)
    {
        return nullptr; // the documented refusal of a malformed source
    }
    if (source == nullptr)
        return nullptr;

    nlohmann::json written;
    source->toJSON (written);
    return written;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    nlohmann::json json;
    std::string error;
    if (! KX::decodeOutsideJson (data, size, KX::KXOutsideJsonFormat::kJson, json, error))
        return 0;

    KXFuzz::startProcess();
    const nlohmann::json written = roundTrip (json);
    if (! written.is_null())
    {
        // What a source writes must make the same source again.
        nlohmann::json again;
        try
        {
            again = roundTrip (written);
        }
        catch (const std::exception&)
        {
            KXFuzz::fail ("event source JSON", "a source's own JSON throws");
        }
        if (again.dump() != written.dump()) // as text: a NaN never equals itself
            KXFuzz::fail ("event source JSON", "a source's own JSON makes a different source");
    }

    IQRAPlugIn& plugIn = KXFuzz::instance();
    plugIn.clearUndoHistory();
    KXGenericPreset preset;
    plugIn.getCurrentPreset (preset, true);
    preset.getExtraState()["j_parameterMap"] = { { "driv", json }, { "thrs", json } };

    const std::string before = KXFuzz::stateDump (plugIn);
    if (! plugIn.loadPreset (preset, 1, nullptr))
        KXFuzz::requireUnchanged (before, plugIn, "event source JSON");

    KXFuzz::requireFiniteValues (plugIn, "event source JSON");
    return 0;
}
