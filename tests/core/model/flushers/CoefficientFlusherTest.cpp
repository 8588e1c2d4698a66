/*
 * Follows coefficient packets from the parameter values that build them to the instance or host
 * that receives them, and checks the controllers that send connections and packets to a host. A
 * flusher asks the values for packets, delivers them in order and has them released, even if
 * delivery throws; the shell flusher calls the instance, the other two post words to the
 * instance's host. The recording fakes keep each call, and the tests compare operation, words and
 * order. The last tests cover the packet dump, which needs a raised log verbosity and, inside
 * flushers, a global switch that has to be turned off again.
 */
#include "tests/core/model/flushers/FlusherTestSupport.h"
#include "tests/core/model/LogCapture.h"

#include "core/model/flushers/DspFlusher.h"
#include "core/model/flushers/DspIOConnectionController.h"
#include "core/model/flushers/KXProcessingConnections.h"
#include "core/model/flushers/KXSharcIOConnectionController.h"
#include "core/model/flushers/KXShellFlusher.h"
#include "core/model/flushers/QRAPacketDump.h"
#include "core/model/flushers/QRASharcFlusher.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <typeinfo>

using namespace KXTest;

namespace
{
enum class FlusherKind { none, sharc, dsp, shell };
enum class ControllerKind { none, sharc, dsp };

FlusherKind kindOf (KX::KXParameterValuesCoefficientFlusher* flusher)
{
    // Null has to be caught first, because typeid of a dereferenced null pointer throws.
    if (flusher == nullptr)
        return FlusherKind::none;
    // Compares the exact dynamic class, so a subclass of an expected flusher would be reported as
    // unexpected and not be accepted.
    if (typeid (*flusher) == typeid (QRASharcFlusher))
        return FlusherKind::sharc;
    if (typeid (*flusher) == typeid (DspFlusher))
        return FlusherKind::dsp;
    if (typeid (*flusher) == typeid (KXShellFlusher))
        return FlusherKind::shell;
    // Records the failure and carries on, so the remaining rows of the table are still checked.
    ADD_FAILURE() << "unexpected flusher class";
    return FlusherKind::none;
}

ControllerKind kindOf (KXIOConnectionController* controller)
{
    if (controller == nullptr)
        return ControllerKind::none;
    if (typeid (*controller) == typeid (KXSharcIOConnectionController))
        return ControllerKind::sharc;
    if (typeid (*controller) == typeid (DspIOConnectionController))
        return ControllerKind::dsp;
    ADD_FAILURE() << "unexpected controller class";
    return ControllerKind::none;
}

/** Values with a recording instance and host, and a flusher of the class under test. */
struct FlushRig
{
    // Declared first because values is constructed with its address; members are built in this
    // order and destroyed in reverse.
    FlusherParameterSet set;
    ScriptedValues values { &set };
    RecordingHost host;
    RecordingPlugIn plugIn;

    // The instance points at the host inside the same rig, so a copied rig would still refer to
    // the original's host.
    FlushRig() { plugIn.host = &host; }
};
} // namespace

