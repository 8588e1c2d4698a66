#pragma once

#include <cstdint>
#include <string>

namespace juce
{
class MidiMessage;
} // namespace juce

class KXMidiDeviceManager;

/** One MIDI device as the device layer lists it: the name users see and the identifier that
    stays the same while the device is plugged in (names may repeat, identifiers do not). */
struct KXMidiDeviceInfo
{
    std::string name;
    std::string identifier;

    bool operator== (const KXMidiDeviceInfo&) const = default;
};

/** Anything that takes raw MIDI messages from the inputs of a KXMidiDeviceManager.

    receiveMidiMessage runs on the MIDI input thread of the delivering device; attach runs on
    the thread that registers the receiver.
*/
class IKXMidiReceiver
{
public:
    virtual ~IKXMidiReceiver() = default;

    /** Remembers the manager and the input index the receiver was last connected to. */
    virtual void attach (KXMidiDeviceManager* manager, int32_t inputIndex) = 0;

    /** One message from the input source. */
    virtual void receiveMidiMessage (const KXMidiDeviceInfo& source, const juce::MidiMessage& message) = 0;

    /** During a receiveMidiMessage on the calling thread: the delivering input's name.
        Otherwise the attached input's name, an empty string when its index is beyond the
        device list, "<unknown>" when not attached. */
    virtual std::string getPortName() const = 0;
};
