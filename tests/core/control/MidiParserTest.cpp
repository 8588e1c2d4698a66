/*
 * Checks how raw MIDI bytes become handler calls, and how devices reach parsers through the device
 * manager. A recording handler turns calls into lines of text, so a test feeds bytes to a
 * KXMIDIParser and compares the lines with the expected ones. The manager tests use two
 * FakeMidiBackend objects on one Shared state: the manager owns one, while the test plugs, unplugs
 * and sends through the other. The last test lets two device threads deliver while a third adds
 * and removes receivers.
 */
#include "core/control/midi/KXMIDIParser.h"
#include "core/control/midi/KXMidiDeviceManager.h"
#include "tests/core/control/FakeMidiBackend.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
/** Writes each handler call as one line of text. */
class MidiRecordingHandler : public KXMIDIMessageHandler
{
public:
    // Kept in order of arrival over all channels. Tests compare the whole list, so an extra,
    // missing or swapped call fails them.
    std::vector<std::string> calls;
    // Not owned, and null unless a test sets it. It can only be set after construction, because
    // the parser takes the handler in its own constructor.
    KXMIDIParser* parser = nullptr;
    // Gets one entry per note-on, and only while parser is set.
    std::vector<std::string> portNames;

    void add (std::string text) { calls.push_back (std::move (text)); }
    // Values arrive as doubles, but the expected strings rely on whole numbers printing without a
    // fraction: 64.0 must read "64".
    static std::string n (double v) { return juce::String (v).toStdString(); }

    void handleClock() override { add ("clock"); }
    void handleTick() override { add ("tick"); }
    void handleStart() override { add ("start"); }
    void handleContinue() override { add ("continue"); }
    void handleStop() override { add ("stop"); }
    void handleActiveSensing() override { add ("sensing"); }
    void handleSystemReset() override { add ("reset"); }
    void handleTuneRequest() override { add ("tune"); }
    void handleNoteOff (int32_t c, double note, double v) override { add ("noteOff " + std::to_string (c) + " " + n (note) + " " + n (v)); }
    // Asks for the port name inside the call, because during delivery it names the device that
    // sent the message. Asked afterwards, the parser may name another one, such as the input
    // connected last.
    void handleNoteOn (int32_t c, double note, double v) override
    {
        add ("noteOn " + std::to_string (c) + " " + n (note) + " " + n (v));
        if (parser != nullptr)
            portNames.push_back (parser->getPortName());
    }
    void handlePolyPressure (int32_t c, double note, double p) override { add ("poly " + std::to_string (c) + " " + n (note) + " " + n (p)); }
    void handleController (int32_t c, int32_t cc, double v) override { add ("cc " + std::to_string (c) + " " + std::to_string (cc) + " " + n (v)); }
    void handleProgramChange (int32_t c, int32_t p) override { add ("program " + std::to_string (c) + " " + std::to_string (p)); }
    void handleChannelPressure (int32_t c, double p) override { add ("pressure " + std::to_string (c) + " " + n (p)); }
    void handlePitchBend (int32_t c, double v) override { add ("bend " + std::to_string (c) + " " + n (v)); }
    // The count leaves out the 0xF0 and 0xF7 framing: F0 7E 00 F7 arrives as two bytes and is
    // written "sysex 2 7e 0". Hex digits are not padded, so a zero byte reads "0". An empty
    // message still gives "sysex 0".
    void handleSysEx (int32_t count, const uint8_t* bytes) override
    {
        std::string text = "sysex " + std::to_string (count);
        for (int32_t i = 0; i < count; ++i)
            text += " " + juce::String::toHexString (bytes[i]).toStdString();
        add (text);
    }
    void handleNRPNIncrement (int32_t c, int32_t p) override { add ("nrpn+ " + std::to_string (c) + " " + std::to_string (p)); }
    void handleNRPNDecrement (int32_t c, int32_t p) override { add ("nrpn- " + std::to_string (c) + " " + std::to_string (p)); }
    void handleRPNIncrement (int32_t c, int32_t p) override { add ("rpn+ " + std::to_string (c) + " " + std::to_string (p)); }
    void handleRPNDecrement (int32_t c, int32_t p) override { add ("rpn- " + std::to_string (c) + " " + std::to_string (p)); }
    void handleAllSoundOff (int32_t c) override { add ("allSoundOff " + std::to_string (c)); }
    void handleResetAllControllers (int32_t c) override { add ("resetControllers " + std::to_string (c)); }
    void handleLocalControl (int32_t c, double v) override { add ("local " + std::to_string (c) + " " + n (v)); }
    void handleAllNotesOff (int32_t c) override { add ("allNotesOff " + std::to_string (c)); }
    void handleOmniOff (int32_t c) override { add ("omniOff " + std::to_string (c)); }
    void handleOmniOn (int32_t c) override { add ("omniOn " + std::to_string (c)); }
    void handleMonoOn (int32_t c) override { add ("monoOn " + std::to_string (c)); }
    void handlePolyOn (int32_t c) override { add ("polyOn " + std::to_string (c)); }

