/*
 * Tests how a MIDI source turns device bytes into typed events for its listener. Messages go out
 * through fake devices, where hw:1 appears as Keys and hw:2 as Pads; the source compares them with
 * its assignment of port, channel, type, index and mode, applies its transformer to set values and
 * calls the listener, which the fixture records in one list. Further tests cover adopting the last
 * heard message, the numbers an editor works with, JSON reading and writing with its errors, and
 * changes to an assignment while two threads deliver.
 */
#include "core/control/events/KXMidiEventSource.h"
#include "tests/core/control/MidiTestDevices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
using Event = std::pair<int, double>;
using Events = std::vector<Event>;

class MidiEventSourceTest : public ::testing::Test
{
protected:
    /** A source whose listener records what it is sent. */
    std::unique_ptr<KXMidiEventSource> makeSource (const nlohmann::json& json = nullptr)
    {
        auto source = std::make_unique<KXMidiEventSource> (json);
        // The listener captures the fixture and appends without a lock, so these tests send from
        // the test thread and keep their sources local to the test body. Two live sources would
        // both write to the same list.
        source->setEventListener ([this] (KXGenericEventSource::EventType type, double value) { events.emplace_back ((int) type, value); },
                                  "test listener");
        return source;
    }

    // Leaves out enabled, transformer and SysEx, which the reader accepts as missing. In channel,
    // type and index, -1 matches anything; channels count from 0.
    static nlohmann::json assignment (int channel, int type, int index, int mode, std::string port = "Any")
    {
        return { { "source_type", "MIDI" },
                 { "fields", { { "Channel", channel }, { "Type", type }, { "Index", index }, { "Mode", mode }, { "Port", port } } } };
    }

    // As a fixture member it is built before the test body and destroyed after it, so the sources
    // made there open and close their ports while the fake devices are in place.
    KXTest::ScopedFakeMidiDevices devices;
    Events events;
};

void expectEvents (const Events& actual, const Events& expected, const std::string& what)
{
    // A failed size check leaves this helper only, not the calling test, and keeps the loop from
    // indexing past the shorter list.
    ASSERT_EQ (actual.size(), expected.size()) << what;
    for (size_t i = 0; i < actual.size(); ++i)
    {
        EXPECT_EQ (actual[i].first, expected[i].first) << what;
        EXPECT_DOUBLE_EQ (actual[i].second, expected[i].second) << what;
    }
}

