/*
 * Tests plug-in parameter targets: what they read from their plug-in, how events change the value,
 * and how targets are registered, armed and given a source. DrivePlugIn records each set and the
 * thread it came on, and IdRecorder collects notification ids. Many notifications are posted to
 * the message thread, so tests block that thread to look at the state before delivery and flush it
 * to look at the state after. The last tests send MIDI from other threads and use the registry
 * from several at once.
 */
#include "core/control/events/KXMidiEventSource.h"
#include "core/control/targets/KXPluginParameterTarget.h"
#include "core/messaging/KXPortableMessageDispatcher.h"
#include "core/support/KXCodes.h"
#include "support/MessageThreadHelpers.h"
#include "tests/core/control/MidiTestDevices.h"
#include "tests/core/model/FakePlugIn.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
/** One parameter, "Drive" ('driv', 0..40 dB), and a record of every set. */
class DrivePlugIn : public KXTest::FakePlugInBase
{
public:
    // Stored at the moment of the call, since the calling thread cannot be found out later.
    struct Set
    {
        double value;
        bool fromUI;
        bool onMessageThread;
    };

    std::string getInfoPath() override { return infoPath; }
    std::string getName (int32_t) override { return "DI Mono"; }
    const char* getParameterName (int32_t) override { return "Drive"; }
    // Returns valueText, not the fixed parameter name, so a test can choose its length. snprintf
    // cuts it to size - 1 characters and ends it with a null.
    void copyParameterName (int32_t, char* buffer, int32_t size) override { std::snprintf (buffer, (size_t) size, "%s", valueText.c_str()); }
    const char* getParameterUnit (int32_t) override { return "dB"; }
    uint32_t getParameterUnitType (int32_t) override { return 7; }
    uint32_t getParameterId (int32_t) override { return KXFourCC ("driv"); }
    double getParameterMax (int32_t) override { return 40.0; }
    double getParameterMin (int32_t) override { return 0.0; }
    double getParameterDefault (int32_t) override { return 6.0; }
    uint32_t getParameterTaper (int32_t) override { return 3; }
    double getParameterStep (int32_t) override { return 0.01; }
    double getParameterScale (int32_t) override { return 1.0; }
    // Takes the same lock as the setter, because the test thread and the message thread may both
    // come here.
    double getParameterValue (int32_t) override
    {
        std::lock_guard lock (mutex);
        return value;
    }
    void setParameterValue (int32_t, double v, bool fromUI) override
    {
        std::lock_guard lock (mutex);
        value = v;
        sets.push_back ({ v, fromUI, KXPortableMessageDispatcher::isMessageThread() });
    }

    // Returns a copy made under the lock, so a test can look through it while further sets arrive.
    std::vector<Set> getSets()
    {
        std::lock_guard lock (mutex);
        return sets;
    }

    std::string infoPath;
    std::string valueText = "Drive";
    // Guards value and sets. The two strings are not covered, so change them only while no other
    // thread uses the plug-in.
    std::mutex mutex;
    double value = 20.0;
    std::vector<Set> sets;
};

/** Records the ids a centre sends (on whatever thread it sends them). */
class IdRecorder : public KXNotificationTarget
{
public:
    // The recorder listens from construction on. Where a test builds it decides which
    // notifications it can see.
    explicit IdRecorder (KXNotificationCenter& centre) : KXNotificationTarget (&centre) {}
    void handleNotification (uint64_t id) override
    {
        std::lock_guard lock (mutex);
        ids.push_back (id);
    }
    size_t count (uint64_t id)
    {
        std::lock_guard lock (mutex);
        return (size_t) std::count (ids.begin(), ids.end(), id);
    }
    void clear()
    {
        std::lock_guard lock (mutex);
        ids.clear();
    }
    std::mutex mutex;
    std::vector<uint64_t> ids;
};

/** A source whose transformer maps onto the target's own range and taper. */
std::unique_ptr<KXMidiEventSource> makeSourceFor (KXGenericParameterTarget& target, const nlohmann::json& json = nullptr)
{
    auto source = std::make_unique<KXMidiEventSource> (json);
    auto& t = source->getTransformer();
    t.setMinimum (target.getMinimum());
    t.setMaximum (target.getMaximum());
    t.setStep (target.getStep());
    t.setMode (target.getMode());
    return source;
}
} // namespace

