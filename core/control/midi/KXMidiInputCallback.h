#pragma once

#include "core/control/midi/IKXMidiReceiver.h"
#include "platform/KXSharedMutex.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <set>

/** Feeds the messages of one opened input to the receivers registered for it.

    Delivery holds the reader side of the lock and adding or removing a receiver the writer
    side, so a receiver is not called any more once removeReceiver has returned (while the
    receiver is not removed from inside its own delivery).
*/
class KXMidiInputCallback : public juce::MidiInputCallback
{
public:
    KXMidiInputCallback (KXMidiDeviceManager& manager, KXMidiDeviceInfo device);
    ~KXMidiInputCallback() override;

    /** Passes message to every receiver of the input, in set order. The framework's source
        argument is not used: receivers are told the device this callback was opened for. */
    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;

    void handlePartialSysexMessage (juce::MidiInput*, const juce::uint8*, int, double) override {}

    void addReceiver (IKXMidiReceiver* receiver);

    /** True when the receiver was registered. */
    bool removeReceiver (IKXMidiReceiver* receiver);

    bool hasReceiver (IKXMidiReceiver* receiver);

    const KXMidiDeviceInfo& getDevice() const { return mDevice; }
    KXMidiDeviceManager& getManager() const { return mManager; }

private:
    KXMidiDeviceManager& mManager;
    const KXMidiDeviceInfo mDevice;
    sf::contention_free_shared_mutex<> mLock;
    std::set<IKXMidiReceiver*> mReceivers;
};
