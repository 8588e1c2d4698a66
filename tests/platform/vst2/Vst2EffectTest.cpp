// Drives a small effect on our VST2 base classes the way a host does: only through the effect
// record's entry points, with a host callback that records what reaches it.
#include "platform/vst2/KXVSTPluginMain.h"
#include "tests/platform/vst2/Vst2TestEffect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

using namespace Vst2Test;

namespace
{
// The arrangement as hosts declare it: eight speakers inline.
struct HostArrangement
{
    // The members have to keep the order and types of VstSpeakerArrangement's own, because get()
    // only reinterprets the address and converts nothing.
    int type;
    int numChannels;
    VstSpeakerProperties speakers[8];

    VstSpeakerArrangement* get() { return reinterpret_cast<VstSpeakerArrangement*> (this); }
};

// Builds an arrangement with recognisable speakers: types count from 1 and names from "spk0", so
// the second speaker has type 2 and the name "spk1". The channel count must not exceed 8, the size
// of the inline array; speakers beyond the count stay zero.
HostArrangement makeArrangement (int type, int channels)
{
    HostArrangement arrangement {};
    arrangement.type = type;
    arrangement.numChannels = channels;
    for (int i = 0; i < channels; ++i)
    {
        arrangement.speakers[i].type = i + 1;
        std::snprintf (arrangement.speakers[i].name, sizeof (arrangement.speakers[i].name), "spk%d", i);
    }
    return arrangement;
}

class Vst2EffectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The fake host is shared by all tests, so it is reset before the effect is created and
        // can call it.
        host() = FakeHost {};
        mRecord = KX::runVSTPluginMain (hostCallback, createTestEffect);
        ASSERT_NE (mRecord, nullptr);
        // Creating the effect already asks the host for its version. Dropping that call lets the
        // tests count theirs from zero.
        host().calls.clear();
    }

    void TearDown() override
    {
        // effClose deletes the effect, and the record must not be used afterwards. A test that
        // closes the effect itself therefore sets mRecord to null, which also covers a SetUp that
        // got no record.
        if (mRecord != nullptr)
            dispatch (effClose);
    }

    VstIntPtr dispatch (int opcode, int index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f)
    {
        return mRecord->dispatcher (mRecord, opcode, index, value, ptr, opt);
    }

    // For looking at what the calls did; never for calling.
    TestEffect& effect() { return *dynamic_cast<TestEffect*> (static_cast<AudioEffect*> (mRecord->object)); }

    // Sends a text opcode with a buffer of its own and returns what the effect wrote, up to the
    // first null character. The opcode's numeric answer goes to result when the caller wants it.
    std::string text (int opcode, int index = 0, VstIntPtr* result = nullptr)
    {
        char buffer[128];
        // The fill makes an untouched buffer visible: an empty text can only come back if a
        // terminator was really written at the front.
        std::memset (buffer, 'x', sizeof (buffer));
        const auto answer = dispatch (opcode, index, 0, buffer);
        if (result != nullptr)
            *result = answer;
        return buffer;
    }

    AEffect* mRecord = nullptr;
};
} // namespace

//==============================================================================
TEST_F (Vst2EffectTest, RecordCarriesMagicCountsFlagsIdAndDelay)
{
    unsigned char magic[4];
    // The raw bytes are compared as well as the number: 0x56737450 is stored lowest byte first, as
    // 50 74 73 56, which reads "PtsV".
    std::memcpy (magic, mRecord, 4);
    EXPECT_EQ (std::string (reinterpret_cast<char*> (magic), 4), "PtsV"); // 'VstP', little-endian
    EXPECT_EQ (mRecord->magic, 0x56737450);
    EXPECT_EQ (mRecord->numPrograms, TestEffect::kNumPrograms);
    EXPECT_EQ (mRecord->numParams, TestEffect::kNumParams);
    EXPECT_EQ (mRecord->numInputs, 2);
    EXPECT_EQ (mRecord->numOutputs, 2);
    EXPECT_EQ (mRecord->flags, effFlagsCanReplacing | effFlagsProgramChunks);
    // Pins the numeric value besides the names: 0x10 for replacing plus 0x20 for chunks. Hosts
    // read these bits from the binary record, so a changed constant would break them even if the
    // line above still held.
    EXPECT_EQ (mRecord->flags, 0x30);
    EXPECT_EQ (mRecord->uniqueID, TestEffect::kUniqueId);
    EXPECT_EQ (mRecord->initialDelay, 64);
    // The record's object is an untyped pointer that effect() reads back as AudioEffect*. It must
    // hold the address of exactly that base, which need not equal the address of the derived
    // object.
    EXPECT_EQ (mRecord->object, static_cast<AudioEffect*> (&effect()));
    EXPECT_NE (mRecord->processReplacing, nullptr);
    EXPECT_NE (mRecord->process, nullptr);
    EXPECT_EQ (mRecord->processDoubleReplacing, nullptr);
    EXPECT_EQ (mRecord->flags & effFlagsCanDoubleReplacing, 0);
}