    // In these tests the handlers from here down are reached only with controller tracking on. For
    // the three combined kinds the value joins two 7-bit halves, so it runs from 0 to 16383.
    void handleController14Bit (int32_t c, int32_t cc, double v) override { add ("cc14 " + std::to_string (c) + " " + std::to_string (cc) + " " + n (v)); }
    void handleNRPN (int32_t c, int32_t p, double v) override { add ("nrpn " + std::to_string (c) + " " + std::to_string (p) + " " + n (v)); }
    void handleRPN (int32_t c, int32_t p, double v) override { add ("rpn " + std::to_string (c) + " " + std::to_string (p) + " " + n (v)); }
    // The index counts from 1 over two separate controller ranges: 16 to 19 give 1 to 4, and 80 to
    // 83 go on with 5 to 8.
    void handleGeneralPurpose (int32_t c, int32_t i, double v) override { add ("generalPurpose " + std::to_string (c) + " " + std::to_string (i) + " " + n (v)); }
    void handleEffectsDepth (int32_t c, int32_t i, double v) override { add ("effectsDepth " + std::to_string (c) + " " + std::to_string (i) + " " + n (v)); }

    // Common format for the handlers that carry just a channel and a value: name, channel, value.
    // The names are free text of this test and must match the expected tables letter by letter.
    void named (const char* name, int32_t c, double v) { add (std::string (name) + " " + std::to_string (c) + " " + n (v)); }
    void handleBankSelect (int32_t c, double v) override { named ("bankSelect", c, v); }
    void handleModulationWheel (int32_t c, double v) override { named ("modulation", c, v); }
    void handleBreathController (int32_t c, double v) override { named ("breath", c, v); }
    void handleFootController (int32_t c, double v) override { named ("foot", c, v); }
    void handlePortamentoTime (int32_t c, double v) override { named ("portamentoTime", c, v); }
    void handleChannelVolume (int32_t c, double v) override { named ("volume", c, v); }
    void handleBalance (int32_t c, double v) override { named ("balance", c, v); }
    void handlePan (int32_t c, double v) override { named ("pan", c, v); }
    void handleExpression (int32_t c, double v) override { named ("expression", c, v); }
    void handleEffectControl1 (int32_t c, double v) override { named ("effect1", c, v); }
    void handleEffectControl2 (int32_t c, double v) override { named ("effect2", c, v); }
    void handleSustainPedal (int32_t c, double v) override { named ("sustain", c, v); }
    void handlePortamentoSwitch (int32_t c, double v) override { named ("portamento", c, v); }
    void handleSostenutoPedal (int32_t c, double v) override { named ("sostenuto", c, v); }
    void handleSoftPedal (int32_t c, double v) override { named ("soft", c, v); }
    void handleLegatoFootswitch (int32_t c, double v) override { named ("legato", c, v); }
    void handleHold2 (int32_t c, double v) override { named ("hold2", c, v); }
    void handleSoundVariation (int32_t c, double v) override { named ("variation", c, v); }
    void handleTimbre (int32_t c, double v) override { named ("timbre", c, v); }
    void handleReleaseTime (int32_t c, double v) override { named ("release", c, v); }
    void handleAttackTime (int32_t c, double v) override { named ("attack", c, v); }
    void handleBrightness (int32_t c, double v) override { named ("brightness", c, v); }
    void handleDecayTime (int32_t c, double v) override { named ("decay", c, v); }
    void handleVibratoRate (int32_t c, double v) override { named ("vibratoRate", c, v); }
    void handleVibratoDepth (int32_t c, double v) override { named ("vibratoDepth", c, v); }
    void handleVibratoDelay (int32_t c, double v) override { named ("vibratoDelay", c, v); }
    void handleSoundController10 (int32_t c, double v) override { named ("sound10", c, v); }
    void handlePortamentoControl (int32_t c, double v) override { named ("portamentoControl", c, v); }
};

