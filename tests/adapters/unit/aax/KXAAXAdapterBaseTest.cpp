// The generic AAX adapter base and its mix-in: parameter objects built from a descriptor table,
// access by four-character code, the neutral answers without objects, and the cached state chunk.
#include "adapters/aax/QRAAdapter_AAX_CEffectParameters.h"
#include "core/presets/KXGenericPreset.h"
#include "core/support/KXCodes.h"
#include "platform/aax/AAX_CChunkDataParser.h"
#include "tests/platform/aax/harness/AAXHarnessAutomation.h"
#include "tests/platform/aax/harness/AAXHarnessController.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace
{
// The position in the list is the parameter's value, so 2.0 shows as "Hard". The closing null
// marks the end, as no count is passed along.
const char* const kModeNames[] = { "Soft", "Mid", "Hard", nullptr };

// Builds one table row. The trailing defaults describe a plain row without unit, names, display
// scale or curve, so a row spells out only what sets it apart.
KXParameterDescriptor row (const char* name, uint32_t id, double minValue, double maxValue, double defaultValue, uint32_t taper,
                           double step, const char* unit = "", uint32_t unitType = 0, const char* const* names = nullptr,
                           double scale = 1.0, double curve = 0.0)
{
    // The empty braces zero every field first, so a descriptor field that is not assigned below is
    // zero rather than indeterminate.
    KXParameterDescriptor d {};
    d.name = name;
    d.valueNames = names;
    d.unit = unit;
    d.minValue = minValue;
    d.maxValue = maxValue;
    d.defaultValue = defaultValue;
    d.taper = taper;
    d.step = step;
    d.scale = scale;
    d.id = id;
    d.automatable = true;
    d.unitType = unitType;
    d.extraValue = curve;
    return d;
}

// A row's position is its descriptor index, and the tests rely on it: 'mbyp' must stay at 0 and
// 'odd ' at 8. The last row's taper, 9, is the unknown one that gets no parameter object.
const KXParameterDescriptor kRows[] = {
    row ("Master Bypass", KXFourCC ("mbyp"), 0.0, 1.0, 0.0, kKXTaperStepped, 1.0),
    row ("Mode", KXFourCC ("mode"), 0.0, 2.0, 1.0, kKXTaperStepped, 1.0, "", 0, kModeNames),
    row ("Count", KXFourCC ("cnt "), 1.0, 8.0, 2.0, kKXTaperStepped, 1.0),
    row ("Steps", KXFourCC ("stps"), 0.0, 10.0, 5.0, kKXTaperLinear, 1.0),
    row ("Gain", KXFourCC ("gain"), -12.0, 12.0, 0.0, kKXTaperLinear, 0.01, "dB", 13),
    row ("Mix", KXFourCC ("mix "), 0.0, 100.0, 50.0, kKXTaperLinear, 0.01, "%", 4),
    row ("Freq", KXFourCC ("freq"), 20.0, 20000.0, 1000.0, kKXTaperLogarithmic, 0.01, "Hz", 8),
    row ("Attack", KXFourCC ("attk"), 0.0, 1.0, 0.01, kKXTaperLogarithmic1000, 0.01, "s", 0, nullptr, 1000.0, 2.0),
    row ("Odd", KXFourCC ("odd "), 0.0, 1.0, 0.0, 9, 0.01),
};
constexpr int32_t kRowCount = static_cast<int32_t> (std::size (kRows));

// Two entries stand against the three states TableEffect requests, so the third state has no row
// here.
const KXParameterSetAuxEntry kAux[] = {
    { "Input", KXFourCC ("inpt"), {} },
    { "Output", KXFourCC ("outp"), {} },
};

class TableEffect : public QRAAdapter_AAX_CEffectParameters
{
public:
    // The tables are set before Initialize, which builds the parameter objects from them. The aux
    // table has static lifetime, and so do the rows when kRows is passed.
    TableEffect (const KXParameterDescriptor* rows, int32_t count)
    {
        setDescriptorTable (rows, count);
        setAuxEntryTable (kAux, 2);
        setRequestedAuxStateCount (3);
    }
};

TEST (KXAAXAdapterBase, MixInAnswersNeutrallyWithoutParameterObjects)
{
    KXEffectParameters mixIn;
    TableEffect effect (nullptr, 0);

    // The bare mix-in and an adapter with an empty table that was never initialised must give the
    // same answers, so both run through one list of checks.
    for (KXEffectParameters* p : { &mixIn, static_cast<KXEffectParameters*> (&effect) })
    {
        EXPECT_EQ (0.0, p->getParameterValueByCode (KXFourCC ("driv")));
        EXPECT_EQ (0.0, p->getParameterValueByCode (KXFourCC ("mbyp")));
        EXPECT_EQ (0.0, p->getParameterValueByIndex (0));
        EXPECT_EQ (0.0f, p->getParameterValueByIndexAsFloat (3));
        // Writes, touches and releases without an object must be silently ignored; the reads after
        // them still give 0.0 and no bypass.
        p->setParameterValueByCode (KXFourCC ("driv"), 3.0);
        p->setParameterValueByCode (KXFourCC ("mbyp"), 1.0);
        p->touchParameterByCode (KXFourCC ("driv"));
        p->releaseParameterByCode (KXFourCC ("driv"));
        EXPECT_FALSE (p->getBypass());
        EXPECT_EQ (0.0, p->getParameterValueByCode (KXFourCC ("driv")));

        // The descriptor getters' answers for a code without a row.
        const uint32_t unknown = KXFourCC ("nope");
        EXPECT_EQ (0.0, p->getParameterMinimum (unknown));
        // Minimum 0.0 and maximum 1.0 give an unknown code a usable range of width one, so a
        // caller that divides by the range does not divide by zero.
        EXPECT_EQ (1.0, p->getParameterMaximum (unknown));
        EXPECT_EQ (0.0, p->getParameterDefault (unknown));
        EXPECT_EQ (1.0, p->getParameterTaper (unknown));
        EXPECT_EQ (1.0, p->getParameterResolution (unknown));
        EXPECT_EQ (nullptr, p->getParameterValueNames (unknown));
        EXPECT_STREQ ("", p->getParameterName (unknown));
        EXPECT_EQ (nullptr, p->getParameterDescriptor (unknown));
        // 0xFFFFFFFF is the "not found" answer for indexes and ids alike, because 0 is a valid row
        // index.
        EXPECT_EQ (0xFFFFFFFFu, p->getParameterIndex (unknown));
        EXPECT_EQ (0xFFFFFFFFu, p->getParameterID (0));
        EXPECT_EQ (0xFFFFFFFFu, p->getParameterIDAt (0));
        // The effect was handed kAux, which lists 'inpt', yet before Initialize the lookup finds
        // nothing.
        EXPECT_EQ (0xFFFFFFFFu, p->findAuxStateIndex (KXFourCC ("inpt")));
        EXPECT_EQ (nullptr, p->getAuxState (0));
        EXPECT_EQ (0, p->getNumParameters());
        EXPECT_EQ (nullptr, p->getCaptureBuffers());

        // Without a table nothing can need coefficients.
        p->markDirty();
        EXPECT_FALSE (p->isDirty());

        // With no parameter maps, host and parameter indexes translate to themselves.
        EXPECT_EQ (7, p->hostIndexToParameterIndex (7));
        EXPECT_EQ (7, p->parameterIndexToHostIndex (7));
    }

    // Without a host: no packets, no formats; the rate falls back to 44.1 kHz.
    EXPECT_EQ (AAX_ERROR_NULL_OBJECT, effect.postPacket ("x", 1));
    EXPECT_EQ (0u, effect.getInputStemFormat());
    EXPECT_EQ (0, effect.getOutputChannelCount());
    // The adapter substitutes a usable rate when it has no host, while the bare mix-in reports
    // 0.0.
    EXPECT_EQ (44100.0, effect.getSampleRate());
    EXPECT_EQ (0.0, mixIn.getSampleRate());
}

TEST (KXAAXAdapterBase, MixInKeepsFlagsExclusionsAndCaptureBuffers)
{
    KXEffectParameters mixIn;
    mixIn.setFlagA (true);
    EXPECT_TRUE (mixIn.getFlagA());
    EXPECT_FALSE (mixIn.getFlagB());

    // The exclusion set here does not survive the next call: clearParameterMaps drops 'driv' and
    // leaves 'mbyp' excluded. An exclusion of one's own therefore has to be made after clearing.
    mixIn.excludeParameterId (KXFourCC ("driv"));
    mixIn.clearParameterMaps();
    EXPECT_TRUE (mixIn.isParameterIdExcluded ("mbyp"));
    EXPECT_TRUE (mixIn.isParameterCodeExcluded (KXFourCC ("mbyp")));
    EXPECT_FALSE (mixIn.isParameterIdExcluded ("driv"));
    EXPECT_FALSE (mixIn.isParameterCodeExcluded (KXFourCC ("driv")));

    mixIn.setCaptureChannels (2);
    ASSERT_NE (nullptr, mixIn.getCaptureBuffers());
    EXPECT_EQ (2, mixIn.getCaptureChannels());
    // Reads the whole block, 8708 bytes for each of the two channels, so both its extent and its
    // zero fill are checked. Setting the channel count to 0 afterwards takes the buffers away
    // again.
    const std::vector<uint8_t> buffers (mixIn.getCaptureBuffers(), mixIn.getCaptureBuffers() + 2 * 8708);
    EXPECT_EQ (std::vector<uint8_t> (2 * 8708, 0), buffers);
    mixIn.setCaptureChannels (0);
    EXPECT_EQ (nullptr, mixIn.getCaptureBuffers());

    KXGenericPreset preset;
    preset.setValue (KXFourCC ("driv"), 3.0);
    mixIn.setGenericPreset (&preset);
    // Changing the caller's preset after handing it over must not show through: the mix-in still
    // answers 3.0, so it holds a copy and the caller's object need not outlive the call.
    preset.setValue (KXFourCC ("driv"), 4.0);
    ASSERT_NE (nullptr, mixIn.getGenericPreset());
    EXPECT_EQ (3.0, mixIn.getGenericPreset()->getValue (KXFourCC ("driv")));
    mixIn.setGenericPreset (nullptr);
    EXPECT_EQ (nullptr, mixIn.getGenericPreset());
}

// An effect initialised against a stereo host, without an automation object. The controller is
// declared before the effect and so outlives it, and the destructor calls Uninitialize while both
// still exist.
struct BuiltEffect
{
    BuiltEffect() : controller (AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, 0.0f), effect (kRows, kRowCount)
    {
        init = effect.Initialize (&controller, nullptr, nullptr);
    }
    ~BuiltEffect() { effect.Uninitialize(); }

    KXTest::AAXHarnessController controller;
    TableEffect effect;
    // Starts as an error so that only a real AAX_SUCCESS from Initialize passes the tests' first
    // check.
    AAX_Result init = AAX_ERROR_NULL_OBJECT;
};

TEST (KXAAXAdapterBase, BuildsOneObjectPerRowByItsTaper)
{
    BuiltEffect built;
    auto& effect = built.effect;
    ASSERT_EQ (AAX_SUCCESS, built.init);

    // The base's own bypass replaces row 0; the row of an unknown taper gets no object.
    int32_t count = 0;
    ASSERT_EQ (AAX_SUCCESS, effect.GetNumberOfParameters (&count));
    // Nine rows give eight objects: the base's bypass in place of row 0, plus the seven rows from
    // 'mode' to 'attk'.
    EXPECT_EQ (kRowCount - 1, count);
    AAX_CString id;
    ASSERT_EQ (AAX_SUCCESS, effect.GetParameterIDFromIndex (0, &id));
    EXPECT_EQ ("MasterBypassID", id.StdString());
    EXPECT_TRUE (effect.isMasterBypassId ("MasterBypassID"));
    EXPECT_EQ (AAX_ERROR_INVALID_PARAMETER_ID, effect.GetParameterIndex ("odd ", nullptr));
    // Descriptor lookups and object lookups differ. 'odd ' keeps its table index 8 although it has
    // no object, while 'mbyp' is not found by index although its value can be set and read by
    // code.
    EXPECT_EQ (8u, effect.getParameterIndex (KXFourCC ("odd ")));
    EXPECT_EQ (0xFFFFFFFFu, effect.getParameterIndex (KXFourCC ("mbyp")));

    struct Case { const char* id; int32_t steps; AAX_EParameterType type; double set; double read; const char* text; };
    // Discrete step counts follow from range and step: 'mode' has (2 - 0) / 1 + 1 = 3 and 'cnt '
    // has (8 - 1) / 1 + 1 = 8. Whole-number rows drop the fraction, so 5.7 reads back as 5 and 3.4
    // as 3. 'stps' has a linear taper with step 1 and is still reported as continuous. 'attk' is
    // shown through its scale: 0.0125 * 1000 = 12.5.
    const Case cases[] = {
        { "mode", 3, AAX_eParameterType_Discrete, 2.0, 2.0, "Hard" },
        { "cnt ", 8, AAX_eParameterType_Discrete, 5.7, 5.0, "5" },
        { "stps", 11, AAX_eParameterType_Continuous, 3.4, 3.0, "3.00" },
        { "gain", 96, AAX_eParameterType_Continuous, -6.0, -6.0, "-6.00dB" },
        { "mix ", 401, AAX_eParameterType_Continuous, 25.0, 25.0, "25.00%" },
        { "freq", 201, AAX_eParameterType_Continuous, 440.0, 440.0, "440.00Hz" },
        { "attk", 801, AAX_eParameterType_Continuous, 0.0125, 0.0125, "12.50m" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        const uint32_t code = fourCCFromString (c.id);
        int32_t steps = 0;
        ASSERT_EQ (AAX_SUCCESS, effect.GetParameterNumberofSteps (c.id, &steps));
        EXPECT_EQ (c.steps, steps);
        AAX_EParameterType type = AAX_eParameterType_Continuous;
        EXPECT_EQ (AAX_SUCCESS, effect.GetParameterType (c.id, &type));
        EXPECT_EQ (c.type, type);

        effect.setParameterValueByCode (code, c.set);
        // Values go in and come out in real units, read once by code and once by table index. The
        // tolerance absorbs rounding in the conversions, which matters for the logarithmic rows.
        EXPECT_NEAR (c.read, effect.getParameterValueByCode (code), 1e-4);
        EXPECT_NEAR (c.read, effect.getParameterValueByIndex (static_cast<int32_t> (effect.getParameterIndex (code))), 1e-4);
        AAX_CString text;
        EXPECT_EQ (AAX_SUCCESS, effect.GetParameterValueString (c.id, &text, 32));
        EXPECT_EQ (c.text, text.StdString());
    }

    // 'mbyp' is the bypass object.
    effect.setParameterValueByCode (KXFourCC ("mbyp"), 1.0);
    EXPECT_TRUE (effect.getBypass());
    EXPECT_EQ (1.0, effect.getParameterValueByCode (KXFourCC ("mbyp")));
    AAX_CString bypassText;
    effect.GetParameterValueString ("MasterBypassID", &bypassText, 32);
    EXPECT_EQ ("on", bypassText.StdString());

    // A NaN never becomes a whole-number value.
    effect.setParameterValueByCode (KXFourCC ("cnt "), std::nan (""));
    // Comparisons with NaN are false, so this one check fails both for a stored NaN and for a
    // value below the row's minimum of 1.
    EXPECT_GE (effect.getParameterValueByCode (KXFourCC ("cnt ")), 1.0);

    // The code list and the aux states.
    ASSERT_EQ (kRowCount, effect.getNumParameterIDs());
    for (int32_t i = 0; i < kRowCount; ++i)
        EXPECT_EQ (kRows[i].id, effect.getParameterIDAt (i));
    EXPECT_EQ (3, effect.getNumAuxStates());
    EXPECT_EQ (1u, effect.findAuxStateIndex (KXFourCC ("outp")));
    ASSERT_NE (nullptr, effect.getAuxState (1));
    EXPECT_EQ (1u, effect.getAuxState (1)->index);
    // Three states were requested, so the valid indexes are 0 to 2 and 3 is the first one past the
    // end.
    EXPECT_EQ (nullptr, effect.getAuxState (3));

    // Host facilities come from the controller.
    EXPECT_EQ (44100.0, effect.getSampleRate());
    EXPECT_EQ (2, effect.getInputChannelCount());
    EXPECT_EQ (static_cast<uint32_t> (AAX_eStemFormat_Stereo), effect.getOutputStemFormat());
    EXPECT_EQ (10.0, effect.getParameterMaximum (fourCCFromString ("stps")));
    EXPECT_EQ (1000.0, effect.getParameterTaper (fourCCFromString ("attk")));

    // A host delivery marks the coefficients.
    EXPECT_FALSE (effect.isDirty());
    ASSERT_EQ (AAX_SUCCESS, effect.UpdateParameterNormalizedValue ("gain", 1.0, 0));
    EXPECT_TRUE (effect.isDirty());
    EXPECT_EQ (12.0, effect.getParameterValueByCode (KXFourCC ("gain")));
}

TEST (KXAAXAdapterBase, CachedStateTravelsAsTheStateChunk)
{
    BuiltEffect built;
    auto& effect = built.effect;

    int32_t chunks = 0;
    effect.GetNumberOfChunks (&chunks);
    EXPECT_EQ (2, chunks);
    AAX_CTypeID chunkId = 0;
    EXPECT_EQ (AAX_SUCCESS, effect.GetChunkIDFromIndex (0, &chunkId));
    EXPECT_EQ (AAX_ControlsChunkID, chunkId);
    EXPECT_EQ (AAX_SUCCESS, effect.GetChunkIDFromIndex (1, &chunkId));
    EXPECT_EQ (QRAAdapter_AAX_CEffectParameters::kStateChunkID, chunkId);
    // The rest of the test goes on using chunkId, so it relies on this failed call leaving the
    // state chunk's id from index 1 in place.
    EXPECT_EQ (AAX_ERROR_INVALID_CHUNK_INDEX, effect.GetChunkIDFromIndex (2, &chunkId));

    // Nothing cached: an empty chunk.
    uint32_t size = 9;
    ASSERT_EQ (AAX_SUCCESS, effect.GetChunkSize (chunkId, &size));
    EXPECT_EQ (0u, size);

    KXGenericPreset preset;
    preset.setName ("Warm");
    preset.setValue (KXFourCC ("gain"), 3.0);
    effect.setGenericPreset (&preset);
    ASSERT_EQ (AAX_SUCCESS, effect.GetChunkSize (chunkId, &size));
    AAX_SPlugInChunk chunk;
    // The caller states the size it got from GetChunkSize before asking for the data, and the
    // filled chunk must report the same size.
    chunk.fSize = static_cast<int32_t> (size);
    ASSERT_EQ (AAX_SUCCESS, effect.GetChunk (chunkId, &chunk));
    EXPECT_EQ (size, chunk.GetDataSize());

    // The receiving effect is never initialised: the cached preset can be restored before any host
    // is attached.
    TableEffect other (kRows, kRowCount);
    ASSERT_EQ (AAX_SUCCESS, other.SetChunk (chunkId, &chunk));
    ASSERT_NE (nullptr, other.getGenericPreset());
    EXPECT_EQ ("Warm", other.getGenericPreset()->mName);
    EXPECT_EQ (3.0, other.getGenericPreset()->getValue (KXFourCC ("gain")));

    // A damaged chunk keeps what was cached.
    AAX_SPlugInChunk damaged = chunk;
    // XOR with a non-zero mask is certain to change the byte, while the chunk's size stays the
    // same. So it is the content that must be rejected, and "Warm" must survive the failed load.
    damaged.fData[1] ^= 0x55;
    EXPECT_NE (AAX_SUCCESS, other.SetChunk (chunkId, &damaged));
    ASSERT_NE (nullptr, other.getGenericPreset());
    EXPECT_EQ ("Warm", other.getGenericPreset()->mName);
}

TEST (KXAAXAdapterBase, ControlsChunkComparisonLeavesTheBypassOut)
{
    BuiltEffect built;
    auto& effect = built.effect;
    // Clearing the maps puts 'mbyp' on the exclusion list, as the mix-in test above shows; the
    // bypass check further down depends on that.
    effect.clearParameterMaps();
    effect.setParameterValueByCode (KXFourCC ("gain"), -3.0);

    uint32_t size = 0;
    ASSERT_EQ (AAX_SUCCESS, effect.GetChunkSize (AAX_ControlsChunkID, &size));
    AAX_SPlugInChunk chunk;
    // This chunk, taken with gain at -3.0, is the fixed reference for the comparisons that follow;
    // only the live values change.
    ASSERT_EQ (AAX_SUCCESS, effect.GetChunk (AAX_ControlsChunkID, &chunk));

    bool equal = false;
    ASSERT_EQ (AAX_SUCCESS, effect.CompareActiveChunk (&chunk, &equal));
    EXPECT_TRUE (equal);

    // Float values compare within 0.005.
    effect.setParameterValueByCode (KXFourCC ("gain"), -3.004);
    ASSERT_EQ (AAX_SUCCESS, effect.CompareActiveChunk (&chunk, &equal));
    EXPECT_TRUE (equal);
    effect.setParameterValueByCode (KXFourCC ("gain"), -2.9);
    ASSERT_EQ (AAX_SUCCESS, effect.CompareActiveChunk (&chunk, &equal));
    EXPECT_FALSE (equal);
    // Gain goes back to the stored value so that the bypass is the only difference in the next
    // comparison.
    effect.setParameterValueByCode (KXFourCC ("gain"), -3.0);

    // The bypass object's id is not 'mbyp', so it is compared; the excluded 'mbyp' is not.
    effect.setBypass (true);
    ASSERT_EQ (AAX_SUCCESS, effect.CompareActiveChunk (&chunk, &equal));
    EXPECT_FALSE (equal);
    effect.setBypass (false);

    // A value missing from the chunk is a difference.
    AAX_CChunkDataParser partial;
    // Gain matches the live value exactly, so the expected inequality can come only from the
    // parameters this chunk lacks.
    partial.AddDouble ("gain", -3.0);
    AAX_SPlugInChunk short_;
    partial.WriteChunk (&short_);
    // The id is set by hand so that the comparison treats the short chunk as a controls chunk.
    short_.fChunkID = AAX_ControlsChunkID;
    ASSERT_EQ (AAX_SUCCESS, effect.CompareActiveChunk (&short_, &equal));
    EXPECT_FALSE (equal);
}

// The parameter objects' calls into the host's automation (a touch or release by code, a value set
// by code, the bypass, the host's own set request) go through the effect's way into its host: one
// in progress on another thread when the host uninitialises the effect holds Uninitialize until it
// ends (with the host's at-once answer to it), and none comes after Uninitialize returns.
TEST (KXAAXAdapterBaseThreads, TheParameterObjectsReachTheHostsAutomationOnlyBeforeUninitializeReturns)
{
    using namespace std::chrono_literals;
    // One way of reaching the host's automation: a label for the failure trace and the call
    // itself, which runs once while the effect is alive and once after Uninitialize.
    struct Row
    {
        const char* name;
        std::function<void (TableEffect&)> call;
    };
    const Row rows[] = {
        { "a touch by code", [] (TableEffect& effect) { effect.touchParameterByCode (KXFourCC ("gain")); } },
        { "a release by code", [] (TableEffect& effect) { effect.releaseParameterByCode (KXFourCC ("gain")); } },
        { "a value set by code", [] (TableEffect& effect) { effect.setParameterValueByCode (KXFourCC ("gain"), -3.0); } },
        { "the bypass", [] (TableEffect& effect) { effect.setBypass (true); } },
        { "the host's set request", [] (TableEffect& effect) { effect.SetParameterNormalizedValue ("gain", 0.25); } },
    };
    // Each row gets a fresh controller, automation and effect, because Uninitialize ends the
    // parameter objects for good.
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        KXTest::AAXHarnessController controller (AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, 48000.0f);
        KXTest::AAXHarnessAutomation automation;
        TableEffect effect (kRows, kRowCount);
        // The automation needs to know the effect to give its at-once answer from inside the
        // request.
        automation.setEffect (&effect);
        ASSERT_EQ (AAX_SUCCESS, effect.Initialize (&controller, &automation, nullptr));

        // The object's first request stops in the host until the test lets it go.
        std::promise<void> entered;
        std::promise<void> go;
        std::shared_future<void> released = go.get_future().share();
        // Only the first request takes the flag and stops. Later ones pass straight through, which
        // keeps the host's answer from blocking as well and keeps set_value from being called
        // twice, which would throw.
        std::atomic<bool> armed { true };
        automation.setRequestProbe ([&] {
            if (armed.exchange (false))
            {
                entered.set_value();
                released.wait();
            }
        });
        std::thread caller ([&] { row.call (effect); });
        // From here on the caller is known to be inside the host call, so Uninitialize below
        // starts while that call is in progress, without relying on timing.
        ASSERT_EQ (entered.get_future().wait_for (5s), std::future_status::ready);

        // launch::async forces a thread of its own; a deferred call would not start until asked
        // for. The record of calls is copied on that thread right after Uninitialize returns, so
        // any later call shows up as a difference.
        auto uninitialised = std::async (std::launch::async, [&] {
            const auto result = effect.Uninitialize();
            return std::make_pair (result, automation.calls());
        });
        EXPECT_EQ (uninitialised.wait_for (100ms), std::future_status::timeout) << "Uninitialize returned while an object's host call ran";
        // Uninitialize can finish only after the held request is let go, so the release has to
        // come before the join and the second wait.
        go.set_value();
        caller.join();
        ASSERT_EQ (uninitialised.wait_for (5s), std::future_status::ready);
        const auto [result, atReturn] = uninitialised.get();
        EXPECT_EQ (result, AAX_SUCCESS);
        // An empty record would make the comparison below pass without proving anything, so at
        // least one call must have been noted.
        EXPECT_FALSE (atReturn.empty());

        // The objects are gone with Uninitialize; what the effect still offers reaches nothing.
        row.call (effect);
        effect.touchParameterByCode (KXFourCC ("gain"));
        EXPECT_EQ (automation.calls(), atReturn);
        // The probe refers to locals of this round that are destroyed before the automation, and
        // so is the effect. Both links are cut while their targets still exist.
        automation.setRequestProbe (nullptr);
        automation.setEffect (nullptr);
    }
}
} // namespace