TEST (CoefficientFlushers, ArchitectureChoosesFlusherAndController)
{
    struct Row
    {
        QRARuntimeArchitecture architecture;
        FlusherKind flusher;
        // False where a flusher is made but the instance is not passed on to it, which is the case
        // for 14.
        bool holdsInstance;
        ControllerKind controller;
    };

    // The flusher and controller families do not always match: 13 pairs the shell flusher with the
    // dsp controller, and 14 has a flusher but no controller. Values without an entry, such as -1,
    // 2 and 15, give null for both.
    const Row rows[] = {
        { -1, FlusherKind::none, false, ControllerKind::none },
        { 0, FlusherKind::none, false, ControllerKind::none },
        { 1, FlusherKind::sharc, true, ControllerKind::sharc },
        { 2, FlusherKind::none, false, ControllerKind::none },
        { 8, FlusherKind::none, false, ControllerKind::none },
        { 9, FlusherKind::sharc, true, ControllerKind::sharc },
        { 10, FlusherKind::dsp, true, ControllerKind::dsp },
        { 11, FlusherKind::dsp, true, ControllerKind::dsp },
        { 12, FlusherKind::dsp, true, ControllerKind::dsp },
        { 13, FlusherKind::shell, true, ControllerKind::dsp },
        { 14, FlusherKind::shell, false, ControllerKind::none },
        { 15, FlusherKind::none, false, ControllerKind::none },
    };

    RecordingPlugIn plugIn;

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.architecture);

        std::unique_ptr<KX::KXParameterValuesCoefficientFlusher> flusher (KX::makeCoefficientFlusher (row.architecture, &plugIn));
        EXPECT_EQ (kindOf (flusher.get()), row.flusher);
        if (flusher != nullptr)
            EXPECT_EQ (flusher->getPlugIn(), row.holdsInstance ? &plugIn : nullptr);

        std::unique_ptr<KXIOConnectionController> controller (KX::makeIOConnectionController (row.architecture, &plugIn));
        EXPECT_EQ (kindOf (controller.get()), row.controller);
        if (controller != nullptr)
            EXPECT_EQ (controller->getPlugIn(), &plugIn);
    }

    std::unique_ptr<KXIOConnectionController> sharc (KX::makeIOConnectionController (1, &plugIn));
    // The cast relies on architecture 1 giving exactly this class, as the table above checks. The
    // codes read here are the ones in force before any setter is called.
    const auto& codes = static_cast<KXSharcIOConnectionController&> (*sharc);
    EXPECT_EQ (codes.getInputCommand(), 1u);
    EXPECT_EQ (codes.getOutputCommand(), 2u);
    EXPECT_EQ (codes.getPacketCommand(), 3u);
}

TEST (CoefficientFlushers, ShellFlusherHandsPacketsToTheInstanceInOrderThenReleasesThem)
{
    FlushRig rig;
    // The code decides the route: 0 arrives at the instance as coefficients, 7 as a request.
    rig.values.build = [] (std::vector<QRAPacket*>& packets) {
        packets.push_back (makeMarkedPacket (256, 0, 0xC0));
        packets.push_back (makeMarkedPacket (16, 7, 0x9E));
    };

    rig.values.setChangeListener (new KXShellFlusher (&rig.plugIn));
    // No direct flush call is needed; the change notification makes the listener fetch and deliver
    // the packets.
    rig.values.notifyParametersChanged();

    ASSERT_EQ (rig.plugIn.received.size(), 2u);
    EXPECT_EQ (rig.plugIn.received[0].kind, "coefficients");
    EXPECT_EQ (rig.plugIn.received[0].byteLength, 256u);
    EXPECT_EQ (rig.plugIn.received[0].firstByte, 0xC0);
    EXPECT_EQ (rig.plugIn.received[1].kind, "request");
    EXPECT_EQ (rig.plugIn.received[1].code, 7u);
    EXPECT_EQ (rig.plugIn.received[1].firstByte, 0x9E);

    // One release covers the whole batch, and it comes after delivery, since the instance could
    // still read both packets.
    EXPECT_EQ (rig.values.releases, 1);
    EXPECT_EQ (rig.values.releasedCodes, (std::vector<uint32_t> { 0, 7 }));
    EXPECT_TRUE (rig.values.vectorEmptyAfterRelease);
    EXPECT_TRUE (rig.host.calls.empty()); // the native path never goes through the host

    // Detaches the flusher while the instance it points to still exists; the rig destroys plugIn
    // before values.
    rig.values.setChangeListener (nullptr);
}

TEST (CoefficientFlushers, ShellFlusherWithoutInstanceDoesNothing)
{
    FlushRig rig;
    rig.values.build = [] (std::vector<QRAPacket*>& packets) { packets.push_back (new QRAPacket (8, 0)); };

    KXShellFlusher flusher (nullptr);
    flusher.flush (&rig.values);

    // Without an instance the flusher does not even ask for packets, so none are built that would
    // need releasing.
    EXPECT_EQ (rig.values.coefficientRequests, 0);
    EXPECT_EQ (flusher.getHostStatus(), 0u);
}