// Compares each getter with the plug-in's answer. The address joins the instance pointer, as a
// decimal number, and the four-character parameter id; the display name joins info path, plug-in
// name and parameter name.
TEST (PluginParameterTarget, ForwardsToItsInstance)
{
    DrivePlugIn plugIn;
    plugIn.infoPath = "Bus";
    KXPluginParameterTarget target (&plugIn, 0);

    EXPECT_EQ (target.getAddress(), "/plugin/" + std::to_string ((uintptr_t) &plugIn) + "/driv");
    EXPECT_EQ (target.getDisplayName(), "Bus > DI Mono > Drive");
    EXPECT_EQ (target.getNumNameComponents(), 3);
    EXPECT_EQ (target.getNameComponent (0), "Bus");
    EXPECT_EQ (target.getNameComponent (1), "DI Mono");
    EXPECT_EQ (target.getNameComponent (2), "Drive");
    // One past the last component gives an empty string.
    EXPECT_EQ (target.getNameComponent (3), "");
    EXPECT_EQ (target.getGroupName(), "DI Mono");
    EXPECT_EQ (target.getValueText(), "Drive");
    EXPECT_EQ (target.getMaximum(), 40.0);
    EXPECT_EQ (target.getMinimum(), 0.0);
    EXPECT_EQ (target.getDefault(), 6.0);
    EXPECT_EQ (target.getMode(), 3u);
    EXPECT_EQ (target.getStep(), 0.01);
    EXPECT_EQ (target.getScaler(), 1.0);
    EXPECT_EQ (target.getUnitType(), 7);
    EXPECT_EQ (target.getUnitText(), "dB");
    EXPECT_EQ (target.getValue(), 20.0);
    target.setValue (12.0);
    ASSERT_EQ (plugIn.getSets().size(), 1u);
    // A set made through the target must not look like one made by the user in the plug-in's own
    // window.
    EXPECT_FALSE (plugIn.getSets()[0].fromUI);

    plugIn.infoPath.clear();
    // An empty info path keeps its place, so the text starts with the separator.
    EXPECT_EQ (target.getDisplayName(), " > DI Mono > Drive");
    plugIn.valueText = std::string (300, 'x');
    // Of 300 characters 255 are left, which is what a 256-byte buffer holds besides the null.
    EXPECT_EQ (target.getValueText(), std::string (255, 'x'));
}

// Both plug-ins use the same parameter id, so only the instance part of the address keeps the two
// registry entries apart.
TEST (PluginParameterTarget, TwoInstancesHaveTwoAddresses)
{
    DrivePlugIn a, b;
    KXPluginParameterTarget ta (&a, 0), tb (&b, 0);
    EXPECT_NE (ta.getAddress(), tb.getAddress());
    EXPECT_TRUE (ta.getAddress().ends_with ("/driv"));
    EXPECT_TRUE (tb.getAddress().ends_with ("/driv"));
    EXPECT_EQ (KXGenericParameterTarget::findTarget (ta.getAddress()), &ta);
    EXPECT_EQ (KXGenericParameterTarget::findTarget (tb.getAddress()), &tb);
}