// One row of the status table: the bytes of a single parseBytes call, the parser setting, and the
// calls that must follow.
struct StatusCase
{
    std::vector<uint8_t> bytes;
    // Passed to setPassRawControllers. It matters for controller messages; the other rows simply
    // use true.
    bool raw;
    // An empty list means that the handler must not be called at all.
    std::vector<std::string> expected;
};

// Builds a new handler and parser for each row, so no state passes from one row to the next.
// Controller tracking is not switched on here, which is why controller 7 comes out as a plain "cc"
// even with raw false.
std::vector<std::string> parse (const StatusCase& c)
{
    MidiRecordingHandler handler;
    KXMIDIParser parser (&handler);
    parser.setPassRawControllers (c.raw);
    parser.parseBytes (c.bytes.data(), c.bytes.size());
    return handler.calls;
}
} // namespace

// Sends one message per row and compares everything the handler saw. Channels are zero-based,
// taken from the low four bits of the status byte: 0xDF is channel 15.
TEST (MidiParser, StatusByteTable)
{
    // Pitch bend sends its low seven bits first: 00 40 is 0 + 64 * 128 = 8192, and 7F 7F is 127 +
    // 127 * 128 = 16383. Controllers 120 to 127 give their mode call in both settings; raw only
    // adds a "cc" line before it. Controllers 96 and 97 with nothing selected report parameter
    // 16383, both halves being 127. Of the system exclusive rows that start with 7F, only the one
    // continuing with 01 01 after the device byte is dropped as time code.
    const std::vector<StatusCase> cases {
        { { 0x80, 60, 33 }, true, { "noteOff 0 60 33" } },
        { { 0x99, 36, 100 }, true, { "noteOn 9 36 100" } },          // channel 10 arrives as 9
        { { 0x90, 60, 0 }, true, { "noteOff 0 60 64" } },            // velocity 0 releases with 64
        { { 0xA3, 61, 12 }, true, { "poly 3 61 12" } },
        { { 0xB1, 7, 100 }, true, { "cc 1 7 100" } },
        { { 0xB1, 7, 100 }, false, { "cc 1 7 100" } },
        { { 0xC2, 5 }, true, { "program 2 5" } },
        { { 0xDF, 90 }, true, { "pressure 15 90" } },
        { { 0xE0, 0x7F, 0x7F }, true, { "bend 0 16383" } },
        { { 0xE0, 0x00, 0x40 }, true, { "bend 0 8192" } },
        { { 0xF8 }, true, { "clock" } },
        { { 0xF9 }, true, { "tick" } },
        { { 0xFA }, true, { "start" } },
        { { 0xFB }, true, { "continue" } },
        { { 0xFC }, true, { "stop" } },
        { { 0xFE }, true, { "sensing" } },
        { { 0xFF }, true, { "reset" } },
        { { 0xF6 }, true, { "tune" } },
        { { 0xF1, 0x23 }, true, {} },                               // time-code quarter frame
        { { 0xF2, 1, 2 }, true, {} },
        { { 0xF0, 0x7E, 0x00, 0xF7 }, true, { "sysex 2 7e 0" } },
        { { 0xF0, 0x7F, 0x10, 0x01, 0x01, 0, 0, 0, 0, 0xF7 }, true, {} }, // universal time code
        { { 0xF0, 0x7F, 0x10, 0x02, 0xF7 }, true, { "sysex 3 7f 10 2" } },
        { { 0xF0, 0x7F, 0x01, 0xF7 }, true, { "sysex 2 7f 1" } },        // too short to be time code
        { { 0xF0, 0xF7 }, true, { "sysex 0" } },
        // Channel-mode controllers and data increments are consumed, after a raw copy.
        { { 0xB0, 120, 0 }, true, { "cc 0 120 0", "allSoundOff 0" } },
        { { 0xB0, 121, 0 }, false, { "resetControllers 0" } },
        { { 0xB0, 122, 127 }, false, { "local 0 127" } },
        { { 0xB0, 123, 0 }, false, { "allNotesOff 0" } },
        { { 0xB0, 124, 0 }, false, { "omniOff 0" } },
        { { 0xB0, 125, 0 }, false, { "omniOn 0" } },
        { { 0xB0, 126, 1 }, false, { "monoOn 0" } },
        { { 0xB0, 127, 0 }, false, { "polyOn 0" } },
        { { 0xB4, 96, 1 }, true, { "cc 4 96 1", "rpn+ 4 16383" } },
        { { 0xB4, 97, 1 }, false, { "rpn- 4 16383" } },
        // Truncated and stray bytes reach nobody.
        { { 0x90, 60 }, true, {} },
        { { 0xC0 }, true, {} },
        { { 0x45, 0x10 }, true, {} },
    };

    // The failure text prints the first byte, so every row needs at least one.
    for (const auto& c : cases)
        EXPECT_EQ (parse (c), c.expected) << "first byte " << juce::String::toHexString (c.bytes[0]) << " raw " << c.raw;
}