TEST_F (MidiEventSourceTest, EventTableOfKindsAndModes)
{
    const double v64 = 64.0 / 127.0;
    const double v32 = 32.0 / 127.0;
    const double p = 1.0 / 127.0;
    // Worked out in float and then widened, because the source's own result carries
    // single-precision rounding. Controller value 127 counts as 15 steps.
    const double vpot15 = (double) (15.0f * 0.1f / 15.0f);
    struct Row
    {
        const char* what;
        std::vector<uint8_t> bytes;
        Events byMode[5]; // Set, Momentary, Toggle, Mackie VPOT, Trigger
    };
    // Each pair is the event type and its value, and an empty list means that the mode sends
    // nothing, as for a note off in Toggle. Pitch wheel and sysex give the same event in all five
    // modes. Program change sends 1/127 although the program number is 5.
    const std::vector<Row> rows {
        { "note on", { 0x90, 60, 64 }, { { { 0, v64 } }, { { 3, 1.0 } }, { { 3, v64 } }, {}, { { 4, v64 } } } },
        { "note off", { 0x80, 60, 20 }, { { { 0, 0.0 } }, { { 3, 0.0 } }, {}, {}, {} } },
        { "note on velocity 0", { 0x90, 60, 0 }, { { { 0, 0.0 } }, { { 3, 0.0 } }, {}, {}, {} } },
        { "poly pressure", { 0xA0, 60, 32 }, { { { 0, v32 } }, { { 3, 1.0 } }, { { 3, v32 } }, {}, {} } },
        { "poly pressure 0", { 0xA0, 60, 0 }, { { { 0, 0.0 } }, { { 3, 0.0 } }, { { 3, 0.0 } }, {}, {} } },
        { "control change", { 0xB0, 7, 127 }, { { { 0, 1.0 } }, { { 3, 1.0 } }, { { 3, 1.0 } }, { { 2, vpot15 } }, {} } },
        { "program change", { 0xC0, 5 }, { {}, {}, { { 3, p } }, {}, { { 4, p } } } },
        { "channel pressure", { 0xD0, 64 }, { { { 0, v64 } }, { { 3, 1.0 } }, { { 3, v64 } }, {}, {} } },
        { "pitch wheel", { 0xE0, 0x7F, 0x7F }, { { { 0, 1.0 } }, { { 0, 1.0 } }, { { 0, 1.0 } }, { { 0, 1.0 } }, { { 0, 1.0 } } } },
        { "sysex", { 0xF0, 1, 2, 0xF7 }, { { { 4, 1.0 } }, { { 4, 1.0 } }, { { 4, 1.0 } }, { { 4, 1.0 } }, { { 4, 1.0 } } } },
    };

    for (int mode = 0; mode < 5; ++mode)
    {
        // With no restriction on port, channel, type or index, the mode alone decides the outcome.
        // The source ends with each pass, so a message is never recorded by the sources of two
        // modes.
        auto source = makeSource (assignment (-1, -1, -1, mode));
        for (const auto& row : rows)
        {
            events.clear();
            ASSERT_TRUE (devices.send ("hw:1", row.bytes));
            expectEvents (events, row.byMode[mode], std::string (row.what) + " in mode " + KXMidiEventSource::getModeName ((uint32_t) mode));
        }
    }
}

TEST_F (MidiEventSourceTest, OnlyMatchingEventsReachTheListener)
{
    // Channel 0 is the low half of status 0xB0, type 2 is a controller and 7 is its number.
    auto source = makeSource (assignment (0, 2, 7, 0));
    source->getTransformer().setMaximum (10.0);

    devices.send ("hw:2", { 0xB0, 8, 127 });
    EXPECT_TRUE (events.empty());
    // A message that fails the match still counts as heard, so it can be adopted later.
    EXPECT_TRUE (source->hasReceivedEvent());
    devices.send ("hw:2", { 0xB1, 7, 127 }); // channel 2
    devices.send ("hw:2", { 0x90, 7, 127 }); // a note, not a controller
    EXPECT_TRUE (events.empty());
    devices.send ("hw:2", { 0xB0, 7, 127 });
    expectEvents (events, { { 0, 10.0 } }, "transformed set");

    // A port assignment keeps other ports out; step rounding applies to set values.
    events.clear();
    source->setFieldValue ("Port", 2); // "Keys"
    source->getTransformer().setStep (4.0);
    devices.send ("hw:2", { 0xB0, 7, 127 });
    EXPECT_TRUE (events.empty());
    // 64/127 of the range 0 to 10 is about 5.04, or 1.26 steps of 4; that rounds to one step and
    // gives 4.0.
    devices.send ("hw:1", { 0xB0, 7, 64 });
    expectEvents (events, { { 0, 4.0 } }, "port Keys");

    // Disabled: heard but not passed on.
    events.clear();
    // Clearing forgets the last heard message, so the final hasReceivedEvent() can only be true
    // because of the send below. It also lets the assignment match anything, which leaves the
    // disabled state as the reason for the silence.
    source->clearAssignment();
    EXPECT_FALSE (source->hasReceivedEvent());
    source->setEnabled (false);
    devices.send ("hw:1", { 0xB0, 7, 64 });
    EXPECT_TRUE (events.empty());
    EXPECT_TRUE (source->hasReceivedEvent());
}

