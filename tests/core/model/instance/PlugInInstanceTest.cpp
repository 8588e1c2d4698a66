/*
 * Exercises a single plug-in instance against its collaborators: the environment it registers
 * with, its type, a processing host and an editor. The tests build instances through the fixture,
 * drive them and then read back state, or the entries that recording helpers left in the shared
 * event log. The instance is a local of the test, so it dies before the fixture's log,
 * environment, type and host. Hosts and slot records are attached as raw pointers, and the tests
 * that attach them detach them again before the test ends.
 */
#include "tests/core/model/instance/InstanceTestProduct.h"

#include "core/model/KXShellPlugInProcessingHost.h"
#include "core/model/QRAPacket.h"
#include "core/support/KXCodes.h"

#include <gtest/gtest.h>

#include <memory>

using namespace KXTest;

namespace
{
/** The native host with its word transfer observed. */
class TransferRecordingHost : public KXShellPlugInProcessingHost
{
public:
    using KXShellPlugInProcessingHost::KXShellPlugInProcessingHost;

    // Only notes its arguments and answers 0; no words are moved. The pointers are kept for
    // comparison with what the test handed in, so a test must not read through `mWords` after the
    // call.
    int32_t transferWords (IQRAPlugIn* plugIn, void* slotRecord, uint32_t wordOffset, uint32_t wordCount, uint32_t* words) override
    {
        ++mTransfers;
        mPlugIn = plugIn;
        mSlotRecord = slotRecord;
        mWordOffset = wordOffset;
        mWordCount = wordCount;
        mWords = words;
        return 0;
    }

    int mTransfers = 0;
    IQRAPlugIn* mPlugIn = nullptr;
    void* mSlotRecord = nullptr;
    // Starts at 99 because the expected offset is 0: a 0 read back proves the call wrote it.
    uint32_t mWordOffset = 99;
    uint32_t mWordCount = 0;
    uint32_t* mWords = nullptr;
};

// Member order matters: `type` refers to `log` and `host` gets the address of `environment`, so
// both are declared earlier and destroyed later.
class PlugInInstance : public ::testing::Test
{
protected:
    EventLog log;
    QRAPlugInEnvironment environment;
    TestPlugInType type { log };
    TransferRecordingHost host { &environment };

    std::unique_ptr<TestPlugIn> make() { return std::make_unique<TestPlugIn> (type, nullptr, &environment); }
};
} // namespace

TEST_F (PlugInInstance, ConstructionTakesDefaultsAndRegistersWithTheEnvironment)
{
    auto plugIn = make();
    EXPECT_TRUE (environment.isPlugInRegistered (plugIn.get()));
    // The rate is readable from the instance and from its values, and the two must agree from the
    // start.
    EXPECT_EQ (plugIn->getSampleRate(), 44100.0);
    EXPECT_EQ (plugIn->values().getSampleRate(), 44100.0);
    EXPECT_EQ (plugIn->getNumInputs(), 2);
    EXPECT_EQ (plugIn->getNumOutputs(), 2);
    EXPECT_EQ (plugIn->getRuntimeArchitecture(), 0);
    EXPECT_FLOAT_EQ (plugIn->getInterfaceVersion(), 1.7f);
    EXPECT_EQ (plugIn->getParameterValue (kFreq), 1000.0);

    // The exponent is a power of two: 44100 * 2^1 = 88200.
    plugIn->setOversamplingExponent (1);
    EXPECT_EQ (plugIn->getProcessingSampleRate(), 88200.0);
}

TEST_F (PlugInInstance, TeardownLeavesEverythingBeforeAnythingDies)
{
    auto plugIn = make();
    RecordingHandler handler (plugIn.get(), log, "handler");
    environment.addParameterHandler (&handler);
    // Drops the entries made so far, so the comparison below sees teardown alone.
    log.take();

    plugIn.reset();

    // The order is the point. Handlers hear first, then the type drops the instance, and the
    // values lose their listener last.
    EXPECT_EQ (log.take(), (std::vector<std::string> { "handler: going away", "type: unregister", "values: no listener" }));
    EXPECT_TRUE (type.mInstances.empty());
    // The environment outlives this local handler and still holds its address, so the handler has
    // to be removed by hand.
    environment.removeParameterHandler (&handler);
}

