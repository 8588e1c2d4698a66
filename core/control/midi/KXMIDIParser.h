#pragma once

#include "core/control/midi/IKXMidiReceiver.h"
#include "core/control/midi/KXMIDIMessageHandler.h"

#include <array>
#include <atomic>
#include <mutex>
#include <thread>

/** Decodes raw MIDI messages into calls of one KXMIDIMessageHandler.

    A parser is registered with every input of its manager, and each input delivers on its own
    thread: parses are therefore serialised by the parser, so the handler never runs on two
    threads at once and the parse state is never shared between them.
*/
class KXMIDIParser : public IKXMidiReceiver
{
public:
    /** handler may be null (nothing is decoded); it must outlive the parser's registration. */
    explicit KXMIDIParser (KXMIDIMessageHandler* handler);

    /** Leaves every input of the manager it is attached to. */
    ~KXMIDIParser() override;

    void attach (KXMidiDeviceManager* manager, int32_t inputIndex) override;
    void receiveMidiMessage (const KXMidiDeviceInfo& source, const juce::MidiMessage& message) override;
    std::string getPortName() const override;

    /** Every control change goes to handleController before anything else (off at first). */
    void setPassRawControllers (bool passRaw) { mPassRawControllers = passRaw; }

    /** Whether control changes (when not delivered raw) are decoded with the state of their
        channel: 14-bit controllers, the selected NRPN or RPN with its data entry, and the
        named controllers (off at first). */
    void setTrackControllerState (bool track) { mTrackControllerState = track; }

    /** Decodes message into handler calls. */
    void parseMessage (const juce::MidiMessage& message);

    /** Decodes raw bytes (a status byte and its data); short messages are dropped. */
    void parseBytes (const uint8_t* data, size_t size);

    KXMidiDeviceManager* getManager() const { return mManager.load(); }
    int32_t getInputIndex() const { return mInputIndex.load(); }

    /** The parameter number that data increments and decrements of a channel address until a
        parameter is selected (the "null" number). */
    static constexpr int32_t kNullParameterNumber = 0x3FFF;

private:
    struct ChannelState
    {
        std::array<int32_t, 14> controllers {};
        int32_t nrpn = kNullParameterNumber;
        int32_t rpn = kNullParameterNumber;
        bool nrpnSelected = false;
    };

    void parseController (int32_t channel, int32_t controller, int32_t value);
    bool trackController (int32_t channel, int32_t controller, int32_t value);
    bool reportNamedController (int32_t channel, int32_t controller, double value);
    void parseSystemMessage (const uint8_t* data, size_t size);
    void clearControllerState();

    std::atomic<KXMidiDeviceManager*> mManager { nullptr };
    std::atomic<int32_t> mInputIndex { -1 };
    KXMIDIMessageHandler* const mHandler;

    std::mutex mParseMutex;
    const KXMidiDeviceInfo* mSource = nullptr;
    std::atomic<std::thread::id> mParsingThread {};

    std::atomic<bool> mPassRawControllers { false };
    std::atomic<bool> mTrackControllerState { false };
    std::array<ChannelState, 16> mChannels {};
};
