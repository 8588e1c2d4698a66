/*
 * Checks how KX::KXParameterValues clamps, stores and announces parameter values, and what becomes
 * of that when calls nest, throw or come from several threads. In the fixture, an ObservedValues
 * owns a RecordingListener that writes into a shared Record; a test calls a setter and then
 * compares the stored value, the change list and the number of flushes. beginAccumulatingUpdates
 * holds flushes back until the matching outermost flushAccumulatedUpdates, and
 * KXScopedAccumulation ties such a pair to a scope. The last tests attach a link manager and the
 * host handoff to the same setters.
 */
#include "core/parameters/links/LinkManager.h"
#include "tests/core/parameters/TestParameterTable.h"

#include "core/parameters/KXParameterValues.h"
#include "core/parameters/KXParameterValuesCoefficientFlusher.h"
#include "core/parameters/KXScopedAccumulation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace KXTest;

namespace
{
using KXTest::kInf;
using KXTest::kNaN;

/** Counts the flushes it hears and where they ran. */
class RecordingListener : public KX::KXParameterValuesCoefficientFlusher
{
public:
    // Lives apart from the listener and is shared with the test, because the values object deletes
    // the listener and the test still has to read the counts and the `destroyed` flag afterwards.
    struct Record
    {
        std::atomic<int> flushes { 0 };
        std::atomic<bool> destroyed { false };
        // Not atomic, unlike its neighbours: a test may read it only once the flushing thread has
        // been joined.
        std::thread::id lastThread;
        // Counts flushes that began while another one was still running; it stays 0 as long as
        // flushes are serialized.
        std::atomic<int> concurrentEntries { 0 };
        std::atomic<int> inFlight { 0 };
        // Optional hook that runs inside the flush. Set it before other threads can flush, since
        // nothing guards the assignment.
        std::function<void (KX::IKXParameterValues*)> onFlush;
    };

    // The default status 77 is merely recognizable: seeing it from getHostStatus proves that the
    // answer came from this listener.
    explicit RecordingListener (std::shared_ptr<Record> record, uint32_t hostStatus = 77)
        : KXParameterValuesCoefficientFlusher (nullptr), mRecord (std::move (record)), mHostStatus (hostStatus)
    {
    }

    ~RecordingListener() override { mRecord->destroyed = true; }

    void flush (KX::IKXParameterValues* values) override
    {
        // fetch_add returns the count before the addition, so anything but 0 means that another
        // call is inside flush at this moment.
        if (mRecord->inFlight.fetch_add (1) != 0)
            ++mRecord->concurrentEntries;

        mRecord->lastThread = std::this_thread::get_id();
        // Counted before the hook runs, so a flush whose hook throws is counted too.
        ++mRecord->flushes;

        if (mRecord->onFlush)
            mRecord->onFlush (values);

        mRecord->inFlight.fetch_sub (1);
    }

    uint32_t getHostStatus() override { return mHostStatus; }

private:
    std::shared_ptr<Record> mRecord;
    uint32_t mHostStatus;
};

/** Values that expose their snapshot state and record blend requests and gesture hooks. */
class ObservedValues : public KX::KXParameterValues
{
public:
    using KXParameterValues::KXParameterValues;

    // Replaces the real blend: the request is only noted down and no parameter moves. It is
    // recorded before the throw, so a failing call leaves its entry as well.
    void setSnapshotBlend (float x, float y, QRAParameterChangeList*) override
    {
        blendCalls.emplace_back (x, y);
        if (throwOnBlend)
            throw std::runtime_error ("blend failed");
    }

    // Together with the hook for the end, this fills one list, so a test can check the order of
    // the two kinds of event and not just their number.
    void parameterGestureBegan (int32_t index) override { gestureEvents.push_back ("began " + std::to_string (index)); }
    void parameterGestureEnded (int32_t index) override { gestureEvents.push_back ("ended " + std::to_string (index)); }

    // Writes the field directly, so a test gets an active register without whatever else a real
    // recall would do to the values.
    void setActiveSnapshot (int32_t index) { mActiveSnapshot = index; }
    void setApplyingBlend (bool applying) { mApplyingBlend = applying; }
    // The index is not checked; it must name an existing register.
    const std::vector<double>& snapshot (size_t index) const { return mSnapshots[index]; }
    // Number of brackets open at present; 0 means that the next store notifies straight away.
    int32_t accumulateDepth() const { return mAccumulateDepth; }

    std::vector<std::pair<float, float>> blendCalls;
    std::vector<std::string> gestureEvents;
    bool throwOnBlend = false;
};

class ParameterValuesFixture : public ::testing::Test
{
protected:
    // The 4 given to the set is the largest oversampling exponent, which allows factors up to 16.
    ParameterValuesFixture() : set (4), values (&set, 44100.0), record (std::make_shared<RecordingListener::Record>())
    {
        // The values take ownership of the raw pointer and delete the listener when it is
        // replaced.
        values.setChangeListener (new RecordingListener (record));
    }

