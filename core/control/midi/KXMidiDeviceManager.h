#pragma once

#include "core/control/midi/IKXMidiDeviceBackend.h"
#include "core/control/midi/KXMidiInputCallback.h"

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

/** Lists the MIDI devices, opens inputs on demand and feeds their messages to the receivers
    registered with it.

    One manager serves the process (getInstance, never destroyed); tests may build their own
    over a backend of theirs. Every operation is safe from any thread. Input indices refer to the
    device order of the last refreshDevices; opened inputs are kept by device identifier, so a
    device that is unplugged and plugged in again, or a change of the device order, never routes
    a receiver to the wrong device. An input whose device has gone at a refresh is closed.
*/
class KXMidiDeviceManager
{
public:
    /** The process's manager, over the framework's devices. */
    static KXMidiDeviceManager& getInstance();

    explicit KXMidiDeviceManager (std::unique_ptr<IKXMidiDeviceBackend> backend);
    ~KXMidiDeviceManager();

    /** Closes every open input, replaces the backend and refreshes; receivers stay registered
        and are connected to the new backend's inputs. */
    void setBackend (std::unique_ptr<IKXMidiDeviceBackend> backend);

    /** Re-reads the device lists, closes inputs whose device is gone and connects every
        registered receiver to every input again. */
    void refreshDevices();

    /** Connects receiver to every input (its attached index becomes the last one) and
        registers it for later refreshes. Always true. */
    bool addReceiver (IKXMidiReceiver* receiver);

    /** Connects receiver to input inputIndex, opening and starting the input when it is not open
        yet. False when the index is outside the device list or the input cannot be opened. */
    bool connectReceiver (int32_t inputIndex, IKXMidiReceiver* receiver);

    /** Disconnects receiver from every input and forgets it; once this returns it is not called
        again. Inputs stay open. */
    void removeReceiver (IKXMidiReceiver* receiver);

    /** "Not Connected", "-", then the input device names. */
    std::vector<std::string> getPortMenuNames();

    std::vector<std::string> getInputDeviceNames();
    std::vector<std::string> getOutputDeviceNames();

    /** The name of input inputIndex; empty when the index is outside the list. */
    std::string getInputName (int32_t inputIndex);

    /** Whether the input of that device identifier is open. */
    bool isInputOpen (const std::string& identifier);

    KXMidiDeviceManager (const KXMidiDeviceManager&) = delete;
    KXMidiDeviceManager& operator= (const KXMidiDeviceManager&) = delete;

private:
    struct OpenInput
    {
        // The port goes first, so the device thread has stopped before the callback dies.
        std::unique_ptr<KXMidiInputCallback> callback;
        std::unique_ptr<IKXMidiInputPort> port;
    };

    void readDevicesLocked();
    bool connectLocked (int32_t inputIndex, IKXMidiReceiver* receiver);

    std::mutex mMutex;
    std::unique_ptr<IKXMidiDeviceBackend> mBackend;
    std::vector<KXMidiDeviceInfo> mInputDevices;
    std::vector<KXMidiDeviceInfo> mOutputDevices;
    std::map<std::string, OpenInput> mOpenInputs;
    std::set<IKXMidiReceiver*> mReceivers;
};
