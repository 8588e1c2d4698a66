// The VST3 effect's parameters as a host sees them: the information table, id mapping, value
// texts both ways and the edits the plug-in side sends to the host.
#include "Vst3HostFakes.h"

#include "adapters/vst3/KXVstParameter.h"
#include "core/model/IKXParameterController.h"
#include "core/model/IQRAPlugIn.h"
#include "core/support/KXCodes.h"
#include "support/ProductParameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace KXVst3Test;

namespace
{
using KXTest::Product::kCompId;
using KXTest::Product::kDriveId;
constexpr uint32_t kBypassId = KXFourCC ("mbyp");
using KXTest::Product::kOversamplingId;

// Each test gets its own fixture object, and so its own effect at default values; no edit made in
// one test can reach another.
class Vst3Parameters : public ::testing::Test
{
protected:
    // Turns a four-character id into the id a host uses, which is the parameter's index: Drive
    // becomes 1. An id that is not in the table should not be passed here, since a negative index
    // would be cast to a huge unsigned id.
    ParamID hostId (uint32_t parameterId) { return ParamID (plugIn()->findParameterIndex (parameterId)); }
    // Asked of the effect on every call and not cached, so a test that makes the effect build a
    // new instance still reads the current one.
    IQRAPlugIn* plugIn() { return effect->getPlugIn(); }

    // The buffer starts zeroed, so text the effect never wrote reads as empty, while a refused
    // call gives "(refused)". The two outcomes can't be mistaken for each other.
    std::string textOf (ParamID id, ParamValue normalized)
    {
        String128 text {};
        if (effect->getParamStringByValue (id, normalized, text) != kResultTrue)
            return "(refused)";
        return toUtf8 (text);
    }

    // Leaves normalized exactly as the effect left it, so callers can check that a refused text
    // wrote nothing. The UTF-16 copy is a named local because the SDK call takes a non-const
    // pointer that must stay valid during the call.
    bool parse (ParamID id, const std::string& text, ParamValue& normalized)
    {
        auto utf16 = toUtf16 (text);
        return effect->getParamValueByString (id, utf16.data(), normalized) == kResultTrue;
    }

    EffectHolder effect;
};
} // namespace

TEST_F (Vst3Parameters, InformationTable)
{
    const int32_t count = plugIn()->getNumParameters();
    ASSERT_EQ (effect->getParameterCount(), count);
    // Read from the instance, as the step count of the list row depends on it. The value is the
    // power of two: with a maximum of 4 the steps run from "None" to "16x".
    const int32_t maxExponent = int32_t (plugIn()->getParameterMax (plugIn()->findParameterIndex (kOversamplingId)));
    ASSERT_GT (maxExponent, 0);

    struct Row
    {
        uint32_t id;
        const char* title;
        const char* shortTitle;
        int32 stepCount;
        double defaultNormalized;
        int32 flags;
    };
    // The row order is the index order and therefore the host ids. Short titles are the first four
    // characters of the title, blanks included ("AB Blend" gives "AB B"). Drive's default of 0.5
    // is 0 dB in a range of -24 to +24: (0 + 24) / 48. A step count of 0 means continuous, 1 a
    // switch. OS Ratio is the one row without kCanAutomate.
    const Row rows[] = {
        { kBypassId, "Master Bypass", "Mast", 1, 0.0, ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass },
        { kDriveId, "Drive", "Driv", 0, 0.5, ParameterInfo::kCanAutomate },
        { kCompId, "Comp", "Comp", 0, 0.0, ParameterInfo::kCanAutomate },
        { KXFourCC ("abBl"), "AB Blend", "AB B", 0, 0.0, ParameterInfo::kCanAutomate },
        { kOversamplingId, "OS Ratio", "OS R", maxExponent, 0.0, ParameterInfo::kIsList },
    };
    // Fatal on purpose: the loop below indexes rows by the effect's count and would run past the
    // table if they differed.
    ASSERT_EQ (count, int32_t (std::size (rows)));

    for (int32 i = 0; i < count; ++i)
    {
        const Row& row = rows[i];
        SCOPED_TRACE (row.title);
        ParameterInfo info {};
        ASSERT_EQ (effect->getParameterInfo (i, info), kResultTrue);
        EXPECT_EQ (plugIn()->getParameterId (i), row.id);
        EXPECT_EQ (info.id, ParamID (i)); // host ids are the indices
        EXPECT_EQ (toUtf8 (info.title), row.title);
        EXPECT_EQ (toUtf8 (info.shortTitle), row.shortTitle);
        // The unit is part of the value text ("0 dB"), so a host that appends this field would
        // show it twice if it were filled.
        EXPECT_EQ (toUtf8 (info.units), "");
        EXPECT_EQ (info.stepCount, row.stepCount);
        EXPECT_DOUBLE_EQ (info.defaultNormalizedValue, row.defaultNormalized);
        EXPECT_EQ (info.unitId, kRootUnitId);
        EXPECT_EQ (info.flags, row.flags);
        // Nothing has been edited yet, so the current value must equal the default.
        EXPECT_DOUBLE_EQ (effect->getParamNormalized (ParamID (i)), row.defaultNormalized);
    }
}