// Applies one event per row to a new plug-in and target. A step is a share of the source's range:
// 0.1 of 0 to 40 is 4, so 20 becomes 24 or 16, while 39 + 4 = 43 stops at 40 and 1 - 4 stops at 0.
// Toggle ignores the event value: 0 becomes 1, and anything else, NaN included, becomes 0.
TEST (PluginParameterTarget, HandleEventTable)
{
    KXTest::ScopedFakeMidiDevices devices;
    struct Case
    {
        const char* what;
        uint32_t taper;
        double before;
        int type;
        double value;
        double after; // NaN: no set
    };
    // Marks rows where the plug-in must not be set. It is tested with isnan, since NaN is not
    // equal even to itself.
    const double none = NAN;
    const Case cases[] {
        { "set", 0, 20.0, 0, 12.5, 12.5 },
        { "set NaN", 0, 20.0, 0, NAN, none },
        { "set infinity", 0, 20.0, 0, INFINITY, none },
        { "step up", 0, 20.0, 1, 0.1, 24.0 },
        { "step down", 0, 20.0, 2, 0.1, 16.0 },
        { "step up past the top", 0, 39.0, 1, 0.1, 40.0 },
        { "step down past the bottom", 0, 1.0, 2, 0.1, 0.0 },
        { "step on an exponential taper", 3, 0.0, 1, 1.0, 40.0 },
        { "toggle from 0", 0, 0.0, 3, 0.5, 1.0 },
        { "toggle from 0.37", 0, 0.37, 3, 0.5, 0.0 },
        { "toggle from NaN", 0, NAN, 3, 0.5, 0.0 },
        { "trigger", 0, 20.0, 4, 1.0, none },
        { "unknown type", 0, 20.0, 9, 1.0, none },
    };
    for (const auto& c : cases)
    {
        DrivePlugIn plugIn;
        plugIn.value = c.before;
        KXPluginParameterTarget target (&plugIn, 0);
        auto source = makeSourceFor (target);
        // Replaces the taper 3 copied from the plug-in. It has to happen before the move below,
        // which leaves source empty.
        source->getTransformer().setMode (c.taper);
        target.setEventSource (std::move (source));
        // The target is itself the centre observed here. Building the recorder after
        // setEventSource keeps that call's notifications out of the list.
        IdRecorder observer (target);

        target.handleEvent ((KXGenericEventSource::EventType) c.type, c.value);
        const auto sets = plugIn.getSets();
        if (std::isnan (c.after))
            EXPECT_TRUE (sets.empty()) << c.what;
        else
        {
            ASSERT_EQ (sets.size(), 1u) << c.what;
            EXPECT_NEAR (sets[0].value, c.after, 1e-9) << c.what;
        }
        // The event type is sent on as the id in every row, even when the value was refused or the
        // type is unknown.
        EXPECT_EQ (observer.ids, (std::vector<uint64_t> { (uint64_t) c.type })) << c.what;
    }
}

// Relative steps get their range from the source's transformer. With no source, or with a range of
// no width, a step has no size and the parameter stays untouched.
TEST (PluginParameterTarget, StepsNeedASourceWithARange)
{
    KXTest::ScopedFakeMidiDevices devices;
    DrivePlugIn plugIn;
    KXPluginParameterTarget target (&plugIn, 0);
    target.stepRelative (0.1);
    EXPECT_TRUE (plugIn.getSets().empty());

    auto source = std::make_unique<KXMidiEventSource>();
    source->getTransformer().setMaximum (0.0); // zero range: no mapping
    target.setEventSource (std::move (source));
    target.handleEvent (KXGenericEventSource::kEventStepUp, 0.1);
    EXPECT_TRUE (plugIn.getSets().empty());
}

//==============================================================================
TEST (ParameterTargetRegistry, RegisterReplaceAndUnregister)
{
    // Targets of earlier tests posted their own changes; they must be delivered before counting.
    ASSERT_TRUE (KXTest::flushMessageThread());
    auto& centre = KXGenericParameterTarget::getLearnNotificationCenter();
    IdRecorder observer (centre);
    DrivePlugIn plugIn;

    std::string address;
    {
        // Holds the message thread, so the zero count below cannot fail by chance through an early
        // delivery.
        KXTest::MessageThreadBlocker holdDelivery; // the post waits in the queue until released
        observer.clear(); // what earlier tests left posted has run before the blocker did
        KXPluginParameterTarget first (&plugIn, 0);
        // Kept in a string of its own, because it is looked up again after the second target has
        // gone.
        address = first.getAddress();
        EXPECT_EQ (observer.count (KXGenericParameterTarget::kLearnNotifyTargetsChanged), 0u); // posted, not sent
        holdDelivery.release();
        ASSERT_TRUE (KXTest::flushMessageThread());
        EXPECT_EQ (observer.count (KXGenericParameterTarget::kLearnNotifyTargetsChanged), 1u);
        observer.clear();
        {
            // A second target of the same address takes the entry; the first stays live.
            KXPluginParameterTarget second (&plugIn, 0);
            EXPECT_EQ (KXGenericParameterTarget::findTarget (address), &second);
            EXPECT_TRUE (KXGenericParameterTarget::isLiveTarget (&first));
            EXPECT_TRUE (KXGenericParameterTarget::isLiveTarget (&second));
            // Delivers the post made by registering the second target, so that the count after the
            // scope holds only its removal.
            ASSERT_TRUE (KXTest::flushMessageThread());
            observer.clear();
        }
        // Sent at once when the registered target goes.
        EXPECT_EQ (observer.count (KXGenericParameterTarget::kLearnNotifyTargetsChanged), 1u);
        // The entry does not go back to the first target, although that one is still alive. Being
        // live and being found by address are separate things.
        EXPECT_EQ (KXGenericParameterTarget::findTarget (address), nullptr);
        observer.clear();
    }
    // The first was no longer registered under the address: nothing to erase, nothing sent.
    EXPECT_EQ (observer.count (KXGenericParameterTarget::kLearnNotifyTargetsChanged), 0u);
    // Null is accepted by both functions; the test passes if neither call crashes.
    KXGenericParameterTarget::registerTarget (nullptr);
    KXGenericParameterTarget::unregisterTarget (nullptr);
}

