#pragma once

#include <cstdint>

/** The operations a KXMIDIParser calls for the messages it decodes; each does nothing unless
    overridden.

    Channels are 0-based (0-15). Note numbers, velocities, pressures, controller values and the
    pitch-wheel value are the message's plain 7-bit (or 14-bit) values as doubles. Called on the
    MIDI input thread of the delivering device.
*/
class KXMIDIMessageHandler
{
public:
    virtual ~KXMIDIMessageHandler() = default;

    virtual void handleClock() {}          // 0xF8
    virtual void handleTick() {}           // 0xF9
    virtual void handleStart() {}          // 0xFA
    virtual void handleContinue() {}       // 0xFB
    virtual void handleStop() {}           // 0xFC
    virtual void handleActiveSensing() {}  // 0xFE
    virtual void handleSystemReset() {}    // 0xFF
    virtual void handleTuneRequest() {}    // 0xF6

    virtual void handleNoteOff (int32_t /*channel*/, double /*note*/, double /*velocity*/) {}
    virtual void handleNoteOn (int32_t /*channel*/, double /*note*/, double /*velocity*/) {}
    virtual void handlePolyPressure (int32_t /*channel*/, double /*note*/, double /*pressure*/) {}
    virtual void handleController (int32_t /*channel*/, int32_t /*controller*/, double /*value*/) {}
    virtual void handleProgramChange (int32_t /*channel*/, int32_t /*program*/) {}
    virtual void handleChannelPressure (int32_t /*channel*/, double /*pressure*/) {}
    virtual void handlePitchBend (int32_t /*channel*/, double /*value*/) {}

    /** The bytes between 0xF0 and 0xF7, neither included. */
    virtual void handleSysEx (int32_t /*count*/, const uint8_t* /*bytes*/) {}

    virtual void handleNRPNIncrement (int32_t /*channel*/, int32_t /*parameter*/) {}
    virtual void handleNRPNDecrement (int32_t /*channel*/, int32_t /*parameter*/) {}
    virtual void handleRPNIncrement (int32_t /*channel*/, int32_t /*parameter*/) {}
    virtual void handleRPNDecrement (int32_t /*channel*/, int32_t /*parameter*/) {}

    virtual void handleAllSoundOff (int32_t /*channel*/) {}                          // 120
    virtual void handleResetAllControllers (int32_t /*channel*/) {}                  // 121
    virtual void handleLocalControl (int32_t /*channel*/, double /*value*/) {}        // 122
    virtual void handleAllNotesOff (int32_t /*channel*/) {}                          // 123
    virtual void handleOmniOff (int32_t /*channel*/) {}                              // 124
    virtual void handleOmniOn (int32_t /*channel*/) {}                               // 125
    virtual void handleMonoOn (int32_t /*channel*/) {}                               // 126
    virtual void handlePolyOn (int32_t /*channel*/) {}                               // 127
};
