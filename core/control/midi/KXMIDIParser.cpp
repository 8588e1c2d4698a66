/*
 * Turns raw MIDI bytes into calls on one handler. receiveMidiMessage locks, notes the source and
 * passes the message through parseMessage to parseBytes, which switches on the status byte;
 * control changes go on to parseController, system messages to parseSystemMessage. With tracking
 * on and raw passing off, trackController merges controller halves and parameter selections into
 * the channel's entry in mChannels, and reportNamedController picks the handler operation.
 * parseBytes takes no lock, so a direct caller must keep it apart from running deliveries.
 */
#include "core/control/midi/KXMIDIParser.h"

#include "core/control/midi/KXMidiDeviceManager.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <utility>

KXMIDIParser::KXMIDIParser (KXMIDIMessageHandler* handler) : mHandler (handler) {}

// removeReceiver waits until a running delivery has finished, so the members are still alive for
// it. For the same reason a parser must not be destroyed from a handler call made by an input:
// that thread would wait for itself.
KXMIDIParser::~KXMIDIParser()
{
    if (auto* manager = mManager.load())
        manager->removeReceiver (this);
}

void KXMIDIParser::attach (KXMidiDeviceManager* manager, int32_t inputIndex)
{
    mManager = manager;
    mInputIndex = inputIndex;
}

void KXMIDIParser::receiveMidiMessage (const KXMidiDeviceInfo& source, const juce::MidiMessage& message)
{
    // Held for the whole parse, handler calls included. The mutex is not recursive, so a handler
    // must not feed this parser through receiveMidiMessage again.
    std::lock_guard lock (mParseMutex);
    mSource = &source;
    // The id is published after mSource and withdrawn before mSource is cleared, so getPortName
    // finds the source valid whenever the id matches.
    mParsingThread = std::this_thread::get_id();
    parseMessage (message);
    mParsingThread = std::thread::id();
    mSource = nullptr;
}

// On the delivering thread this answers without asking the manager. removeReceiver holds the
// manager's mutex while it waits for deliveries to end, so taking that mutex from a delivery could
// deadlock.
std::string KXMIDIParser::getPortName() const
{
    // Only the parsing thread may look at the source; it is the thread that set it.
    if (mParsingThread.load() == std::this_thread::get_id() && mSource != nullptr)
        return mSource->name;

    auto* manager = mManager.load();
    if (manager == nullptr)
        return "<unknown>";
    return manager->getInputName (mInputIndex.load());
}

void KXMIDIParser::parseMessage (const juce::MidiMessage& message)
{
    parseBytes (message.getRawData(), (size_t) std::max (0, message.getRawDataSize()));
}

void KXMIDIParser::parseBytes (const uint8_t* data, size_t size)
{
    if (mHandler == nullptr || data == nullptr || size == 0)
        return;

    const uint8_t status = data[0];
    const int32_t channel = status & 0x0F;
    const auto byte = [&] (size_t i) { return (int32_t) (data[i] & 0x7F); };

    switch (status & 0xF0)
    {
        case 0x80:
            if (size >= 3)
                mHandler->handleNoteOff (channel, byte (1), byte (2));
            break;
        case 0x90:
            if (size < 3)
                break;
            // Note-on with velocity 0 means note-off in MIDI and carries no release velocity, so
            // the middle value 64 is reported: 90 3C 00 becomes handleNoteOff (0, 60, 64).
            if (byte (2) == 0)
                mHandler->handleNoteOff (channel, byte (1), 64.0);
            else
                mHandler->handleNoteOn (channel, byte (1), byte (2));
            break;
        case 0xA0:
            if (size >= 3)
                mHandler->handlePolyPressure (channel, byte (1), byte (2));
            break;
        case 0xB0:
            if (size >= 3)
                parseController (channel, byte (1), byte (2));
            break;
        case 0xC0:
            if (size >= 2)
                mHandler->handleProgramChange (channel, byte (1));
            break;
        case 0xD0:
            if (size >= 2)
                mHandler->handleChannelPressure (channel, byte (1));
            break;
        case 0xE0:
            // The low seven bits come first: E0 00 40 gives 0 | (64 << 7) = 8192, the centre
            // position.
            if (size >= 3)
                mHandler->handlePitchBend (channel, byte (1) | (byte (2) << 7));
            break;
        case 0xF0:
            parseSystemMessage (data, size);
            break;
        default:
            break; // a data byte where a status byte belongs
    }
}