// Runs whole message sequences through one parser, since the result of a message depends on those
// before it. Controllers 0 to 31 carry the high half and the same number plus 32 the low half.
// After 1=0x40 the value is 64 * 128 = 8192; 33=0x05 makes it 8197; 1=0x01 replaces only the high
// half and keeps the 5, giving 128 + 5 = 133.
TEST (MidiParser, TracksControllerStatePerChannel)
{
    using Messages = std::vector<std::vector<uint8_t>>;

    // Unlike a StatusCase, the messages here share one parser and go in one parseBytes call each,
    // in order.
    struct Sequence
    {
        // Printed when the sequence fails, as the byte lists alone are hard to tell apart.
        const char* what;
        Messages messages;
        std::vector<std::string> expected;
    };

    // Selecting a parameter produces no call; only data entry and increments do. Controllers 99
    // and 98 with 1 and 2 select NRPN 1 * 128 + 2 = 130, and 6=0x40 then reports 8192 for it. In
    // the increment row, 99=0 switches from RPN to NRPN and sets just the high half. The low half
    // starts at 127, so the decrement names parameter 127 and not 0.
    const std::vector<Sequence> sequences {
        { "14-bit controller: high byte, then low byte, then high byte again",
          { { 0xB0, 1, 0x40 }, { 0xB0, 33, 0x05 }, { 0xB0, 1, 0x01 } },
          { "modulation 0 8192", "modulation 0 8197", "modulation 0 133" } },
        { "low byte first keeps the high byte at 0",
          { { 0xB2, 39, 0x7F }, { 0xB2, 7, 0x7F } },
          { "volume 2 127", "volume 2 16383" } },
        { "every named 14-bit controller, and the unnamed ones",
          { { 0xB0, 0, 1 }, { 0xB0, 2, 1 }, { 0xB0, 3, 1 }, { 0xB0, 4, 1 }, { 0xB0, 5, 1 }, { 0xB0, 8, 1 },
            { 0xB0, 9, 1 }, { 0xB0, 10, 1 }, { 0xB0, 11, 1 }, { 0xB0, 12, 1 }, { 0xB0, 45, 2 } },
          { "bankSelect 0 128", "breath 0 128", "cc14 0 3 128", "foot 0 128", "portamentoTime 0 128", "balance 0 128",
            "cc14 0 9 128", "pan 0 128", "expression 0 128", "effect1 0 128", "effect2 0 2" } },
        { "channels keep their own values",
          { { 0xB0, 10, 0x10 }, { 0xB1, 42, 0x01 }, { 0xB0, 42, 0x02 } },
          { "pan 0 2048", "pan 1 1", "pan 0 2050" } },
        { "NRPN selected by 99/98, data entry 6/38 reported with it",
          { { 0xB3, 99, 0x01 }, { 0xB3, 98, 0x02 }, { 0xB3, 6, 0x40 }, { 0xB3, 38, 0x03 } },
          { "nrpn 3 130 8192", "nrpn 3 130 8195" } },
        { "RPN selected by 101/100; data increments follow the selection",
          { { 0xB0, 101, 0 }, { 0xB0, 100, 0 }, { 0xB0, 6, 2 }, { 0xB0, 96, 0 }, { 0xB0, 99, 0 }, { 0xB0, 97, 0 } },
          { "rpn 0 0 256", "rpn+ 0 0", "nrpn- 0 127" } },
        { "data entry before any selection goes to the null RPN",
          { { 0xB5, 6, 1 } },
          { "rpn 5 16383 128" } },
        { "the other channel's selection is its own",
          { { 0xB0, 99, 0 }, { 0xB0, 98, 5 }, { 0xB1, 6, 1 }, { 0xB0, 6, 1 } },
          { "rpn 1 16383 128", "nrpn 0 5 128" } },
        { "121 clears every channel's state",
          { { 0xB0, 1, 0x40 }, { 0xB4, 99, 0 }, { 0xB4, 98, 1 }, { 0xB9, 121, 0 }, { 0xB0, 33, 1 }, { 0xB4, 38, 1 } },
          { "modulation 0 8192", "resetControllers 9", "modulation 0 1", "rpn 4 16383 1" } },
        { "7-bit named controllers",
          { { 0xB0, 64, 127 }, { 0xB0, 65, 1 }, { 0xB0, 66, 2 }, { 0xB0, 67, 3 }, { 0xB0, 68, 4 }, { 0xB0, 69, 5 },
            { 0xB0, 70, 6 }, { 0xB0, 71, 7 }, { 0xB0, 72, 8 }, { 0xB0, 73, 9 }, { 0xB0, 74, 10 }, { 0xB0, 75, 11 },
            { 0xB0, 76, 12 }, { 0xB0, 77, 13 }, { 0xB0, 78, 14 }, { 0xB0, 79, 15 }, { 0xB0, 84, 60 } },
          { "sustain 0 127", "portamento 0 1", "sostenuto 0 2", "soft 0 3", "legato 0 4", "hold2 0 5",
            "variation 0 6", "timbre 0 7", "release 0 8", "attack 0 9", "brightness 0 10", "decay 0 11",
            "vibratoRate 0 12", "vibratoDepth 0 13", "vibratoDelay 0 14", "sound10 0 15", "portamentoControl 0 60" } },
        { "numbered groups",
          { { 0xB0, 16, 1 }, { 0xB0, 19, 2 }, { 0xB0, 80, 3 }, { 0xB0, 83, 4 }, { 0xB0, 91, 5 }, { 0xB0, 95, 6 } },
          { "generalPurpose 0 1 1", "generalPurpose 0 4 2", "generalPurpose 0 5 3", "generalPurpose 0 8 4",
            "effectsDepth 0 1 5", "effectsDepth 0 5 6" } },
        { "controllers without a meaning go out as they are",
          { { 0xB0, 14, 1 }, { 0xB0, 46, 2 }, { 0xB0, 85, 3 }, { 0xB0, 102, 4 } },
          { "cc 0 14 1", "cc 0 46 2", "cc 0 85 3", "cc 0 102 4" } },
    };

    // Each sequence starts with a new parser, because a half value or selection left from the
    // previous row would change the results. The row for controller 121 shows how far a reset
    // reaches: sent on channel 9, it also clears the 0x40 on channel 0, so the later low half
    // reads 1 and not 8193, and it returns channel 4 to the null RPN.
    for (const auto& sequence : sequences)
    {
        MidiRecordingHandler handler;
        KXMIDIParser parser (&handler);
        // Must come before the first message; otherwise the early controllers would go out as
        // plain "cc" calls and leave no state behind.
        parser.setTrackControllerState (true);
        for (const auto& bytes : sequence.messages)
            parser.parseBytes (bytes.data(), bytes.size());
        EXPECT_EQ (handler.calls, sequence.expected) << sequence.what;
    }

    // Raw delivery wins: tracked controllers are delivered raw and decode nothing.
    MidiRecordingHandler handler;
    KXMIDIParser parser (&handler);
    parser.setTrackControllerState (true);
    parser.setPassRawControllers (true);
    for (const auto& bytes : Messages { { 0xB0, 1, 0x40 }, { 0xB0, 99, 0 }, { 0xB0, 6, 1 } })
        parser.parseBytes (bytes.data(), bytes.size());
    // The value stays the single data byte, 64 and not 8192, and neither the selection by 99 nor
    // the data entry by 6 makes an "nrpn" or "rpn" call.
    EXPECT_EQ (handler.calls, (std::vector<std::string> { "cc 0 1 64", "cc 0 99 0", "cc 0 6 1" }));
}

