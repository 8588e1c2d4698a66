// The AAX effect over the DI product, driven as a host drives it: initialisation per channel
// count, parameters by id, coefficient generation, latency, notifications and the state chunks.
#include "tests/adapters/unit/aax/KXShellEffectFixture.h"
#include "tests/adapters/unit/common/BlendStateRoundTrip.h"
#include "tests/adapters/unit/common/RefusedPresetStreams.h"

#include "adapters/aax/KXShell_DirectData.h"
#include "core/model/IKXParameterController.h"
#include "core/model/IQRAPlugInType.h"
#include "core/presets/KXGenericPreset.h"
#include "core/presets/KXGenericPresetStream.h"
#include "core/presets/MemoryStream.h"
#include "core/support/KXCodes.h"
#include "platform/aax/AAX_CChunkDataParser.h"
#include "platform/aax/AAX_IPrivateDataAccess.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
using namespace KXTest;

using KXShellEffect = KXShellEffectFixture;

// The inserted effect declares this field as a 256-byte port in its constructor, before Initialize
// runs, so the packets counted and compared below are the posts that reach that port.
constexpr AAX_CFieldIndex kPort = KXShell_EffectParameters::kCoefficientField;
constexpr AAX_CTypeID kStateChunk = KXShell_EffectParameters::kStateChunkID;

// Counts the recorded automation calls that begin with the prefix: rfind with position 0 can match
// at the very start and nowhere else. End an id with a space, as in "set driv ", when the value
// doesn't matter, so that a longer id beginning with the same letters isn't counted too.
int countCalls (const std::vector<std::string>& calls, const std::string& prefix)
{
    return static_cast<int> (std::count_if (calls.begin(), calls.end(),
                                            [&prefix] (const std::string& call) { return call.rfind (prefix, 0) == 0; }));
}

//==============================================================================
TEST_F (KXShellEffect, InitialisationMakesTheInstanceOfTheTracksChannelCount)
{
    struct Case { AAX_EStemFormat stem; uint32_t typeCode; int32_t channels; };
    const Case cases[] = {
        { AAX_eStemFormat_Mono, KXFourCC ("ZKD1"), 1 },
        { AAX_eStemFormat_Stereo, KXFourCC ("ZKD2"), 2 },
    };

    // Each pass inserts its own effect and destroys it at the end of the pass, so the call list
    // and the report count start from nothing for the second channel count.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.channels);
        auto inserted = insert (c.stem);
        ASSERT_EQ (AAX_SUCCESS, initResult);
        auto* plugIn = inserted->plugIn();
        ASSERT_NE (nullptr, plugIn);
        EXPECT_EQ (c.typeCode, plugIn->getPlugInType()->getPlugInTypeCode());
        EXPECT_EQ (c.channels, plugIn->getNumInputs());
        EXPECT_EQ (48000.0, plugIn->getSampleRate());
        EXPECT_EQ (c.channels, inserted->effect->getCaptureChannels());

        // Every parameter is registered with the host's automation, in instance order.
        EXPECT_EQ ((std::vector<std::string> { "register mbyp", "register driv", "register thrs", "register abBl", "register sOSe" }),
                   inserted->automation.calls());

        // The latency is reported once, the type's own without oversampling.
        EXPECT_EQ (1, inserted->controller.latencyReports());
        // The first check compares the host's figure with the type's latency, the second the
        // instance's with what the effect says it reported. Together they show that the instance
        // adds nothing to its type's latency while oversampling is off.
        EXPECT_EQ (static_cast<int32_t> (plugIn->getPlugInType()->getLatencySamples()), inserted->controller.latency());
        EXPECT_EQ (plugIn->getLatencySamples(), inserted->effect->getReportedLatency());

        // The first generation is due at once.
        EXPECT_TRUE (inserted->effect->isDirty());
    }
}

// A failed Initialize leaves an effect object with no instance behind it, and a host may still
// call that object. The test therefore goes on past the error and checks that calls answer with
// empty results or an error code.
TEST_F (KXShellEffect, UnsupportedChannelCountsFailWithoutAnInstance)
{
    for (const AAX_EStemFormat stem : { AAX_EStemFormat (AAX_eStemFormat_None), AAX_EStemFormat (0x00020003), AAX_EStemFormat (0x001E0010) })
    {
        SCOPED_TRACE (stem);
        auto inserted = insert (stem);
        EXPECT_EQ (AAX_ERROR_INVALID_ARGUMENT, initResult);
        EXPECT_EQ (nullptr, inserted->plugIn());
        EXPECT_TRUE (inserted->automation.calls().empty());

        // Everything else still answers, without an instance to reach.
        auto& effect = *inserted->effect;
        // Starting at -1 shows that the count is really written as 0, not just left alone. The
        // same trick is used for the owner pointer and the chunk size below, which start out
        // non-null and non-zero.
        int32_t count = -1;
        EXPECT_EQ (AAX_SUCCESS, effect.GetNumberOfParameters (&count));
        EXPECT_EQ (0, count);
        EXPECT_EQ (AAX_ERROR_INVALID_PARAMETER_ID, effect.SetParameterNormalizedValue ("driv", 0.5));
        EXPECT_EQ (AAX_ERROR_INVALID_PARAMETER_ID, effect.UpdateParameterNormalizedValue ("driv", 0.5, AAX_eUpdateSource_Parameter));
        // Having nothing to generate counts as success here, so the missing packet is the sign
        // that no coefficients were made.
        EXPECT_EQ (AAX_SUCCESS, effect.GenerateCoefficients());
        EXPECT_EQ (0, inserted->controller.packetCount (kPort));

        // The effect's address is just a handy non-null value. The private field must be
        // overwritten with null, so that an algorithm instance reading it sees that there is no
        // plug-in rather than a stale pointer.
        void* owner = &effect;
        EXPECT_EQ (AAX_SUCCESS, effect.ResetFieldData (KXShell_EffectParameters::kPlugInField, &owner, sizeof owner));
        EXPECT_EQ (nullptr, owner);

        uint32_t size = 1;
        EXPECT_EQ (AAX_SUCCESS, effect.GetChunkSize (kStateChunk, &size));
        EXPECT_EQ (0u, size);
    }
}