// The host only sees the record, so a setter that kept its value in the effect alone would go
// unnoticed by it. Both flags set at creation are taken away here, which brings the flags from
// 0x30 to 0.
TEST_F (Vst2EffectTest, RecordSettersReachTheRecord)
{
    effect().setNumParams (7);
    effect().setNumInputs (1);
    effect().setNumOutputs (1);
    effect().setInitialDelay (300);
    effect().programsAreChunks (false);
    effect().canProcessReplacing (false);

    EXPECT_EQ (mRecord->numParams, 7);
    EXPECT_EQ (mRecord->numInputs, 1);
    EXPECT_EQ (mRecord->numOutputs, 1);
    EXPECT_EQ (mRecord->initialDelay, 300);
    EXPECT_EQ (mRecord->flags, 0);
}

//==============================================================================
TEST (Vst2PluginMainTest, RefusesWhatCannotMakeAnEffect)
{
    host() = FakeHost {};
    EXPECT_EQ (KX::runVSTPluginMain (nullptr, createTestEffect), nullptr);
    EXPECT_EQ (KX::runVSTPluginMain (hostCallback, nullptr), nullptr);
    // A factory may fail by returning null or by throwing; both have to end as a null record,
    // because an exception must not cross into the host.
    EXPECT_EQ (KX::runVSTPluginMain (hostCallback, [] (audioMasterCallback) -> AudioEffect* { return nullptr; }), nullptr);
    EXPECT_EQ (KX::runVSTPluginMain (hostCallback, [] (audioMasterCallback) -> AudioEffect* { throw std::bad_alloc(); }),
               nullptr);

    // The factory is a working one here, so the refusal comes from the host's version answer of 0
    // alone.
    host().version = 0;
    EXPECT_EQ (KX::runVSTPluginMain (hostCallback, createTestEffect), nullptr);
}

// Stands outside the fixture because SetUp would clear the version call counted here, and TearDown
// would send effClose a second time.
TEST (Vst2PluginMainTest, EffCloseDeletesTheEffect)
{
    host() = FakeHost {};
    auto* record = KX::runVSTPluginMain (hostCallback, createTestEffect);
    ASSERT_NE (record, nullptr);
    EXPECT_EQ (host().callsWith (audioMasterVersion).size(), 1u);
    // The flag is static, as the effect can no longer be asked once it has been deleted.
    EXPECT_FALSE (TestEffect::sDestroyed);

    EXPECT_EQ (record->dispatcher (record, effClose, 0, 0, nullptr, 0.0f), 1);
    EXPECT_TRUE (TestEffect::sDestroyed);
}

