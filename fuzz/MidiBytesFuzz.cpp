// MIDI bytes through the parser of an event source that maps controller 7 to the instance's
// Drive, as a MIDI input delivers them: each message is a length byte and that many bytes.
// Only control changes can reach the mapped parameter; any other message must change nothing.
#include "fuzz/support/KXFuzzProcess.h"

#include "core/control/events/KXMidiEventSource.h"
#include "core/control/targets/KXPluginParameterTarget.h"
#include "core/model/IQRAPlugIn.h"
#include "core/presets/KXGenericPreset.h"
#include "core/support/KXCodes.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace
{
constexpr uint32_t kDriveId = KXFourCC ("driv");

/** The instance's event source for Drive, mapped once per process through the preset state
    the way a saved MIDI map comes back. */
KXMidiEventSource& driveSource (IQRAPlugIn& plugIn)
{
    static KXMidiEventSource* source = [&plugIn] {
        const nlohmann::json assignment = { { "source_type", "MIDI" },
                                            { "fields", { { "Channel", 0 }, { "Type", 2 }, { "Index", 7 }, { "Mode", 0 }, { "Port", "Any" } } } };
        KXGenericPreset preset;
        plugIn.getCurrentPreset (preset, true);
        preset.getExtraState()["j_parameterMap"] = { { "driv", assignment } };
        if (! plugIn.loadPreset (preset, 1, nullptr))
            KXFuzz::fail ("MIDI bytes", "the MIDI map does not load");

        auto* target = plugIn.getParameterTargetById (kDriveId);
        auto* mapped = target != nullptr ? dynamic_cast<KXMidiEventSource*> (target->getEventSource()) : nullptr;
        if (mapped == nullptr)
            KXFuzz::fail ("MIDI bytes", "Drive has no MIDI event source");
        return mapped;
    }();
    return *source;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    IQRAPlugIn& plugIn = KXFuzz::instance();
    KXMidiEventSource& source = driveSource (plugIn);
    plugIn.clearUndoHistory();
    const std::string before = KXFuzz::stateDump (plugIn);

    bool controlChange = false;
    for (size_t at = 0; at < size;)
    {
        const size_t length = std::min<size_t> (data[at], size - at - 1);
        const uint8_t* message = data + at + 1;
        if (length > 0 && (message[0] & 0xF0) == 0xB0)
            controlChange = true;
        source.getParser().parseBytes (message, length);
        at += 1 + length;
    }

    // Mapped events reach the parameter through the message thread.
    KXFuzz::flushMessageThread();
    if (! controlChange)
        KXFuzz::requireUnchanged (before, plugIn, "MIDI bytes");

    KXFuzz::requireFiniteValues (plugIn, "MIDI bytes");
    return 0;
}
