#pragma once

#include <cstdint>

/** The operations a KXMIDIParser calls for the messages it decodes; each does nothing unless
    overridden.

    Channels are 0-based (0-15). Note numbers, velocities, pressures, controller values and the
    pitch-wheel value are the message's plain 7-bit (or 14-bit) values as doubles. Called on the
    MIDI input thread of the delivering device.

    The operations after the channel-mode messages are called only by a parser that tracks
    controller state (KXMIDIParser::setTrackControllerState): data entry with the selected
    parameter number, and the controllers MIDI itself gives names to. Controllers 0-13 are
    14-bit (their low 7 bits come with controllers 32-45), so their operations get the combined
    value 0-16383; every other named controller gets its 7-bit value.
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

    /** A 14-bit controller (0-13) that has no operation of its own (3 and 9). */
    virtual void handleController14Bit (int32_t /*channel*/, int32_t /*controller*/, double /*value*/) {}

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

    /** Data entry (6 and 38): the 14-bit value for the selected parameter number. */
    virtual void handleNRPN (int32_t /*channel*/, int32_t /*parameter*/, double /*value*/) {}
    virtual void handleRPN (int32_t /*channel*/, int32_t /*parameter*/, double /*value*/) {}

    // 14-bit controllers: value 0-16383.
    virtual void handleBankSelect (int32_t /*channel*/, double /*value*/) {}         // 0
    virtual void handleModulationWheel (int32_t /*channel*/, double /*value*/) {}    // 1
    virtual void handleBreathController (int32_t /*channel*/, double /*value*/) {}   // 2
    virtual void handleFootController (int32_t /*channel*/, double /*value*/) {}     // 4
    virtual void handlePortamentoTime (int32_t /*channel*/, double /*value*/) {}     // 5
    virtual void handleChannelVolume (int32_t /*channel*/, double /*value*/) {}      // 7
    virtual void handleBalance (int32_t /*channel*/, double /*value*/) {}            // 8
    virtual void handlePan (int32_t /*channel*/, double /*value*/) {}                // 10
    virtual void handleExpression (int32_t /*channel*/, double /*value*/) {}         // 11
    virtual void handleEffectControl1 (int32_t /*channel*/, double /*value*/) {}     // 12
    virtual void handleEffectControl2 (int32_t /*channel*/, double /*value*/) {}     // 13

    // 7-bit controllers: value 0-127.
    /** General purpose controllers 1-4 (16-19) and 5-8 (80-83). */
    virtual void handleGeneralPurpose (int32_t /*channel*/, int32_t /*number*/, double /*value*/) {}
    virtual void handleSustainPedal (int32_t /*channel*/, double /*value*/) {}       // 64
    virtual void handlePortamentoSwitch (int32_t /*channel*/, double /*value*/) {}   // 65
    virtual void handleSostenutoPedal (int32_t /*channel*/, double /*value*/) {}     // 66
    virtual void handleSoftPedal (int32_t /*channel*/, double /*value*/) {}          // 67
    virtual void handleLegatoFootswitch (int32_t /*channel*/, double /*value*/) {}   // 68
    virtual void handleHold2 (int32_t /*channel*/, double /*value*/) {}              // 69
    virtual void handleSoundVariation (int32_t /*channel*/, double /*value*/) {}     // 70
    virtual void handleTimbre (int32_t /*channel*/, double /*value*/) {}             // 71
    virtual void handleReleaseTime (int32_t /*channel*/, double /*value*/) {}        // 72
    virtual void handleAttackTime (int32_t /*channel*/, double /*value*/) {}         // 73
    virtual void handleBrightness (int32_t /*channel*/, double /*value*/) {}         // 74
    virtual void handleDecayTime (int32_t /*channel*/, double /*value*/) {}          // 75
    virtual void handleVibratoRate (int32_t /*channel*/, double /*value*/) {}        // 76
    virtual void handleVibratoDepth (int32_t /*channel*/, double /*value*/) {}       // 77
    virtual void handleVibratoDelay (int32_t /*channel*/, double /*value*/) {}       // 78
    virtual void handleSoundController10 (int32_t /*channel*/, double /*value*/) {}  // 79
    virtual void handlePortamentoControl (int32_t /*channel*/, double /*note*/) {}   // 84

    /** Effects 1-5 depth (91-95). */
    virtual void handleEffectsDepth (int32_t /*channel*/, int32_t /*number*/, double /*value*/) {}
};