TEST_F (Vst3Parameters, BothKindsOfIdMapToTheIndex)
{
    // Four-character ids and plain indices share one number space, and both lead to index 1 for
    // Drive.
    EXPECT_EQ (effect->mapParameterId (kDriveId), 1);
    EXPECT_EQ (effect->mapParameterId (1), 1);
    EXPECT_EQ (effect->mapParameterId (kOversamplingId), 4);
    // With five parameters, 5 is the first index out of range. 0xFFFFFFFF would be -1 as a signed
    // number and must not pass for an index either.
    EXPECT_EQ (effect->mapParameterId (5), -1);
    EXPECT_EQ (effect->mapParameterId (0xFFFFFFFF), -1);
    EXPECT_EQ (effect->mapParameterId (KXFourCC ("nope")), -1);

    EXPECT_EQ (effect->setParamNormalized (5, 0.5), kResultFalse);
    EXPECT_EQ (effect->beginEdit (5), kInvalidArgument);
}

TEST_F (Vst3Parameters, NormalisedValuesReachTheInstance)
{
    // 0.75 * 48 - 24 = 12 dB in the instance.
    ASSERT_EQ (effect->setParamNormalized (hostId (kDriveId), 0.75), kResultTrue);
    EXPECT_DOUBLE_EQ (plugIn()->getParameterValue (1), 12.0);
    EXPECT_DOUBLE_EQ (effect->getParamNormalized (hostId (kDriveId)), 0.75);
    // The parameter object keeps a normalised value of its own, which has to follow the instance.
    EXPECT_DOUBLE_EQ (effect->getParameterObject (1)->getNormalized(), 0.75);

    // A four-character id works as well; a value that is no number changes nothing.
    ASSERT_EQ (effect->setParamNormalized (kCompId, 0.5), kResultTrue);
    EXPECT_DOUBLE_EQ (plugIn()->getParameterValue (2), 20.0);
    EXPECT_EQ (effect->setParamNormalized (kCompId, std::numeric_limits<double>::quiet_NaN()), kResultFalse);
    EXPECT_DOUBLE_EQ (plugIn()->getParameterValue (2), 20.0);
}

TEST_F (Vst3Parameters, ValueToText)
{
    struct Case
    {
        uint32_t id;
        ParamValue normalized;
        const char* text;
    };
    // Normalised values turn into plain ones before formatting: 0.625 * 48 - 24 = 6 for Drive,
    // 0.25 * 40 = 10 for Comp. The stepped parameters' texts end in a blank with no unit after it,
    // and the comparison is exact, so the blank counts.
    const Case cases[] = {
        { kDriveId, 0.5, "0 dB" },
        { kDriveId, 0.625, "6 dB" },
        { kCompId, 0.25, "10 dB" },
        { kBypassId, 0.0, "On " },
        { kOversamplingId, 0.0, "None " },
        { kOversamplingId, 1.0, "16x " },
        // Nothing formatted: the pre-filled text stays.
        { kOversamplingId, std::numeric_limits<double>::quiet_NaN(), "<not-set> " },
    };
    for (const auto& c : cases)
        EXPECT_EQ (textOf (hostId (c.id), c.normalized), c.text) << c.text;

    EXPECT_EQ (textOf (99, 0.5), "(refused)");
}