TEST_F (MidiEventSourceTest, MackieVPotStepsInSinglePrecision)
{
    auto source = makeSource (assignment (-1, 2, -1, 3));
    // 0x41 has bit 0x40 set and 1 in the low bits: one step, sent as type 2. 0x05 has that bit
    // clear: five steps, sent as type 1.
    devices.send ("hw:1", { 0xB0, 16, 0x41 });
    devices.send ("hw:1", { 0xB0, 16, 0x05 });
    ASSERT_EQ (events.size(), 2u);
    EXPECT_EQ (events[0].first, 2);
    // Exact equality holds only if the source calculates in float; 0.1 / 15 in double differs in
    // the later digits, hence the looser comparison below.
    EXPECT_EQ (events[0].second, (double) (1.0f * 0.1f / 15.0f));
    EXPECT_FLOAT_EQ ((float) events[0].second, (float) (0.1 / 15));
    EXPECT_EQ (events[1].first, 1);
    EXPECT_FLOAT_EQ ((float) events[1].second, (float) (0.5 / 15));
}

TEST_F (MidiEventSourceTest, SysExAssignmentMatchesOnlyItsMessage)
{
    auto json = assignment (3, 6, -1, 0, "Pads");
    // These bytes include the F0 and F7 frame. A changed byte, an extra one and a missing one each
    // break the match, so only the first of the four sends gets through.
    json["fields"]["SysEx"] = { 0xF0, 0x7E, 0x00, 0xF7 };
    auto source = makeSource (json);

    devices.send ("hw:1", { 0xF0, 0x7E, 0x00, 0xF7 }); // another port and channel do not count
    devices.send ("hw:1", { 0xF0, 0x7E, 0x01, 0xF7 });
    devices.send ("hw:1", { 0xF0, 0x7E, 0x00, 0x00, 0xF7 });
    devices.send ("hw:1", { 0xF0, 0x7E, 0xF7 });
    expectEvents (events, { { 4, 1.0 } }, "sysex");
    // The sources share one event list, so this one is destroyed before the next is tried.
    source.reset();

    // Adopted from a heard message, the bytes are the payload and match the same way.
    events.clear();
    auto adopted = makeSource();
    devices.send ("hw:2", { 0xF0, 0x43, 0x10, 0xF7 });
    adopted->adoptLastEvent();
    EXPECT_EQ (adopted->getAssignment().sysEx, (std::vector<uint8_t> { 0x43, 0x10 }));
    // The unassigned source has itself passed on the message it adopted, so that event is dropped
    // before the match is checked.
    events.clear();
    devices.send ("hw:1", { 0xF0, 0x43, 0x10, 0xF7 });
    devices.send ("hw:1", { 0xF0, 0x43, 0x11, 0xF7 });
    expectEvents (events, { { 4, 1.0 } }, "adopted sysex");
    adopted.reset();

    // A controller assignment never matches a sysex message.
    events.clear();
    auto controller = makeSource (assignment (-1, 2, -1, 0));
    devices.send ("hw:1", { 0xF0, 0x43, 0x10, 0xF7 });
    EXPECT_TRUE (events.empty());
}

TEST_F (MidiEventSourceTest, AdoptLastEventAndClear)
{
    auto source = makeSource();
    EXPECT_FALSE (source->isAssigned());
    devices.send ("hw:2", { 0xB2, 7, 100 });
    // Status 0xB2 gives type 2 and channel 2, counted from 0, and the first data byte gives index
    // 7. The value 100 does not become part of the assignment.
    source->adoptLastEvent();
    auto a = source->getAssignment();
    EXPECT_EQ (a.port, "Pads");
    EXPECT_EQ (a.channel, 2);
    EXPECT_EQ (a.type, 2);
    EXPECT_EQ (a.index, 7);
    EXPECT_EQ (a.mode, 0u);
    EXPECT_TRUE (source->isAssigned());

    // A stepped (two-state) target turns a note into a toggle.
    source->getTransformer().setMode (2);
    // The source is now assigned to controller 7 on Pads, so this note from Keys does not match,
    // yet it can be adopted.
    devices.send ("hw:1", { 0x95, 61, 100 });
    source->adoptLastEvent();
    EXPECT_EQ (source->getAssignment().mode, 2u);

    source->clearAssignment();
    a = source->getAssignment();
    EXPECT_EQ (a.port, "Any");
    EXPECT_EQ (a.channel, -1);
    EXPECT_EQ (a.type, -1);
    EXPECT_EQ (a.index, -1);
    EXPECT_EQ (a.mode, 2u); // the mode stays
    EXPECT_FALSE (source->isAssigned());
}