TEST_F (KXShellEffect, ReinitialisingStartsFromDefaultsAndDeletesTheOldInstanceOnTheMessageThread)
{
    auto inserted = insert (AAX_eStemFormat_Mono);
    ASSERT_EQ (AAX_SUCCESS, initResult);
    // Drive runs from -24 to 24, so 0.75 gives -24 + 0.75 * 48 = 12. That is away from the default
    // of 0, which makes the return to the default visible after the second Initialize.
    ASSERT_EQ (AAX_SUCCESS, inserted->effect->SetParameterNormalizedValue ("driv", 0.75));
    EXPECT_NEAR (12.0, inserted->plain ("driv"), 1e-4);

    // The old pointer serves purely as an address to compare and look up. It must not be
    // dereferenced after the second Initialize, because the instance behind it is then due for
    // deletion.
    IQRAPlugIn* old = inserted->plugIn();
    ASSERT_EQ (AAX_SUCCESS, inserted->initialise());
    EXPECT_NE (old, inserted->plugIn());
    EXPECT_EQ (0.0, inserted->plain ("driv"));

    // Deletion of the replaced instance is queued to the message thread, so the registration
    // checks mean something only after this flush. Without it the old instance could still be
    // registered when it is looked up.
    ASSERT_TRUE (flushMessageThread());
    EXPECT_FALSE (environment.isPlugInRegistered (old));
    EXPECT_TRUE (environment.isPlugInRegistered (inserted->plugIn()));
}

//==============================================================================
TEST_F (KXShellEffect, EachGenerationPostsOneCoefficientBlockWhileSomethingChanged)
{
    // A freshly initialised effect is already dirty, so the first generation posts a block
    // although no parameter has been set yet.
    auto inserted = insert();
    auto& effect = *inserted->effect;
    auto& controller = inserted->controller;

    ASSERT_EQ (AAX_SUCCESS, effect.GenerateCoefficients());
    ASSERT_EQ (1, controller.packetCount (kPort));
    // This is a copy of the packet, since auto drops any reference. It has to be one, because it
    // is compared with the port's latest packet after a second post has replaced that.
    const auto first = controller.latestPacket (kPort);
    EXPECT_EQ (256u, first.size());
    EXPECT_FALSE (effect.isDirty());

    // Nothing changed: nothing is posted.
    EXPECT_EQ (AAX_SUCCESS, effect.GenerateCoefficients());
    EXPECT_EQ (1, controller.packetCount (kPort));

    // A host delivery marks the coefficients; the next generation posts the new block.
    ASSERT_EQ (AAX_SUCCESS, effect.SetParameterNormalizedValue ("driv", 0.75));
    EXPECT_TRUE (effect.isDirty());
    EXPECT_EQ (AAX_SUCCESS, effect.GenerateCoefficients());
    ASSERT_EQ (2, controller.packetCount (kPort));
    EXPECT_NE (first, controller.latestPacket (kPort));

    // A post the host refuses leaves the coefficients dirty for the next try.
    ASSERT_EQ (AAX_SUCCESS, effect.SetParameterNormalizedValue ("thrs", 0.5));
    // The refusal code -1 isn't passed through: the effect answers with its own error. The dirty
    // mark has to survive the failure, otherwise the Comp change would never reach the algorithm
    // unless another parameter moved later.
    controller.setPostResult (-1);
    EXPECT_EQ (AAX_ERROR_NULL_OBJECT, effect.GenerateCoefficients());
    EXPECT_TRUE (effect.isDirty());
    controller.setPostResult (AAX_SUCCESS);
    EXPECT_EQ (AAX_SUCCESS, effect.GenerateCoefficients());
    EXPECT_FALSE (effect.isDirty());
}

TEST_F (KXShellEffect, LatencyIsReportedAgainWhenOversamplingChangesIt)
{
    auto inserted = insert();
    auto& effect = *inserted->effect;
    auto& controller = inserted->controller;
    // The base is the latency reported during insertion, which is report number one. The counts of
    // 2 and 3 below include it.
    const int32_t base = controller.latency();

    // OS Ratio is stepped 0..4: 0.25 is the first oversampling step.
    ASSERT_EQ (AAX_SUCCESS, effect.SetParameterNormalizedValue ("sOSe", 0.25));
    EXPECT_EQ (1.0, inserted->plain ("sOSe"));
    ASSERT_EQ (AAX_SUCCESS, effect.GenerateCoefficients());
    EXPECT_EQ (base + 64, controller.latency());
    EXPECT_EQ (2, controller.latencyReports());
    EXPECT_EQ (static_cast<uint32_t> (base + 64), effect.getReportedLatency());

    // A change that leaves the latency alone reports nothing.
    ASSERT_EQ (AAX_SUCCESS, effect.SetParameterNormalizedValue ("sOSe", 0.5));
    // Normalized 0.5 is step 0.5 * 4 = 2. Its latency equals that of step 1, base + 64, so the
    // report count stays at 2 although the parameter changed and new coefficients were generated.
    ASSERT_EQ (AAX_SUCCESS, effect.GenerateCoefficients());
    EXPECT_EQ (2, controller.latencyReports());

    // Going back to step 0 must report the smaller latency as well. A check that reacted just to
    // growth would leave the host compensating for 64 samples too many.
    ASSERT_EQ (AAX_SUCCESS, effect.SetParameterNormalizedValue ("sOSe", 0.0));
    ASSERT_EQ (AAX_SUCCESS, effect.GenerateCoefficients());
    EXPECT_EQ (base, controller.latency());
    EXPECT_EQ (3, controller.latencyReports());
}

