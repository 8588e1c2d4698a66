/*
 * Checks the snapshot registers: capturing and recalling them, copying or storing presets into
 * them, blending between A and B, and how undo and gestures treat them. The active index carries
 * the state: 0 or above names a register, -1 means none and -2 means the blended state. While a
 * register is active, edits of the live values go into it too, so the order of selecting and
 * editing decides what each register holds. The last test attaches a listener that copies the
 * blend at every flush, to prove that a register edit reaches the listener once, with the
 * registers already updated.
 */
#include "tests/core/parameters/ValuesWithUndoHandler.h"

#include "core/parameters/KXParameterValuesCoefficientFlusher.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace KXTest;

namespace
{
class SnapshotFixture : public ::testing::Test
{
protected:
    TestParameterSet set;
    ValuesWithUndoHandler values { &set };

    /** A holds gain -10, B gain 10; B is left active. */
    void captureAB()
    {
        values.setParameterValue (kGain, -10.0, nullptr);
        // With 1 as the second argument, an empty register captures the live values and a filled
        // one is recalled.
        values.selectSnapshot (0, 1, nullptr);
        // B has to be active before Gain is set to 10; with A still active the edit would
        // overwrite its -10.
        values.selectSnapshot (1, 1, nullptr);
        values.setParameterValue (kGain, 10.0, nullptr);
    }
};
} // namespace

TEST_F (SnapshotFixture, NewObjectRegisters)
{
    EXPECT_EQ (values.getNumSnapshots(), 2);
    EXPECT_FALSE (values.isSnapshotPopulated (0));
    // No register, -1, counts as populated, while the blended state, -2, does so once A and B are
    // both filled. Index 2 is past the last register.
    EXPECT_TRUE (values.isSnapshotPopulated (-1));
    EXPECT_FALSE (values.isSnapshotPopulated (-2));
    EXPECT_FALSE (values.isSnapshotPopulated (2));
    EXPECT_EQ (values.getActiveSnapshot(), -1);
    EXPECT_FLOAT_EQ (values.getSnapshotBlend (0), 0.5f);
}

TEST_F (SnapshotFixture, CaptureRecordsNothingAndRecallRestores)
{
    captureAB();
    EXPECT_EQ (values.getUndoCount(), 0);
    EXPECT_TRUE (values.isSnapshotPopulated (-2));
    EXPECT_EQ (values.snapshot (1)[kGain], 10.0); // B follows the live stores
    EXPECT_EQ (values.snapshot (0)[kGain], -10.0);

    QRAParameterChangeList changes;
    // A is filled by now, so the same call that captured it recalls it, and unlike the capture
    // this records an undo step.
    values.selectSnapshot (0, 1, &changes);
    EXPECT_EQ (values.getActiveSnapshot(), 0);
    EXPECT_EQ (values.getParameterValue (kGain), -10.0);
    EXPECT_EQ (values.getUndoCount(), 1);
    ASSERT_EQ (changes.size(), 1u); // only the parameter that differs
}

TEST_F (SnapshotFixture, CaptureOnNoRegisterAndOddIndicesAreRefused)
{
    // The capture has no register to go to at these indices, so neither the active index nor A
    // changes.
    for (int32_t index : { -1, -3, 2, 100 })
        values.selectSnapshot (index, 1, nullptr);
    EXPECT_EQ (values.getActiveSnapshot(), -1);
    EXPECT_FALSE (values.isSnapshotPopulated (0));

    // With 0 as the second argument an empty register becomes active without being filled, and -1
    // leaves the registers again.
    values.selectSnapshot (0, 0, nullptr);
    EXPECT_EQ (values.getActiveSnapshot(), 0);
    EXPECT_FALSE (values.isSnapshotPopulated (0));
    values.selectSnapshot (-1, 0, nullptr);
    EXPECT_EQ (values.getActiveSnapshot(), -1);
}

