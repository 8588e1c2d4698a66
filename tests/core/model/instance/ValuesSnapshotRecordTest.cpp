/*
 * Checks how ValuesWithUndoHandler turns its live parameter state into a snapshot record and takes
 * one back in. Records come from createSnapshot, or are built by hand so that single fields can be
 * spoiled. applySnapshot validates a record before it touches a parameter, then places the values
 * by position or by a list of parameter ids stored in the JSON, and adds one undo step.
 * matchesCurrentState and snapshotsEqual compare the values within a tolerance and leave out the
 * bypass.
 */
#include "tests/core/parameters/ValuesWithUndoHandler.h"

#include "core/model/snapshot/QRAPlugInSnapshot.h"
#include "tests/core/model/LogCapture.h"
#include "tests/core/model/SnapshotRecordPtr.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <memory>

using namespace KXTest;

namespace
{
using Record = KXTest::SnapshotRecordPtr;

class ValuesSnapshotRecord : public ::testing::Test
{
protected:
    TestParameterSet set;
    // Takes the address of set, so set has to stay declared above it: members are built in
    // declaration order and torn down in reverse.
    ValuesWithUndoHandler values { &set };

    /** A record of this set with `count` values (value i = base + i) and an optional JSON. */
    Record makeRecord (uint32_t count, double base, const nlohmann::json* json = nullptr)
    {
        Record record (QRAPlugInSnapshot::create (count, json));
        // create leaves both codes at 0, and a record whose plug-in code is not the set's own is
        // refused, so they must be filled in.
        record->mFamilyCode = kFamilyCode;
        record->mPluginCode = kPluginCode;
        for (uint32_t i = 0; i < count; ++i)
            record->getValues()[i] = base + i;
        return record;
    }
};
} // namespace

TEST_F (ValuesSnapshotRecord, CreateSnapshotHoldsTheLiveState)
{
    values.setParameterValue (kGain, 6.0, nullptr);
    values.setCurrentPresetUniqueId (0x8000000000000042ull);

    const Record record (values.createSnapshot (false));
    ASSERT_NE (record, nullptr);
    EXPECT_EQ (record->mFamilyCode, kFamilyCode);
    EXPECT_EQ (record->mPluginCode, kPluginCode);
    EXPECT_EQ (record->mByteOrderMarker, 0u);
    EXPECT_EQ (record->getValueCount(), static_cast<uint32_t> (values.getNumParameters()));
    EXPECT_EQ (record->getValues()[kGain], 6.0);
    EXPECT_EQ (QRAPlugInSnapshot::getPresetUniqueId (record.get()), 0x8000000000000042ull);

    // The variation and instance-group keys are always written, the register keys only on request.
    const auto json = QRAPlugInSnapshot::loadJson (record.get());
    EXPECT_TRUE (json.contains ("instance_group_data"));
    EXPECT_FALSE (json.contains ("mSnapshots"));
    const Record withRegisters (values.createSnapshot (true));
    EXPECT_TRUE (QRAPlugInSnapshot::loadJson (withRegisters.get()).contains ("mSnapshots"));
}

TEST_F (ValuesSnapshotRecord, DefaultSnapshotHoldsDefaultsAndNoJson)
{
    values.setParameterValue (kFreq, 50.0, nullptr);
    const Record record (values.createDefaultSnapshot());
    ASSERT_NE (record, nullptr);
    EXPECT_EQ (record->mHasJson, 0) << "the base has no custom state";
    EXPECT_EQ (record->getValues()[kFreq], 1000.0);
    EXPECT_EQ (record->getValues()[kMix], 1.0);
    EXPECT_EQ (QRAPlugInSnapshot::getPresetUniqueId (record.get()), 0u);
}

TEST_F (ValuesSnapshotRecord, RoundTripRestoresValuesAndIdAsOneUndoStep)
{
    values.setParameterValue (kGain, -7.0, nullptr);
    values.setParameterValue (kMode, 2.0, nullptr);
    values.setCurrentPresetUniqueId (0x8000000000000099ull);
    const Record record (values.createSnapshot (true));

    values.setParameterValue (kGain, 3.0, nullptr);
    values.setParameterValue (kMode, 0.0, nullptr);
    values.setCurrentPresetUniqueId (0);
    // Taken after the edits above, so the + 1 below counts only what applySnapshot added, although
    // it restores two parameters and the preset id.
    const int32_t undoBefore = values.getUndoCount();

    QRAParameterChangeList changes;
    values.applySnapshot (record.get(), 0, &changes);

    EXPECT_EQ (values.getParameterValue (kGain), -7.0);
    EXPECT_EQ (values.getParameterValue (kMode), 2.0);
    EXPECT_EQ (values.getCurrentPresetUniqueId(), 0x8000000000000099ull);
    EXPECT_EQ (values.getUndoCount(), undoBefore + 1);
    EXPECT_TRUE (changes.contains (kGain));
    EXPECT_EQ (values.accumulateDepth(), 0);
    EXPECT_TRUE (values.matchesCurrentState (record.get()));
}