//==============================================================================
TEST_F (KXShellEffect, ParametersAreKnownByTheirFourCharacterIds)
{
    auto inserted = insert();
    auto& effect = *inserted->effect;

    // The rows stand in instance order, the same order in which Initialize registers the
    // parameters with automation. OS Ratio is registered there like the others even though it
    // answers that it isn't automatable.
    struct Case { const char* id; int32_t index; const char* name; int32_t steps; AAX_EParameterType type; bool automatable; };
    const Case cases[] = {
        { "mbyp", 0, "Master Bypass", 2, AAX_eParameterType_Discrete, true },
        { "driv", 1, "Drive", 201, AAX_eParameterType_Continuous, true },
        { "thrs", 2, "Comp", 201, AAX_eParameterType_Continuous, true },
        { "abBl", 3, "AB Blend", 201, AAX_eParameterType_Continuous, true },
        { "sOSe", 4, "OS Ratio", 5, AAX_eParameterType_Discrete, false },
    };

    int32_t count = 0;
    ASSERT_EQ (AAX_SUCCESS, effect.GetNumberOfParameters (&count));
    ASSERT_EQ (5, count);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        AAX_CString id;
        ASSERT_EQ (AAX_SUCCESS, effect.GetParameterIDFromIndex (c.index, &id));
        EXPECT_EQ (c.id, id.StdString());

        int32_t index = -1;
        EXPECT_EQ (AAX_SUCCESS, effect.GetParameterIndex (c.id, &index));
        EXPECT_EQ (c.index, index);

        AAX_CString name;
        EXPECT_EQ (AAX_SUCCESS, effect.GetParameterName (c.id, &name));
        EXPECT_EQ (c.name, name.StdString());

        AAX_CString shortName;
        // The short name is the full name cut to the requested length, with no abbreviation table
        // behind it: "Master Bypass" becomes "Mas" and "AB Blend" becomes "AB " with its space.
        EXPECT_EQ (AAX_SUCCESS, effect.GetParameterNameOfLength (c.id, &shortName, 3));
        EXPECT_EQ (std::string (c.name).substr (0, 3), shortName.StdString());

        int32_t steps = 0;
        EXPECT_EQ (AAX_SUCCESS, effect.GetParameterNumberofSteps (c.id, &steps));
        EXPECT_EQ (c.steps, steps);

        AAX_EParameterType type = AAX_eParameterType_Continuous;
        EXPECT_EQ (AAX_SUCCESS, effect.GetParameterType (c.id, &type));
        EXPECT_EQ (c.type, type);

        // The variable starts as the opposite of the expected answer, so a call that reports
        // success without writing its output fails the comparison.
        bool automatable = ! c.automatable;
        EXPECT_EQ (AAX_SUCCESS, effect.GetParameterIsAutomatable (c.id, &automatable));
        EXPECT_EQ (c.automatable, automatable);

        // The cast makes a non-null marker that is never dereferenced. The effect keeps no AAX
        // parameter objects, so GetParameter must fail and also clear the pointer, or a host that
        // ignores the error would use whatever was there.
        AAX_IParameter* object = reinterpret_cast<AAX_IParameter*> (&effect);
        EXPECT_EQ (AAX_ERROR_INVALID_PARAMETER_ID, effect.GetParameter (c.id, &object));
        EXPECT_EQ (nullptr, object);
    }

    AAX_CString bypass;
    EXPECT_EQ (AAX_SUCCESS, effect.GetMasterBypassParameter (&bypass));
    EXPECT_EQ ("mbyp", bypass.StdString());

    // Unknown ids and indices, including texts that merely begin with a known id.
    AAX_CString id;
    EXPECT_EQ (AAX_ERROR_INVALID_PARAMETER_INDEX, effect.GetParameterIDFromIndex (5, &id));
    EXPECT_EQ (AAX_ERROR_INVALID_PARAMETER_INDEX, effect.GetParameterIDFromIndex (-1, &id));
    // The null id needs the cast because a bare nullptr has another type than the string literals,
    // and the list could not be deduced. Lookup has to compare all four characters and the end of
    // the text, so "dri" and "drivX" both miss "driv".
    for (const char* unknown : { "gain", "drivX", "dri", "", static_cast<const char*> (nullptr) })
    {
        double value = 0.0;
        EXPECT_EQ (AAX_ERROR_INVALID_PARAMETER_ID, effect.GetParameterNormalizedValue (unknown, &value));
        EXPECT_EQ (AAX_ERROR_INVALID_PARAMETER_ID, effect.SetParameterNormalizedValue (unknown, 0.5));
        EXPECT_EQ (AAX_ERROR_INVALID_PARAMETER_ID, effect.UpdateParameterNormalizedValue (unknown, 0.5, 0));
    }
}

TEST_F (KXShellEffect, ValuesGoThroughTheHostAndReadBackWithTheirTexts)
{
    auto inserted = insert();
    auto& effect = *inserted->effect;

    // Each row pairs a normalized value with the plain value it must become. For Comp, 0.5 * 40 =
    // 20; for OS Ratio, 1.0 * 4 = step 4, shown as "16x" because step n above zero reads as 2 to
    // the power n. A null text means that the display text isn't checked for that row.
    struct Case { const char* id; double normalized; double plain; const char* text; };
    const Case cases[] = {
        { "driv", 0.75, 12.0, nullptr },
        { "driv", 0.0, -24.0, nullptr },
        { "thrs", 0.5, 20.0, nullptr },
        { "sOSe", 0.0, 0.0, "None" },
        { "sOSe", 0.25, 1.0, "2x" },
        { "sOSe", 1.0, 4.0, "16x" },
        { "mbyp", 1.0, 1.0, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.id) + " " + std::to_string (c.normalized));
        // Earlier rows and the registration at insertion leave calls behind. Clearing them lets
        // the test demand exactly four calls for this one set.
        inserted->automation.clearCalls();
        int32_t changesBefore = 0;
        effect.GetNumberOfChanges (&changesBefore);

        // The harness automation answers a set request at once, so the whole round trip is over
        // when this call returns and the new value can be read straight away. The effect asks the
        // host first, and the value arrives through the host's delivery.
        ASSERT_EQ (AAX_SUCCESS, effect.SetParameterNormalizedValue (c.id, c.normalized));

        // Touch, a set request the host answers with a delivery the effect confirms, release.
        const auto calls = inserted->automation.calls();
        ASSERT_EQ (4u, calls.size());
        EXPECT_EQ (std::string ("touch ") + c.id, calls[0]);
        // The value's text follows the id in this call, so the check compares the beginning alone.
        // The touch and release calls carry no value and are compared whole.
        EXPECT_EQ (0u, calls[1].rfind (std::string ("set ") + c.id, 0));
        EXPECT_EQ (0u, calls[2].rfind (std::string ("current ") + c.id, 0));
        EXPECT_EQ (std::string ("release ") + c.id, calls[3]);

        int32_t changes = 0;
        effect.GetNumberOfChanges (&changes);
        // One host set counts as one change: the request and its delivery are not counted
        // separately.
        EXPECT_EQ (changesBefore + 1, changes);

        EXPECT_NEAR (c.plain, inserted->plain (c.id), 1e-4);
        EXPECT_NEAR (c.normalized, inserted->normalized (c.id), 1e-6);
        if (c.text != nullptr)
            EXPECT_EQ (c.text, inserted->text (c.id, c.normalized));
    }

    // Texts never pass the host's length.
    EXPECT_EQ ("No", inserted->text ("sOSe", 0.0, 2));
    // A length of zero gives an empty text and not the full one, so zero does not mean "no limit"
    // here.
    EXPECT_EQ ("", inserted->text ("sOSe", 0.0, 0));
    EXPECT_LE (inserted->text ("driv", 0.3, 3).size(), 3u);

    // The same value delivered again is confirmed and counted, and stays.
    int32_t before = 0;
    effect.GetNumberOfChanges (&before);
    inserted->automation.clearCalls();
    // This call is the delivery itself, so there is no touch, set or release around it, just the
    // confirmation. Comp is already at 0.5 from the third row of the table above; moving or
    // removing that row would change what this step shows.
    ASSERT_EQ (AAX_SUCCESS, effect.UpdateParameterNormalizedValue ("thrs", 0.5, AAX_eUpdateSource_Parameter));
    int32_t after = 0;
    effect.GetNumberOfChanges (&after);
    EXPECT_EQ (before + 1, after);
    EXPECT_EQ ((std::vector<std::string> { "current thrs 0.5" }), inserted->automation.calls());
    EXPECT_NEAR (20.0, inserted->plain ("thrs"), 1e-4);

    // A NaN is no value; values outside 0..1 are taken at the nearest end.
    EXPECT_NE (AAX_SUCCESS, effect.UpdateParameterNormalizedValue ("thrs", std::nan (""), 0));
    // The refused NaN leaves the earlier 20 in place. The 7.0 that follows is accepted, limited to
    // 1.0, and so lands on Comp's upper end, 1.0 * 40 = 40.
    EXPECT_NEAR (20.0, inserted->plain ("thrs"), 1e-4);
    EXPECT_EQ (AAX_SUCCESS, effect.UpdateParameterNormalizedValue ("thrs", 7.0, 0));
    EXPECT_NEAR (40.0, inserted->plain ("thrs"), 1e-4);

    // Defaults.
    double normalizedDefault = -1.0;
    EXPECT_EQ (AAX_SUCCESS, effect.GetParameterDefaultNormalizedValue ("driv", &normalizedDefault));
    EXPECT_DOUBLE_EQ (0.5, normalizedDefault);
    // Setting a default answers success but has no effect: the default stays with the product. For
    // Drive that is 0.5, or -24 + 0.5 * 48 = 0.
    EXPECT_EQ (AAX_SUCCESS, effect.SetParameterDefaultNormalizedValue ("driv", 0.9));
    EXPECT_EQ (AAX_SUCCESS, effect.GetParameterDefaultNormalizedValue ("driv", &normalizedDefault));
    EXPECT_DOUBLE_EQ (0.5, normalizedDefault);
}