// A parser may exist without a handler: a complete note-on is then dropped without a crash. The
// same object shows the port name reported before any manager has connected the parser.
TEST (MidiParser, NoHandlerParsesNothing)
{
    KXMIDIParser parser (nullptr);
    const uint8_t bytes[] { 0x90, 60, 100 };
    parser.parseBytes (bytes, sizeof (bytes));
    EXPECT_EQ (parser.getPortName(), "<unknown>");
}

//==============================================================================
class MidiDeviceManagerTest : public ::testing::Test
{
protected:
    // State common to both backends. It has to be declared before fake, whose initialiser uses it,
    // as members are built in order of declaration.
    std::shared_ptr<KXTest::FakeMidiBackend::Shared> shared = std::make_shared<KXTest::FakeMidiBackend::Shared>();
    // The test's own handle on the devices. What it plugs in is seen by the manager's backend at
    // the next refresh.
    KXTest::FakeMidiBackend fake { shared };
};

// Devices plugged in before the manager is built still do not show up until refreshDevices runs.
// Until then the menu holds just its two fixed entries.
TEST_F (MidiDeviceManagerTest, PortMenuNamesListDevicesAfterRefresh)
{
    fake.plugIn ("Keys", "hw:1");
    fake.plugIn ("Pads", "hw:2");
    KXMidiDeviceManager manager (std::make_unique<KXTest::FakeMidiBackend> (shared));
    EXPECT_EQ (manager.getPortMenuNames(), (std::vector<std::string> { "Not Connected", "-" }));
    manager.refreshDevices();
    EXPECT_EQ (manager.getPortMenuNames(), (std::vector<std::string> { "Not Connected", "-", "Keys", "Pads" }));
    // Takes a device index, not a menu position: "Pads" is input 1 but menu entry 3, because of
    // the two entries in front. An index outside the list gives an empty string, including 2, the
    // first one past the end.
    EXPECT_EQ (manager.getInputName (1), "Pads");
    EXPECT_EQ (manager.getInputName (2), "");
    EXPECT_EQ (manager.getInputName (-1), "");
}