void KXMIDIParser::parseController (int32_t channel, int32_t controller, int32_t value)
{
    // Read once so that both tests below agree. If the flag changed between two reads, a message
    // could be delivered twice or not at all.
    const bool raw = mPassRawControllers.load();
    if (raw)
        mHandler->handleController (channel, controller, value);

    auto& state = mChannels[(size_t) channel];
    switch (controller)
    {
        // Increments and decrements are reported without tracking too, but only trackController
        // stores a selection; before one is made, they go out as RPN 16383.
        case 96:
            if (state.nrpnSelected)
                mHandler->handleNRPNIncrement (channel, state.nrpn);
            else
                mHandler->handleRPNIncrement (channel, state.rpn);
            return;
        case 97:
            if (state.nrpnSelected)
                mHandler->handleNRPNDecrement (channel, state.nrpn);
            else
                mHandler->handleRPNDecrement (channel, state.rpn);
            return;
        case 120: mHandler->handleAllSoundOff (channel); return;
        case 121:
            clearControllerState();
            mHandler->handleResetAllControllers (channel);
            return;
        case 122: mHandler->handleLocalControl (channel, value); return;
        case 123: mHandler->handleAllNotesOff (channel); return;
        case 124: mHandler->handleOmniOff (channel); return;
        case 125: mHandler->handleOmniOn (channel); return;
        case 126: mHandler->handleMonoOn (channel); return;
        case 127: mHandler->handlePolyOn (channel); return;
        default: break;
    }

    // handleController already had this message. Returning here also skips trackController, so
    // controller halves and parameter selections sent while raw passing is on are not stored.
    if (raw)
        return;

    if (mTrackControllerState.load() && trackController (channel, controller, value))
        return;

    mHandler->handleController (channel, controller, value);
}

// Returns true when the message was used up, including a parameter selection, which calls no
// handler operation; false sends parseController on to the plain handleController.
bool KXMIDIParser::trackController (int32_t channel, int32_t controller, int32_t value)
{
    constexpr int32_t kLowBits = 0x7F;
    constexpr int32_t kHighBits = 0x3F80;
    // Each half replaces only its own seven bits. From the initial 16383, controller 99 with value
    // 1 gives (1 << 7) | 127 = 255, then 98 with value 8 gives 128 | 8 = 136.
    const auto setHigh = [value] (int32_t& word) { word = (value << 7) | (word & kLowBits); };
    const auto setLow = [value] (int32_t& word) { word = (word & kHighBits) | value; };

    auto& state = mChannels[(size_t) channel];

    if (controller < 14 || (controller >= 32 && controller < 46))
    {
        // Controllers 32-45 are the low halves of 0-13, so 39 belongs to 7. Each half is reported
        // at once with the other as stored: starting from 0, controller 7 with 100 reports 12800,
        // then 39 with 5 reports 12805.
        const int32_t number = controller < 14 ? controller : controller - 32;
        auto& word = state.controllers[(size_t) number];
        if (controller < 14)
            setHigh (word);
        else
            setLow (word);

        // Number 6 is data entry and goes to the parameter kind selected last. The result of
        // reportNamedController can be ignored, as it handles all the other numbers from 0 to 13.
        if (number != 6)
            reportNamedController (channel, number, word);
        else if (state.nrpnSelected)
            mHandler->handleNRPN (channel, state.nrpn, word);
        else
            mHandler->handleRPN (channel, state.rpn, word);
        return true;
    }

    switch (controller)
    {
        case 99: setHigh (state.nrpn); state.nrpnSelected = true; return true;
        case 98: setLow (state.nrpn); state.nrpnSelected = true; return true;
        case 101: setHigh (state.rpn); state.nrpnSelected = false; return true;
        case 100: setLow (state.rpn); state.nrpnSelected = false; return true;
        default: return reportNamedController (channel, controller, value);
    }
}