TEST_F (KXShellEffect, NotificationsSetTheInstancesInfoAndTheSessionState)
{
    auto inserted = insert();
    auto& effect = *inserted->effect;

    const int32_t position = 3;
    // The insert position arrives as a 32-bit integer and is kept as its decimal text, with no
    // offset added.
    EXPECT_EQ (AAX_SUCCESS, effect.NotificationReceived (AAX_Notification_InsertPosition, &position, sizeof position));
    EXPECT_EQ ("3", inserted->plugIn()->getInfoString2());

    const AAX_CString track ("Bass DI");
    // The payload is a pointer to an AAX_CString object and the size is given as 0, so the handler
    // must not reject this notification for its size.
    EXPECT_EQ (AAX_SUCCESS, effect.NotificationReceived (AAX_Notification_TrackName, &track, 0));
    EXPECT_EQ ("Bass DI", inserted->plugIn()->getChannelName());

    EXPECT_FALSE (effect.isSessionLoading());
    // The two session notifications bracket the loading state: opened switches it on and loaded
    // switches it off. Neither carries a payload, so the null pointer has to be accepted for both.
    EXPECT_EQ (AAX_SUCCESS, effect.NotificationReceived (AAX_Notification_SessionOpened, nullptr, 0));
    EXPECT_TRUE (effect.isSessionLoading());
    EXPECT_EQ (AAX_SUCCESS, effect.NotificationReceived (AAX_Notification_SessionLoaded, nullptr, 0));
    EXPECT_FALSE (effect.isSessionLoading());
}

TEST_F (KXShellEffect, PrivateDataHoldsTheInstanceAndZerosElsewhere)
{
    auto inserted = insert (AAX_eStemFormat_Mono);
    auto& effect = *inserted->effect;

    IQRAPlugIn* owner = nullptr;
    ASSERT_EQ (AAX_SUCCESS, effect.ResetFieldData (KXShell_EffectParameters::kPlugInField, &owner, sizeof owner));
    EXPECT_EQ (inserted->plugIn(), owner);

    // A field too small for the pointer is refused untouched.
    uint32_t small = 0xABCDEF01u;
    // Four bytes cannot hold a pointer on a 64-bit platform, and writing one would run past the
    // field. The marker value shows that not even part of the field was written before the
    // refusal.
    EXPECT_NE (AAX_SUCCESS, effect.ResetFieldData (KXShell_EffectParameters::kPlugInField, &small, sizeof small));
    EXPECT_EQ (0xABCDEF01u, small);

    // The buffer starts as 0xFF so that the zeros must come from the call. A field other than the
    // plug-in field is cleared over its full given size.
    std::vector<uint8_t> spare (56, 0xFF);
    EXPECT_EQ (AAX_SUCCESS, effect.ResetFieldData (7, spare.data(), static_cast<uint32_t> (spare.size())));
    EXPECT_EQ (std::vector<uint8_t> (56, 0), spare);
}