TEST_F (SnapshotFixture, BlendMixesInTaperedSpace)
{
    captureAB();
    // B is active, so Bypass 1 and Oversampling 2 go into it while A keeps 0 for both. The
    // registers thus differ in them, yet the blend must leave both as they are.
    values.setParameterValue (kBypass, 1.0, nullptr);
    values.setParameterValue (kOversampling, 2.0, nullptr);

    // Gain follows the first coordinate: -10 + 0.25 * 20 gives -5. The second, 0.9, is stored
    // without affecting it.
    values.setSnapshotBlend (0.25f, 0.9f, nullptr);
    EXPECT_EQ (values.getActiveSnapshot(), -2);
    EXPECT_NEAR (values.getParameterValue (kGain), -5.0, 1e-9);
    EXPECT_EQ (values.getParameterValue (kBypass), 1.0);
    EXPECT_EQ (values.getParameterValue (kOversampling), 2.0);
    EXPECT_FLOAT_EQ (values.getSnapshotBlend (1), 0.9f);

    // Unchanged position: nothing happens, nothing is recorded.
    const int32_t steps = values.getUndoCount();
    // Moves Gain off the blend, so that blending again at the same position would show as a jump
    // from 7 back to -5.
    values.setParameterValue (kGain, 7.0, nullptr);
    values.setSnapshotBlend (0.25f, 0.9f, nullptr);
    EXPECT_EQ (values.getParameterValue (kGain), 7.0);
    EXPECT_EQ (values.getUndoCount(), steps);

    // Through "AB Blend"; the blend parameter keeps the stored value.
    values.setParameterValue (kBlend, 0.75, nullptr);
    EXPECT_FLOAT_EQ (values.getSnapshotBlend (0), 0.75f);
    EXPECT_FLOAT_EQ (values.getSnapshotBlend (1), 0.75f);
    EXPECT_NEAR (values.getParameterValue (kGain), 5.0, 1e-9);
    EXPECT_EQ (values.getParameterValue (kBlend), 0.75);

    // Out-of-range coordinates are clamped.
    values.setSnapshotBlend (4.0f, -1.0f, nullptr);
    EXPECT_FLOAT_EQ (values.getSnapshotBlend (0), 1.0f);
    EXPECT_NEAR (values.getParameterValue (kGain), 10.0, 1e-9);
}

TEST_F (SnapshotFixture, BlendNeedsBothRegisters)
{
    values.selectSnapshot (0, 1, nullptr);
    // B is still empty, so the request is dropped: A stays active and the position keeps its
    // initial 0.5.
    values.setSnapshotBlend (0.1f, 0.1f, nullptr);
    EXPECT_EQ (values.getActiveSnapshot(), 0);
    EXPECT_FLOAT_EQ (values.getSnapshotBlend (0), 0.5f);
}

TEST_F (SnapshotFixture, CopyAndStoreFillRegisters)
{
    captureAB();
    // B is the source and A the target. Filling a register that is not active leaves the live
    // values alone and records no undo step.
    values.copySnapshot (1, 0, nullptr);
    EXPECT_EQ (values.snapshot (0)[kGain], 10.0);
    EXPECT_EQ (values.getUndoCount(), 0); // A is not active

    values.copySnapshot (5, 0, nullptr); // no such register
    // A third register makes index 2 valid but empty, a different refusal from index 5. A keeps
    // the 10 copied before in both cases.
    values.setNumSnapshots (3);
    values.copySnapshot (2, 0, nullptr); // not populated
    EXPECT_EQ (values.snapshot (0)[kGain], 10.0);

    KXGenericPreset preset;
    values.getDefaultPreset (preset);
    preset.setValue (kGainId, 3.0);
    preset.setUniqueId (KXGenericPreset::kUniqueIdMark | 3);
    // Storing into the active register acts like a load: the live Gain and the preset id change
    // together.
    values.storePresetInSnapshot (1, preset, nullptr); // B is active: applied, one step
    EXPECT_EQ (values.getParameterValue (kGain), 3.0);
    EXPECT_EQ (values.getCurrentPresetUniqueId(), KXGenericPreset::kUniqueIdMark | 3);
    EXPECT_EQ (values.getUndoCount(), 1);
}