//==============================================================================
TEST_F (Vst2EffectTest, DispatcherOpcodeTable)
{
    // One dispatcher call with its expected answer; what names the row when the comparison fails.
    struct Case
    {
        const char* what;
        int opcode;
        int index;
        VstIntPtr value;
        VstIntPtr expected;
    };

    // The rows run in order on one effect and build on each other. Program 1 is selected, then
    // kNumPrograms (one past the last) and -1 are tried, and the later query still has to answer
    // 1. Setting a program answers 0 whether or not it took effect, so only the query can tell.
    const Case cases[] = {
        { "vst version", effGetVstVersion, 0, 0, 2400 },
        { "vendor version", effGetVendorVersion, 0, 0, 0 },
        { "category unknown without synth flag", effGetPlugCategory, 0, 0, kPlugCategUnknown },
        { "automatable", effCanBeAutomated, 0, 0, 1 },
        { "not automatable", effCanBeAutomated, 2, 0, 0 },
        { "tail size (52)", 52, 0, 0, 4410 },
        { "bypass on (44)", 44, 0, 1, 1 },
        { "program at start", effGetProgram, 0, 0, 0 },
        { "set program 1", effSetProgram, 0, 1, 0 },
        { "program 1", effGetProgram, 0, 0, 1 },
        { "program beyond count ignored", effSetProgram, 0, TestEffect::kNumPrograms, 0 },
        { "negative program ignored", effSetProgram, 0, -1, 0 },
        { "program still 1", effGetProgram, 0, 0, 1 },
        { "open", effOpen, 0, 0, 0 },
        { "resume", effMainsChanged, 0, 1, 0 },
        { "suspend", effMainsChanged, 0, 0, 0 },
        { "no editor: rect", effEditGetRect, 0, 0, 0 },
        { "no editor: open", effEditOpen, 0, 0, 0 },
        { "no editor: close", effEditClose, 0, 0, 0 },
        { "unknown opcode", 9999, 0, 0, 0 },
        { "placeholder opcode of fst-dev", 100301, 0, 0, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (dispatch (c.opcode, c.index, c.value), c.expected) << c.what;

    // The answers above do not show which method was reached; these counters do. effMainsChanged
    // has to resume on value 1 and suspend on value 0, once each, and effEditClose must not be
    // taken for closing the effect.
    EXPECT_TRUE (effect().mBypassed);
    EXPECT_EQ (effect().mOpened, 1);
    EXPECT_EQ (effect().mResumed, 1);
    EXPECT_EQ (effect().mSuspended, 1);
    EXPECT_EQ (effect().mClosed, 0);
    // Switching bypass off answers 1 just as switching it on did: the answer says that the call
    // was handled, not what the state is now.
    EXPECT_EQ (dispatch (44, 0, 0), 1);
    EXPECT_FALSE (effect().mBypassed);
}

TEST_F (Vst2EffectTest, TextOpcodesFillTheHostsBuffer)
{
    struct Case
    {
        int opcode;
        int index;
        const char* expected;
        VstIntPtr result;
    };

    // Moves away from program 0, so that "Program 1" below can only be the name of the current
    // program.
    dispatch (effSetProgram, 0, 1);
    const Case cases[] = {
        { effGetParamName, 1, "Mix", 0 },
        { effGetParamLabel, 0, "dB", 0 },
        { effGetParamLabel, 1, "", 0 }, // nothing written: the host still gets an empty text
        { effGetParamDisplay, 0, "0.50", 0 },
        { effGetProgramName, 0, "Program 1", 0 },
        { effGetEffectName, 0, "Test DI", 1 },
        { effGetVendorString, 0, "Test Vendor", 1 },
        { effGetProductString, 0, "Test Product", 1 },
    };

    for (const auto& c : cases)
    {
        // Starts at a value that no row expects, so an answer that was never stored cannot pass
        // for 0 or 1.
        VstIntPtr result = -99;
        EXPECT_EQ (text (c.opcode, c.index, &result), c.expected) << c.opcode;
        EXPECT_EQ (result, c.result) << c.opcode;
    }
}

TEST_F (Vst2EffectTest, OpcodesWithoutTheirPointerAnswerZero)
{
    const int opcodes[] = { effGetProgramName, effSetProgramName, effGetParamLabel, effGetParamDisplay, effGetParamName,
                        effGetChunk, effSetChunk, effString2Parameter, effGetEffectName, effGetVendorString,
                        effGetProductString, effCanDo, 56 /* parameter properties */, effGetSpeakerArrangement };
    // The value 12 is the chunk size the test effect accepts elsewhere. With it, effSetChunk has
    // nothing wrong but its null pointer, and the zero cannot come from a refused size.
    for (int opcode : opcodes)
        EXPECT_EQ (dispatch (opcode, 0, 12, nullptr), 0) << opcode;
}

TEST_F (Vst2EffectTest, CanDoAnswersKeepTheirLow32Bits)
{
    struct Case
    {
        const char* text;
        VstInt32 expected;
    };
    // 0xBEEF0000 has its top bit set and is negative as a 32-bit number. The loop casts the answer
    // back to VstInt32, so only the low half counts and the upper half of a 64-bit result may be
    // filled either way.
    const Case cases[] = {
        { "bypass", 1 }, { "offline", -1 }, { "hasCockosExtensions", VstInt32 (0xBEEF0000u) }, { "sendVstEvents", 0 }
    };

    for (const auto& c : cases)
        EXPECT_EQ (VstInt32 (dispatch (effCanDo, 0, 0, const_cast<char*> (c.text))), c.expected) << c.text;

    // -1 must stay negative in the pointer-sized result, as hosts test for it.
    EXPECT_EQ (dispatch (effCanDo, 0, 0, const_cast<char*> ("offline")), -1);
}

// The four arguments have to arrive in order and unchanged. The effect's log holds integers, so
// the float shows up scaled: 0.25 is logged as 250. The answer 0xBEEF is the effect's own and has
// to come back through the dispatcher.
TEST_F (Vst2EffectTest, VendorSpecificPassesEveryArgument)
{
    char buffer[16] = {};
    EXPECT_EQ (dispatch (effVendorSpecific, 7, 2, buffer, 0.25f), 0xBEEF);
    const std::vector<VstIntPtr> expected { 7, 2, reinterpret_cast<VstIntPtr> (buffer), 250 };
    EXPECT_EQ (effect().mVendorCall, expected);
}

// The dispatcher, setParameter and getParameter are separate function pointers in the record, so
// stopping exceptions at one of them does not cover the others. An exception that escaped would
// end this test as a failure; instead the two calls with a result answer zero.
TEST_F (Vst2EffectTest, ExceptionsNeverReachTheHost)
{
    EXPECT_EQ (dispatch (effVendorSpecific, 666, 0, nullptr, 0.0f), 0);
    mRecord->setParameter (mRecord, 1, -1.0f);
    EXPECT_EQ (mRecord->getParameter (mRecord, 1), 0.0f);
}

//==============================================================================
TEST_F (Vst2EffectTest, SampleRateAndBlockSizeDefaultAndIgnoreNonsense)
{
    EXPECT_EQ (effect().getSampleRate(), 44100.0f);
    EXPECT_EQ (effect().getBlockSize(), 1024);

    // The rate travels in the float argument and the block size in value. Both are first moved off
    // their defaults, so that the checks at the end can tell an ignored call from a fall back to
    // 44100 and 1024.
    dispatch (effSetSampleRate, 0, 0, nullptr, 48000.0f);
    dispatch (effSetBlockSize, 0, 512);
    EXPECT_EQ (effect().getSampleRate(), 48000.0f);
    EXPECT_EQ (effect().getBlockSize(), 512);

    // NaN compares false with everything, so a plain test for rate <= 0 would let it through, and
    // infinity is above zero; both need a check of their own.
    for (float rate : { 0.0f, -44100.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
        dispatch (effSetSampleRate, 0, 0, nullptr, rate);
    for (VstIntPtr size : { 0, -1 })
        dispatch (effSetBlockSize, 0, size);

    EXPECT_EQ (effect().getSampleRate(), 48000.0f);
    EXPECT_EQ (effect().getBlockSize(), 512);
}

//==============================================================================
TEST_F (Vst2EffectTest, ParametersThroughTheRecord)
{
    mRecord->setParameter (mRecord, 0, 0.75f);
    EXPECT_EQ (mRecord->getParameter (mRecord, 0), 0.75f);
    EXPECT_EQ (text (effGetParamDisplay, 0), "0.75");

    // The text is an input here, although it travels in the same pointer argument that other
    // opcodes use for output. The answer 1 means the text was accepted.
    EXPECT_EQ (dispatch (effString2Parameter, 1, 0, const_cast<char*> ("0.25")), 1);
    EXPECT_EQ (mRecord->getParameter (mRecord, 1), 0.25f);
    EXPECT_TRUE (host().calls.empty()); // a host's own change is not echoed back to it
}

// The fake host notes the parameter's value at the moment it is called. Had the host been told
// first, parameterSeen would still hold the old value, and a host that reads the parameter inside
// the callback would get a stale one.
TEST_F (Vst2EffectTest, AutomatedChangeIsStoredBeforeTheHostHearsOfIt)
{
    effect().setParameterAutomated (2, 0.125f);

    ASSERT_EQ (host().calls.size(), 1u);
    const auto& call = host().calls[0];
    EXPECT_EQ (call.opcode, audioMasterAutomate);
    EXPECT_EQ (call.index, 2);
    EXPECT_EQ (call.value, 0);
    EXPECT_EQ (call.ptr, nullptr);
    EXPECT_EQ (call.opt, 0.125f);
    EXPECT_EQ (call.parameterSeen, 0.125f);
}

TEST_F (Vst2EffectTest, GestureBracketsTheAutomatedValue)
{
    effect().gesture (1, 0.5f);

    ASSERT_EQ (host().calls.size(), 3u);
    EXPECT_EQ (host().calls[0].opcode, audioMasterBeginEdit);
    EXPECT_EQ (host().calls[1].opcode, audioMasterAutomate);
    EXPECT_EQ (host().calls[2].opcode, audioMasterEndEdit);
    for (const auto& call : host().calls)
        EXPECT_EQ (call.index, 1);
    // The value at begin is still the old 0.0 and at end the new 0.5, so the change itself happens
    // inside the bracket and not before it.
    EXPECT_EQ (host().calls[0].parameterSeen, 0.0f);
    EXPECT_EQ (host().calls[2].parameterSeen, 0.5f);
    EXPECT_TRUE (effect().beginEdit (0));
    EXPECT_TRUE (effect().endEdit (0));
}

TEST_F (Vst2EffectTest, HostHearsOfNoIndexOutsideTheParameterCount)
{
    // Covers one below the range, the first index past it and one far outside. The last valid
    // index is kNumParams - 1.
    for (VstInt32 index : { -1, TestEffect::kNumParams, 1 << 20 })
    {
        effect().setParameterAutomated (index, 0.5f);
        EXPECT_FALSE (effect().beginEdit (index));
        EXPECT_FALSE (effect().endEdit (index));
    }
    EXPECT_TRUE (host().calls.empty());

    // The count is the record's: a later change of it moves the limit.
    effect().setNumParams (TestEffect::kNumParams + 1);
    // With the count raised by one, the index refused in the loop above becomes the last valid
    // one, and its call is the first to reach the host.
    EXPECT_TRUE (effect().beginEdit (TestEffect::kNumParams));
    EXPECT_EQ (host().calls.size(), 1u);
}

TEST_F (Vst2EffectTest, IoChangedAfterTheDelayIsInTheRecord)
{
    effect().setInitialDelay (128);
    EXPECT_TRUE (effect().ioChanged());

    // A single call means that setInitialDelay alone tells the host nothing. The effect has to
    // call ioChanged() after it, when the host can already read the new delay from the record.
    ASSERT_EQ (host().calls.size(), 1u);
    EXPECT_EQ (host().calls[0].opcode, 13);
    EXPECT_EQ (mRecord->initialDelay, 128);
}

TEST_F (Vst2EffectTest, TimeInfoAsksWithTheFilterAndAnswersTheHostsRecord)
{
    host().time.samplePos = 96000.0;
    host().time.tempo = 133.0;
    // The two flags are 0x200 and 0x400, together the 0x600 that the effect asks for below.
    host().time.flags = kVstPpqPosValid | kVstTempoValid;

    auto* info = effect().getTimeInfo (0x600);
    // The effect gets the host's own record and not a copy, so the pointer itself is compared.
    ASSERT_EQ (info, &host().time);
    EXPECT_EQ (info->tempo, 133.0);
    ASSERT_EQ (host().calls.size(), 1u);
    EXPECT_EQ (host().calls[0].opcode, audioMasterGetTime);
    EXPECT_EQ (host().calls[0].value, 0x600);

    // A host may have no time to give; the null must reach the caller, who has to check for it
    // before reading.
    host().givesTime = false;
    EXPECT_EQ (effect().getTimeInfo (0x600), nullptr);
}

TEST_F (Vst2EffectTest, CanHostDoPassesTheTextAndTheAnswer)
{
    host().canDo = { { "sendVstTimeInfo", 1 }, { "sizeWindow", -1 } };

    EXPECT_EQ (effect().canHostDo ("sendVstTimeInfo"), 1);
    EXPECT_EQ (effect().canHostDo ("sizeWindow"), -1);
    EXPECT_EQ (effect().canHostDo ("openFileSelector"), 0);
    // A null text is answered with 0 without asking the host, which is why the list below has
    // three entries for four calls.
    EXPECT_EQ (effect().canHostDo (nullptr), 0);

    const std::vector<std::string> asked { "sendVstTimeInfo", "sizeWindow", "openFileSelector" };
    EXPECT_EQ (host().canDoAsked, asked);
    for (const auto& call : host().calls)
        EXPECT_EQ (call.opcode, audioMasterCanDo);
}

// An effect built without a callback has to work on its own: the parameter is still stored, while
// the calls that need a host answer false, null or 0. It lives on the stack, so effClose, which
// deletes the effect, must not be sent to it.
TEST (Vst2HostlessTest, HostServicesWithoutAHostAnswerNothing)
{
    TestEffect effect (nullptr);
    effect.setParameterAutomated (0, 0.3f);
    EXPECT_EQ (effect.getParameter (0), 0.3f);
    EXPECT_FALSE (effect.beginEdit (0));
    EXPECT_FALSE (effect.endEdit (0));
    EXPECT_FALSE (effect.ioChanged());
    EXPECT_EQ (effect.getTimeInfo (0x600), nullptr);
    EXPECT_EQ (effect.canHostDo ("sendVstTimeInfo"), 0);
}

//==============================================================================
TEST_F (Vst2EffectTest, ProcessReplacingThroughTheRecord)
{
    float left[4] = { 1, 2, 3, 4 }, right[4] = { -1, -2, -3, -4 };
    float outLeft[4] = {}, outRight[4] = {};
    float* inputs[] = { left, right };
    float* outputs[] = { outLeft, outRight };

    // Parameter 0 acts as the gain: with 0.5 the last left sample 4 becomes 2.0 and the first
    // right sample -1 becomes -0.5.
    mRecord->setParameter (mRecord, 0, 0.5f);
    mRecord->processReplacing (mRecord, inputs, outputs, 4);
    EXPECT_EQ (outLeft[3], 2.0f);
    EXPECT_EQ (outRight[0], -0.5f);

    // The accumulating entry of old hosts adds nothing.
    mRecord->process (mRecord, inputs, outputs, 4);
    // Had the call added its output, this would now be 2.0 + 4 * 0.5 = 4.0.
    EXPECT_EQ (outLeft[3], 2.0f);
}

//==============================================================================
TEST_F (Vst2EffectTest, ChunkRoundTripCarriesBankOrProgramFlag)
{
    mRecord->setParameter (mRecord, 0, 0.1f);
    mRecord->setParameter (mRecord, 1, 0.2f);

    void* data = reinterpret_cast<void*> (0x1);
    // The effect hands out a pointer to its own data, so the host passes the address of a pointer
    // and gets the byte count as the answer: three floats of 4 bytes make 12. Index 0 asks for the
    // bank and 1 for the single program.
    const auto size = dispatch (effGetChunk, 0, 0, &data);
    ASSERT_EQ (size, 12);
    ASSERT_NE (data, nullptr);
    EXPECT_FALSE (effect().mLastChunkWasPreset);
    EXPECT_EQ (dispatch (effGetChunk, 1, 0, &data), 12);
    EXPECT_TRUE (effect().mLastChunkWasPreset);

    // The bytes are copied out before the parameters change, because the memory behind data is the
    // effect's and need not keep its content through later calls.
    float saved[3];
    std::memcpy (saved, data, sizeof (saved));
    EXPECT_EQ (saved[1], 0.2f);

    mRecord->setParameter (mRecord, 0, 0.9f);
    mRecord->setParameter (mRecord, 1, 0.9f);
    EXPECT_EQ (dispatch (effSetChunk, 0, 12, saved), 1);
    // The flag was left true by the second effGetChunk, so false here shows that effSetChunk
    // carries its own index.
    EXPECT_FALSE (effect().mLastChunkWasPreset);
    EXPECT_EQ (mRecord->getParameter (mRecord, 0), 0.1f);
    EXPECT_EQ (mRecord->getParameter (mRecord, 1), 0.2f);

    EXPECT_EQ (dispatch (effSetChunk, 1, 12, saved), 1);
    EXPECT_TRUE (effect().mLastChunkWasPreset);
}

TEST_F (Vst2EffectTest, ChunkSizesTheEffectCannotTakeAreRefused)
{
    float block[3] = { 0.3f, 0.3f, 0.3f };
    EXPECT_EQ (dispatch (effSetChunk, 0, 8, block), 0);                      // the effect's own refusal
    EXPECT_EQ (dispatch (effSetChunk, 0, -12, block), 0);                    // negative
    // This is 4294967308, or 2^32 + 12. Cut to 32 bits it would be 12, exactly the size the effect
    // accepts, so the range has to be checked before the value is narrowed.
    EXPECT_EQ (dispatch (effSetChunk, 0, VstIntPtr (1) << 32 | 12, block), 0); // would wrap to 12
    EXPECT_EQ (dispatch (effSetChunk, 0, 12, nullptr), 0);
    // Still the start value and not the block's 0.3: a refused chunk must leave the parameters as
    // they were.
    EXPECT_EQ (mRecord->getParameter (mRecord, 0), 0.5f);
}

namespace
{
// Adds nothing but an empty processReplacing, so what it answers to the opcodes comes from the
// base classes. It is given a host callback so that the final check for no calls means something.
struct MinimalEffect : AudioEffectX
{
    MinimalEffect() : AudioEffectX (hostCallback, 1, 1) {}
    void processReplacing (float**, float**, VstInt32) override {}
};
} // namespace

TEST (Vst2BaseAnswersTest, BaseEffectAnswersNothingItDoesNotHave)
{
    host() = FakeHost {};
    MinimalEffect effect;
    auto* record = effect.getAeffect();
    const auto dispatch = [record] (int opcode, int index, VstIntPtr value, void* ptr) {
        return record->dispatcher (record, opcode, index, value, ptr, 0.0f);
    };

    // Starts as a non-null dummy; the null expected afterwards shows that the dispatcher cleared
    // it, so a host that ignores the size 0 does not follow a stale pointer.
    void* chunk = reinterpret_cast<void*> (0x1);
    EXPECT_EQ (dispatch (effGetChunk, 0, 0, &chunk), 0);
    EXPECT_EQ (chunk, nullptr);
    float block[2] = {};
    EXPECT_EQ (dispatch (effSetChunk, 0, 8, block), 0);

    auto in = makeArrangement (kSpeakerArrStereo, 2), out = makeArrangement (kSpeakerArrStereo, 2);
    EXPECT_EQ (dispatch (effSetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr> (in.get()), out.get()), 0);
    // Both start out pointing at real arrangements for the same reason: null afterwards proves
    // they were overwritten although the opcode answered 0.
    VstSpeakerArrangement* gotIn = in.get();
    VstSpeakerArrangement* gotOut = out.get();
    EXPECT_EQ (dispatch (effGetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr> (&gotIn), &gotOut), 0);
    EXPECT_EQ (gotIn, nullptr);
    EXPECT_EQ (gotOut, nullptr);

    KXVST2::VstParameterProperties properties;
    EXPECT_EQ (dispatch (56, 0, 0, &properties), 0);

    struct Case
    {
        int opcode;
        VstIntPtr expected;
    };
    for (const auto& c : { Case { 44, 0 }, Case { 52, 0 }, Case { effCanDo, 0 }, Case { effVendorSpecific, 0 },
                           Case { effCanBeAutomated, 1 }, Case { effString2Parameter, 0 }, Case { effGetEffectName, 0 },
                           Case { effGetPlugCategory, kPlugCategUnknown }, Case { effGetVstVersion, 2400 } })
    {
        // Made anew for each case, since a text opcode may write into it and would change the
        // input of the next one.
        char buffer[64] = "x";
        EXPECT_EQ (dispatch (c.opcode, 0, 1, buffer), c.expected) << c.opcode;
    }
    EXPECT_TRUE (host().calls.empty());
}

//==============================================================================
TEST_F (Vst2EffectTest, SpeakerArrangementsTravelInValueAndPointer)
{
    auto in = makeArrangement (kSpeakerArrMono, 1);
    auto out = makeArrangement (kSpeakerArrMono, 1);
    // The opcode needs two pointers but has one pointer argument, so the input arrangement travels
    // as an integer in value and the output arrangement in ptr.
    EXPECT_EQ (dispatch (effSetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr> (in.get()), out.get()), 1);

    VstSpeakerArrangement* gotIn = nullptr;
    VstSpeakerArrangement* gotOut = nullptr;
    // Reading back adds one level: value and ptr now carry the addresses of the two pointers that
    // the effect fills in.
    EXPECT_EQ (dispatch (effGetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr> (&gotIn), &gotOut), 1);
    ASSERT_NE (gotIn, nullptr);
    ASSERT_NE (gotOut, nullptr);
    EXPECT_NE (gotIn, in.get()); // the effect keeps copies, not the host's records
    EXPECT_EQ (gotIn->type, kSpeakerArrMono);
    EXPECT_EQ (gotIn->numChannels, 1);
    EXPECT_STREQ (gotIn->speakers[0].name, "spk0");
    EXPECT_EQ (gotIn->speakers[0].type, 1);

    // Without an input the test effect refuses; the dispatcher passes the null through.
    EXPECT_EQ (dispatch (effSetSpeakerArrangement, 0, 0, out.get()), 0);
}

TEST_F (Vst2EffectTest, ArrangementsHaveRoomForTheInlineSpeakers)
{
    VstSpeakerArrangement* arrangement = nullptr;
    // Only one channel is asked for, yet the block has to hold the inline speakers too; the write
    // to the last of them below relies on it.
    ASSERT_TRUE (effect().allocateArrangement (&arrangement, 1));
    EXPECT_EQ (arrangement->numChannels, 1);
    EXPECT_EQ (arrangement->type, 0);
    // A host reading the classic eight inline speakers stays inside the block.
    arrangement->speakers[KXVST2::kVstInlineSpeakers - 1].type = 5;
    EXPECT_EQ (arrangement->speakers[0].type, 0);

    // A refused allocation must neither free nor replace the block the caller already has, or the
    // pointer would dangle or the block leak.
    auto* kept = arrangement;
    EXPECT_FALSE (effect().allocateArrangement (&arrangement, -1));
    EXPECT_EQ (arrangement, kept);

    EXPECT_TRUE (effect().deallocateArrangement (&arrangement));
    // Release also clears the caller's pointer, so it cannot be used or freed again by mistake.
    EXPECT_EQ (arrangement, nullptr);
    EXPECT_FALSE (effect().deallocateArrangement (nullptr));
}

TEST_F (Vst2EffectTest, MatchArrangementCopiesEverySpeaker)
{
    constexpr int kChannels = 10; // more than the inline eight
    // Ten speakers do not fit the declared type, so the size is the header up to speakers plus ten
    // entries. The zero fill gives names and unused fields defined bytes, which the memcmp below
    // needs.
    auto* source = static_cast<VstSpeakerArrangement*> (
        std::calloc (1, offsetof (VstSpeakerArrangement, speakers) + kChannels * sizeof (VstSpeakerProperties)));
    source->type = kSpeakerArrUserDefined;
    source->numChannels = kChannels;
    for (int i = 0; i < kChannels; ++i)
    {
        source->speakers[i].type = 100 + i;
        source->speakers[i].azimuth = float (i);
    }

    VstSpeakerArrangement* copy = nullptr;
    ASSERT_TRUE (effect().matchArrangement (&copy, source));
    EXPECT_EQ (copy->type, kSpeakerArrUserDefined);
    EXPECT_EQ (copy->numChannels, kChannels);
    EXPECT_EQ (std::memcmp (copy->speakers, source->speakers, kChannels * sizeof (VstSpeakerProperties)), 0);

    // Matching an arrangement to itself keeps it.
    ASSERT_TRUE (effect().matchArrangement (&copy, copy));
    // Freeing the old block before reading the source would lose the data here, as both are the
    // same. Speaker 9 has type 100 + 9 = 109 and lies beyond the inline eight, so its survival
    // shows that the whole length was kept.
    EXPECT_EQ (copy->numChannels, kChannels);
    EXPECT_EQ (copy->speakers[9].type, 109);

    auto* kept = copy;
    // The source is spoilt only after the good copy was checked. A negative count and a missing
    // source are both refused, and the earlier copy stays with the caller.
    source->numChannels = -3;
    EXPECT_FALSE (effect().matchArrangement (&copy, source));
    EXPECT_FALSE (effect().matchArrangement (&copy, nullptr));
    EXPECT_EQ (copy, kept);

    EXPECT_FALSE (effect().copySpeaker (nullptr, &source->speakers[0]));
    effect().deallocateArrangement (&copy);
    std::free (source);
}

TEST_F (Vst2EffectTest, ParameterPropertiesStartZeroed)
{
    KXVST2::VstParameterProperties properties;
    // Non-zero garbage stands for a host that does not clear its struct; a byte the dispatcher
    // leaves alone stays 0xAB and fails the checks below.
    std::memset (&properties, 0xAB, sizeof (properties));

    EXPECT_EQ (dispatch (56, 0, 0, &properties), 1);

    const auto* bytes = reinterpret_cast<const unsigned char*> (&properties);
    int32_t flags = 0;
    // Read by byte offset instead of by member name, which pins the binary layout that hosts rely
    // on: the flags take bytes 76 to 79 and the label starts at byte 12.
    std::memcpy (&flags, bytes + 76, 4);
    EXPECT_EQ (flags, 64); // can ramp
    EXPECT_STREQ (reinterpret_cast<const char*> (bytes + 12), "Gain");
    // "Gain" and its terminator take 5 bytes from offset 12, so the zeros have to begin at byte
    // 17. The flags are the one later field that is not zero and are left out.
    for (size_t i = 12 + 5; i < sizeof (properties); ++i)
    {
        if (i < 76 || i >= 80)
        {
            EXPECT_EQ (bytes[i], 0) << "byte " << i;
        }
    }
    for (size_t i = 0; i < 12; ++i)
        EXPECT_EQ (bytes[i], 0) << "byte " << i;
}

//==============================================================================
TEST_F (Vst2EffectTest, EditorOpensClosesAndAnswersItsRect)
{
    // Lives in the test and not in the editor, so it can still be read once the editor is gone.
    bool deleted = false;
    auto* editor = new TestEditor (&effect(), &deleted);
    effect().setEditor (editor);
    // setEditor has to raise the editor flag in the record as well, and leave the other two flags
    // standing.
    EXPECT_EQ (mRecord->flags, effFlagsHasEditor | effFlagsCanReplacing | effFlagsProgramChunks);
    EXPECT_EQ (effect().getEditor(), editor);
    EXPECT_EQ (editor->getEffect(), &effect());

    ERect* rect = nullptr;
    EXPECT_EQ (dispatch (effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE (rect, nullptr);
    EXPECT_EQ (rect->bottom, 300);
    EXPECT_EQ (rect->right, 400);
    EXPECT_EQ (dispatch (effEditGetRect, 0, 0, nullptr), 0);

    // A made-up window handle that is stored and compared here, not drawn into.
    auto* parent = reinterpret_cast<void*> (0x4200001);
    EXPECT_FALSE (editor->isOpen());
    EXPECT_EQ (dispatch (effEditOpen, 0, 0, parent), 1);
    EXPECT_TRUE (editor->isOpen());
    EXPECT_EQ (editor->getSystemWindow(), parent);

    EXPECT_EQ (dispatch (effEditClose), 1);
    EXPECT_FALSE (editor->isOpen());
    EXPECT_EQ (editor->getSystemWindow(), nullptr);

    // effClose deletes the effect and the editor it owns.
    dispatch (effClose);
    // Keeps TearDown from sending effClose to a record that was deleted with its effect.
    mRecord = nullptr;
    EXPECT_TRUE (deleted);
}

TEST_F (Vst2EffectTest, DetachedEditorIsNotTheEffectsAnyMore)
{
    bool deleted = false;
    auto* editor = new TestEditor (&effect(), &deleted);
    effect().setEditor (editor);
    // Detaching takes back the flag and the ownership: effClose below leaves the editor alive, and
    // the test has to delete it itself.
    effect().setEditor (nullptr);

    EXPECT_EQ (mRecord->flags & effFlagsHasEditor, 0);
    // The handle is non-null, so the answer 0 is due to the missing editor and not to a missing
    // window.
    EXPECT_EQ (dispatch (effEditOpen, 0, 0, reinterpret_cast<void*> (1)), 0);
    dispatch (effClose);
    mRecord = nullptr;
    EXPECT_FALSE (deleted);
    delete editor;
    EXPECT_TRUE (deleted);
}

TEST (Vst2EditorBaseTest, BaseEditorHasNoSizeAndDoesNotShow)
{
    AEffEditor editor;
    ERect sentinel {};
    // Points at a real rect at first, so the null afterwards shows that getRect cleared it and did
    // not merely leave it alone.
    ERect* rect = &sentinel;
    EXPECT_FALSE (editor.getRect (&rect));
    EXPECT_EQ (rect, nullptr);
    EXPECT_FALSE (editor.getRect (nullptr));
    // open() answers false because the base shows nothing, but the editor counts as open from here
    // until close(). A caller must not take the answer for the state.
    EXPECT_FALSE (editor.open (reinterpret_cast<void*> (7)));
    EXPECT_TRUE (editor.isOpen());
    editor.close();
    EXPECT_FALSE (editor.isOpen());
}
