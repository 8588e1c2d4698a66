/*
 * Passes each message of one input to the receivers added to it. Delivery holds mLock shared for
 * the whole loop and changes take it exclusively, so removeReceiver returns only when no delivery
 * from this input is still using the receiver.
 */
#include "core/control/midi/KXMidiInputCallback.h"

#include <mutex>
#include <shared_mutex>

KXMidiInputCallback::KXMidiInputCallback (KXMidiDeviceManager& manager, KXMidiDeviceInfo device)
    : mManager (manager), mDevice (std::move (device))
{
}

KXMidiInputCallback::~KXMidiInputCallback() = default;

void KXMidiInputCallback::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    // A receiver must not add or remove receivers of this input from its receiveMidiMessage: the
    // thread would wait for its own lock.
    std::shared_lock lock (mLock);
    for (auto* receiver : mReceivers)
        receiver->receiveMidiMessage (mDevice, message);
}

void KXMidiInputCallback::addReceiver (IKXMidiReceiver* receiver)
{
    std::unique_lock lock (mLock);
    mReceivers.insert (receiver);
}

bool KXMidiInputCallback::removeReceiver (IKXMidiReceiver* receiver)
{
    std::unique_lock lock (mLock);
    return mReceivers.erase (receiver) > 0;
}

bool KXMidiInputCallback::hasReceiver (IKXMidiReceiver* receiver)
{
    std::shared_lock lock (mLock);
    return mReceivers.count (receiver) > 0;
}