TEST (CoefficientFlushers, PacketsAreReleasedWhenTheInstanceThrows)
{
    FlushRig rig;
    rig.values.build = [] (std::vector<QRAPacket*>& packets) {
        packets.push_back (new QRAPacket (8, 0));
        packets.push_back (new QRAPacket (8, 0));
    };
    // The first delivery already throws, so the second packet is never delivered, yet both have to
    // appear among the released codes.
    rig.plugIn.onCoefficients = [] { throw std::runtime_error ("engine refused"); };

    KXShellFlusher flusher (&rig.plugIn);
    EXPECT_THROW (flusher.flush (&rig.values), std::runtime_error);

    EXPECT_EQ (rig.values.releases, 1);
    EXPECT_EQ (rig.values.releasedCodes.size(), 2u);
}

TEST (CoefficientFlushers, DspFlusherPostsRequestsAndCoefficientsToTheHost)
{
    FlushRig rig;
    rig.values.build = [] (std::vector<QRAPacket*>& packets) {
        packets.push_back (makeMarkedPacket (10, 0, 0x11)); // 2 whole words
        packets.push_back (makeMarkedPacket (8, 3, 0x22));
    };

    DspFlusher flusher (&rig.plugIn);
    flusher.flush (&rig.values);

    ASSERT_EQ (rig.host.calls.size(), 2u);
    EXPECT_EQ (rig.host.calls[0].operation, "postWords");
    EXPECT_EQ (rig.host.calls[0].words.size(), 2u);
    // The marker is the packet's first byte, which is the low byte of the first word in
    // little-endian order.
    EXPECT_EQ (rig.host.calls[0].words[0] & 0xFFu, 0x11u);
    EXPECT_EQ (rig.host.calls[0].slotRecord, rig.plugIn.slotRecord);
    // Code 3 is not zero, so this packet goes out as a request, while code 0 above went out
    // through postWords.
    EXPECT_EQ (rig.host.calls[1].operation, "postRequestWords");
    EXPECT_EQ (rig.host.calls[1].words.size(), 2u);
    EXPECT_EQ (rig.values.coefficientRequests, 1);
    EXPECT_EQ (rig.values.releases, 1);
    EXPECT_TRUE (rig.plugIn.received.empty());
    // Set by the posts to the host; it stays 0 when no call is made, as the tests without a host
    // or an instance check.
    EXPECT_EQ (flusher.getHostStatus(), 0x5151u);
}

TEST (CoefficientFlushers, SharcFlusherPostsEveryPacketAsWords)
{
    FlushRig rig;
    rig.values.build = [] (std::vector<QRAPacket*>& packets) {
        packets.push_back (new QRAPacket (4, 0));
        packets.push_back (new QRAPacket (12, 9));
    };

    QRASharcFlusher flusher (&rig.plugIn);
    flusher.flush (&rig.values);

    // This flusher uses the values' separate sharc request and leaves the ordinary one alone.
    EXPECT_EQ (rig.values.sharcRequests, 1);
    EXPECT_EQ (rig.values.coefficientRequests, 0);
    ASSERT_EQ (rig.host.calls.size(), 2u);
    EXPECT_EQ (rig.host.calls[0].operation, "postWords");
    // Code 9 makes no difference here, whereas DspFlusher would send such a packet through
    // postRequestWords.
    EXPECT_EQ (rig.host.calls[1].operation, "postWords");
    EXPECT_EQ (rig.host.calls[1].words.size(), 3u);
    EXPECT_EQ (rig.values.releases, 1);
}

TEST (CoefficientFlushers, HostFlushersWithoutHostDoNothing)
{
    FlushRig rig;
    rig.plugIn.host = nullptr;
    rig.values.build = [] (std::vector<QRAPacket*>& packets) { packets.push_back (new QRAPacket (4, 0)); };

    DspFlusher dsp (&rig.plugIn);
    QRASharcFlusher sharc (&rig.plugIn);
    dsp.flush (&rig.values);
    sharc.flush (&rig.values);

    // With no host the packets are not built at all, so the flushers have nothing to release.
    EXPECT_EQ (rig.values.coefficientRequests + rig.values.sharcRequests, 0);
    EXPECT_EQ (dsp.getHostStatus(), 0u);
    EXPECT_EQ (sharc.getHostStatus(), 0u);
}