    int flushes() const { return record->flushes.load(); }

    TestParameterSet set;
    ObservedValues values;
    // Declared last and so released first, but the listener holds its own share: the Record is
    // still there when the listener's destructor writes to it.
    std::shared_ptr<RecordingListener::Record> record;
};

// Turns a change list into pairs that can be compared in one go, keeping order and repeated
// indices, both of which the tests rely on.
std::vector<std::pair<uint32_t, double>> entries (const QRAParameterChangeList& list)
{
    std::vector<std::pair<uint32_t, double>> result;
    for (int32_t i = 0; i < list.size(); ++i)
        result.emplace_back (list.getIndices()[i], list.getValues()[i]);
    return result;
}

//==============================================================================
TEST_F (ParameterValuesFixture, NewObjectState)
{
    for (int32_t i = 0; i < set.getNumParameters(); ++i)
    {
        // Every flag starts out set, so whoever looks at the flags first treats all parameters as
        // new, though nothing has been stored yet.
        EXPECT_TRUE (values.isParameterChanged (i)) << i;
        EXPECT_DOUBLE_EQ (values.getParameterValue (i), set.getParameterDefault (i)) << i;
    }

    EXPECT_EQ (values.getNumParameters(), kOversampling + 1);
    EXPECT_EQ (values.getActiveSnapshot(), -1);
    EXPECT_EQ (values.getNumSnapshots(), 2);
    EXPECT_FALSE (values.isSnapshotPopulated (0));
    EXPECT_FALSE (values.isSnapshotPopulated (1));
    // Index -1 stands for no register and counts as populated; the neighbours -2 and 2 name
    // nothing and do not.
    EXPECT_TRUE (values.isSnapshotPopulated (-1));
    EXPECT_FALSE (values.isSnapshotPopulated (-2));
    EXPECT_FALSE (values.isSnapshotPopulated (2));
    EXPECT_EQ (values.snapshot (0), std::vector<double> (static_cast<size_t> (values.getNumParameters()), 0.0));
    EXPECT_FLOAT_EQ (values.getSnapshotBlend (0), 0.5f);
    EXPECT_FLOAT_EQ (values.getSnapshotBlend (1), 0.5f);
    EXPECT_TRUE (values.coefficientsNeedRebuild());
    EXPECT_DOUBLE_EQ (values.getSampleRate(), 44100.0);
    EXPECT_EQ (values.getOversamplingExponent(), 0u);
    EXPECT_EQ (values.getMaxOversamplingExponent(), 4u);
    EXPECT_EQ (values.getMaxOversamplingFactor(), 16u);
    EXPECT_EQ (values.getBypassParameterIndex(), static_cast<int32_t> (kBypass));
    // Neither building the object nor attaching the listener triggers a flush, so the counts in
    // the other tests start from zero.
    EXPECT_EQ (flushes(), 0);
}

TEST_F (ParameterValuesFixture, StoreTable)
{
    // A value is clamped before it is compared: after 30 has become 24, storing 99 gives 24 again,
    // which is no change, so the list stays empty.
    struct Case
    {
        const char* what;
        int32_t index;
        double value;
        double expectedStored; // checked when the index is valid
        std::vector<std::pair<uint32_t, double>> expectedChanges;
    };

    // Applied in order on one object; every setParameterValue notifies exactly once.
    const Case cases[] = {
        { "clamped to max", kGain, 30.0, 24.0, { { kGain, 24.0 } } },
        { "unchanged value", kGain, 24.0, 24.0, {} },
        { "still clamped, unchanged", kGain, 99.0, 24.0, {} },
        { "clamped to min", kGain, -30.0, -24.0, { { kGain, -24.0 } } },
        { "in range", kGain, 3.25, 3.25, { { kGain, 3.25 } } },
        { "NaN ignored", kGain, kNaN, 3.25, {} },
        { "infinity ignored", kGain, kInf, 3.25, {} },
        { "minus infinity ignored", kFreq, -kInf, 1000.0, {} },
        { "index past the table", kOversampling + 1, 1.0, 0.0, {} },
        { "negative index", -1, 1.0, 0.0, {} },
    };

    int expectedFlushes = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        QRAParameterChangeList changes;
        values.setParameterValue (c.index, c.value, &changes);

        // Goes up for ignored values and invalid indices as well: the notification follows the
        // call, not its effect.
        EXPECT_EQ (flushes(), ++expectedFlushes);
        EXPECT_EQ (entries (changes), c.expectedChanges);
        // Runs for the two invalid indices too, because reading outside the table answers 0.0.
        EXPECT_DOUBLE_EQ (values.getParameterValue (c.index), c.expectedStored);
    }

    EXPECT_DOUBLE_EQ (values.getParameterValueById (kGainId), 3.25);
    EXPECT_DOUBLE_EQ (values.getParameterValueById (KXFourCC ("none")), 0.0);
}