// Arming posts a notification only when the list really changes, and the order of targets is part
// of the list.
TEST (ParameterTargetRegistry, Arming)
{
    auto& centre = KXGenericParameterTarget::getLearnNotificationCenter();
    IdRecorder observer (centre);
    // Flushes, counts and clears, so each call reports just the posts made since the one before.
    const auto armedPosts = [&] {
        EXPECT_TRUE (KXTest::flushMessageThread());
        const auto n = observer.count (KXGenericParameterTarget::kLearnNotifyArmedTargetsChanged);
        observer.clear();
        return n;
    };
    DrivePlugIn a, b;
    auto ta = std::make_unique<KXPluginParameterTarget> (&a, 0);
    auto tb = std::make_unique<KXPluginParameterTarget> (&b, 0);
    // The result is not used: the call drops whatever building the two targets has posted.
    armedPosts();

    KXGenericParameterTarget::setArmedTarget (ta.get());
    EXPECT_EQ (armedPosts(), 1u);
    KXGenericParameterTarget::setArmedTarget (ta.get());
    EXPECT_EQ (armedPosts(), 0u);

    KXGenericParameterTarget::setArmedTargets ({ ta.get(), tb.get() });
    EXPECT_EQ (armedPosts(), 1u);
    KXGenericParameterTarget::setArmedTargets ({ ta.get(), tb.get() });
    EXPECT_EQ (armedPosts(), 0u);
    KXGenericParameterTarget::setArmedTargets ({ tb.get(), ta.get() });
    // The same two targets in the other order count as a change.
    EXPECT_EQ (armedPosts(), 1u);

    // A destroyed target leaves the armed list by itself, which also counts as a change. No
    // dangling pointer stays behind.
    ta.reset();
    EXPECT_EQ (KXGenericParameterTarget::getArmedTargets(), (std::vector<KXGenericParameterTarget*> { tb.get() }));
    EXPECT_EQ (armedPosts(), 1u);
    tb.reset();
    EXPECT_TRUE (KXGenericParameterTarget::getArmedTargets().empty());
    EXPECT_EQ (armedPosts(), 1u);
}

TEST (ParameterTargetRegistry, ReplacingTheEventSource)
{
    KXTest::ScopedFakeMidiDevices devices;
    // Counts calls of the hook, which runs inside setEventSource and so does not wait for the
    // blocked message thread.
    struct HookedTarget : KXPluginParameterTarget
    {
        using KXPluginParameterTarget::KXPluginParameterTarget;
        void eventSourceChanged() override { ++changes; }
        int changes = 0;
    };
    // Posts that earlier tests left behind are delivered before counting starts.
    ASSERT_TRUE (KXTest::flushMessageThread());
    auto& centre = KXGenericParameterTarget::getLearnNotificationCenter();
    IdRecorder observer (centre);
    DrivePlugIn plugIn;
    HookedTarget target (&plugIn, 0);
    // A target without a source counts as enabled.
    EXPECT_TRUE (target.isEventSourceEnabled());

    {
        // Both changes are made while the message thread cannot deliver, so the second one
        // must find the first still pending whatever the scheduler does.
        KXTest::MessageThreadBlocker blocker;
        auto disabled = std::make_unique<KXMidiEventSource>();
        disabled->setEnabled (false);
        target.setEventSource (std::move (disabled));
        EXPECT_FALSE (target.isEventSourceEnabled());
        EXPECT_EQ (target.changes, 1);
        target.setEventSource (nullptr);
        EXPECT_EQ (target.getEventSource(), nullptr);
        EXPECT_EQ (target.changes, 2);
    }
    ASSERT_TRUE (KXTest::flushMessageThread());
    // Two hook calls but one notification: observers learn that something changed, not how often.
    EXPECT_EQ (observer.count (KXGenericParameterTarget::kLearnNotifyEventSourceChanged), 1u); // coalesced
}