TEST_F (PlugInInstance, LatencyIsTheTypesPlus64WhileOversampling)
{
    struct Row
    {
        uint32_t typeLatency;
        int32_t exponent;
        uint32_t expected;
    };

    // The extra 64 is flat and does not grow with the exponent: 100 with exponent 3 gives 164, and
    // 7 with exponent 4 gives 71. With exponent 0 the type's figure passes through unchanged.
    const Row rows[] = { { 0, 0, 0 }, { 0, 1, 64 }, { 100, 0, 100 }, { 100, 3, 164 }, { 7, 4, 71 } };

    auto plugIn = make();
    for (const auto& row : rows)
    {
        type.mLatency = row.typeLatency;
        plugIn->setOversamplingExponent (row.exponent);
        EXPECT_EQ (plugIn->getLatencySamples(), row.expected) << row.typeLatency << " / " << row.exponent;
    }

    plugIn->setOversamplingExponent (-1);
    EXPECT_EQ (plugIn->getOversamplingExponent(), 0) << "a negative exponent is no oversampling";
}

TEST_F (PlugInInstance, MeterPollsCloserThan34MillisecondsDoNothing)
{
    struct Row
    {
        int64_t gap;
        int expectedPackets;
    };

    // Rows 33 and 34 sit on either side of the limit: a poll 33 after the last one is dropped, one
    // at 34 goes through. The count includes the first poll, so a dropped second poll leaves 1.
    for (const auto& row : { Row { 0, 1 }, Row { 33, 1 }, Row { 34, 2 }, Row { 1000, 2 } })
    {
        // A new instance for each row, so no row inherits the last poll time or the packet count
        // of the one before.
        auto plugIn = make();
        type.mAuxEntries = 1;
        plugIn->mMeterWords = 4;

        plugIn->mNow = 5000;
        plugIn->pollMeters();
        plugIn->mNow = 5000 + row.gap;
        plugIn->pollMeters();
        EXPECT_EQ (plugIn->mPacketsReceived, row.expectedPackets) << "gap " << row.gap;
    }
}

TEST_F (PlugInInstance, MeterPollNeedsAuxEntriesAndMeterWords)
{
    auto plugIn = make();
    plugIn->mNow = 5000;
    plugIn->mMeterWords = 4;
    plugIn->pollMeters();
    EXPECT_EQ (plugIn->mPacketsReceived, 0) << "no aux entries";

    type.mAuxEntries = 2;
    plugIn->mMeterWords = 0;
    // A full 1000 past the previous poll, so the minimum gap cannot be the reason that no packet
    // arrives.
    plugIn->mNow = 6000;
    plugIn->pollMeters();
    EXPECT_EQ (plugIn->mPacketsReceived, 0) << "no meter words";

    // Two entries make 0 and 1 the valid indices; the index just past them and a negative one both
    // answer null.
    ASSERT_NE (plugIn->getAuxEntryState (1), nullptr);
    EXPECT_EQ (plugIn->getAuxEntryState (1)->index, 1u);
    EXPECT_EQ (plugIn->getAuxEntryState (2), nullptr);
    EXPECT_EQ (plugIn->getAuxEntryState (-1), nullptr);
}