TEST_F (SnapshotFixture, UndoOfARecallLeavesBothRegistersIntact)
{
    captureAB();
    values.selectSnapshot (0, 1, nullptr); // recall A (B was active)
    values.selectSnapshot (1, 1, nullptr); // recall B
    EXPECT_EQ (values.getParameterValue (kGain), 10.0);

    // Undo has to switch registers along with the values. Writing A's -10 back while B was still
    // active would put it into B, which the register checks below would catch.
    values.undo();
    EXPECT_EQ (values.getActiveSnapshot(), 0);
    EXPECT_EQ (values.getParameterValue (kGain), -10.0);
    EXPECT_EQ (values.snapshot (0)[kGain], -10.0);
    EXPECT_EQ (values.snapshot (1)[kGain], 10.0);

    values.redo();
    EXPECT_EQ (values.getActiveSnapshot(), 1);
    EXPECT_EQ (values.getParameterValue (kGain), 10.0);
    EXPECT_EQ (values.snapshot (0)[kGain], -10.0);
    EXPECT_EQ (values.snapshot (1)[kGain], 10.0);

    // The first undo takes back the recall of B, the second the recall of A, which ends with B
    // active as after the capture.
    values.undo();
    values.undo();
    EXPECT_EQ (values.getActiveSnapshot(), 1);
    EXPECT_EQ (values.snapshot (0)[kGain], -10.0);
    EXPECT_EQ (values.snapshot (1)[kGain], 10.0);
}

TEST_F (SnapshotFixture, UndoToTheBlendedStateDoesNotBlendAgain)
{
    captureAB();
    values.setSnapshotBlend (0.5f, 0.5f, nullptr);
    // Neither register holds this 300; both have Freq at 1000. Blending again on undo would
    // therefore lose the edit.
    values.setParameterValue (kFreq, 300.0, nullptr); // an edit outside a gesture while blended

    KXGenericPreset preset;
    values.getDefaultPreset (preset);
    values.loadPreset (preset, 0, nullptr);

    values.undo();
    EXPECT_EQ (values.getActiveSnapshot(), -2);
    EXPECT_EQ (values.getParameterValue (kFreq), 300.0);
    // Halfway between the registers: -10 + 0.5 * 20 gives 0.
    EXPECT_NEAR (values.getParameterValue (kGain), 0.0, 1e-9);
}

TEST_F (SnapshotFixture, GestureLeavesTheBlendRestorably)
{
    captureAB();
    values.setSnapshotBlend (0.25f, 0.5f, nullptr);
    // Drops whatever entering the blend recorded, so that the count below covers the gesture
    // alone.
    values.clearUndoHistory();

    values.beginParameterGesture (kFreq);
    // Starting the gesture is enough to leave the blended state, before any value has changed.
    EXPECT_EQ (values.getActiveSnapshot(), -1);
    values.setParameterValue (kFreq, 2000.0, nullptr);
    values.endParameterGesture (kFreq);
    EXPECT_EQ (values.getUndoCount(), 1);

    std::string name;
    values.getUndoName (name);
    EXPECT_EQ (name, "Set Freq");

    values.undo();
    EXPECT_EQ (values.getParameterValue (kFreq), 1000.0);
    // The one step also brings back the blended state and its position, not just Freq.
    EXPECT_EQ (values.getActiveSnapshot(), -2);
    EXPECT_FLOAT_EQ (values.getSnapshotBlend (0), 0.25f);
}

namespace
{
/** What the blend made of a host's "AB Blend" at each flush the values delivered: the engine's
    records are built from it. */
struct BlendAtFlush
{
    KX::KXSnapshotBlendView view;
    // One entry per parameter, at the parameter's own index.
    std::vector<KX::KXSnapshotBlendEnds> ends;

    bool operator== (const BlendAtFlush&) const = default;
};

// Reads the blend through the public interface. It serves both inside a flush and after an edit,
// so the two results can be compared directly.
BlendAtFlush blendOf (KX::IKXParameterValues& values)
{
    BlendAtFlush blend { values.getSnapshotBlendView(), {} };
    for (int32_t k = 0; k < values.getNumParameters(); ++k)
        blend.ends.push_back (values.getSnapshotBlendEnds (k));
    return blend;
}

// Copies the blend during the callback, because reading it later would show just the final
// registers. It keeps a reference to the caller's vector, which has to outlive it.
class BlendFlushRecorder : public KX::KXParameterValuesCoefficientFlusher
{
public:
    explicit BlendFlushRecorder (std::vector<BlendAtFlush>& flushes) : KXParameterValuesCoefficientFlusher (nullptr), mFlushes (flushes) {}

    void flush (KX::IKXParameterValues* values) override { mFlushes.push_back (blendOf (*values)); }
    uint32_t getHostStatus() override { return 0; }

private:
    std::vector<BlendAtFlush>& mFlushes;
};
} // namespace