//==============================================================================
TEST (ParameterTargetThreads, MidiFromAnotherThreadChangesTheParameterOnTheMessageThread)
{
    // Declared first and so destroyed last: the fake backend stays in place until target and
    // source are gone.
    KXTest::ScopedFakeMidiDevices devices;
    DrivePlugIn plugIn;
    KXPluginParameterTarget target (&plugIn, 0);
    auto source = makeSourceFor (target, { { "fields", { { "Port", "Any" }, { "Channel", 0 }, { "Type", 2 }, { "Index", 7 } } } });
    source->getTransformer().setMode (0);
    // The listener is set while source still owns the object; after the move below the pointer is
    // null.
    source->setEventListener (target.makeEventListener(), "test");
    target.setEventSource (std::move (source));

    {
        KXTest::MessageThreadBlocker blocker;
        std::thread device ([&] { devices.send ("hw:1", { 0xB0, 7, 127 }); });
        // The join returns although the message thread is held, so a sending device does not wait
        // for the parameter to change.
        device.join();
        EXPECT_TRUE (plugIn.getSets().empty()); // waits for the message thread
    }
    ASSERT_TRUE (KXTest::flushMessageThread());
    const auto sets = plugIn.getSets();
    ASSERT_EQ (sets.size(), 1u);
    // 127 is the highest 7-bit value, so it lands on the top of the range, 40.
    EXPECT_DOUBLE_EQ (sets[0].value, 40.0);
    EXPECT_TRUE (sets[0].onMessageThread);
    EXPECT_FALSE (sets[0].fromUI);
}

// Destroys the target between sending and delivery. The plug-in outlives it, so a late set would
// show in its record.
TEST (ParameterTargetThreads, TargetDeletedBeforeDeliveryGetsNothing)
{
    KXTest::ScopedFakeMidiDevices devices;
    DrivePlugIn plugIn;
    auto target = std::make_unique<KXPluginParameterTarget> (&plugIn, 0);
    auto source = makeSourceFor (*target);
    source->setEventListener (target->makeEventListener(), "test");
    target->setEventSource (std::move (source));

    {
        KXTest::MessageThreadBlocker blocker;
        std::thread device ([&] {
            devices.send ("hw:1", { 0xB0, 7, 127 });
            devices.send ("hw:2", { 0x90, 60, 100 });
        });
        device.join();
        // Done with the message thread still held, after both messages have been sent.
        target.reset();
    }
    ASSERT_TRUE (KXTest::flushMessageThread());
    EXPECT_TRUE (plugIn.getSets().empty());
}

// Four threads create, arm, look up and destroy targets at the same time. Each has its own
// plug-in, but they share the registry and the armed list.
TEST (ParameterTargetThreads, RegistryFromSeveralThreads)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back ([] {
            DrivePlugIn plugIn;
            for (int i = 0; i < 200; ++i)
            {
                KXPluginParameterTarget target (&plugIn, 0);
                KXGenericParameterTarget::setArmedTarget (&target);
                // Holds whatever the other threads do, because only this pass destroys the target.
                // The armed list gets no such check, as another thread may replace it at any
                // moment.
                EXPECT_TRUE (KXGenericParameterTarget::isLiveTarget (&target));
                (void) KXGenericParameterTarget::findTarget (target.getAddress());
                (void) KXGenericParameterTarget::getArmedTargets();
            }
        });
    for (auto& t : threads)
        t.join();
    // Each target left the list when destroyed, so nothing may remain once all threads have ended.
    EXPECT_TRUE (KXGenericParameterTarget::getArmedTargets().empty());
    ASSERT_TRUE (KXTest::flushMessageThread());
}