// Adding a receiver is a lasting request, not a one-time connection. The manager remembers it
// while no device exists, and a later refresh connects it to the devices it finds.
TEST_F (MidiDeviceManagerTest, ReceiverAddedWithoutDevicesIsConnectedByRefresh)
{
    KXMidiDeviceManager manager (std::make_unique<KXTest::FakeMidiBackend> (shared));
    MidiRecordingHandler handler;
    KXMIDIParser parser (&handler);
    handler.parser = &parser;

    EXPECT_TRUE (manager.addReceiver (&parser));
    // Success above means that the receiver was accepted. The parser learns its manager only once
    // an input is connected, so a null manager here is not an error.
    EXPECT_EQ (parser.getManager(), nullptr);
    EXPECT_EQ (shared->opens, 0);

    fake.plugIn ("Keys", "hw:1");
    fake.plugIn ("Pads", "hw:2");
    manager.refreshDevices();
    EXPECT_EQ (parser.getManager(), &manager);
    EXPECT_EQ (parser.getInputIndex(), 1);            // the last input connected
    EXPECT_EQ (parser.getPortName(), "Pads");

    ASSERT_TRUE (fake.send ("hw:1", { 0x90, 60, 100 }));
    ASSERT_TRUE (fake.send ("hw:2", { 0x91, 61, 101 }));
    EXPECT_EQ (handler.calls, (std::vector<std::string> { "noteOn 0 60 100", "noteOn 1 61 101" }));
    // Both devices feed the same parser, and its port name follows the sender during each call,
    // although getPortName gave "Pads" outside one.
    EXPECT_EQ (handler.portNames, (std::vector<std::string> { "Keys", "Pads" }));

    // A second refresh opens nothing again and delivers once.
    manager.refreshDevices();
    // One open for each device, both from the first refresh. The single call counted below shows
    // that the receiver was not attached to the input a second time either.
    EXPECT_EQ (shared->opens, 2);
    handler.calls.clear();
    fake.send ("hw:1", { 0x90, 60, 100 });
    EXPECT_EQ (handler.calls.size(), 1u);

    manager.removeReceiver (&parser);
    handler.calls.clear();
    fake.send ("hw:1", { 0x90, 60, 100 });
    EXPECT_TRUE (handler.calls.empty());
    EXPECT_TRUE (manager.isInputOpen ("hw:1")); // inputs stay open
}