//==============================================================================
TEST_F (KXShellEffect, StateChunkRoundTripsIntoAFreshEffect)
{
    auto source = insert();
    auto& from = *source->effect;
    // In plain values the saved state is Drive 12, Comp 0.25 * 40 = 10 and OS Ratio step 0.5 * 4 =
    // 2. All three differ from the fresh target, so each restored value can be told from a
    // default.
    ASSERT_EQ (AAX_SUCCESS, from.SetParameterNormalizedValue ("driv", 0.75));
    ASSERT_EQ (AAX_SUCCESS, from.SetParameterNormalizedValue ("thrs", 0.25));
    ASSERT_EQ (AAX_SUCCESS, from.SetParameterNormalizedValue ("sOSe", 0.5));

    int32_t chunks = 0;
    AAX_CTypeID chunkId = 0;
    EXPECT_EQ (AAX_SUCCESS, from.GetNumberOfChunks (&chunks));
    EXPECT_EQ (1, chunks);
    EXPECT_EQ (AAX_SUCCESS, from.GetChunkIDFromIndex (0, &chunkId));
    EXPECT_EQ (AAX_FourCC ("kxps"), chunkId);

    const auto chunk = source->chunk();
    EXPECT_EQ (AAX_FourCC ("kxps"), chunk.fChunkID);
    EXPECT_EQ (0, chunk.fVersion);
    // The name field is compared over all 32 bytes, which shows that no leftover memory goes into
    // the host's session after a terminator.
    EXPECT_EQ (std::string (32, '\0'), std::string (chunk.fName, chunk.fName + 32));
    ASSERT_GE (chunk.fData.size(), 4u);
    EXPECT_EQ (static_cast<size_t> (chunk.fSize), chunk.fData.size());
    EXPECT_EQ ("pbxk", std::string (chunk.fData.begin(), chunk.fData.begin() + 4));

    auto target = insert();
    auto& to = *target->effect;
    bool equal = true;
    // The call succeeds whether or not the states match; the answer is in the flag. The flag
    // starts as true, so the false has to be written by the call.
    EXPECT_EQ (AAX_SUCCESS, to.CompareActiveChunk (&chunk, &equal));
    EXPECT_FALSE (equal);

    target->automation.clearCalls();
    ASSERT_TRUE (flushMessageThread());
    // This uses up the generation that is due after insertion. The packet count taken next is then
    // a baseline, and anything above it comes from the edit or the restore.
    ASSERT_EQ (AAX_SUCCESS, to.GenerateCoefficients());
    const int packets = target->controller.packetCount (kPort);

    {
        // An edit in the editor: an undo step.
        IQRAPlugIn* plugIn = to.getPlugIn();
        const int32_t comp = plugIn->findParameterIndex (KXFourCC ("thrs"));
        plugIn->beginParameterGesture (comp);
        plugIn->setParameterValue (comp, 3.0, true);
        plugIn->endParameterGesture (comp);
        // The undo step must exist before the chunk is set. Without this check, the later
        // expectation that nothing can be undone would also hold if the edit had never made a
        // step.
        ASSERT_TRUE (plugIn->canUndo());
    }
    // The edit just made must not add to the list, because the set requests counted below have to
    // come from the restore alone.
    target->automation.clearCalls();
    ASSERT_EQ (AAX_SUCCESS, to.SetChunk (kStateChunk, &chunk));
    // The host restores its own undo with its session: the chunk is no step of ours to undo.
    EXPECT_FALSE (to.getPlugIn()->canUndo());
    EXPECT_FALSE (to.getPlugIn()->canRedo());
    EXPECT_NEAR (12.0, target->plain ("driv"), 1e-4);
    EXPECT_NEAR (10.0, target->plain ("thrs"), 1e-4);
    EXPECT_EQ (2.0, target->plain ("sOSe"));
    EXPECT_EQ (AAX_SUCCESS, to.CompareActiveChunk (&chunk, &equal));
    EXPECT_TRUE (equal);

    // The host's automation follows the restored state: a set request for every parameter.
    const auto calls = target->automation.calls();
    for (const char* id : { "mbyp", "driv", "thrs", "abBl", "sOSe" })
        EXPECT_GE (countCalls (calls, std::string ("set ") + id + " "), 1) << id;

    // The restored values reach the algorithm: the state's own changes generate at once, as
    // do the source's on its next generation; both post the same block and latency.
    ASSERT_EQ (AAX_SUCCESS, to.GenerateCoefficients());
    ASSERT_EQ (AAX_SUCCESS, from.GenerateCoefficients());
    // The test asks for more packets, not for an exact number, since the edit and the state's own
    // changes may have posted before the last generation. What matters is that the latest block
    // equals the source's byte for byte.
    EXPECT_GT (target->controller.packetCount (kPort), packets);
    EXPECT_EQ (source->controller.latestPacket (kPort), target->controller.latestPacket (kPort));
    // OS Ratio step 2 adds 64 samples, so a total of 64 means that the stereo type's own latency
    // is 0.
    EXPECT_EQ (64, target->controller.latency());
    EXPECT_EQ (source->controller.latency(), target->controller.latency());

    // The packet dispatcher marks of the pushes are set on the message thread.
    ASSERT_TRUE (flushMessageThread());
}

TEST_F (KXShellEffect, HostReadsBackTheBlendItSaved)
{
    auto inserted = insert();
    auto& effect = *inserted->effect;
    IQRAPlugIn& plugIn = *inserted->plugIn();
    // Builds the four-character id from the parameter's code, highest byte first, so that code
    // 'driv' gives "driv". The temporary string lives to the end of the full expression, which
    // covers the call that takes its c_str().
    const auto id = [&] (int32_t index) {
        const uint32_t code = plugIn.getParameterId (index);
        return std::string { char (code >> 24), char (code >> 16), char (code >> 8), char (code) };
    };
    // The four callbacks take the host's route in both directions: set by id, read back
    // normalized, save through the size and data pair, and load through SetChunk. The last one
    // returns whether the effect accepted the bytes.
    KXTest::checkHostReadsBackTheSavedBlend (
        plugIn, { [&] (int32_t index, double value) { effect.SetParameterNormalizedValue (id (index).c_str(), value); },
                  [&] (int32_t index) { return inserted->normalized (id (index).c_str()); },
                  [&] { return inserted->chunk().fData; },
                  [&] (const std::vector<uint8_t>& bytes) {
                      AAX_SPlugInChunk chunk;
                      // The bytes alone don't say what kind of chunk they are, so the id is set by
                      // hand to make this a state chunk.
                      chunk.fChunkID = kStateChunk;
                      chunk.SetData (bytes.data(), bytes.size());
                      return effect.SetChunk (kStateChunk, &chunk) == AAX_SUCCESS;
                  } });
}

TEST_F (KXShellEffect, TheHostsEchoOfARestoredStateMovesNoBlend)
{
    using KXTest::Product::kBlendIndex;
    using KXTest::Product::kDriveIndex;
    auto inserted = insert();
    auto& effect = *inserted->effect;
    IQRAPlugIn& plugIn = *inserted->plugIn();

    // "AB Blend" set past the host (a MIDI-mapped control) to a value a float cannot hold, then
    // Drive moved off the blend by a knob in the editor, and the state saved.
    ASSERT_EQ (AAX_SUCCESS, effect.SetParameterNormalizedValue ("driv", 0.2));
    plugIn.selectSnapshot (0, 1);
    plugIn.selectSnapshot (1, 1);
    ASSERT_EQ (AAX_SUCCESS, effect.SetParameterNormalizedValue ("driv", 0.8));
    plugIn.setParameterValue (kBlendIndex, 0.3, false);
    // This guards the test's premise. As a float, 0.3 becomes about 0.30000001, so a host echo
    // that has passed through float differs from the stored double. With a value such as 0.5 the
    // echo would be identical and the test would prove nothing.
    ASSERT_NE (double (float (plugIn.getParameterValue (kBlendIndex))), plugIn.getParameterValue (kBlendIndex));
    plugIn.beginParameterGesture (kDriveIndex);
    ASSERT_EQ (AAX_SUCCESS, effect.SetParameterNormalizedValue ("driv", 0.6));
    plugIn.endParameterGesture (kDriveIndex);
    const double drive = plugIn.getParameterValue (kDriveIndex);
    // The state is saved with Drive at -24 + 0.6 * 48 = 4.8, a value set by hand after the blend.
    // If the restored blend were applied again, Drive would be worked out anew and lose it.
    const auto chunk = inserted->chunk();

    // The restore asks the host to follow every value, and the host answers each at once.
    ASSERT_EQ (AAX_SUCCESS, effect.SetParameterNormalizedValue ("driv", 0.1));
    inserted->automation.clearCalls();
    ASSERT_EQ (AAX_SUCCESS, effect.SetChunk (kStateChunk, &chunk));
    EXPECT_GE (countCalls (inserted->automation.calls(), "set abBl "), 1);
    // These comparisons are exact on purpose. A tolerance would hide the tiny difference that a
    // float echo makes, and that difference is what could be mistaken for a new blend value.
    EXPECT_EQ (plugIn.getParameterValue (kBlendIndex), 0.3);
    EXPECT_EQ (plugIn.getParameterValue (kDriveIndex), drive);
    EXPECT_EQ (plugIn.getActiveSnapshot(), -1);

    // A value the host really changes is still taken.
    ASSERT_EQ (AAX_SUCCESS, effect.SetParameterNormalizedValue ("abBl", 0.5));
    // A float holds 0.5 exactly, so this exact comparison is valid even after the trip through the
    // host. It also shows that ignoring the echo does not block real blend changes.
    EXPECT_EQ (plugIn.getParameterValue (kBlendIndex), 0.5);
}