TEST_F (ParameterValuesFixture, StoreMarksOnlyRealChanges)
{
    // The flags of a new object are all set, so they have to be cleared before a single change can
    // show.
    values.clearAllParametersChanged();

    EXPECT_FALSE (values.storeParameterValue (kGain, 0.0, nullptr)); // the default
    EXPECT_FALSE (values.isParameterChanged (kGain));

    EXPECT_TRUE (values.storeParameterValue (kGain, 1.0, nullptr));
    EXPECT_TRUE (values.isParameterChanged (kGain));
    EXPECT_FALSE (values.isParameterChanged (kFreq));
    EXPECT_EQ (flushes(), 0); // storing alone never notifies
}

TEST_F (ParameterValuesFixture, OversamplingPathStoresRawValueAndClampsExponent)
{
    struct Case
    {
        double value;
        uint32_t exponent;
    };

    // The stored value and the exponent part ways here: 7.0 is kept and reported as 7.0 while the
    // exponent stops at 4. Limiting has to come before the conversion, as 1.0e300 fits no integer
    // type.
    const Case cases[] = {
        { 7.0, 4 },      // above the maximum
        { 2.9, 2 },      // truncated
        { -1.0, 0 },     // a negative value is limited first, it never wraps to the largest
        { 1.0e300, 4 },  // far outside any integer
        { 3.0, 3 },
        { -1.0e300, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        QRAParameterChangeList changes;
        values.setParameterValue (kOversampling, c.value, &changes);

        EXPECT_DOUBLE_EQ (values.getParameterValue (kOversampling), c.value);
        EXPECT_EQ (values.getOversamplingExponent(), c.exponent);
        EXPECT_EQ (entries (changes), (std::vector<std::pair<uint32_t, double>> { { kOversampling, c.value } }));
    }

    values.setParameterValue (kOversampling, kNaN, nullptr);
    // NaN leaves both the value and the exponent from the last case untouched.
    EXPECT_DOUBLE_EQ (values.getParameterValue (kOversampling), -1.0e300);
    EXPECT_EQ (values.getOversamplingExponent(), 0u);
}

TEST_F (ParameterValuesFixture, BlendPathMovesTheBlend)
{
    values.clearAllParametersChanged();
    QRAParameterChangeList changes;

    EXPECT_TRUE (values.storeParameterValue (kBlend, 0.75, &changes));
    EXPECT_DOUBLE_EQ (values.getParameterValue (kBlend), 0.75);
    // The one parameter drives both coordinates, so 0.75 asks for the point 0.75, 0.75.
    EXPECT_EQ (values.blendCalls, (std::vector<std::pair<float, float>> { { 0.75f, 0.75f } }));
    // On this path the parameter's own changed flag stays clear, although the value was stored and
    // the call returned true.
    EXPECT_FALSE (values.isParameterChanged (kBlend));

    // Stored as given (not clamped); an unchanged value does not move the blend again.
    EXPECT_TRUE (values.storeParameterValue (kBlend, 1.5, &changes));
    // Still true for a repeated store, and later for an ignored one. On the blend path the result
    // therefore does not say whether something changed, as it does for the gain in
    // StoreMarksOnlyRealChanges.
    EXPECT_TRUE (values.storeParameterValue (kBlend, 1.5, &changes));
    EXPECT_EQ (values.blendCalls.size(), 2u);
    EXPECT_EQ (entries (changes), (std::vector<std::pair<uint32_t, double>> { { kBlend, 0.75 }, { kBlend, 1.5 } }));

    // While a blend result is applied, stores into the blend parameter are ignored.
    values.setApplyingBlend (true);
    EXPECT_TRUE (values.storeParameterValue (kBlend, 0.25, &changes));
    EXPECT_DOUBLE_EQ (values.getParameterValue (kBlend), 1.5);
    EXPECT_EQ (values.blendCalls.size(), 2u);
}

TEST_F (ParameterValuesFixture, ActiveRegisterFollowsStores)
{
    values.setActiveSnapshot (0);

    // The register receives the clamped value, 24, and not the 30 that was asked for.
    values.setParameterValue (kGain, 30.0, nullptr);
    EXPECT_DOUBLE_EQ (values.snapshot (0)[kGain], 24.0);

    // Written even when the live value is already equal.
    values.setParameterValue (kFreq, 1000.0, nullptr);
    EXPECT_DOUBLE_EQ (values.snapshot (0)[kFreq], 1000.0);
    EXPECT_DOUBLE_EQ (values.snapshot (1)[kGain], 0.0);

    // The built-ins never reach the register.
    values.setParameterValue (kOversampling, 2.0, nullptr);
    EXPECT_DOUBLE_EQ (values.snapshot (0)[kOversampling], 0.0);

    // With the registers taken away, index 0 would name nothing, so the active index goes back to
    // -1.
    values.setNumSnapshots (0);
    EXPECT_EQ (values.getActiveSnapshot(), -1);
}

TEST_F (ParameterValuesFixture, SetSeveralValues)
{
    // 99 lies outside the table. It is skipped without stopping the rest, and the gain appears
    // twice to show that both stores are listed in order.
    const uint32_t indices[] = { kGain, 99, kFreq, kGain };
    const double newValues[] = { 1.0, 5.0, 50.0, 2.0 };
    QRAParameterChangeList changes;

    values.setParameterValues (4, indices, newValues, &changes);
    EXPECT_EQ (flushes(), 1);
    EXPECT_EQ (entries (changes), (std::vector<std::pair<uint32_t, double>> { { kGain, 1.0 }, { kFreq, 50.0 }, { kGain, 2.0 } }));
    EXPECT_TRUE (changes.contains (kFreq));
    EXPECT_FALSE (changes.contains (kMix));

    // An empty batch is allowed to pass null pointers, and it still notifies once.
    values.setParameterValues (0, nullptr, nullptr, nullptr);
    EXPECT_EQ (flushes(), 2);
}

TEST_F (ParameterValuesFixture, ValueRange)
{
    const double newValues[] = { 10.0, 5.0, 0.5 };

    struct Case
    {
        int32_t first;
        int32_t count;
        int flushes;
    };

    // A range that does not lie inside the parameters does nothing at all.
    const Case refused[] = { { kOversampling - 1, 3, 0 }, { -1, 2, 0 }, { 0, -1, 0 } };
    for (const auto& c : refused)
    {
        values.setParameterValueRange (c.first, newValues, c.count, nullptr);
        EXPECT_EQ (flushes(), 0) << c.first << "," << c.count;
    }

    QRAParameterChangeList changes;
    // The three values land on gain, frequency and mix, which lie next to each other. The 5 meant
    // for the frequency is raised to its minimum of 20.
    values.setParameterValueRange (kGain, newValues, 3, &changes);
    EXPECT_EQ (flushes(), 1);
    // The range is stored inside a bracket of its own, which must be closed again by the time the
    // call returns.
    EXPECT_EQ (values.accumulateDepth(), 0);
    EXPECT_DOUBLE_EQ (values.getParameterValue (kGain), 10.0);
    EXPECT_DOUBLE_EQ (values.getParameterValue (kFreq), 20.0);
    EXPECT_DOUBLE_EQ (values.getParameterValue (kMix), 0.5);
}

//==============================================================================
TEST_F (ParameterValuesFixture, NestedBracketsFlushOnceAtTheOuterEnd)
{
    values.beginAccumulatingUpdates();
    values.beginAccumulatingUpdates();
    for (int i = 0; i < 5; ++i)
        values.setParameterValue (kGain, i, nullptr);
    // Closes only the inner bracket, taking the depth from 2 to 1, so the five stores before it
    // are still unannounced.
    values.flushAccumulatedUpdates();
    EXPECT_EQ (flushes(), 0);

    for (int i = 0; i < 5; ++i)
        values.setParameterValue (kFreq, 100 + i, nullptr);
    // This call and the change of sample rate notify by themselves outside a bracket; inside one
    // they are held back like the stores.
    values.invalidateAllParameters();
    values.setSampleRate (48000.0);
    EXPECT_EQ (flushes(), 0);

    values.flushAccumulatedUpdates();
    EXPECT_EQ (flushes(), 1);
}

TEST_F (ParameterValuesFixture, UnbalancedFlushThrows)
{
    try
    {
        values.flushAccumulatedUpdates();
        FAIL() << "no exception";
    }
    catch (const std::out_of_range& e)
    {
        EXPECT_STREQ (e.what(), "Unbalanced Accumulate/Flush Parameter Updates");
    }

    // The count must not slip to -1, or a later begin would bring it only to 0 and its bracket
    // would hold nothing back.
    EXPECT_EQ (values.accumulateDepth(), 0);
    EXPECT_EQ (flushes(), 0);

    values.setParameterValue (kGain, 1.0, nullptr);
    EXPECT_EQ (flushes(), 1);
}

TEST_F (ParameterValuesFixture, ScopedBracketClosesWhenAStoreThrows)
{
    values.throwOnBlend = true;
    // The first value goes to the blend parameter, whose overridden setter throws, so the second
    // store is never reached.
    const double newValues[] = { 0.5, 2.0 };

    EXPECT_THROW (values.setParameterValueRange (kBlend, newValues, 2, nullptr), std::runtime_error);

    // The bracket was closed on the way out: the flush ran and the next store notifies again.
    EXPECT_EQ (values.accumulateDepth(), 0);
    // The unwinding bracket still flushes, so a listener hears about whatever was stored before
    // the exception.
    EXPECT_EQ (flushes(), 1);
    values.setParameterValue (kGain, 1.0, nullptr);
    EXPECT_EQ (flushes(), 2);
}

TEST_F (ParameterValuesFixture, ScopedBracketPassesListenerErrorsOnClose)
{
    record->onFlush = [] (KX::IKXParameterValues*) { throw std::runtime_error ("listener failed"); };

    {
        // A close written out can report what the listener throws, which a destructor that may run
        // during another exception must not do.
        KX::KXScopedAccumulation bracket (values);
        values.setParameterValue (kGain, 1.0, nullptr);
        EXPECT_THROW (bracket.close(), std::runtime_error);
    }
    // The depth is lowered even though the flush threw; otherwise later stores would wait for
    // good.
    EXPECT_EQ (values.accumulateDepth(), 0);

    // Unwinding through a bracket whose flush throws neither terminates nor leaves it open.
    EXPECT_THROW (
        {
            KX::KXScopedAccumulation bracket (values);
            throw std::logic_error ("caller failed");
        },
        std::logic_error);
    EXPECT_EQ (values.accumulateDepth(), 0);
    // Two brackets, two flushes: once close has thrown, the destructor of the first bracket does
    // not flush a second time.
    EXPECT_EQ (flushes(), 2);
}

TEST_F (ParameterValuesFixture, ListenerMayCallBack)
{
    double seen = 0.0;
    // Reads and clears on the values from within their own flush, on the same thread. This has to
    // work without a deadlock and already show the new value.
    record->onFlush = [&seen] (KX::IKXParameterValues* v) {
        seen = v->getParameterValue (kGain);
        v->clearAllParametersChanged();
    };

    values.setParameterValue (kGain, 6.0, nullptr);
    EXPECT_DOUBLE_EQ (seen, 6.0);
    EXPECT_FALSE (values.isParameterChanged (kGain));
}

TEST_F (ParameterValuesFixture, ListenerReplacement)
{
    EXPECT_EQ (values.getHostStatus(), 77u);

    auto second = std::make_shared<RecordingListener::Record>();
    // The raw pointer is kept to hand over the same listener twice; it must not be used once the
    // values have deleted it.
    auto* secondListener = new RecordingListener (second, 5);
    values.setChangeListener (secondListener);
    EXPECT_TRUE (record->destroyed);
    EXPECT_EQ (values.getHostStatus(), 5u);

    // Setting the listener that is already in place must not delete it, or the values would be
    // left with a dangling pointer.
    values.setChangeListener (secondListener);
    EXPECT_FALSE (second->destroyed);

    values.setChangeListener (nullptr);
    EXPECT_TRUE (second->destroyed);
    // With no listener to ask, the values answer from their own status, which starts at 1024 and
    // which setHostStatus replaces.
    EXPECT_EQ (values.getHostStatus(), 1024u);
    values.setHostStatus (9);
    EXPECT_EQ (values.getHostStatus(), 9u);

    values.setParameterValue (kGain, 2.0, nullptr); // dropped notification, value kept
    EXPECT_DOUBLE_EQ (values.getParameterValue (kGain), 2.0);
}

//==============================================================================
TEST_F (ParameterValuesFixture, SampleRates)
{
    struct Case
    {
        double requested;
        double stored;
        bool notifies;
    };

    // Requests are limited to 8000 to 768000 and then compared with the stored rate. So 4000
    // becomes 8000 and notifies, but 0 after it also becomes 8000 and stays silent. NaN is
    // ignored. The cases build on each other and must keep their order.
    const Case cases[] = {
        { 22050.0, 22050.0, true },    // the real rate, not a 44.1 kHz floor
        { 22050.0, 22050.0, false },   // repeated
        { 4000.0, 8000.0, true },
        { 0.0, 8000.0, false },
        { -kInf, 8000.0, false },
        { 1000000.0, 768000.0, true },
        { kInf, 768000.0, false },
        { kNaN, 768000.0, false },
        { 48000.0, 48000.0, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.requested);
        // Cleared for each case, so the flags checked below can only come from this one call.
        values.clearAllParametersChanged();
        values.clearCoefficientsNeedRebuild();
        const int before = flushes();

        values.setSampleRate (c.requested);

        EXPECT_DOUBLE_EQ (values.getSampleRate(), c.stored);
        EXPECT_EQ (flushes() - before, c.notifies ? 1 : 0);
        EXPECT_EQ (values.coefficientsNeedRebuild(), c.notifies);
        // The mix has nothing to do with the sample rate; its flag shows that a new rate marks all
        // parameters, since everything computed from them is out of date.
        EXPECT_EQ (values.isParameterChanged (kMix), c.notifies);
    }

    values.setOversamplingExponent (2);
    // The exponent doubles the rate twice: 48000 times 4 is 192000.
    EXPECT_DOUBLE_EQ (values.getProcessingSampleRate(), 192000.0);
}

TEST_F (ParameterValuesFixture, OversamplingExponent)
{
    values.clearCoefficientsNeedRebuild();
    values.clearAllParametersChanged();

    // 9 is limited to 4, which gives the factor 16. Like a new sample rate, the new exponent marks
    // the parameters and asks for a rebuild.
    values.setOversamplingExponent (9);
    EXPECT_EQ (values.getOversamplingExponent(), 4u);
    EXPECT_EQ (values.getOversamplingFactor(), 16u);
    EXPECT_TRUE (values.coefficientsNeedRebuild());
    EXPECT_TRUE (values.isParameterChanged (kGain));
    EXPECT_EQ (flushes(), 1);

    values.setOversamplingExponent (4); // unchanged
    EXPECT_EQ (flushes(), 1);
    EXPECT_EQ (values.clampOversamplingExponent (0xFFFFFFFFu), 4u);
    EXPECT_EQ (values.clampOversamplingExponent (1u), 1u);
}

TEST_F (ParameterValuesFixture, Gestures)
{
    // Touches are counted: after two of them, the first release leaves the gesture running and the
    // second one ends it.
    values.beginParameterGesture (kGain);
    values.beginParameterGesture (kGain);
    EXPECT_TRUE (values.isParameterInGesture (kGain));
    values.endParameterGesture (kGain);
    EXPECT_TRUE (values.isParameterInGesture (kGain));
    values.endParameterGesture (kGain);
    EXPECT_FALSE (values.isParameterInGesture (kGain));

    // A release without a touch is ignored: the count never wraps.
    values.endParameterGesture (kGain);
    EXPECT_FALSE (values.isParameterInGesture (kGain));
    values.beginParameterGesture (kGain);
    EXPECT_TRUE (values.isParameterInGesture (kGain));
    values.endParameterGesture (kGain);
    EXPECT_FALSE (values.isParameterInGesture (kGain));

    values.beginParameterGesture (-1);
    values.beginParameterGesture (kOversampling + 1);
    values.endParameterGesture (kOversampling + 1);
    EXPECT_FALSE (values.isParameterInGesture (kOversampling + 1));

    // Three valid touches produced only two began events, because the hooks fire when the count
    // leaves 0 or returns to it. The extra release and the indices outside the table fired
    // nothing.
    EXPECT_EQ (values.gestureEvents, (std::vector<std::string> { "began 1", "ended 1", "began 1", "ended 1" }));
}

TEST_F (ParameterValuesFixture, ChangedFlags)
{
    values.clearAllParametersChanged();
    EXPECT_FALSE (values.isParameterChanged (kGain));

    values.markParameterChangedById (kFreqId);
    EXPECT_TRUE (values.isParameterChangedById (kFreqId));
    EXPECT_TRUE (values.isParameterChanged (kFreq));
    values.clearParameterChangedById (kFreqId);
    EXPECT_FALSE (values.isParameterChanged (kFreq));

    // Unknown ids and indices out of range are ignored.
    values.markParameterChangedById (KXFourCC ("none"));
    values.markParameterChanged (-1);
    values.markParameterChanged (kOversampling + 1);
    EXPECT_FALSE (values.isParameterChangedById (KXFourCC ("none")));
    EXPECT_FALSE (values.isParameterChanged (kOversampling + 1));

    values.invalidateAllParameters();
    for (int32_t i = 0; i < values.getNumParameters(); ++i)
        EXPECT_TRUE (values.isParameterChanged (i)) << i;
    // Setting and clearing single flags is silent; the one flush comes from
    // invalidateAllParameters.
    EXPECT_EQ (flushes(), 1);
}

TEST_F (ParameterValuesFixture, Bypass)
{
    EXPECT_FALSE (values.isBypassed());

    QRAParameterChangeList changes;
    values.setBypassed (true, &changes);
    EXPECT_TRUE (values.isBypassed());
    EXPECT_DOUBLE_EQ (values.getParameterValue (kBypass), 1.0);
    EXPECT_EQ (entries (changes), (std::vector<std::pair<uint32_t, double>> { { kBypass, 1.0 } }));

    values.setBypassed (false, nullptr);
    EXPECT_FALSE (values.isBypassed());
    EXPECT_EQ (flushes(), 2);
}

TEST (ParameterValues, NoBypassBlendOrOversamplingParameter)
{
    // Starts two rows from the gain onwards, so the gain now has index 0: indices depend on the
    // rows given, while ids do not.
    TestParameterSet set (0, kRows + kGain, 2); // gain and freq only, no oversampling row
    KX::KXParameterValues values (&set, 48000.0);

    EXPECT_EQ (values.getBypassParameterIndex(), -1);
    // Without a bypass parameter there is nowhere to keep the state, so the request has no effect
    // and raises no error.
    values.setBypassed (true, nullptr);
    EXPECT_FALSE (values.isBypassed());

    // Two rows went in and three parameters come out, so the number of rows must not be taken for
    // the number of parameters.
    EXPECT_EQ (values.getNumParameters(), 3);
    EXPECT_EQ (values.getMaxOversamplingFactor(), 1u);
    values.setParameterValue (0, 100.0, nullptr);
    EXPECT_DOUBLE_EQ (values.getParameterValue (0), 24.0);
}

//==============================================================================
TEST (ParameterValuesThreads, OuterBracketFlushesOnTheClosingThread)
{
    TestParameterSet set (4);
    KX::KXParameterValues values (&set, 44100.0);
    auto record = std::make_shared<RecordingListener::Record>();
    values.setChangeListener (new RecordingListener (record));

    // Opened on this thread and closed on another: the depth belongs to the values object and not
    // to the thread.
    values.beginAccumulatingUpdates();

    std::thread inner ([&values] {
        values.beginAccumulatingUpdates();
        for (int i = 0; i < 10; ++i)
            values.setParameterValue (kGain, i, nullptr);
        // Brings the shared depth from 2 back to 1, so the ten stores remain unannounced even
        // though this thread has closed all it opened.
        values.flushAccumulatedUpdates();
    });
    inner.join();
    EXPECT_EQ (record->flushes.load(), 0);

    std::thread::id closer;
    std::thread outer ([&values, &closer] {
        // Written by the thread and read after join, which makes the access free of a race without
        // an atomic.
        closer = std::this_thread::get_id();
        values.flushAccumulatedUpdates();
    });
    outer.join();

    EXPECT_EQ (record->flushes.load(), 1);
    EXPECT_EQ (record->lastThread, closer);
    EXPECT_DOUBLE_EQ (values.getParameterValue (kGain), 9.0);
}

// An editor drags knobs, host automation writes bursts, and a third thread changes the
// sample rate and loads whole states in a bracket, while every flush inspects the values.
TEST (ParameterValuesThreads, EditorAutomationAndFlushTogether)
{
    TestParameterSet set (4);
    KX::KXParameterValues values (&set, 44100.0);
    auto record = std::make_shared<RecordingListener::Record>();

    // The hook runs on whichever thread flushes, so it only counts mismatches, and the main thread
    // judges the total at the end.
    std::atomic<int> outOfRange { 0 };
    record->onFlush = [&outOfRange] (KX::IKXParameterValues* v) {
        for (int32_t i = 0; i < kNumProductRows; ++i)
        {
            const double value = v->getParameterValue (i);
            // Written as a negation so that NaN counts as well: it fails both comparisons, and a
            // plain test for too small or too large would let it through.
            if (! (value >= v->getParameterMin (i) && value <= v->getParameterMax (i)))
                ++outOfRange;
        }
        v->clearAllParametersChanged();
    };
    // Attached after the hook is set and before the threads start, so the hook is only read while
    // they run.
    values.setChangeListener (new RecordingListener (record));

    constexpr int kRounds = 2000;

    std::thread editor ([&values] {
        std::mt19937 random (1);
        // Reaches well beyond the limits of -24 and 24, so many stores depend on clamping. The
        // fixed seed repeats the same values each run, though not the same interleaving.
        std::uniform_real_distribution<double> gain (-40.0, 40.0);
        for (int i = 0; i < kRounds; ++i)
        {
            values.beginParameterGesture (kGain);
            values.setParameterValue (kGain, gain (random), nullptr);
            values.setParameterValue (kGain, gain (random), nullptr);
            values.endParameterGesture (kGain);
        }
    });

    std::thread automation ([&values] {
        std::mt19937 random (2);
        std::uniform_real_distribution<double> freq (0.0, 30000.0);
        for (int i = 0; i < kRounds; ++i)
        {
            const uint32_t indices[] = { kFreq, kMix, kOversampling };
            // The mix cycles through 0, 0.5 and 1. The oversampling value runs from 0 to 5 and so
            // also asks for more than the maximum exponent of 4.
            const double newValues[] = { freq (random), (i % 3) * 0.5, static_cast<double> (i % 6) };
            QRAParameterChangeList changes;
            values.setParameterValues (3, indices, newValues, &changes);

            const double range[] = { freq (random), 0.25 };
            values.setParameterValueRange (kFreq, range, 2, nullptr);
        }
    });

    std::thread states ([&values] {
        for (int i = 0; i < kRounds; ++i)
        {
            // Alternates between two rates, so each call is a real change that marks all
            // parameters and flushes.
            values.setSampleRate (i % 2 == 0 ? 48000.0 : 96000.0);

            KX::KXScopedAccumulation bracket (values);
            values.setParameterValue (kCurve, i % 11, nullptr);
            values.setBypassed (i % 2 == 0, nullptr);
            // Closed by hand, so the flush happens here, where an exception from the listener
            // would not be lost in the destructor.
            bracket.close();
        }
    });

    editor.join();
    automation.join();
    states.join();

    // Three threads caused flushes, yet no two may have overlapped: a listener can count on being
    // called by one thread at a time.
    EXPECT_EQ (record->concurrentEntries.load(), 0);
    EXPECT_EQ (outOfRange.load(), 0);
    EXPECT_FALSE (values.isParameterInGesture (kGain));
    EXPECT_LE (values.getOversamplingExponent(), 4u);

    // Every bracket was closed: a plain store still reaches the listener.
    const int before = record->flushes.load();
    values.setParameterValue (kGain, 1.0, nullptr);
    EXPECT_EQ (record->flushes.load(), before + 1);
}

//==============================================================================
/** Lets a link manager read and write the values it is attached to. */
class ValuesAccess : public ILinkParameterAccess
{
public:
    explicit ValuesAccess (KX::IKXParameterValues& values) : mValues (values) {}
    double getValue (uint32_t index) override { return mValues.getParameterValue (static_cast<int32_t> (index)); }
    void setValue (uint32_t index, double value, QRAParameterChangeList* changes) override
    {
        // Uses the plain setter on purpose: a value the manager writes does not go through the
        // links again, so a spread change cannot set off another one.
        mValues.setParameterValue (static_cast<int32_t> (index), value, changes);
    }

private:
    // A reference without ownership. The values take over the manager, and this object with it, so
    // the two are released together.
    KX::IKXParameterValues& mValues;
};

TEST_F (ParameterValuesFixture, LinkedStoresReachTheLinkManagersAndOnlyUserChangesSpread)
{
    auto manager = std::make_unique<LinkManager> (std::make_unique<ValuesAccess> (values));
    LinkManager::GroupSetup gains, curves;
    gains.members = { kGain };
    gains.enabled = true;
    curves.members = { kCurve };
    curves.enabled = true;
    // Asserted and not merely expected, since the checks below mean nothing without both groups in
    // place.
    ASSERT_TRUE (manager->configure ({ gains, curves }, 9999, true));
    values.addLinkManager (std::move (manager));

    QRAParameterChangeList changes;
    values.setParameterValueLinked (kGain, 3.0, &changes);
    EXPECT_EQ (values.getParameterValue (kGain), 3.0);
    EXPECT_EQ (values.getParameterValue (kCurve), 3.0) << "a user change moves the linked group by the same amount";

    // Meant for values that come from elsewhere and not from the user: the gain is stored, but the
    // curve must not follow.
    values.applyParameterValueLinked (kGain, 5.0, &changes);
    EXPECT_EQ (values.getParameterValue (kGain), 5.0);
    EXPECT_EQ (values.getParameterValue (kCurve), 3.0) << "an applied value never spreads";

    values.setParameterValue (kGain, 6.0, &changes);
    EXPECT_EQ (values.getParameterValue (kCurve), 3.0) << "the plain setter bypasses the links";
}

//==============================================================================
// The values tell the host handoff what they hold: a host value stored catches up with the one
// handed over, their own change is newer than it, and a host value taken before their own change
// is refused when it comes to be stored after it.
TEST_F (ParameterValuesFixture, StoresTellTheHostHandoffWhetherTheyHoldTheHostsValue)
{
    auto& handoff = values.getHostParameterHandoff();
    ASSERT_EQ (handoff.size(), values.getNumParameters());

    // Kept as a store keeps it, so that the two compare equal.
    EXPECT_EQ (values.toStoredValue (kGain, 99.0), 24.0);
    EXPECT_EQ (values.toStoredValue (kOversampling, 9.0), 9.0);

    handoff.handOver (kGain, 6.0);
    // Each value handed over gets a sequence number. It is read here so that the store below can
    // say which host value it carries.
    const uint64_t handedOver = handoff.read (kGain).sequence;
    // Marks the stores that follow as carrying this host value, until -1 ends the marking. Without
    // that reset, a later change of the object's own would pass for the host's.
    values.setHostValueIndex (kGain, handedOver);
    values.setParameterValue (kGain, 6.0, nullptr);
    values.setHostValueIndex (-1);
    EXPECT_EQ (handoff.getStoredSequence (kGain), handedOver) << "caught up";

    // The editor moves it; the parameter side then comes round with what it took before that.
    handoff.handOver (kGain, 9.0);
    const uint64_t late = handoff.read (kGain).sequence;
    // Stored without a mark, so it counts as the object's own change and gets a number above
    // `late`.
    values.setParameterValue (kGain, -3.0, nullptr);
    EXPECT_GT (handoff.getStoredSequence (kGain), late);

    values.setHostValueIndex (kGain, late);
    // Carries the older number, and the gain already has a newer one, so the 9 is dropped and -3
    // stays. Otherwise a delayed host value would undo the move just made in the editor.
    values.setParameterValue (kGain, 9.0, nullptr);
    values.setHostValueIndex (-1);
    EXPECT_EQ (values.getParameterValue (kGain), -3.0) << "the older host value is refused";

    // Without a number (a host value stored straight away) it is stored as it comes.
    values.setHostValueIndex (kGain);
    values.setParameterValue (kGain, 9.0, nullptr);
    values.setHostValueIndex (-1);
    EXPECT_EQ (values.getParameterValue (kGain), 9.0);
}
} // namespace