bool KXMIDIParser::reportNamedController (int32_t channel, int32_t controller, double value)
{
    using Operation = void (KXMIDIMessageHandler::*) (int32_t, double);
    using H = KXMIDIMessageHandler;

    // The controllers with an operation of their own, by number; 0-13 carry 14-bit values.
    static constexpr std::array<std::pair<int32_t, Operation>, 28> kNamed { {
        { 0, &H::handleBankSelect }, { 1, &H::handleModulationWheel }, { 2, &H::handleBreathController },
        { 4, &H::handleFootController }, { 5, &H::handlePortamentoTime }, { 7, &H::handleChannelVolume },
        { 8, &H::handleBalance }, { 10, &H::handlePan }, { 11, &H::handleExpression },
        { 12, &H::handleEffectControl1 }, { 13, &H::handleEffectControl2 },
        { 64, &H::handleSustainPedal }, { 65, &H::handlePortamentoSwitch }, { 66, &H::handleSostenutoPedal },
        { 67, &H::handleSoftPedal }, { 68, &H::handleLegatoFootswitch }, { 69, &H::handleHold2 },
        { 70, &H::handleSoundVariation }, { 71, &H::handleTimbre }, { 72, &H::handleReleaseTime },
        { 73, &H::handleAttackTime }, { 74, &H::handleBrightness }, { 75, &H::handleDecayTime },
        { 76, &H::handleVibratoRate }, { 77, &H::handleVibratoDepth }, { 78, &H::handleVibratoDelay },
        { 79, &H::handleSoundController10 }, { 84, &H::handlePortamentoControl },
    } };

    for (const auto& [number, operation] : kNamed)
    {
        if (number == controller)
        {
            (mHandler->*operation) (channel, value);
            return true;
        }
    }

    // The groups are numbered from 1: controller 16 becomes 1, 80 becomes 5 and 91 becomes 1.
    if (controller == 3 || controller == 9)
        mHandler->handleController14Bit (channel, controller, value);
    else if (controller >= 16 && controller <= 19)
        mHandler->handleGeneralPurpose (channel, controller - 15, value);
    else if (controller >= 80 && controller <= 83)
        mHandler->handleGeneralPurpose (channel, controller - 75, value);
    else if (controller >= 91 && controller <= 95)
        mHandler->handleEffectsDepth (channel, controller - 90, value);
    else
        return false;

    return true;
}

void KXMIDIParser::parseSystemMessage (const uint8_t* data, size_t size)
{
    switch (data[0])
    {
        case 0xF8: mHandler->handleClock(); return;
        case 0xF9: mHandler->handleTick(); return;
        case 0xFA: mHandler->handleStart(); return;
        case 0xFB: mHandler->handleContinue(); return;
        case 0xFC: mHandler->handleStop(); return;
        case 0xFE: mHandler->handleActiveSensing(); return;
        case 0xFF: mHandler->handleSystemReset(); return;
        case 0xF6: mHandler->handleTuneRequest(); return;
        case 0xF0: break;
        default: return; // other system common messages (time-code quarter frames, ...)
    }

    // The payload lies between 0xF0 and a closing 0xF7; a message without the closing byte
    // keeps everything after 0xF0.
    size_t count = size - 1;
    // F0 7E 01 F7 has size 4, so count is 3 and then 2. For F0 alone or F0 F7 it ends at 0, and
    // handleSysEx is still called, with no bytes to read.
    if (count > 0 && data[size - 1] == 0xF7)
        --count;
    const uint8_t* bytes = data + 1;

    // Universal real-time time code (7F <device> 01 ...) is not control input. The length is
    // checked first: a short message must not be read past its end.
    if (count >= 3 && bytes[0] == 0x7F && bytes[2] == 0x01)
        return;

    mHandler->handleSysEx ((int32_t) count, bytes);
}

void KXMIDIParser::clearControllerState()
{
    for (auto& state : mChannels)
        state = ChannelState {};
}
