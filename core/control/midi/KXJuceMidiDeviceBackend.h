#pragma once

#include "core/control/midi/IKXMidiDeviceBackend.h"

/** The computer's MIDI devices, through juce::MidiInput / juce::MidiOutput (the ALSA sequencer
    on Linux). With no sequencer the lists are empty and nothing can be opened. */
class KXJuceMidiDeviceBackend : public IKXMidiDeviceBackend
{
public:
    std::vector<KXMidiDeviceInfo> getInputDevices() override;
    std::vector<KXMidiDeviceInfo> getOutputDevices() override;
    std::unique_ptr<IKXMidiInputPort> openInput (const KXMidiDeviceInfo& device, KXMidiInputCallback& callback) override;
};