TEST_F (MidiEventSourceTest, DescriptionsAndFieldEditing)
{
    using Field = KXEventSourceDescription::Field;
    auto source = makeSource (assignment (0, 2, 7, 3, "Keys"));
    // Channel numbers are shown one above the stored ones: stored 0 is shown as 1, and -1 as 0 for
    // any channel. Type, index and mode show the stored number.
    auto d = source->describeAssignment();
    EXPECT_EQ (d.title, "MIDI");
    EXPECT_EQ (d.fields, (std::vector<Field> { { "Port", 2, "Keys", 2 }, { "Channel", 1, "Chan #1", 1 }, { "Type", 2, "CC", 2 },
                                               { "Index", 7, "#7", 1 }, { "Mode", 3, "Mackie VPOT", 2 } }));

    auto fresh = makeSource();
    // With nothing heard yet there is still a full description: the port is -2 with an empty name,
    // and channel, type and index read as any.
    EXPECT_EQ (fresh->describeLastEvent().fields,
               (std::vector<Field> { { "Port", -2, "", 2 }, { "Channel", 0, "Any Chan", 1 }, { "Type", -1, "Any Event", 2 },
                                     { "Index", -1, "Any #", 1 }, { "Mode", 0, "Set", 2 } }));
    devices.send ("hw:2", { 0xE4, 0, 0x40 });
    // Status 0xE4 is a pitch wheel on stored channel 4, shown as 5. A pitch wheel message has no
    // controller or note number, so no Index field is listed.
    EXPECT_EQ (fresh->describeLastEvent().fields,
               (std::vector<Field> { { "Port", 3, "Pads", 2 }, { "Channel", 5, "Chan #5", 1 }, { "Type", 5, "Pitch Wheel", 2 },
                                     { "Mode", 0, "Set", 2 } }));

    // Options.
    EXPECT_EQ (source->getFieldOptions ("Channel").size(), 18u);
    // Two entries come before the numbered channels, which puts channel 16 at position 17 of 18.
    // The index list likewise has 128 numbers and two more.
    EXPECT_EQ (source->getFieldOptions ("Channel")[17], (KXEventSourceFieldOption { 16, "Channel 16" }));
    EXPECT_EQ (source->getFieldOptions ("Index").size(), 130u);
    EXPECT_EQ (source->getFieldOptions ("Type")[8], (KXEventSourceFieldOption { 6, "SysEx" }));
    EXPECT_EQ (source->getFieldOptions ("Mode")[1], (KXEventSourceFieldOption { 1, "Momentary" }));
    EXPECT_TRUE (source->getFieldOptions ("Colour").empty());
    // Values 2 and 3 are the present inputs, while -2 stands for the port last described. That is
    // Keys here, so the name appears twice.
    EXPECT_EQ (source->getFieldOptions ("Port"),
               (std::vector<KXEventSourceFieldOption> { { 0, "Any" }, { -1, "-" }, { -2, "Keys" }, { 1, "-" }, { 2, "Keys" }, { 3, "Pads" } }));

    // Field values, including the ones no editor offers.
    struct Set
    {
        const char* field;
        int32_t value;
        std::string port;
        int32_t channel, type, index;
        uint32_t mode;
    };
    // The rows build on each other, since the assignment is not reset between them, so their order
    // matters. A value out of range or an unknown field leaves everything as the row before had
    // it: Channel 16 stores 15, and 17 after it still leaves 15.
    const Set sets[] {
        { "Channel", 0, "Keys", -1, 2, 7, 3 },
        { "Channel", 16, "Keys", 15, 2, 7, 3 },
        { "Channel", 17, "Keys", 15, 2, 7, 3 },
        { "Type", 7, "Keys", 15, 2, 7, 3 },
        { "Type", -1, "Keys", 15, -1, 7, 3 },
        { "Index", 128, "Keys", 15, -1, 7, 3 },
        { "Index", 127, "Keys", 15, -1, 127, 3 },
        { "Mode", 5, "Keys", 15, -1, 127, 3 },
        { "Mode", 4, "Keys", 15, -1, 127, 4 },
        { "Port", 3, "Pads", 15, -1, 127, 4 },
        { "Port", 99, "Pads", 15, -1, 127, 4 },
        { "Port", -2, "Keys", 15, -1, 127, 4 }, // the port last described
        { "Port", 0, "Any", 15, -1, 127, 4 },
        { "Colour", 1, "Any", 15, -1, 127, 4 },
    };
    for (const auto& s : sets)
    {
        // The loop reads back with getAssignment() and not with describeAssignment(): the -2 row
        // relies on Keys still being the port last described after another row has moved the port
        // to Pads.
        source->setFieldValue (s.field, s.value);
        const auto a = source->getAssignment();
        EXPECT_EQ (a.port, s.port) << s.field << " " << s.value;
        EXPECT_EQ (a.channel, s.channel) << s.field << " " << s.value;
        EXPECT_EQ (a.type, s.type) << s.field << " " << s.value;
        EXPECT_EQ (a.index, s.index) << s.field << " " << s.value;
        EXPECT_EQ (a.mode, s.mode) << s.field << " " << s.value;
    }
}

