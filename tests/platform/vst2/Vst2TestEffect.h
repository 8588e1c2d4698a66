/*
 * A test creates a TestEffect with hostCallback as its master. What the effect asks of the host
 * then collects in the FakeHost returned by host(), while what the host asks of the effect leaves
 * its traces in the effect's public members, so both directions can be checked without a real
 * host. TestEditor reports its own end through a bool supplied by its creator.
 */
#pragma once

// A small effect on our VST2 base classes and a host callback that records what reaches it,
// shared by the VST2 layer tests.
#include "platform/vst2/AEffEditor.h"
#include "platform/vst2/AudioEffectX.h"

#include <array>
#include <map>
#include <string>
#include <vector>

namespace Vst2Test
{
struct HostCall
{
    int opcode;
    int index;
    VstIntPtr value;
    // The bare pointer as passed; what it pointed to may be gone once the call has returned.
    void* ptr;
    float opt;
    float parameterSeen; // the effect's value of `index` while the host handled the call
};

/** What the fake host answers and what it saw. Reset by each fixture. */
struct FakeHost
{
    std::vector<HostCall> calls;
    // The VST2 way of writing version 2.4.
    VstIntPtr version = 2400;
    // When false, a request for the time is answered with 0, as by a host without a transport.
    bool givesTime = true;
    VstTimeInfo time {};
    // Answers by question; a name missing here is answered with 0.
    std::map<std::string, VstIntPtr> canDo;
    std::vector<std::string> canDoAsked;

    std::vector<HostCall> callsWith (int opcode) const;
};

FakeHost& host();

VstIntPtr hostCallback (AEffect* effect, int opcode, int index, VstIntPtr value, void* ptr, float opt);

class TestEditor : public AEffEditor
{
public:
    // The bool is written in the destructor, so it has to outlive the editor.
    explicit TestEditor (AudioEffect* effect, bool* deleted) : AEffEditor (effect), mDeleted (deleted) {}
    ~TestEditor() override;

    bool getRect (ERect** rect) override;
    bool open (void* parentWindow) override;

    // An ERect runs top, left, bottom, right: 400 wide and 300 high.
    ERect mRect { 0, 0, 300, 400 };

private:
    bool* mDeleted;
};

class TestEffect : public AudioEffectX
{
public:
    static constexpr int kNumParams = 3;
    static constexpr int kNumPrograms = 2;
    static constexpr VstInt32 kUniqueId = 0x4B587432; // 'KXt2'

    explicit TestEffect (audioMasterCallback master);
    ~TestEffect() override;

    // These four only count, without calling the base class, so a test can tell a missing call
    // from a doubled one.
    void open() override { ++mOpened; }
    void close() override { ++mClosed; }
    void suspend() override { ++mSuspended; }
    void resume() override { ++mResumed; }

    void processReplacing (float** inputs, float** outputs, VstInt32 frames) override;

    void setParameter (VstInt32 index, float value) override;
    float getParameter (VstInt32 index) override;
    void getParameterName (VstInt32 index, char* text) override;
    void getParameterLabel (VstInt32 index, char* text) override;
    void getParameterDisplay (VstInt32 index, char* text) override;
    bool canParameterBeAutomated (VstInt32 index) override;
    bool string2parameter (VstInt32 index, const char* text) override;
    void getProgramName (char* name) override;

    VstInt32 getChunk (void** data, bool isPreset) override;
    VstInt32 setChunk (void* data, VstInt32 byteSize, bool isPreset) override;

    bool setSpeakerArrangement (VstSpeakerArrangement* input, VstSpeakerArrangement* output) override;
    bool getSpeakerArrangement (VstSpeakerArrangement** input, VstSpeakerArrangement** output) override;
    bool getParameterProperties (VstInt32 index, KXVST2::VstParameterProperties* properties) override;
    bool setBypass (bool onOff) override;
    bool getEffectName (char* name) override;
    bool getVendorString (char* text) override;
    bool getProductString (char* text) override;
    VstIntPtr vendorSpecific (VstInt32 index, VstIntPtr value, void* ptr, float opt) override;
    VstInt32 canDo (const char* text) override;
    VstInt32 getGetTailSize() override { return 4410; }

    /** A knob drag of the editor: begin, one automated value, end. */
    void gesture (VstInt32 index, float value);

    // Gain, Mix and Mode by index. This array is also the chunk, so its size and order are the
    // saved format.
    std::array<float, kNumParams> mValues { 0.5f, 0.0f, 1.0f };
    int mOpened = 0, mClosed = 0, mSuspended = 0, mResumed = 0;
    bool mBypassed = false;
    bool mLastChunkWasPreset = false;
    VstSpeakerArrangement* mInput = nullptr;
    VstSpeakerArrangement* mOutput = nullptr;
    // Empty until the first vendorSpecific call that does not throw; then index, value, pointer
    // and the float times 1000.
    std::vector<VstIntPtr> mVendorCall;
    bool mEditorDeleted = false;
    // Static, because it has to be readable after the effect is gone.
    static bool sDestroyed;
};

AudioEffect* createTestEffect (audioMasterCallback master);
} // namespace Vst2Test
