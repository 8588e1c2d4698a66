/*
 * Keeps the device lists, the started inputs and an open count in one Shared block that the
 * backend and each port hold by shared_ptr, so a port may outlive the backend. An opened port
 * receives nothing until start() enters its callback under the device identifier; send() then
 * looks the callback up and calls it on the sender's own thread, and destroying the port removes
 * the entry. Changes to lists and ports take the mutex exclusively, while delivery takes it
 * shared.
 */
#pragma once

// MIDI devices without hardware: a test lists devices, plugs them in and out, and sends bytes
// from whatever thread it likes, as a device thread would.

#include "core/control/midi/IKXMidiDeviceBackend.h"
#include "core/control/midi/KXMidiInputCallback.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

namespace KXTest
{
class FakeMidiBackend : public IKXMidiDeviceBackend
{
public:
    struct Shared
    {
        std::shared_mutex mutex; // delivery shares it, so devices deliver in parallel
        std::vector<KXMidiDeviceInfo> inputs;
        std::vector<KXMidiDeviceInfo> outputs;
        std::map<std::string, KXMidiInputCallback*> started;
        // Identifiers for which openInput() returns null; such a refusal does not raise the open
        // count.
        std::vector<std::string> unopenable;
        int opens = 0;
    };

    explicit FakeMidiBackend (std::shared_ptr<Shared> shared = std::make_shared<Shared>()) : mShared (std::move (shared)) {}

    std::shared_ptr<Shared> getShared() const { return mShared; }

    void plugIn (const std::string& name, const std::string& identifier)
    {
        std::lock_guard lock (mShared->mutex);
        mShared->inputs.push_back ({ name, identifier });
    }

    // Only the list changes: a port that is already started stays in the map and still receives
    // what is sent until it is destroyed.
    void unplug (const std::string& identifier)
    {
        std::lock_guard lock (mShared->mutex);
        std::erase_if (mShared->inputs, [&] (const KXMidiDeviceInfo& d) { return d.identifier == identifier; });
    }

    /** Delivers bytes to the started input of identifier; false when none is started. */
    static bool send (Shared& shared, const std::string& identifier, std::vector<uint8_t> bytes)
    {
        // The lock is held during the callback, so a callback must not list devices or open, start
        // or destroy a port on this thread: those take the same mutex exclusively and could
        // deadlock.
        std::shared_lock lock (shared.mutex);
        auto it = shared.started.find (identifier);
        if (it == shared.started.end())
            return false;
        it->second->handleIncomingMidiMessage (nullptr, juce::MidiMessage (bytes.data(), (int) bytes.size()));
        return true;
    }

    bool send (const std::string& identifier, std::vector<uint8_t> bytes) { return send (*mShared, identifier, std::move (bytes)); }

    std::vector<KXMidiDeviceInfo> getInputDevices() override
    {
        std::lock_guard lock (mShared->mutex);
        return mShared->inputs;
    }

    std::vector<KXMidiDeviceInfo> getOutputDevices() override
    {
        std::lock_guard lock (mShared->mutex);
        return mShared->outputs;
    }

    std::unique_ptr<IKXMidiInputPort> openInput (const KXMidiDeviceInfo& device, KXMidiInputCallback& callback) override
    {
        std::lock_guard lock (mShared->mutex);
        if (std::find (mShared->unopenable.begin(), mShared->unopenable.end(), device.identifier) != mShared->unopenable.end())
            return nullptr;
        ++mShared->opens;
        return std::make_unique<Port> (mShared, device.identifier, callback);
    }

private:
    class Port : public IKXMidiInputPort
    {
    public:
        Port (std::shared_ptr<Shared> shared, std::string identifier, KXMidiInputCallback& callback)
            : mShared (std::move (shared)), mIdentifier (std::move (identifier)), mCallback (callback) {}

        ~Port() override
        {
            // Taking the lock exclusively waits for deliveries in progress, so none is still using
            // this port's entry when it is erased.
            std::lock_guard lock (mShared->mutex);
            // A later port may have replaced the entry for this identifier, so it is erased only
            // while it still points to this port's callback.
            if (auto it = mShared->started.find (mIdentifier); it != mShared->started.end() && it->second == &mCallback)
                mShared->started.erase (it);
        }

        void start() override
        {
            std::lock_guard lock (mShared->mutex);
            // There is one callback per identifier; a second start on the same device replaces the
            // first.
            mShared->started[mIdentifier] = &mCallback;
        }

    private:
        std::shared_ptr<Shared> mShared;
        std::string mIdentifier;
        KXMidiInputCallback& mCallback;
    };

    std::shared_ptr<Shared> mShared;
};
} // namespace KXTest