TEST_F (ValuesSnapshotRecord, ForeignOrderRecordIsSwappedForApplyingButNotRestorableAsGiven)
{
    values.setParameterValue (kGain, 5.0, nullptr);
    const Record record (values.createSnapshot (false));
    values.setParameterValue (kGain, 0.0, nullptr);

    QRAPlugInSnapshot::swapByteOrder (record.get());
    // canRestoreSnapshot wants native order, while applySnapshot converts for itself. Guarding
    // applySnapshot with it would turn away a record that can be applied.
    EXPECT_FALSE (values.canRestoreSnapshot (record.get()));

    values.applySnapshot (record.get(), 0, nullptr);
    EXPECT_EQ (values.getParameterValue (kGain), 5.0) << "applied from a native copy";
    EXPECT_TRUE (values.matchesCurrentState (record.get()));
}

TEST_F (ValuesSnapshotRecord, RecordForwardersSwapOnlyWhatIsAskedAndCloneNative)
{
    values.setParameterValue (kGain, 5.0, nullptr);
    KX::IKXParameterValues& api = values;
    const Record record (api.createSnapshot (false));
    // Saved while the record is native: mTotalSize is the raw field, not read through the marker,
    // so after the swap it holds the reversed bytes.
    const uint32_t size = record->mTotalSize;

    api.swapSnapshotByteOrder (record.get());
    EXPECT_TRUE (record->isForeign());
    EXPECT_EQ (record->mTotalSize, __builtin_bswap32 (size));

    for (const auto clone : { &KX::IKXParameterValues::cloneSnapshot, &KX::IKXParameterValues::cloneSnapshotForStorage })
    {
        const Record copy ((api.*clone) (record.get()));
        ASSERT_NE (copy, nullptr);
        EXPECT_FALSE (copy->isForeign());
        EXPECT_EQ (copy->getValues()[kGain], 5.0);
        EXPECT_TRUE (record->isForeign()) << "the original is left as it was";
        EXPECT_EQ ((api.*clone) (nullptr), nullptr);
    }

    // Both swap a foreign record back, and leave a native one alone.
    for (const auto makeNative : { &KX::IKXParameterValues::ensureSnapshotNativeOrder, &KX::IKXParameterValues::prepareSnapshotForStorage })
    {
        (api.*makeNative) (record.get());
        EXPECT_FALSE (record->isForeign());
        (api.*makeNative) (record.get());
        // The second call must find the record native and do nothing; an unconditional swap would
        // make it foreign again.
        EXPECT_FALSE (record->isForeign());
        EXPECT_EQ (record->mTotalSize, size);
        EXPECT_EQ (record->getValues()[kGain], 5.0);
        // Makes the record foreign for the next function in the list; after the last pass it stays
        // that way.
        api.swapSnapshotByteOrder (record.get());
    }

    api.swapSnapshotByteOrder (nullptr);
    api.prepareSnapshotForStorage (nullptr);
}

