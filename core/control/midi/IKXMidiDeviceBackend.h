#pragma once

#include "core/control/midi/IKXMidiReceiver.h"

#include <memory>
#include <vector>

class KXMidiInputCallback;

/** An opened MIDI input of a device backend. Destroying it stops it: once the destructor has
    returned, its callback is not called again. */
class IKXMidiInputPort
{
public:
    virtual ~IKXMidiInputPort() = default;

    /** Starts delivering messages to the callback it was opened with. */
    virtual void start() = 0;
};

/** Where the MIDI devices come from. The product uses the framework's devices
    (KXJuceMidiDeviceBackend); tests install their own so that they run without hardware.

    The callback passed to openInput outlives the returned port; the backend calls its
    handleIncomingMidiMessage on whatever thread the device delivers on.
*/
class IKXMidiDeviceBackend
{
public:
    virtual ~IKXMidiDeviceBackend() = default;

    virtual std::vector<KXMidiDeviceInfo> getInputDevices() = 0;
    virtual std::vector<KXMidiDeviceInfo> getOutputDevices() = 0;

    /** The opened (not yet started) input, or null when the device cannot be opened. */
    virtual std::unique_ptr<IKXMidiInputPort> openInput (const KXMidiDeviceInfo& device, KXMidiInputCallback& callback) = 0;
};
