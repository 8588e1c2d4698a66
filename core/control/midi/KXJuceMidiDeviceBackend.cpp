/*
 * Lists the MIDI devices JUCE finds and opens inputs by identifier. openInput hands back a
 * JuceInputPort that delivers nothing to the callback until start() is called, and destroying the
 * port ends delivery.
 */
#include "core/control/midi/KXJuceMidiDeviceBackend.h"

#include "core/control/midi/KXMidiInputCallback.h"

#include <juce_audio_devices/juce_audio_devices.h>

namespace
{
std::vector<KXMidiDeviceInfo> toInfos (const juce::Array<juce::MidiDeviceInfo>& devices)
{
    std::vector<KXMidiDeviceInfo> infos;
    // The order of the JUCE array is kept; KXMidiDeviceManager uses positions in this list as
    // input indices.
    for (const auto& device : devices)
        infos.push_back ({ device.name.toStdString(), device.identifier.toStdString() });
    return infos;
}

class JuceInputPort : public IKXMidiInputPort
{
public:
    explicit JuceInputPort (std::unique_ptr<juce::MidiInput> input) : mInput (std::move (input)) {}

    ~JuceInputPort() override
    {
        // stop() returns once the device thread no longer calls the callback.
        mInput->stop();
    }

    void start() override { mInput->start(); }

private:
    std::unique_ptr<juce::MidiInput> mInput;
};
} // namespace

std::vector<KXMidiDeviceInfo> KXJuceMidiDeviceBackend::getInputDevices()
{
    return toInfos (juce::MidiInput::getAvailableDevices());
}

std::vector<KXMidiDeviceInfo> KXJuceMidiDeviceBackend::getOutputDevices()
{
    return toInfos (juce::MidiOutput::getAvailableDevices());
}

std::unique_ptr<IKXMidiInputPort> KXJuceMidiDeviceBackend::openInput (const KXMidiDeviceInfo& device, KXMidiInputCallback& callback)
{
    // The callback stays the caller's and has to outlive the returned port. Opening goes by
    // identifier because two devices may share a name.
    auto input = juce::MidiInput::openDevice (juce::String (device.identifier), &callback);
    if (input == nullptr)
        return nullptr;
    return std::make_unique<JuceInputPort> (std::move (input));
}