TEST_F (ValuesSnapshotRecord, RecordsThatCannotBeRestoredChangeNothing)
{
    struct Case
    {
        const char* what;
        void (*spoil) (QRAPlugInSnapshot*);
    };

    const Case cases[] = {
        { "other plug-in", [] (QRAPlugInSnapshot* r) { r->mPluginCode = KXFourCC ("Xplg"); } },
        { "newer format version", [] (QRAPlugInSnapshot* r) { r->mFormatVersion = 5; } },
        { "count past the size", [] (QRAPlugInSnapshot* r) { r->mValueCount = 0x10000000u; } },
        { "size below the header", [] (QRAPlugInSnapshot* r) { r->mTotalSize = 16; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto record = makeRecord (8, 2.0);
        // Each row changes one field of a record with the right codes and matching sizes, so the
        // refusal can be put down to that field. 0x10000000 values would need 2 GiB, while this
        // record has 280 + 64 = 344 bytes.
        c.spoil (record.get());

        const double gain = values.getParameterValue (kGain);
        const int32_t undo = values.getUndoCount();
        QRAParameterChangeList changes;
        EXPECT_FALSE (values.applySnapshot (record.get(), 0, &changes));

        EXPECT_FALSE (values.canRestoreSnapshot (record.get()));
        EXPECT_EQ (values.getParameterValue (kGain), gain);
        EXPECT_EQ (values.getUndoCount(), undo);
        EXPECT_EQ (changes.size(), 0);
    }

    values.applySnapshot (nullptr, 0, nullptr);
}

TEST_F (ValuesSnapshotRecord, NicknamesPlaceValuesByIdAndReadOnlyStoredValues)
{
    // Stored positions hold Freq, Gain; the list names a third position the record lacks.
    const nlohmann::json json = { { "mParameterNicknames", { kFreqId, kGainId, kModeId } } };
    // Entry i of the list names the parameter that value i belongs to, so 440.0 goes to Freq and
    // -3.0 to Gain. With two values and three ids, position 2 has nothing behind it and must be
    // skipped, since reading it would go past the stored values.
    Record record (QRAPlugInSnapshot::create (2, &json));
    record->mFamilyCode = kFamilyCode;
    record->mPluginCode = kPluginCode;
    record->getValues()[0] = 440.0;
    record->getValues()[1] = -3.0;

    values.setParameterValue (kMode, 1.0, nullptr);
    EXPECT_TRUE (values.applySnapshot (record.get(), 0, nullptr));

    EXPECT_EQ (values.getParameterValue (kFreq), 440.0);
    EXPECT_EQ (values.getParameterValue (kGain), -3.0);
    EXPECT_EQ (values.getParameterValue (kMode), 1.0) << "no stored value for Mode";
}

TEST_F (ValuesSnapshotRecord, NicknamesThatAreNoParameterIdsRefuseTheRecordBeforeAnyChange)
{
    // A text used to throw the JSON library's type error out of applySnapshot, and 1e20 to
    // convert out of range; both are now refused by validation like any mistyped key.
    const nlohmann::json cases[] = {
        { kFreqId, "gain" },
        { kFreqId, 1e20 },
        { kFreqId, -1 },
        { kFreqId, 4294967296ull },
    };

    // The first id is valid in each row and the second is not. Cast to 32 bits, -1 and 4294967296
    // would become 4294967295 and 0, so the range has to be checked before the conversion.
    for (const auto& nicknames : cases)
    {
        SCOPED_TRACE (nicknames.dump());
        KXTest::LogCapture log;
        const nlohmann::json json = { { "mParameterNicknames", nicknames } };
        Record record (QRAPlugInSnapshot::create (2, &json));
        record->mFamilyCode = kFamilyCode;
        record->mPluginCode = kPluginCode;
        // Belongs to the valid first id. If entries were checked one by one while applying, Freq
        // would already be 440 when the second one fails; the 1000 expected below shows that the
        // whole list is checked first.
        record->getValues()[0] = 440.0;

        const int32_t undo = values.getUndoCount();
        QRAParameterChangeList changes;
        // Starts as true so that a throw, which leaves it unassigned, also fails the check below.
        bool applied = true;
        EXPECT_NO_THROW (applied = values.applySnapshot (record.get(), 0, &changes));
        EXPECT_FALSE (applied);

        EXPECT_EQ (values.getParameterValue (kFreq), 1000.0);
        EXPECT_EQ (values.getUndoCount(), undo);
        EXPECT_EQ (values.accumulateDepth(), 0);
        EXPECT_EQ (changes.size(), 0);
        EXPECT_NE (log.take().find ("Snapshot not restored: its JSON state is unreadable (\"mParameterNicknames\" is not an "
                                    "array of 32-bit parameter ids)."),
                   std::string::npos);
    }
}

TEST_F (ValuesSnapshotRecord, ComparisonToleranceIsStrict)
{
    const Record record (values.createSnapshot (false));
    const double gain = values.getParameterValue (kGain);

    // A difference has to be below 0.0001 to count as equal: 0.00009 passes, and 0.0001 itself
    // does not.
    record->getValues()[kGain] = gain + 0.00009;
    EXPECT_TRUE (values.matchesCurrentState (record.get()));

    record->getValues()[kGain] = gain + 0.0001;
    EXPECT_FALSE (values.matchesCurrentState (record.get()));

    // Ordered comparisons with NaN are false, so a check that looks for a difference at or above
    // the limit would take NaN for a match. It has to ask for a difference below the limit
    // instead.
    record->getValues()[kGain] = std::nan ("");
    EXPECT_FALSE (values.matchesCurrentState (record.get()));

    // Puts Gain back first, which leaves the bypass as the only difference.
    record->getValues()[kGain] = gain;
    record->getValues()[kBypass] = 1.0;
    EXPECT_TRUE (values.matchesCurrentState (record.get())) << "the bypass is not compared";
}

TEST_F (ValuesSnapshotRecord, RecordsOfDifferentLengthsAreNotEqual)
{
    const auto a = makeRecord (8, 0.0);
    const auto b = makeRecord (8, 0.0);
    // Holds 0, 1 and 2, the same as the first three values of a, so only the length differs. Both
    // argument orders are tried because a loop over the first record's count alone would miss the
    // difference when the shorter one comes first.
    const auto shorter = makeRecord (3, 0.0);

    EXPECT_TRUE (values.snapshotsEqual (a.get(), b.get()));
    EXPECT_FALSE (values.snapshotsEqual (a.get(), shorter.get()));
    EXPECT_FALSE (values.snapshotsEqual (shorter.get(), a.get()));

    b->getValues()[kBypass] = 9.0;
    EXPECT_TRUE (values.snapshotsEqual (a.get(), b.get())) << "the bypass is not compared";
    // b still has the odd bypass value, so this result comes from Freq alone; makeRecord gave it a
    // value from 0 to 7, far from 50.
    b->getValues()[kFreq] = 50.0;
    EXPECT_FALSE (values.snapshotsEqual (a.get(), b.get()));
    EXPECT_FALSE (values.snapshotsEqual (a.get(), nullptr));
}