//==============================================================================
TEST_F (MidiEventSourceTest, JsonOfAFreshSourceHoldsTheDefaults)
{
    auto source = makeSource();
    nlohmann::json json;
    source->toJSON (json);
    // Comparing the text and not just the values also fixes the key order, which is alphabetical
    // in the library's default object type, and the form of the doubles, such as 1.0.
    EXPECT_EQ (json.dump(), R"({"enabled":true,"fields":{"Channel":-1,"Index":-1,"Mode":0,"Port":"Any","SysEx":[],"Type":-1},)"
                            R"("source_type":"MIDI","transformer":{"max":1.0,"min":0.0,"mode":0,"scaler":1.0,"step":0.0}})");

    // Read back, it writes the same text.
    auto copy = createEventSourceFromJSON (json);
    ASSERT_NE (copy, nullptr);
    nlohmann::json again;
    copy->toJSON (again);
    EXPECT_EQ (again, json);
}

TEST_F (MidiEventSourceTest, JsonRoundTrip)
{
    // Apart from source_type, no value here is a default, so a field lost in reading or writing
    // shows up as a difference.
    const auto json = nlohmann::json::parse (R"({"enabled":false,"fields":{"Channel":15,"Index":127,"Mode":4,"Port":"Pads",)"
                                             R"("SysEx":[240,1,255,247],"Type":6},"source_type":"MIDI",)"
                                             R"("transformer":{"max":40.0,"min":-3.5,"mode":3,"scaler":2.0,"step":0.25}})");
    auto source = createEventSourceFromJSON (json);
    ASSERT_NE (source, nullptr);
    nlohmann::json written;
    source->toJSON (written);
    EXPECT_EQ (written, json);
    EXPECT_FALSE (source->isEnabled());

    // Readers' leniencies: an empty port is any port, a boolean counts as a number, a fraction is
    // cut, Mode and SysEx may be left out, a negative step is no step.
    auto lenient = std::make_unique<KXMidiEventSource> (nlohmann::json::parse (
        R"({"fields":{"Channel":true,"Index":7.9,"Port":"","Type":2},"transformer":{"max":1,"min":0,"mode":0,"scaler":1,"step":-1}})"));
    // This JSON has no source_type: the constructor reads it all the same, whereas the factory
    // returns null without one.
    const auto a = lenient->getAssignment();
    EXPECT_EQ (a.port, "Any");
    EXPECT_EQ (a.channel, 1);
    EXPECT_EQ (a.index, 7);
    EXPECT_EQ (a.mode, 0u);
    EXPECT_TRUE (a.sysEx.empty());
    EXPECT_EQ (lenient->getTransformer().getStep(), 0.0);
}