TEST (CoefficientFlushers, BaseValuesBuildNoPacketsAndReleaseWhatTheyAreGiven)
{
    FlusherParameterSet set;
    KX::KXParameterValues values (&set, 44100.0);

    // The vector may come in with old packets and a null entry; the base class has to get through
    // both and hand it back empty.
    std::vector<QRAPacket*> packets { new QRAPacket (8, 0), nullptr, new QRAPacket (4, 1) };
    values.getCoefficientUpdates (packets);
    EXPECT_TRUE (packets.empty());

    packets.push_back (new QRAPacket (8, 0));
    values.getSharcCoefficientUpdates (packets);
    EXPECT_TRUE (packets.empty());
}

//==============================================================================
TEST (IOConnectionControllers, SharcControllerRoutesWithItsCommandCodes)
{
    RecordingHost host;
    RecordingPlugIn plugIn;
    plugIn.host = &host;

    KXSharcIOConnectionController controller (&plugIn);
    controller.connectInput (1, 40);
    controller.connectOutput (0, 41);
    // New codes apply to later calls only: the first two connections go out with 1 and 2, the next
    // two with 0x101 and 0x102.
    controller.setInputCommand (0x101);
    controller.setOutputCommand (0x102);
    controller.connectInput (2, 42);
    controller.connectOutput (3, 43);

    ASSERT_EQ (host.calls.size(), 4u);
    for (const auto& call : host.calls)
    {
        EXPECT_EQ (call.operation, "postWords");
        EXPECT_EQ (call.slotRecord, plugIn.slotRecord);
    }
    // Each connection is one post of three words: the command code, then the two arguments in the
    // order given.
    EXPECT_EQ (host.calls[0].words, (std::vector<uint32_t> { 1, 1, 40 }));
    EXPECT_EQ (host.calls[1].words, (std::vector<uint32_t> { 2, 0, 41 }));
    EXPECT_EQ (host.calls[2].words, (std::vector<uint32_t> { 0x101, 2, 42 }));
    EXPECT_EQ (host.calls[3].words, (std::vector<uint32_t> { 0x102, 3, 43 }));
}

TEST (IOConnectionControllers, SharcControllerSendsCommandThenWholePacketOrSegments)
{
    RecordingHost host;
    RecordingPlugIn plugIn;
    plugIn.host = &host;

    QRAPacket packet (40, 0); // ten words
    // Each word holds its own index, so the words of a transfer show which part of the packet they
    // came from.
    for (uint32_t i = 0; i < 10; ++i)
        std::memcpy (packet.mData + 4 * i, &i, 4);

    KXSharcIOConnectionController controller (&plugIn);
    controller.setPacketCommand (0x77);
    // A segment count of 0 with no array stands for the whole packet, sent as one transfer from
    // offset 0 after the command.
    controller.sendPacket (packet, 0, nullptr);

    ASSERT_EQ (host.calls.size(), 2u);
    EXPECT_EQ (host.calls[0].operation, "postCommandWords");
    EXPECT_EQ (host.calls[0].words, (std::vector<uint32_t> { 0x77 }));
    EXPECT_EQ (host.calls[1].operation, "transferWords");
    EXPECT_EQ (host.calls[1].wordOffset, 0u);
    EXPECT_EQ (host.calls[1].words.size(), 10u);

    host.calls.clear();
    // The packet has ten words. The second segment would need words 8 to 12 and is dropped whole,
    // not shortened, and the one after it is still sent.
    const QRAPacketSegment segments[] = { { 2, 3 }, { 8, 5 } /* past the end */, { 9, 1 } };
    controller.sendPacket (packet, 3, segments);

    ASSERT_EQ (host.calls.size(), 3u);
    EXPECT_EQ (host.calls[1].wordOffset, 2u);
    EXPECT_EQ (host.calls[1].words, (std::vector<uint32_t> { 2, 3, 4 }));
    // The host gets a pointer into the packet itself, not to a copy, so the data must stay in
    // place during the call.
    EXPECT_EQ (host.calls[1].address, reinterpret_cast<uint32_t*> (packet.mData) + 2);
    EXPECT_EQ (host.calls[2].wordOffset, 9u);
    EXPECT_EQ (host.calls[2].words, (std::vector<uint32_t> { 9 }));
}