TEST_F (Vst3Parameters, TextToValue)
{
    struct Case
    {
        uint32_t id;
        const char* text;
        bool ok;
        double normalized;
    };
    // Expected values are written as plain offset over range: -3 dB is (-3 + 24) / 48 = 21 / 48.
    // "2.5k" is 2500, far above Comp's 40, and ends at 1.0. "4x" is exponent 2 of 4, hence 0.5.
    // Step names are case-sensitive and must be complete, but the trailing blank may be missing.
    const Case cases[] = {
        { kCompId, "12.5", true, 12.5 / 40.0 },
        { kDriveId, "-3 dB", true, 21.0 / 48.0 },
        { kDriveId, "-3dB", true, 21.0 / 48.0 },
        { kDriveId, " 6", true, 30.0 / 48.0 },
        { kCompId, "2.5k", true, 1.0 }, // engineering suffix, then clamped by the range
        { kOversamplingId, "None", true, 0.0 },
        { kOversamplingId, "4x", true, 0.5 },
        { kOversamplingId, "16x", true, 1.0 }, // the name of the maximum parses too
        { kOversamplingId, "32x", false, 0.0 },
        { kOversamplingId, "none", false, 0.0 },
        { kDriveId, "abc", false, 0.0 },
        { kDriveId, "dB", false, 0.0 },
        { kDriveId, "", false, 0.0 },
        { kDriveId, "nan", false, 0.0 },
        { kBypassId, "On", true, 0.0 }, // what its formatter shows for a step
        { kBypassId, "Off", true, 1.0 },
        { kBypassId, "Off ", true, 1.0 },
        { kBypassId, "1", true, 1.0 },
        { kBypassId, "on", false, 0.0 },
        { kBypassId, "O", false, 0.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // Outside 0 to 1, so no successful parse can produce it; finding it again after a refusal
        // proves the output was not touched.
        ParamValue normalized = -7.0;
        EXPECT_EQ (parse (hostId (c.id), c.text, normalized), c.ok);
        if (c.ok)
            EXPECT_NEAR (normalized, c.normalized, 1e-12);
        else
            EXPECT_EQ (normalized, -7.0);
    }

    ParamValue normalized = 0.0;
    EXPECT_FALSE (parse (99, "1", normalized));
}

TEST_F (Vst3Parameters, TextRoundTripsThroughTheHostStrings)
{
    for (const uint32_t id : { kDriveId, kCompId, kOversamplingId })
    {
        // These values fall on whole decibels and on exact oversampling steps (0.25 * 4 = 1), so
        // the text loses no digits and the way back can be checked tightly.
        for (const double normalized : { 0.0, 0.25, 0.5, 1.0 })
        {
            const std::string text = textOf (hostId (id), normalized);
            ParamValue back = -1.0;
            ASSERT_TRUE (parse (hostId (id), text, back)) << text;
            EXPECT_NEAR (back, normalized, 1e-9) << text;
        }
    }
    // Two steps, shown as "On " and "Off ".
    for (const double normalized : { 0.0, 1.0 })
    {
        const std::string text = textOf (hostId (kBypassId), normalized);
        ParamValue back = -1.0;
        ASSERT_TRUE (parse (hostId (kBypassId), text, back)) << text;
        EXPECT_EQ (back, normalized) << text;
    }
}

TEST_F (Vst3Parameters, PlugInChangesAreAppliedStoredAndSentToTheHost)
{
    auto handler = owned (new RecordingHandler());
    effect->setComponentHandler (handler);
    IKXParameterController* controller = plugIn()->getParameterController();
    ASSERT_NE (controller, nullptr);

    // The plug-in side passes four-character ids and plain values; the host must receive indices
    // and normalised ones: (-12 + 24) / 48 = 0.25.
    controller->touchParameter (kDriveId);
    controller->notifyParameterChanged (kDriveId, -12.0, nullptr);
    controller->releaseParameter (kDriveId);

    EXPECT_DOUBLE_EQ (plugIn()->getParameterValue (1), -12.0);
    EXPECT_DOUBLE_EQ (effect->getParameterObject (1)->getNormalized(), 0.25);

    const auto edits = handler->edits();
    ASSERT_EQ (edits.size(), 3u);
    // Begin, perform, end: hosts group an edit by this order.
    EXPECT_EQ (edits[0].kind, 'b');
    EXPECT_EQ (edits[1].kind, 'p');
    EXPECT_EQ (edits[2].kind, 'e');
    for (const auto& edit : edits)
        EXPECT_EQ (edit.id, 1u);
    EXPECT_DOUBLE_EQ (edits[1].value, 0.25);

    // Edit depth of the controller.
    EXPECT_FALSE (controller->isEditing());
    // The depth is a counter: two up and one down leave 1, still editing; only the last step down
    // returns it to 0.
    controller->adjustEditDepth (true);
    controller->adjustEditDepth (true);
    controller->adjustEditDepth (false);
    EXPECT_TRUE (controller->isEditing());
    controller->adjustEditDepth (false);
    EXPECT_FALSE (controller->isEditing());

    // Unknown ids and values that are no number never reach the host.
    controller->notifyParameterChanged (KXFourCC ("nope"), 1.0, nullptr);
    controller->notifyParameterChanged (kDriveId, std::numeric_limits<double>::infinity(), nullptr);
    EXPECT_EQ (handler->edits().size(), 3u);
    EXPECT_DOUBLE_EQ (plugIn()->getParameterValue (1), -12.0);
}

TEST_F (Vst3Parameters, ParametersAreRebuiltForANewInstance)
{
    SpeakerArrangement mono = SpeakerArr::kMono;
    ASSERT_EQ (effect->setBusArrangements (&mono, 1, &mono, 1), kResultTrue);
    ASSERT_EQ (effect->getParameterCount(), plugIn()->getNumParameters());

    // The effect hands out the SDK's base type. The cast shows that the rebuilt object is still
    // the project's own class, with its id and index set again.
    auto* parameter = dynamic_cast<KXVstParameter*> (effect->getParameterObject (1));
    ASSERT_NE (parameter, nullptr);
    EXPECT_EQ (parameter->getParameterId(), kDriveId);
    EXPECT_EQ (parameter->getParameterIndex(), 1u);
}