TEST_F (MidiEventSourceTest, FactoryTakesOnlyMidiSources)
{
    // Input that is not an object, or whose source_type is missing, different or not even a
    // string, gives null and no exception.
    EXPECT_EQ (createEventSourceFromJSON (nullptr), nullptr);
    EXPECT_EQ (createEventSourceFromJSON (nlohmann::json::object()), nullptr);
    EXPECT_EQ (createEventSourceFromJSON ({ { "source_type", "OSC" } }), nullptr);
    EXPECT_EQ (createEventSourceFromJSON ({ { "source_type", 1 } }), nullptr);
    EXPECT_EQ (createEventSourceFromJSON (nlohmann::json::array ({ 1 })), nullptr);
    EXPECT_NE (createEventSourceFromJSON (assignment (-1, -1, -1, 0)), nullptr);
}

TEST_F (MidiEventSourceTest, BadJsonThrowsAndRegistersNothing)
{
    struct Case
    {
        const char* json;
        int id;
        const char* message;
    };
    // The messages also fix the reading order: Port comes first among the fields, and the
    // transformer comes before them, since its two rows have no fields and yet complain about a
    // number. 18446744073709551615 cut to a 32-bit integer would be -1, a legal index, so the
    // range must be checked before the value is narrowed.
    const Case cases[] {
        { R"({"source_type":"MIDI"})", 302, "type must be string, but is null" },
        { R"({"fields":{"Port":1,"Channel":0,"Type":0,"Index":0}})", 302, "type must be string, but is number" },
        { R"({"fields":{"Port":"Any","Type":0,"Index":0}})", 302, "type must be number, but is null" },
        { R"({"fields":{"Port":"Any","Channel":"1","Type":0,"Index":0}})", 302, "type must be number, but is string" },
        { R"({"fields":{"Port":"Any","Channel":0,"Type":0,"Index":0,"SysEx":"F0"}})", 302, "type must be array, but is string" },
        { R"({"fields":{"Port":"Any","Channel":0,"Type":0,"Index":0,"SysEx":[1,"2"]}})", 302, "type must be number, but is string" },
        { R"({"enabled":1,"fields":{"Port":"Any","Channel":0,"Type":0,"Index":0}})", 302, "type must be boolean, but is number" },
        { R"({"transformer":{"min":0,"max":1,"scaler":1,"mode":0}})", 302, "type must be number, but is null" },
        { R"({"transformer":[]})", 302, "type must be number, but is null" },
        { R"({"fields":{"Port":"Any","Channel":16,"Type":0,"Index":0}})", 406, "Channel out of range: 16" },
        { R"({"fields":{"Port":"Any","Channel":-2,"Type":0,"Index":0}})", 406, "Channel out of range: -2" },
        { R"({"fields":{"Port":"Any","Channel":0,"Type":7,"Index":0}})", 406, "Type out of range: 7" },
        { R"({"fields":{"Port":"Any","Channel":0,"Type":0,"Index":128}})", 406, "Index out of range: 128" },
        { R"({"fields":{"Port":"Any","Channel":0,"Type":0,"Index":1e300}})", 406, "Index out of range" },
        { R"({"fields":{"Port":"Any","Channel":0,"Type":0,"Index":18446744073709551615}})", 406, "Index out of range" },
        { R"({"fields":{"Port":"Any","Channel":0,"Type":0,"Index":0,"Mode":5}})", 406, "Mode out of range: 5" },
        { R"({"fields":{"Port":"Any","Channel":0,"Type":0,"Index":0,"SysEx":[256]}})", 406, "SysEx out of range: 256" },
        { R"({"fields":{"Port":"Any","Channel":0,"Type":0,"Index":0,"SysEx":[-1]}})", 406, "SysEx out of range: -1" },
    };
    auto open = makeSource(); // opens the inputs
    for (const auto& c : cases)
    {
        try
        {
            // When a constructor throws, the destructor of that object does not run, so a
            // registration made before the throw would stay behind with a dangling pointer.
            KXMidiEventSource source (nlohmann::json::parse (c.json));
            ADD_FAILURE() << "no throw for " << c.json;
        }
        catch (const nlohmann::json::exception& e)
        {
            EXPECT_EQ (e.id, c.id) << c.json;
            // The library puts its own prefix in front of the message, so the expected text is
            // searched for inside what().
            EXPECT_NE (std::string (e.what()).find (c.message), std::string::npos) << c.json << ": " << e.what();
        }
    }
    // Any registration left behind would be called here (and fail under the sanitizers).
    EXPECT_TRUE (devices.send ("hw:1", { 0xB0, 7, 1 }));
    EXPECT_TRUE (devices.send ("hw:2", { 0xB0, 7, 1 }));
    // Both events come from the source opened before the loop, whose default assignment passes any
    // controller, one for each send. The rejected sources never had a listener.
    EXPECT_EQ (events.size(), 2u);
}

