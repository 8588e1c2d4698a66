/*
 * Keeps the device lists, the open inputs and the registered receivers in step, with mMutex
 * guarding them all. Inputs are opened in connectLocked, reached from addReceiver, connectReceiver
 * and refreshDevices; messages then flow from an input's callback straight to its receivers
 * without this mutex. The constructor does not read the devices, so a receiver added before the
 * first refreshDevices or setBackend is only registered, and gets connected by that call.
 */
#include "core/control/midi/KXMidiDeviceManager.h"

#include "core/control/midi/KXJuceMidiDeviceBackend.h"

#include <algorithm>

KXMidiDeviceManager& KXMidiDeviceManager::getInstance()
{
    // Kept to the end of the process: receivers may unregister from static destructors.
    static auto* instance = new KXMidiDeviceManager (std::make_unique<KXJuceMidiDeviceBackend>());
    return *instance;
}

KXMidiDeviceManager::KXMidiDeviceManager (std::unique_ptr<IKXMidiDeviceBackend> backend)
    : mBackend (std::move (backend))
{
}

// Receivers that remember this manager have to go first: KXMIDIParser calls removeReceiver on it
// when destroyed.
KXMidiDeviceManager::~KXMidiDeviceManager()
{
    std::lock_guard lock (mMutex);
    mOpenInputs.clear();
}

void KXMidiDeviceManager::setBackend (std::unique_ptr<IKXMidiDeviceBackend> backend)
{
    {
        // The old inputs close before their backend is replaced. The scope then ends because
        // refreshDevices locks the same non-recursive mutex.
        std::lock_guard lock (mMutex);
        mOpenInputs.clear();
        mInputDevices.clear();
        mOutputDevices.clear();
        mBackend = std::move (backend);
    }
    refreshDevices();
}

void KXMidiDeviceManager::readDevicesLocked()
{
    mInputDevices = mBackend != nullptr ? mBackend->getInputDevices() : std::vector<KXMidiDeviceInfo>();
    mOutputDevices = mBackend != nullptr ? mBackend->getOutputDevices() : std::vector<KXMidiDeviceInfo>();

    // With no backend the new list is empty, so every open input is closed here.
    for (auto it = mOpenInputs.begin(); it != mOpenInputs.end();)
    {
        const bool present = std::any_of (mInputDevices.begin(), mInputDevices.end(),
                                          [&] (const KXMidiDeviceInfo& d) { return d.identifier == it->first; });
        it = present ? std::next (it) : mOpenInputs.erase (it);
    }
}

void KXMidiDeviceManager::refreshDevices()
{
    std::lock_guard lock (mMutex);
    readDevicesLocked();
    // An input that is already open is reused, and one that failed to open is tried again.
    // Receivers known only through connectReceiver are not in mReceivers, so they are not
    // reconnected here.
    for (auto* receiver : mReceivers)
        for (int32_t i = 0; i < (int32_t) mInputDevices.size(); ++i)
            connectLocked (i, receiver);
}

bool KXMidiDeviceManager::addReceiver (IKXMidiReceiver* receiver)
{
    std::lock_guard lock (mMutex);
    for (int32_t i = 0; i < (int32_t) mInputDevices.size(); ++i)
        connectLocked (i, receiver);
    mReceivers.insert (receiver);
    return true;
}

bool KXMidiDeviceManager::connectReceiver (int32_t inputIndex, IKXMidiReceiver* receiver)
{
    std::lock_guard lock (mMutex);
    return connectLocked (inputIndex, receiver);
}

bool KXMidiDeviceManager::connectLocked (int32_t inputIndex, IKXMidiReceiver* receiver)
{
    if (inputIndex < 0 || inputIndex >= (int32_t) mInputDevices.size() || mBackend == nullptr)
        return false;

    const auto& device = mInputDevices[(size_t) inputIndex];
    auto open = mOpenInputs.find (device.identifier);
    if (open == mOpenInputs.end())
    {
        // The callback is made first because openInput needs it. Moving the OpenInput into the map
        // leaves the callback at the same address, since only the unique_ptr moves. A failed open
        // leaves no entry, so a later call tries again.
        OpenInput input;
        input.callback = std::make_unique<KXMidiInputCallback> (*this, device);
        input.port = mBackend->openInput (device, *input.callback);
        if (input.port == nullptr)
            return false;
        input.port->start();
        open = mOpenInputs.emplace (device.identifier, std::move (input)).first;
    }

    open->second.callback->addReceiver (receiver);
    receiver->attach (this, inputIndex);
    return true;
}

void KXMidiDeviceManager::removeReceiver (IKXMidiReceiver* receiver)
{
    std::lock_guard lock (mMutex);
    // Each call waits for that input's running delivery, so a receiver must not remove itself
    // while handling a message.
    for (auto& [identifier, input] : mOpenInputs)
        input.callback->removeReceiver (receiver);
    mReceivers.erase (receiver);
}

std::vector<std::string> KXMidiDeviceManager::getPortMenuNames()
{
    // Input index i stands at menu position i + 2. No lock is taken here, because
    // getInputDeviceNames locks mMutex itself.
    std::vector<std::string> names { "Not Connected", "-" };
    for (auto& name : getInputDeviceNames())
        names.push_back (std::move (name));
    return names;
}

std::vector<std::string> KXMidiDeviceManager::getInputDeviceNames()
{
    std::lock_guard lock (mMutex);
    std::vector<std::string> names;
    for (const auto& device : mInputDevices)
        names.push_back (device.name);
    return names;
}

std::vector<std::string> KXMidiDeviceManager::getOutputDeviceNames()
{
    std::lock_guard lock (mMutex);
    std::vector<std::string> names;
    for (const auto& device : mOutputDevices)
        names.push_back (device.name);
    return names;
}

std::string KXMidiDeviceManager::getInputName (int32_t inputIndex)
{
    std::lock_guard lock (mMutex);
    if (inputIndex < 0 || inputIndex >= (int32_t) mInputDevices.size())
        return {};
    return mInputDevices[(size_t) inputIndex].name;
}

bool KXMidiDeviceManager::isInputOpen (const std::string& identifier)
{
    std::lock_guard lock (mMutex);
    return mOpenInputs.count (identifier) > 0;
}
