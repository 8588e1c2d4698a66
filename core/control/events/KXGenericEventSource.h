#pragma once

#include "core/control/events/KXEventTransformer.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

/** One choice of a field editor; the label "-" marks a separator line. */
struct KXEventSourceFieldOption
{
    int32_t value = 0;
    std::string label;

    bool operator== (const KXEventSourceFieldOption&) const = default;
};

/** A readable form of an event or an assignment: a title and its fields in display order. */
struct KXEventSourceDescription
{
    struct Field
    {
        std::string name;
        int32_t value = 0;
        std::string text;
        uint32_t kind = 0; // 1 a number, 2 a choice

        bool operator== (const Field&) const = default;
    };

    std::string title;
    std::vector<Field> fields;
};

/** Something that turns outside control input into events for one listener.

    The listener is called on the thread the input arrives on and must hand the event on; the
    other operations are for the message thread.
*/
class KXGenericEventSource
{
public:
    /** What an event asks of its parameter. */
    enum EventType : int32_t
    {
        kEventSet = 0,      ///< the value is the new parameter value (already transformed)
        kEventStepUp = 1,   ///< step up by the value, in normalised units
        kEventStepDown = 2, ///< step down by the value
        kEventToggle = 3,   ///< toggle; the value is informative
        kEventTrigger = 4
    };

    using Listener = std::function<void (EventType, double)>;

    virtual ~KXGenericEventSource() = default;

    /** Connects the source to its inputs again (after devices changed); true when registered. */
    virtual bool reconnect() = 0;

    virtual void setName (const std::string& name) = 0;
    virtual void setEventListener (Listener listener, const std::string& listenerName) = 0;

    /** The choices of one assignment field; an empty list for an unknown field. */
    virtual std::vector<KXEventSourceFieldOption> getFieldOptions (const std::string& field) = 0;
    virtual void setFieldValue (const std::string& field, int32_t value) = 0;

    /** Back to "any": every event matches again. */
    virtual void clearAssignment() = 0;

    /** Makes the last event heard the assignment. */
    virtual void adoptLastEvent() = 0;

    virtual bool isAssigned() = 0;
    virtual bool hasReceivedEvent() = 0;
    virtual KXEventSourceDescription describeLastEvent() = 0;
    virtual KXEventSourceDescription describeAssignment() = 0;

    /** Writes the source into the JSON object out. */
    virtual void toJSON (nlohmann::json& out) = 0;

    virtual KXEventTransformer& getTransformer() = 0;
    virtual bool isEnabled() = 0;
    virtual void setEnabled (bool enabled) = 0;

    /** Whether the last event heard matches the assignment. */
    virtual bool matchesAssignment() = 0;
};

/** A source for json: none for a null value and for anything whose "source_type" is not "MIDI";
    else a KXMidiEventSource built from it (which may throw, see its constructor). */
std::unique_ptr<KXGenericEventSource> createEventSourceFromJSON (const nlohmann::json& json);