TEST_F (KXShellEffect, DamagedStateChunksAreRefusedAndChangeNothing)
{
    auto source = insert();
    ASSERT_EQ (AAX_SUCCESS, source->effect->SetParameterNormalizedValue ("driv", 0.75));
    const auto good = source->chunk();

    // The value pair of 'driv' (u32 id, f64 value) in the preset stream.
    const uint32_t driv = KXFourCC ("driv");
    // Searches for the id's bytes in the machine's own order, the order in which the stream stores
    // them. Adding 4 to the place found skips the id and gives the offset of its 8-byte value.
    auto pair = std::search (good.fData.begin(), good.fData.end(), reinterpret_cast<const uint8_t*> (&driv),
                             reinterpret_cast<const uint8_t*> (&driv) + 4);
    ASSERT_NE (good.fData.end(), pair);
    const auto valueOffset = static_cast<size_t> (pair - good.fData.begin()) + 4;

    auto truncated = good;
    truncated.SetData (good.fData.data(), good.fData.size() - 9);
    auto understated = good;
    // Only the declared size shrinks here while the data stay whole, so the effect has to notice
    // that the two disagree. The truncated chunk above covers the case where the bytes themselves
    // are missing.
    understated.fSize = 40;
    auto wrongMagic = good;
    wrongMagic.fData[0] = 'q';
    auto notANumber = good;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The value is copied as bytes because its offset in the stream need not be aligned for a
    // double. The stream stays well formed, so the refusal has to come from checking the value
    // itself.
    std::memcpy (notANumber.fData.data() + valueOffset, &nan, sizeof nan);
    auto infinite = good;
    const double inf = std::numeric_limits<double>::infinity();
    std::memcpy (infinite.fData.data() + valueOffset, &inf, sizeof inf);

    auto target = insert();
    auto& to = *target->effect;
    // Comp is moved off its default and Drive is left at 0, so damage shows either way: a partly
    // applied chunk would move Drive, and a reset to defaults would move Comp.
    ASSERT_EQ (AAX_SUCCESS, to.SetParameterNormalizedValue ("thrs", 0.5));
    // The generation clears the dirty mark. If it were left set from insertion, the later check
    // that a refused chunk does not dirty the coefficients could not pass.
    ASSERT_EQ (AAX_SUCCESS, to.GenerateCoefficients());
    int32_t changes = 0;
    to.GetNumberOfChanges (&changes);

    for (const auto* damaged : { &truncated, &understated, &wrongMagic, &notANumber, &infinite })
    {
        SCOPED_TRACE (damaged - &truncated);
        target->automation.clearCalls();
        // A chunk has to be checked as a whole before the first value is applied. Otherwise a bad
        // value late in the stream would leave the instance half restored, with requests already
        // sent to automation.
        EXPECT_EQ (AAX_ERROR_INVALID_ARGUMENT, to.SetChunk (kStateChunk, damaged));
        EXPECT_EQ (0.0, target->plain ("driv"));
        EXPECT_NEAR (20.0, target->plain ("thrs"), 1e-4);
        EXPECT_TRUE (target->automation.calls().empty());
        EXPECT_FALSE (to.isDirty());
        int32_t now = 0;
        to.GetNumberOfChanges (&now);
        EXPECT_EQ (changes, now);

        bool equal = true;
        EXPECT_EQ (AAX_SUCCESS, to.CompareActiveChunk (damaged, &equal));
        EXPECT_FALSE (equal);
    }

    // An empty chunk is no state at all and is taken as nothing to do.
    AAX_SPlugInChunk empty;
    // The id is right but there are no data, which is answered with success and no change. A null
    // chunk pointer is different and gives an error.
    empty.fChunkID = kStateChunk;
    EXPECT_EQ (AAX_SUCCESS, to.SetChunk (kStateChunk, &empty));
    EXPECT_NEAR (20.0, target->plain ("thrs"), 1e-4);
    EXPECT_EQ (AAX_ERROR_NULL_OBJECT, to.SetChunk (kStateChunk, nullptr));
}

TEST_F (KXShellEffect, StateChunksTheInstanceRefusesAnswerAnErrorAndChangeNothing)
{
    auto target = insert();
    auto& to = *target->effect;
    ASSERT_EQ (AAX_SUCCESS, to.SetParameterNormalizedValue ("thrs", 0.5));
    ASSERT_EQ (AAX_SUCCESS, to.GenerateCoefficients());

    // Each used to answer success with nothing applied.
    for (const auto& [what, stream] : refusedPresetStreams (*to.getPlugIn(), KXFourCC ("driv"), 12.0))
    {
        SCOPED_TRACE (what);
        AAX_SPlugInChunk chunk;
        chunk.fChunkID = kStateChunk;
        // The streams were built for this very instance, with Drive at 12 as the value to look out
        // for. Drive still reading 0 shows that nothing was taken from the stream.
        chunk.SetData (stream.data(), stream.size());

        target->automation.clearCalls();
        EXPECT_EQ (AAX_ERROR_INVALID_ARGUMENT, to.SetChunk (kStateChunk, &chunk));
        EXPECT_EQ (0.0, target->plain ("driv"));
        EXPECT_NEAR (20.0, target->plain ("thrs"), 1e-4);
        EXPECT_TRUE (target->automation.calls().empty());
        EXPECT_FALSE (to.isDirty());
    }
}