// Tries the ways in which connecting to one chosen input can fail, then one that works on the same
// parser. The null handler does no harm, since nothing is sent.
TEST_F (MidiDeviceManagerTest, ConnectReceiverFailures)
{
    fake.plugIn ("Keys", "hw:1");
    fake.plugIn ("Broken", "hw:9");
    // The device stays in the list and keeps index 1, but opening it fails.
    shared->unopenable.push_back ("hw:9");
    KXMidiDeviceManager manager (std::make_unique<KXTest::FakeMidiBackend> (shared));
    manager.refreshDevices();
    KXMIDIParser parser (nullptr);

    // With two devices the valid indexes are 0 and 1, so -1 and 2 miss on either side. The third
    // call has a valid index and fails on opening.
    EXPECT_FALSE (manager.connectReceiver (-1, &parser));
    EXPECT_FALSE (manager.connectReceiver (2, &parser));
    EXPECT_FALSE (manager.connectReceiver (1, &parser));
    // A failed attempt must leave the parser unattached, with no half-made link to the manager.
    EXPECT_EQ (parser.getManager(), nullptr);
    EXPECT_TRUE (manager.connectReceiver (0, &parser));
    EXPECT_EQ (parser.getInputIndex(), 0);
    manager.removeReceiver (&parser);
}

// Follows one receiver through unplugging, reordering and replugging. Inputs are matched by
// identifier, as list positions change: "hw:2" starts at index 1 and moves to 0 when "hw:1" goes.
TEST_F (MidiDeviceManagerTest, HotPlugKeepsReceiversOnTheirDevices)
{
    fake.plugIn ("Keys", "hw:1");
    fake.plugIn ("Pads", "hw:2");
    KXMidiDeviceManager manager (std::make_unique<KXTest::FakeMidiBackend> (shared));
    manager.refreshDevices();

    MidiRecordingHandler handler;
    KXMIDIParser parser (&handler);
    handler.parser = &parser;
    manager.addReceiver (&parser);

    // Keys goes away: Pads moves to index 0, and its open input is reused, not replaced.
    fake.unplug ("hw:1");
    manager.refreshDevices();
    EXPECT_FALSE (manager.isInputOpen ("hw:1"));
    EXPECT_TRUE (manager.isInputOpen ("hw:2"));
    // Still the two opens from connecting Keys and Pads; a third would mean that the refresh had
    // reopened Pads.
    EXPECT_EQ (shared->opens, 2);
    // False because no open input takes the message, so the handler records nothing for it.
    EXPECT_FALSE (fake.send ("hw:1", { 0x90, 1, 1 }));
    ASSERT_TRUE (fake.send ("hw:2", { 0x90, 2, 2 }));
    EXPECT_EQ (handler.portNames, (std::vector<std::string> { "Pads" }));

    // A new device takes index 0's old place before Keys comes back under its identifier.
    fake.unplug ("hw:2");
    // No refresh runs between these changes, so the manager sees just the final list: Drums, Pads,
    // Keys.
    fake.plugIn ("Drums", "hw:3");
    fake.plugIn ("Pads", "hw:2");
    fake.plugIn ("Keys", "hw:1");
    manager.refreshDevices();
    handler.calls.clear();
    handler.portNames.clear();
    // Sends in an order unlike the list order, so a name looked up by a stale index would show.
    // Drums is reached without another addReceiver call: the refresh connected the known receiver
    // to it.
    for (const char* id : { "hw:1", "hw:2", "hw:3" })
        ASSERT_TRUE (fake.send (id, { 0x90, 3, 3 })) << id;
    EXPECT_EQ (handler.portNames, (std::vector<std::string> { "Keys", "Pads", "Drums" }));
    EXPECT_EQ (handler.calls.size(), 3u);       // no device delivers twice
    manager.removeReceiver (&parser);
}