TEST (IOConnectionControllers, DspControllerClearsThePacketBeforeSegmentTransfers)
{
    RecordingHost host;
    RecordingPlugIn plugIn;
    plugIn.host = &host;

    QRAPacket packet (16, 0);
    std::memset (packet.mData, 0xAB, 16);

    DspIOConnectionController controller (&plugIn);
    // Connections and the packet command do nothing on this controller, which the empty call list
    // confirms.
    controller.connectInput (0, 5);
    controller.connectOutput (0, 5);
    controller.setPacketCommand (9);
    EXPECT_TRUE (host.calls.empty());

    const QRAPacketSegment segments[] = { { 0, 1 }, { 2, 2 } };
    controller.sendPacket (packet, 2, segments);

    ASSERT_EQ (host.calls.size(), 3u);
    EXPECT_EQ (host.calls[0].operation, "postCommandWords");
    // The command post comes first here too, but it carries no words and a null address, so the
    // code 9 set above does not appear.
    EXPECT_TRUE (host.calls[0].words.empty());
    EXPECT_EQ (host.calls[0].address, nullptr);
    // Zeros in place of 0xAB show that the packet was cleared before the first segment went out.
    EXPECT_EQ (host.calls[1].words, (std::vector<uint32_t> { 0 }));
    EXPECT_EQ (host.calls[2].wordOffset, 2u);
    EXPECT_EQ (host.calls[2].words, (std::vector<uint32_t> { 0, 0 }));

    // The whole packet goes as it is.
    host.calls.clear();
    // Filled again because the segment transfer left zeros. The words arrive as 0xCDCDCDCD, so a
    // whole-packet transfer skips the clearing.
    std::memset (packet.mData, 0xCD, 16);
    controller.sendPacket (packet, 0, nullptr);
    ASSERT_EQ (host.calls.size(), 2u);
    EXPECT_EQ (host.calls[1].words, (std::vector<uint32_t> (4, 0xCDCDCDCDu)));
}

TEST (IOConnectionControllers, WithoutHostNothingIsSent)
{
    RecordingPlugIn plugIn; // no host
    QRAPacket packet (16, 0);
    std::memset (packet.mData, 0xAB, 16);
    // A valid segment is used so that only the absent host can stop the transfer.
    const QRAPacketSegment segment { 0, 1 };

    KXSharcIOConnectionController sharc (&plugIn);
    sharc.connectInput (0, 1);
    sharc.sendPacket (packet, 1, &segment);

    DspIOConnectionController dsp (&plugIn);
    dsp.sendPacket (packet, 1, &segment);

    EXPECT_EQ (packet.mData[0], 0xAB); // not even cleared
}