TEST_F (KXShellEffect, ChunkBytesAreMadeOnceAndNeverPassTheHostsRoom)
{
    auto inserted = insert();
    auto& effect = *inserted->effect;

    uint32_t size = 0;
    // Asking for the size makes the bytes and keeps them for the GetChunk that follows. The host
    // reserves room from this number, so the data must not be made anew at a different length in
    // between.
    ASSERT_EQ (AAX_SUCCESS, effect.GetChunkSize (kStateChunk, &size));

    // A change between the size and the data does not make the data disagree with the size.
    ASSERT_EQ (AAX_SUCCESS, effect.SetParameterNormalizedValue ("driv", 1.0));
    AAX_SPlugInChunk chunk;
    chunk.fSize = static_cast<int32_t> (size);
    ASSERT_EQ (AAX_SUCCESS, effect.GetChunk (kStateChunk, &chunk));
    EXPECT_EQ (size, chunk.GetDataSize());
    KXGenericPreset preset;
    MemoryStream stream (chunk.GetData(), static_cast<uint32_t> (chunk.GetDataSize()));
    ASSERT_TRUE (readGenericPreset (preset, stream));
    // Drive still reads 0 although it was set to its top, because the bytes date from the size
    // request. The change isn't lost: the next size request makes new bytes, which carry 24.
    EXPECT_EQ (0.0, preset.getValue (KXFourCC ("driv")));

    // The next pair carries the new state.
    const auto fresh = inserted->chunk();
    KXGenericPreset next;
    MemoryStream nextStream (fresh.GetData(), static_cast<uint32_t> (fresh.GetDataSize()));
    ASSERT_TRUE (readGenericPreset (next, nextStream));
    EXPECT_EQ (24.0, next.getValue (KXFourCC ("driv")));

    // A chunk that declares less room than the data need is not written.
    ASSERT_EQ (AAX_SUCCESS, effect.GetChunkSize (kStateChunk, &size));
    AAX_SPlugInChunk small;
    // One byte short is enough for a refusal. The data member must stay empty, so that a host
    // never receives a cut state that looks complete.
    small.fSize = static_cast<int32_t> (size) - 1;
    EXPECT_EQ (AAX_ERROR_INVALID_ARGUMENT, effect.GetChunk (kStateChunk, &small));
    EXPECT_TRUE (small.fData.empty());
    EXPECT_EQ (AAX_ERROR_NULL_OBJECT, effect.GetChunk (kStateChunk, nullptr));
}

TEST_F (KXShellEffect, OnlyTheStateChunkIsOffered)
{
    auto inserted = insert();
    auto& effect = *inserted->effect;

    AAX_CTypeID chunkId = 0;
    EXPECT_EQ (AAX_ERROR_INVALID_CHUNK_INDEX, effect.GetChunkIDFromIndex (1, &chunkId));
    EXPECT_EQ (AAX_ERROR_INVALID_CHUNK_INDEX, effect.GetChunkIDFromIndex (-1, &chunkId));

    uint32_t size = 7;
    EXPECT_EQ (AAX_ERROR_INVALID_CHUNK_ID, effect.GetChunkSize (AAX_ControlsChunkID, &size));
    // The size is set to 0 along with the error, so a host that overlooks the error code reserves
    // nothing.
    EXPECT_EQ (0u, size);
    AAX_SPlugInChunk chunk;
    // The controls chunk can't be fetched, yet SetChunk accepts it, as a later test shows. Such
    // older forms are read but not written.
    EXPECT_EQ (AAX_ERROR_INVALID_CHUNK_ID, effect.GetChunk (AAX_ControlsChunkID, &chunk));
    EXPECT_EQ (AAX_ERROR_INVALID_CHUNK_ID, effect.SetChunk (AAX_FourCC ("abcd"), &chunk));

    chunk.fChunkID = AAX_FourCC ("abcd");
    bool equal = false;
    EXPECT_EQ (AAX_ERROR_INVALID_CHUNK_ID, effect.CompareActiveChunk (&chunk, &equal));
    // For an id it doesn't know, the comparison sets the flag to true besides returning the error,
    // so an unrelated chunk does not count as a difference in state.
    EXPECT_TRUE (equal);
}

/** A 1084-byte 'All ' record whose compressor threshold gain is gain (big-endian f64 at 72). */
AAX_SPlugInChunk allChunk (double gain)
{
    std::vector<uint8_t> record (1084, 0);
    uint64_t bits = 0;
    // Copying the bits gives the double's pattern as an integer, so the loop can write it highest
    // byte first on any byte order. For 10.0 the pattern begins 0x40 0x24: byte 72 gets 0x40 from
    // the shift by 56, byte 73 gets 0x24, and byte 79 comes from the shift by 0.
    std::memcpy (&bits, &gain, sizeof bits);
    for (int i = 0; i < 8; ++i)
        record[72 + size_t (i)] = static_cast<uint8_t> (bits >> (56 - 8 * i));
    AAX_SPlugInChunk chunk;
    chunk.fChunkID = AAX_FourCC ("All ");
    chunk.SetData (record.data(), record.size());
    return chunk;
}

TEST_F (KXShellEffect, LegacyStateRecordSetsCompAndComparesAgainstTheInstance)
{
    auto inserted = insert();
    auto& effect = *inserted->effect;
    const auto chunk = allChunk (10.0); // 20 dB

    bool equal = true;
    EXPECT_EQ (AAX_SUCCESS, effect.CompareActiveChunk (&chunk, &equal));
    EXPECT_FALSE (equal);

    ASSERT_EQ (AAX_SUCCESS, effect.SetChunk (AAX_FourCC ("All "), &chunk));
    // The record holds a linear gain and Comp is in decibels: 20 * log10 (10) = 20. Drive is
    // checked too, because setting this record must leave it alone.
    EXPECT_NEAR (20.0, inserted->plain ("thrs"), 1e-3);
    EXPECT_EQ (0.0, inserted->plain ("driv"));

    // The comparison has to convert the gain in the same way as the restore does, or a record just
    // loaded would look different from the instance at once.
    EXPECT_EQ (AAX_SUCCESS, effect.CompareActiveChunk (&chunk, &equal));
    EXPECT_TRUE (equal);
}

TEST_F (KXShellEffect, LegacyControlsChunkSetsKnownParameters)
{
    auto inserted = insert();
    auto& effect = *inserted->effect;

    AAX_CChunkDataParser parser;
    // The values in this chunk are plain, not normalized: 6.0 must arrive as Drive 6. "gain" is no
    // parameter of this product and has to be skipped without making the whole chunk fail, and
    // integer entries must be read as well as doubles.
    parser.AddDouble ("driv", 6.0);
    parser.AddDouble ("gain", 3.0);
    parser.AddInt32 ("sOSe", 2);
    AAX_SPlugInChunk chunk;
    ASSERT_TRUE (parser.WriteChunk (&chunk));
    chunk.fChunkID = AAX_ControlsChunkID;

    ASSERT_EQ (AAX_SUCCESS, effect.SetChunk (AAX_ControlsChunkID, &chunk));
    EXPECT_NEAR (6.0, inserted->plain ("driv"), 1e-4);
    EXPECT_EQ (2.0, inserted->plain ("sOSe"));
}

