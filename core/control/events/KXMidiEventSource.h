#pragma once

#include "core/control/events/KXGenericEventSourceBase.h"
#include "core/control/midi/KXMIDIMessageHandler.h"
#include "core/control/midi/KXMIDIParser.h"

#include <nlohmann/json.hpp>

#include <mutex>

/** An event source that listens to every MIDI input of the process's KXMidiDeviceManager.

    It remembers the last MIDI event heard and holds an assignment (port, channel, message type,
    number and mode); a message that matches the assignment becomes an event for the listener.

    MIDI arrives on the input threads (one parse at a time, see KXMIDIParser); the assignment
    and the last event are guarded by a lock, so the message thread may read and change them
    at any time.
*/
class KXMidiEventSource : public KXGenericEventSourceBase, public KXMIDIMessageHandler
{
public:
    /** MIDI message types (the "Type" field); -1 is any. */
    enum MessageType : int32_t
    {
        kNote = 0, kAfterTouch = 1, kControlChange = 2, kProgramChange = 3,
        kChannelPressure = 4, kPitchWheel = 5, kSysEx = 6
    };

    /** Assignment modes (the "Mode" field). */
    enum Mode : uint32_t
    {
        kModeSet = 0, kModeMomentary = 1, kModeToggle = 2, kModeMackieVPot = 3, kModeTrigger = 4
    };

    /** Builds the source from json (null for an empty source), then registers it with the device
        manager. The whole value is checked before anything is registered: a missing required
        member or one of the wrong type throws the JSON library's type error (302), a channel,
        type, index, mode or SysEx byte outside its range its out_of_range error (406); the
        source then never heard anything. */
    explicit KXMidiEventSource (const nlohmann::json& json = nullptr);

    /** Leaves the device manager: no MIDI reaches the source once this has begun. */
    ~KXMidiEventSource() override;

    bool reconnect() override;
    std::vector<KXEventSourceFieldOption> getFieldOptions (const std::string& field) override;
    void setFieldValue (const std::string& field, int32_t value) override;
    void clearAssignment() override;
    void adoptLastEvent() override;
    bool isAssigned() override;
    KXEventSourceDescription describeLastEvent() override;
    KXEventSourceDescription describeAssignment() override;

    /** The base's members, then "source_type" and "fields". */
    void toJSON (nlohmann::json& out) override;
    bool matchesAssignment() override;

    //==============================================================================
    void handleNoteOff (int32_t channel, double note, double velocity) override;
    void handleNoteOn (int32_t channel, double note, double velocity) override;
    void handlePolyPressure (int32_t channel, double note, double pressure) override;
    void handleController (int32_t channel, int32_t controller, double value) override;
    void handleProgramChange (int32_t channel, int32_t program) override;
    void handleChannelPressure (int32_t channel, double pressure) override;
    void handlePitchBend (int32_t channel, double value) override;
    void handleSysEx (int32_t count, const uint8_t* bytes) override;

    KXMIDIParser& getParser() { return mParser; }

    static const char* getTypeName (int32_t type);
    static const char* getModeName (uint32_t mode);

    /** A MIDI event as heard, or an assignment (-1 fields mean any). */
    struct Event
    {
        std::string port;
        int32_t channel = -1;
        int32_t type = -1;
        int32_t index = -1;
        double value = 0.0;
        uint32_t mode = kModeSet; // assignments only
        std::vector<uint8_t> sysEx;
    };

    Event getLastEvent() const;
    Event getAssignment() const;

private:
    void record (int32_t channel, int32_t type, int32_t index, double value, std::vector<uint8_t> sysEx = {});
    uint32_t getAssignedMode() const;
    void sendLevelEvent (double value, bool toggleOnNoteMode);
    KXEventSourceDescription describe (const Event& event, uint32_t mode);

    KXMIDIParser mParser;
    mutable std::mutex mStateMutex;
    Event mLastEvent;
    Event mAssignment;
    std::string mLastDescribedPort;
};