//==============================================================================
namespace
{
/** The log text with the time stamps of stamped lines cut off (they begin with the year). */
std::vector<std::string> splitLines (const std::string& text)
{
    // Each piece keeps its newline and any time stamp, so rows and stamped lines can be told apart
    // later. Text that does not end in a newline gives a last piece without one: "a\nb" becomes
    // "a\n" and "b".
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size())
    {
        const auto end = text.find ('\n', start);
        lines.push_back (text.substr (start, end == std::string::npos ? std::string::npos : end + 1 - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

// The length is compared first, which guarantees at least 28 characters before positions 4 and 26
// are looked at.
bool isStamped (const std::string& line, const std::string& text)
{
    // "YYYY-MM-DD HH:MM:SS.uuuuuu: " is 28 characters.
    return line.size() == 28 + text.size() && line.compare (28, std::string::npos, text) == 0 && line[4] == '-'
        && line[26] == ':';
}

struct Verbosity
{
    // Reads the old level before setting the new one, and the destructor puts it back, also when a
    // failed ASSERT leaves the test early.
    explicit Verbosity (int level) : mPrevious (KX::getLogVerbosity()) { KX::setLogVerbosityForTesting (level); }
    ~Verbosity() { KX::setLogVerbosityForTesting (mPrevious); }
    int mPrevious;
};
} // namespace

TEST (PacketDump, LogsLengthRowsAndClosingLine)
{
    LogCapture log;
    const Verbosity verbosity (3);

    QRAPacket packet (20, 0);
    // The largest value is 19 * 13 = 247, so each byte differs and none overflows.
    for (int i = 0; i < 20; ++i)
        packet.mData[i] = uint8_t (i * 13);

    dumpPacket (packet);

    const auto lines = splitLines (log.take());
    // A row holds 16 bytes, so 20 bytes take two rows, the second labelled with hex offset 0010,
    // between the length line and the closing line.
    ASSERT_EQ (lines.size(), 4u);
    EXPECT_TRUE (isStamped (lines[0], "Packet Len: 20\n")) << lines[0];
    EXPECT_EQ (lines[1], "0000: 00 0d 1a 27 34 41 4e 5b 68 75 82 8f 9c a9 b6 c3 \n");
    EXPECT_EQ (lines[2], "0010: d0 dd ea f7 \n");
    EXPECT_TRUE (isStamped (lines[3], "\n")) << lines[3];
}

TEST (PacketDump, PacketWithoutDataLogsOnlyItsLength)
{
    LogCapture log;
    const Verbosity verbosity (3);

    QRAPacket packet (32, 0);
    // Drops the data while the length stays at 32, so the dump cannot rely on the length alone to
    // decide whether there are bytes to print.
    packet.release();
    dumpPacket (packet);

    const auto lines = splitLines (log.take());
    ASSERT_EQ (lines.size(), 2u);
    EXPECT_TRUE (isStamped (lines[0], "Packet Len: 32\n"));
    EXPECT_TRUE (isStamped (lines[1], "\n"));
}

TEST (PacketDump, NothingAtTheDefaultVerbosity)
{
    LogCapture log;
    QRAPacket packet (4, 0);
    dumpPacket (packet);
    EXPECT_EQ (log.take(), "");
}

TEST (PacketDump, FlushersDumpEachPacketWhenTheSwitchIsOn)
{
    LogCapture log;
    const Verbosity verbosity (3);

    FlushRig rig;
    rig.values.build = [] (std::vector<QRAPacket*>& packets) {
        packets.push_back (new QRAPacket (4, 0));
        packets.push_back (new QRAPacket (4, 1));
    };

    KXShellFlusher flusher (&rig.plugIn);
    flusher.flush (&rig.values);
    // Raised verbosity alone does not make a flusher dump; the separate switch is still off.
    EXPECT_EQ (log.take(), "");

    setPacketDumpEnabled (true);
    flusher.flush (&rig.values);
    // The switch is global, so it is turned off before any assertion that could leave the test and
    // affect later ones.
    setPacketDumpEnabled (false);

    const auto lines = splitLines (log.take());
    // Two packets with three lines each: length, one row and the closing line.
    ASSERT_EQ (lines.size(), 6u);
    EXPECT_EQ (lines[1], "0000: 00 00 00 00 \n");
    // Both flushes delivered their two packets, so dumping does not replace or hold back delivery.
    EXPECT_EQ (rig.plugIn.received.size(), 4u);
}

TEST (PacketDump, WordCountIsWholeWords)
{
    // Bytes beyond the last full group of four do not count: 3 bytes give 0 words and 10 give 2.
    const std::pair<uint64_t, uint64_t> cases[] = { { 0, 0 }, { 3, 0 }, { 4, 1 }, { 10, 2 }, { 256, 64 } };
    for (const auto& [bytes, words] : cases)
        EXPECT_EQ (QRAPacket (bytes, 0).getWordCount(), words) << bytes;
}