// Leaves out removeReceiver on purpose, so that the parser's destructor has to do the detaching.
TEST_F (MidiDeviceManagerTest, ParserDestructorLeavesTheManager)
{
    fake.plugIn ("Keys", "hw:1");
    KXMidiDeviceManager manager (std::make_unique<KXTest::FakeMidiBackend> (shared));
    manager.refreshDevices();
    {
        // The handler is declared first and so destroyed last; the parser never holds a pointer to
        // a dead handler.
        MidiRecordingHandler handler;
        KXMIDIParser parser (&handler);
        manager.addReceiver (&parser);
    }
    // Delivering to a destroyed parser would crash here (and under the sanitizers).
    EXPECT_TRUE (fake.send ("hw:1", { 0x90, 60, 100 }));
}

//==============================================================================
namespace
{
// Counts note-ons and detects overlapping calls. A second thread entering between the increment
// and the decrement could raise inside to 2, and maxInside would keep that.
class CountingHandler : public KXMIDIMessageHandler
{
public:
    std::atomic<int> notes { 0 };
    int inside = 0;       // not atomic: two threads inside at once is what TSan must not see
    // Stays at 1 when calls come strictly one after another. It is read after the threads have
    // been joined.
    int maxInside = 0;
    void handleNoteOn (int32_t, double, double) override
    {
        ++inside;
        maxInside = std::max (maxInside, inside);
        ++notes;
        --inside;
    }
};
} // namespace

// Two threads send without pause while a third adds and removes receivers and refreshes the list.
// One receiver stays for the whole run, to show that it keeps getting notes and that its calls
// never overlap, even with two devices feeding it.
TEST (MidiDeviceManagerThreads, DevicesDeliverWhileReceiversComeAndGo)
{
    auto shared = std::make_shared<KXTest::FakeMidiBackend::Shared>();
    KXTest::FakeMidiBackend fake (shared);
    fake.plugIn ("Keys", "hw:1");
    fake.plugIn ("Pads", "hw:2");
    KXMidiDeviceManager manager (std::make_unique<KXTest::FakeMidiBackend> (shared));
    manager.refreshDevices();

    CountingHandler stayingHandler;
    KXMIDIParser staying (&stayingHandler);
    manager.addReceiver (&staying);

    std::atomic<bool> stop { false };
    std::vector<std::thread> devices;
    // The identifier is captured by value, because the loop variable changes and ends while the
    // thread is still running.
    for (const char* id : { "hw:1", "hw:2" })
        devices.emplace_back ([&, id] {
            // Sends at least 100 messages even if stop is set early, and goes on for as long as
            // the churn lasts.
            for (int sent = 0; sent < 100 || ! stop; ++sent)
                KXTest::FakeMidiBackend::send (*shared, id, { 0x90, 60, 100 });
        });
    std::thread churn ([&] {
        for (int i = 0; i < 200; ++i)
        {
            // Handler and parser live for one pass. A delivery still running after removeReceiver
            // had returned would reach objects about to be destroyed.
            CountingHandler handler;
            KXMIDIParser parser (&handler);
            manager.addReceiver (&parser);
            // Four refreshes in all, at passes 0, 50, 100 and 150, while both devices are sending.
            if (i % 50 == 0)
                manager.refreshDevices();
            manager.removeReceiver (&parser);
        }
    });
    // The order matters: the device threads run until stop is set, so joining them first would
    // wait for ever.
    churn.join();
    stop = true;
    for (auto& t : devices)
        t.join();
    EXPECT_GT (stayingHandler.notes.load(), 0);
    EXPECT_EQ (stayingHandler.maxInside, 1);
    manager.removeReceiver (&staying);
}
