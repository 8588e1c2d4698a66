#pragma once

// Puts fake MIDI devices behind the process's device manager for the length of a test, and
// leaves a manager without devices behind.

#include "core/control/midi/KXMidiDeviceManager.h"
#include "tests/core/control/FakeMidiBackend.h"

namespace KXTest
{
class ScopedFakeMidiDevices
{
public:
    ScopedFakeMidiDevices (std::vector<KXMidiDeviceInfo> inputs = { { "Keys", "hw:1" }, { "Pads", "hw:2" } })
    {
        shared->inputs = std::move (inputs);
        KXMidiDeviceManager::getInstance().setBackend (std::make_unique<FakeMidiBackend> (shared));
    }

    ~ScopedFakeMidiDevices()
    {
        KXMidiDeviceManager::getInstance().setBackend (std::make_unique<FakeMidiBackend>());
    }

    bool send (const std::string& identifier, std::vector<uint8_t> bytes) { return FakeMidiBackend::send (*shared, identifier, std::move (bytes)); }

    std::shared_ptr<FakeMidiBackend::Shared> shared = std::make_shared<FakeMidiBackend::Shared>();
};
} // namespace KXTest