TEST_F (PlugInInstance, PacketsGoThroughTheHostsWordTransfer)
{
    auto plugIn = make();
    host.setRemoteMode (true); // architecture 14: no IO-connection controller
    plugIn->setProcessingHost (&host);
    ASSERT_EQ (plugIn->getIOConnectionController(), nullptr);

    // Only the address of `slot` is compared later; its value plays no part.
    int slot = 3;
    plugIn->setHostSlotRecord (&slot);
    type.mAuxEntries = 1;
    plugIn->mMeterWords = 5;
    plugIn->mNow = 5000;
    plugIn->pollMeters();

    // One aux entry and one poll make one transfer. It starts at offset 0 and its length of 5 is
    // the instance's meter word count.
    EXPECT_EQ (host.mTransfers, 1);
    EXPECT_EQ (host.mPlugIn, plugIn.get());
    EXPECT_EQ (host.mSlotRecord, &slot);
    EXPECT_EQ (host.mWordOffset, 0u);
    EXPECT_EQ (host.mWordCount, 5u);
    EXPECT_NE (host.mWords, nullptr);

    // `slot` is declared after the instance and so goes out of scope first; clearing it leaves no
    // dangling record behind.
    plugIn->setHostSlotRecord (nullptr);
    plugIn->setProcessingHost (nullptr);
}

TEST_F (PlugInInstance, HostArchitectureChoosesFlusherAndController)
{
    auto plugIn = make();

    plugIn->setProcessingHost (&host); // 13
    EXPECT_EQ (plugIn->getRuntimeArchitecture(), 13);
    EXPECT_NE (plugIn->values().getChangeListener(), nullptr);
    EXPECT_EQ (plugIn->values().getChangeListener()->getPlugIn(), plugIn.get());
    auto* controller = plugIn->getIOConnectionController();
    EXPECT_NE (controller, nullptr);

    // Setting the same host twice must not rebuild the controller, or a pointer taken earlier
    // would go stale.
    plugIn->setProcessingHost (&host);
    EXPECT_EQ (plugIn->getIOConnectionController(), controller) << "the same host keeps its controller";

    // Declared after the instance, so it is destroyed before it. The switch to a null host at the
    // end is what keeps the instance from pointing at a dead one.
    TransferRecordingHost remote (&environment);
    remote.setRemoteMode (true);
    plugIn->setProcessingHost (&remote); // 14
    EXPECT_EQ (plugIn->getIOConnectionController(), nullptr);
    // Remote mode still installs a listener, but one that names no plug-in. A test for null alone
    // would not tell it from the native one.
    ASSERT_NE (plugIn->values().getChangeListener(), nullptr);
    EXPECT_EQ (plugIn->values().getChangeListener()->getPlugIn(), nullptr) << "an inert flusher";

    plugIn->setProcessingHost (nullptr);
    EXPECT_EQ (plugIn->values().getChangeListener(), nullptr);
    EXPECT_EQ (plugIn->getRuntimeArchitecture(), 0);
}

TEST_F (PlugInInstance, HostOperationsAnswerNoHostWithoutOne)
{
    auto plugIn = make();
    uint32_t words[4] = {};
    EXPECT_EQ (plugIn->readRemoteBlock (1, 0, 4, words), kQRANoHostAvailable);
    EXPECT_EQ (plugIn->writeRemoteBlock (1, 0, 4, words), kQRANoHostAvailable);
    EXPECT_EQ (plugIn->readPlugInMemory (0, 4, words), kQRANoHostAvailable);
    EXPECT_EQ (plugIn->readCaptureBuffers (words), kQRANoHostAvailable);
    EXPECT_EQ (plugIn->readAnalysisData (words), kQRANoHostAvailable);
    // The allocation answers an address rather than a code, so failure shows as 0 here.
    EXPECT_EQ (plugIn->allocateRemoteBlock (16, "x"), 0u);
}