//==============================================================================
TEST (MidiEventSourceThreads, DevicesDeliverWhileTheAssignmentChanges)
{
    KXTest::ScopedFakeMidiDevices devices;
    KXMidiEventSource source;
    // The two sender threads may run the listener at the same time, so the count is atomic.
    std::atomic<int> delivered { 0 };
    source.setEventListener ([&] (KXGenericEventSource::EventType, double) { ++delivered; }, "counter");

    std::atomic<bool> stop { false };
    std::vector<std::thread> threads;
    for (const char* id : { "hw:1", "hw:2" })
        threads.emplace_back ([&, id] {
            // Each sender delivers at least 100 messages even if stop is set early, and then goes
            // on until it is. The mask keeps the controller number within 0 to 127 however long
            // the loop runs.
            for (int i = 0; i < 100 || ! stop; ++i)
                devices.send (id, { 0xB0, (uint8_t) (i & 0x7F), 100 });
        });

    for (int i = 0; i < 2000; ++i)
    {
        source.setFieldValue ("Index", i % 128);
        // Values 2 and 3 are Keys and Pads, so the matching port keeps switching between two
        // devices that are both sending.
        source.setFieldValue ("Port", 2 + i % 2);
        (void) source.describeLastEvent();
        (void) source.describeAssignment();
        if (i % 100 == 0)
            source.adoptLastEvent();
        // The last clear is at i = 1800, just after an adopt in the same pass; the next multiple
        // of 300 is past the end of the loop.
        if (i % 300 == 0)
            source.clearAssignment();
    }
    // The last clear forgets what was heard; on a busy machine the senders may not have run
    // since, so keep them sending until one of them is heard again (bounded, never a timing).
    for (int waits = 0; waits < 5000 && ! source.hasReceivedEvent(); ++waits)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    // Set only after the wait, because senders stopped earlier might have left nothing heard since
    // the last clear.
    stop = true;
    // The threads use the source's devices, the stop flag and the counter by reference, so they
    // must end before these locals are destroyed.
    for (auto& t : threads)
        t.join();
    EXPECT_TRUE (source.hasReceivedEvent());
}
} // namespace
