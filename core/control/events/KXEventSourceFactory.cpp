/*
 * Builds a MIDI event source only from a JSON object whose source_type is the string MIDI, and
 * answers null for anything else.
 */
#include "core/control/events/KXGenericEventSource.h"
#include "core/control/events/KXMidiEventSource.h"

std::unique_ptr<KXGenericEventSource> createEventSourceFromJSON (const nlohmann::json& json)
{
    if (! json.is_object())
        return nullptr;
    const auto type = json.find ("source_type");
    if (type == json.end() || ! type->is_string() || type->get<std::string>() != "MIDI")
        return nullptr;
    return std::make_unique<KXMidiEventSource> (json);
}