TEST_F (SnapshotFixture, ARegisterEditTheBlendReadsFlushesOnceWithTheEditedRegisters)
{
    using Values = KX::KXParameterValues;
    // Builds a preset from the defaults with three values replaced, so that a row can differ from
    // a register in exactly the parameter it is about.
    const auto preset = [] (Values& v, double gain, double bypass, double curve) {
        KXGenericPreset made;
        v.getDefaultPreset (made);
        made.setValue (kGainId, gain);
        made.setValue (kBypassId, bypass);
        made.setValue (kCurveId, curve);
        return made;
    };
    struct Case
    {
        const char* name;
        std::function<void (Values&)> edit;
        // Exact number of flushes expected: 0 where the blend reads nothing new, otherwise 1. A
        // second flush fails the row as surely as a missing one.
        size_t flushes;
        double gainA; // the registers' Gain after the edit
        double gainB;
    };
    // A (Gain -10) is inactive, B (Gain 10) active; both hold Bypass off and Curve 2.
    const Case cases[] = {
        { "a preset into A", [&] (Values& v) { v.storePresetInSnapshot (0, preset (v, 3.0, 0.0, 2.0), nullptr); }, 1, 3.0, 10.0 },
        { "B copied to A", [] (Values& v) { v.copySnapshot (1, 0, nullptr); }, 1, 10.0, 10.0 },
        { "the values captured into A", [] (Values& v) { v.selectSnapshot (0, 2, nullptr); }, 1, 10.0, 10.0 },
        { "A made active", [] (Values& v) { v.selectSnapshot (0, 0, nullptr); }, 1, -10.0, 10.0 },
        // What the blend never moves, or what A holds already, changes nothing it reads.
        { "Bypass of A", [&] (Values& v) { v.storePresetInSnapshot (0, preset (v, -10.0, 1.0, 2.0), nullptr); }, 0, -10.0, 10.0 },
        { "Curve of A", [&] (Values& v) { v.storePresetInSnapshot (0, preset (v, -10.0, 0.0, 7.0), nullptr); }, 0, -10.0, 10.0 },
        { "A copied to itself", [] (Values& v) { v.copySnapshot (0, 0, nullptr); }, 0, -10.0, 10.0 },
        // Into the active register: applied, and that flush carries the registers already.
        { "a preset into B", [&] (Values& v) { v.storePresetInSnapshot (1, preset (v, 3.0, 0.0, 2.0), nullptr); }, 1, -10.0, 3.0 },
        { "A copied to B", [] (Values& v) { v.copySnapshot (0, 1, nullptr); }, 1, -10.0, -10.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<BlendAtFlush> flushes;
        // A new object for each row keeps one edit from affecting the next. It is declared after
        // the vector and so destroyed before it, while the recorder's reference is still valid.
        ValuesWithUndoHandler edited { &set };
        edited.setParameterValue (kGain, -10.0, nullptr);
        edited.selectSnapshot (0, 1, nullptr);
        // Leaves A before Gain changes, since an edit made while A is active would replace its
        // -10.
        edited.selectSnapshot (-1, 0, nullptr);
        edited.setParameterValue (kGain, 10.0, nullptr);
        edited.selectSnapshot (1, 1, nullptr);
        ASSERT_EQ (edited.getActiveSnapshot(), 1);

        // Attached once the registers are ready, so flushes caused by the setup are not counted.
        edited.setChangeListener (new BlendFlushRecorder (flushes));
        c.edit (edited);

        EXPECT_EQ (flushes.size(), c.flushes);
        const auto after = blendOf (edited);
        // The last flush must match the final state. A flush sent before the register was updated
        // would still carry the old ends, for example Gain -10 for A when the preset had made it
        // 3.
        if (! flushes.empty() && c.flushes != 0)
            EXPECT_TRUE (flushes.back() == after) << "the flush saw the registers as edited";
        // Gain counts as moved by the blend even when both ends are equal, as after copying B to
        // A, where both are 10.
        EXPECT_TRUE (after.ends[kGain].moves);
        EXPECT_EQ (after.ends[kGain].a, c.gainA);
        EXPECT_EQ (after.ends[kGain].b, c.gainB);
    }
}