TEST_F (PlugInInstance, RoutingFollowsTheChannelCounts)
{
    auto plugIn = make();
    plugIn->setProcessingHost (&host);

    ASSERT_EQ (plugIn->setChannelCounts (4, 3), 0);
    EXPECT_EQ (plugIn->getRoutingSize(), 4u);
    // Index 3 is the last of four inputs and index 2 the last of three outputs; success answers 0.
    // Output 2 goes to slot 0, which counts as unconnected.
    EXPECT_EQ (plugIn->connectInput (3, 7), 0);
    EXPECT_EQ (plugIn->connectOutput (2, 0), 0);
    EXPECT_TRUE (plugIn->isInputConnected (3));
    EXPECT_EQ (plugIn->getInputSlot (3), 7u);
    EXPECT_FALSE (plugIn->isOutputConnected (2)) << "the host's default slot is unconnected";
    EXPECT_FALSE (plugIn->isInputConnected (2));

    // A refused configuration leaves the earlier counts in place, so the inputs stay at 4.
    EXPECT_EQ (plugIn->setChannelCounts (5, 5), kQRAUnsupportedIOConfiguration);
    EXPECT_EQ (plugIn->getNumInputs(), 4);

    // Shrinking to one channel also drops the connection made on input 3: its slot reads
    // 0xFFFFFFFF again instead of 7.
    ASSERT_EQ (plugIn->setChannelCounts (1, 1), 0);
    EXPECT_EQ (plugIn->connectInput (1, 7), 1) << "index past the count answers the count";
    EXPECT_FALSE (plugIn->isInputConnected (3));
    EXPECT_EQ (plugIn->getInputSlot (3), 0xFFFFFFFFu);

    plugIn->setProcessingHost (nullptr);
}

TEST_F (PlugInInstance, NegativeChannelIndicesAreRefused)
{
    auto plugIn = make();
    // No counts were set, so the default of 2 applies. A negative index gets the same answer as
    // one past the end, the channel count.
    EXPECT_EQ (plugIn->connectInput (-1, 7), 2);
    EXPECT_EQ (plugIn->connectOutput (-5, 7), 2);
    EXPECT_FALSE (plugIn->isInputConnected (-1));
    EXPECT_FALSE (plugIn->isOutputConnected (-1));
    EXPECT_EQ (plugIn->getInputSlot (-1), 0xFFFFFFFFu);
    EXPECT_EQ (plugIn->getOutputSlot (-1), 0xFFFFFFFFu);
    EXPECT_EQ (plugIn->setChannelCounts (-1, 2), kQRAUnsupportedIOConfiguration);
}

TEST_F (PlugInInstance, EditorIsKeptUntilItCloses)
{
    auto plugIn = make();
    RecordingUI ui (log);
    type.mUI = &ui;
    EXPECT_EQ (plugIn->createPlugInUI (0), &ui);
    log.take();

    plugIn->plugInListChanged (4, plugIn.get());
    plugIn->setChannelName ("Bass");
    plugIn->restoreParameterValue (kGain, 2.0);

    // Closing an editor other than the one kept must change nothing, so `list 0` still reaches
    // `ui`. After `ui` itself closes, `list 1` reaches nobody.
    RecordingUI other (log);
    plugIn->plugInUIClosed (&other);
    plugIn->plugInListChanged (0, nullptr);
    plugIn->plugInUIClosed (&ui);
    plugIn->plugInListChanged (1, nullptr);

    EXPECT_EQ (log.take(), (std::vector<std::string> { "ui: list 4", "ui: info", "ui: restore 1=2.000000", "ui: list 0" }));
    EXPECT_EQ (plugIn->getChannelName(), "Bass");
    ASSERT_FALSE (type.takeKinds().empty());
}

TEST_F (PlugInInstance, InfoPathJoinsInfoStringsThreeToFive)
{
    struct Row
    {
        const char* three;
        const char* four;
        const char* five;
        const char* expected;
    };

    // The " > " is there even when all three strings are empty, while the space between four and
    // five appears only if both have text: "A", "B", "" gives "A > B" with no trailing space.
    const Row rows[] = { { "A", "B", "C", "A > B C" }, { "A", "", "C", "A > C" }, { "", "", "", " > " }, { "A", "B", "", "A > B" } };

    auto plugIn = make();
    for (const auto& row : rows)
    {
        plugIn->setInfoString3 (row.three);
        plugIn->setInfoString4 (row.four);
        plugIn->setInfoString5 (row.five);
        EXPECT_EQ (plugIn->getInfoPath(), row.expected);
    }
}