//==============================================================================
/** Private-data access that records what the direct data asks for. */
struct RecordingAccess : AAX_IPrivateDataAccess
{
    // Both calls answer success and leave the buffer alone, so the counters are the one trace of a
    // read or write having been asked for.
    AAX_Result ReadPortDirect (AAX_CFieldIndex, uint32_t, uint32_t, void*) override { ++reads; return AAX_SUCCESS; }
    AAX_Result WritePortDirect (AAX_CFieldIndex, uint32_t, uint32_t, const void*) override { ++writes; return AAX_SUCCESS; }
    int reads = 0, writes = 0;
};

TEST_F (KXShellEffect, DirectDataFindsItsEffectAndLeavesTheProductsStateAlone)
{
    auto inserted = insert();
    // Create hands over a raw pointer that the unique_ptr owns from here. It is declared after the
    // inserted effect and so destroyed before it, which keeps the effect alive for as long as the
    // direct data can refer to it.
    std::unique_ptr<AAX_CEffectDirectData> data (KXShell_DirectData::Create());
    ASSERT_NE (nullptr, data);
    ASSERT_EQ (AAX_SUCCESS, data->Initialize (&inserted->controller, inserted->effect.get()));
    EXPECT_EQ (inserted->effect.get(), static_cast<KXShell_DirectData&> (*data).getEffect());

    RecordingAccess access;
    EXPECT_EQ (AAX_SUCCESS, data->TimerWakeup (&access));
    EXPECT_EQ (0, access.reads);
    EXPECT_EQ (0, access.writes);
    EXPECT_EQ (0u, static_cast<KXShell_DirectData&> (*data).getRequestCounter());
    data->Uninitialize();

    // Another effect kind gives no effect to serve.
    KXShell_DirectData other;
    // A plain base-class object stands for parameters of another kind. Initialize accepts it, but
    // getEffect must answer null and not a wrongly cast pointer, and the timer has to cope with
    // having no effect.
    AAX_CEffectParameters plain;
    ASSERT_EQ (AAX_SUCCESS, other.Initialize (&inserted->controller, &plain));
    EXPECT_EQ (nullptr, other.getEffect());
    EXPECT_EQ (AAX_SUCCESS, other.TimerWakeup (&access));
}

TEST_F (KXShellEffect, TempoComesFromTheNewestEffectsTransportWhileItLives)
{
    auto inserted = insert();
    inserted->transport.setTempo (97.0);
    QRATransportInfo info;
    info.flags = QRATransportInfo::kRequestTempo;
    environment.getTransportInfo (info);
    EXPECT_EQ (97.0, info.tempo);

    // A caller that took the getter just before the effect went still gets an answer.
    const auto taken = environment.getTransportCallbacks();
    // The copy taken above outlives the effect. Its tempo getter must therefore not reach into the
    // deleted effect or its transport; it answers the fallback of 120 instead of the 97 set
    // before.
    inserted.reset();
    EXPECT_FALSE (environment.getTransportCallbacks().enabled);
    EXPECT_FALSE (static_cast<bool> (environment.getTransportCallbacks().tempo));
    ASSERT_TRUE (static_cast<bool> (taken.tempo));
    EXPECT_EQ (120.0, taken.tempo());
}

TEST_F (KXShellEffect, AnEffectsEndLeavesTheGetterAnotherLiveEffectInstalled)
{
    auto older = insert();
    auto newer = insert();
    newer->transport.setTempo (91.0);

    // Inserting the newer effect replaced the older one's getter in the shared environment. When
    // the older one ends it may withdraw just its own getter; clearing without that check would
    // cut off the tempo of an effect still in use.
    older.reset();
    ASSERT_TRUE (environment.getTransportCallbacks().enabled) << "the newer effect's getter stays";
    QRATransportInfo info;
    info.flags = QRATransportInfo::kRequestTempo;
    environment.getTransportInfo (info);
    EXPECT_EQ (91.0, info.tempo);

    newer.reset();
    EXPECT_FALSE (environment.getTransportCallbacks().enabled);
}
} // namespace

namespace
{
TEST_F (KXShellEffect, InstanceControllerReachesTheHostAndReadsTheInstance)
{
    auto inserted = insert();
    auto* controller = inserted->plugIn()->getParameterController();
    ASSERT_NE (nullptr, controller);

    inserted->automation.clearCalls();
    controller->touchParameter (KXFourCC ("driv"));
    // The controller takes a plain value and sends the host a normalized one: (6 + 24) / 48 =
    // 0.625, the number looked for in the recorded calls.
    controller->notifyParameterChanged (KXFourCC ("driv"), 6.0, nullptr);
    controller->releaseParameter (KXFourCC ("driv"));
    const auto calls = inserted->automation.calls();
    ASSERT_FALSE (calls.empty());
    EXPECT_EQ ("touch driv", calls.front());
    EXPECT_EQ ("release driv", calls.back());
    EXPECT_EQ (1, countCalls (calls, "set driv 0.625"));

    // The effect has no AAX parameter objects; the value it answers is the instance's.
    EXPECT_NEAR (6.0, controller->getParameterValue (KXFourCC ("driv")), 1e-4);
    // A code that is no parameter reads as 0.0, which can't be told from a real value of zero, so
    // callers have to know that the code exists.
    EXPECT_EQ (0.0, controller->getParameterValue (KXFourCC ("gain")));

    EXPECT_FALSE (controller->isEditing());
    // Editing is a depth that true raises and false lowers, so each raise needs its matching
    // lower. A missing one would leave the controller reporting an edit in progress.
    controller->adjustEditDepth (true);
    EXPECT_TRUE (controller->isEditing());
    controller->adjustEditDepth (false);
    EXPECT_FALSE (controller->isEditing());

    // A refresh from the instance posts the coefficients at once.
    const int before = inserted->controller.packetCount (kPort);
    controller->coefficientsChanged();
    // The count goes up without any GenerateCoefficients call from the host's side, unlike a
    // parameter set, which marks the coefficients and waits for the next generation.
    EXPECT_EQ (before + 1, inserted->controller.packetCount (kPort));
    ASSERT_TRUE (flushMessageThread());
}
} // namespace
