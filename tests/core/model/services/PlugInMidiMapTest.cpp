#include "tests/core/model/instance/InstanceTestProduct.h"

#include "tests/core/control/MidiTestDevices.h"
#include "tests/support/MessageThreadHelpers.h"

#include "core/control/events/KXGenericEventSourceBase.h"
#include "core/control/targets/KXPluginParameterTarget.h"
#include "core/model/snapshot/QRAPlugInSnapshot.h"
#include "core/presets/KXGenericPreset.h"
#include "core/support/KXCodes.h"

#include <juce_events/juce_events.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <utility>
#include <thread>

using namespace KXTest;

namespace
{
/** A MIDI source for control change `controller` on channel 0, Set mode, over Gain's range. */
nlohmann::json ccSource (int controller)
{
    return { { "source_type", "MIDI" },
             { "transformer", { { "max", 24.0 }, { "min", -24.0 }, { "mode", 0 }, { "scaler", 1.0 }, { "step", 0.01 } } },
             { "fields", { { "Port", "Any" }, { "Channel", 0 }, { "Type", 2 }, { "Index", controller }, { "Mode", 0 } } } };
}

/** A handler that notes whether each change of the instance arrived on the message thread. */
class ThreadNotingHandler : public QRAParameterHandler
{
public:
    using QRAParameterHandler::QRAParameterHandler;

    void parametersChanged (int32_t count, const uint32_t*, const double*, bool) override
    {
        if (count > 0)
            (juce::MessageManager::getInstance()->isThisTheMessageThread() ? onMessageThread : elsewhere)++;
    }

    std::atomic<int> onMessageThread { 0 };
    std::atomic<int> elsewhere { 0 };
};

class PlugInMidiMap : public ::testing::Test
{
protected:
    ScopedFakeMidiDevices devices;
    EventLog log;
    QRAPlugInEnvironment environment;
    TestPlugInType type { log };
    std::unique_ptr<TestPlugIn> plugIn = std::make_unique<TestPlugIn> (type, nullptr, &environment);

    const int32_t gainIndex = plugIn->findParameterIndex (kGainId);

    /** Applies a preset of the current state whose extra state holds `map` as "parameterMap"
        (none when map is null). */
    void applyMap (const nlohmann::json& map)
    {
        if (map.is_null())
            plugIn->getParameterValues()->removeJsonProperty ("parameterMap");
        else
            plugIn->setJsonProperty ("parameterMap", map);
        KXGenericPreset preset;
        plugIn->getCurrentPreset (preset, false);
        plugIn->loadPreset (preset, 0, nullptr);
    }

    KXGenericEventSource* sourceOf (uint32_t id)
    {
        auto* target = plugIn->getParameterTargetById (id);
        return target != nullptr ? target->getEventSource() : nullptr;
    }
};

class PlugInMidiMapThreads : public PlugInMidiMap
{
};

TEST_F (PlugInMidiMap, TargetsAreMadeOnceAndOnlyForParameters)
{
    EXPECT_EQ (plugIn->getParameterTarget (-1), nullptr);
    EXPECT_EQ (plugIn->getParameterTarget (plugIn->getNumParameters()), nullptr);
    EXPECT_EQ (plugIn->getParameterTargetById (KXFourCC ("none")), nullptr);

    auto* target = plugIn->getParameterTarget (gainIndex);
    ASSERT_NE (target, nullptr);
    EXPECT_EQ (target->getParameterId(), kGainId);
    EXPECT_EQ (target->getParameterIndex(), (uint32_t) gainIndex);
    EXPECT_EQ (plugIn->getParameterTargetById (kGainId), target);
    EXPECT_EQ (target->getPlugIn(), plugIn.get());
}

TEST_F (PlugInMidiMap, MapRoundTripsThroughTheSnapshot)
{
    // Without any source the property is absent.
    QRAPlugInSnapshot::destroy (plugIn->createSnapshot (false));
    EXPECT_TRUE (plugIn->getJsonProperty ("parameterMap").is_null());

    auto* target = plugIn->getParameterTargetById (kGainId);
    target->setEventSource (createEventSourceFromJSON (ccSource (7)));
    (void) plugIn->getParameterTargetById (kFreqId); // a target without source stays out of the map

    QRAPlugInSnapshot::destroy (plugIn->createSnapshot (false));
    const auto map = plugIn->getJsonProperty ("parameterMap");
    ASSERT_TRUE (map.is_object());
    ASSERT_EQ (map.size(), 1u);
    ASSERT_TRUE (map.contains ("gain"));
    EXPECT_EQ (map["gain"]["source_type"], "MIDI");
    EXPECT_EQ (map["gain"]["fields"]["Index"], 7);

    // Into a second instance of the type through a preset.
    KXGenericPreset preset;
    plugIn->getCurrentPreset (preset, false);
    TestPlugIn other (type, nullptr, &environment);
    other.loadPreset (preset, 0, nullptr);
    auto* otherTarget = other.getParameterTargetById (kGainId);
    ASSERT_NE (otherTarget->getEventSource(), nullptr);
    EXPECT_EQ (other.getParameterTargetById (kFreqId)->getEventSource(), nullptr);
    EXPECT_EQ (static_cast<KXGenericEventSourceBase*> (otherTarget->getEventSource())->getName(), "Gain");

    nlohmann::json written;
    otherTarget->getEventSource()->toJSON (written);
    EXPECT_EQ (written, map["gain"]);
}

TEST_F (PlugInMidiMap, WhenAnAppliedMapReplacesTheTargetsAndWhenItIsKept)
{
    applyMap ({ { "gain", ccSource (7) } });
    auto* mapped = sourceOf (kGainId);
    ASSERT_NE (mapped, nullptr);

    struct Row
    {
        const char* what;
        nlohmann::json map;
    };
    const Row kept[] = {
        { "absent", nullptr },
        { "empty object", nlohmann::json::object() },
        { "empty array", nlohmann::json::array() },
        { "a text", "gain" },
        { "a number", 7 },
        { "a non-empty array", nlohmann::json::array ({ ccSource (9) }) },
    };
    for (const auto& row : kept)
    {
        applyMap (row.map);
        EXPECT_EQ (sourceOf (kGainId), mapped) << row.what;
        EXPECT_EQ (sourceOf (kFreqId), nullptr) << row.what;
    }

    // A map with usable entries replaces every mapping.
    applyMap ({ { "freq", ccSource (9) } });
    EXPECT_EQ (sourceOf (kGainId), nullptr);
    ASSERT_NE (sourceOf (kFreqId), nullptr);
}

TEST_F (PlugInMidiMap, BadEntriesAreSkippedAndTheRestApplies)
{
    std::string highBytes = "gain";
    highBytes[0] = static_cast<char> (0xE7); // same low bytes as 'gain', high byte above 127

    applyMap ({
        { "gai", ccSource (1) },              // too short
        { "gainX", ccSource (2) },            // too long: must not be read as 'gain'
        { highBytes, ccSource (3) },          // names no parameter (bytes above 127)
        { "none", ccSource (4) },             // names no parameter
        { "mix ", { { "source_type", "OSC" } } }, // a source of no known kind
        { "mode", { { "source_type", "MIDI" }, { "fields", { { "Channel", "x" } } } } }, // malformed
        { "freq", ccSource (5) },
    });

    EXPECT_EQ (sourceOf (kGainId), nullptr);
    EXPECT_EQ (sourceOf (kMixId), nullptr);
    EXPECT_EQ (sourceOf (kModeId), nullptr);
    auto* freq = sourceOf (kFreqId);
    ASSERT_NE (freq, nullptr);
    nlohmann::json written;
    freq->toJSON (written);
    EXPECT_EQ (written["fields"]["Index"], 5);
}

TEST_F (PlugInMidiMap, MappedMidiSetsTheParameter)
{
    applyMap ({ { "gain", ccSource (7) } });
    ASSERT_TRUE (devices.send ("hw:1", { 0xB0, 7, 127 }));
    ASSERT_TRUE (flushMessageThread());
    EXPECT_DOUBLE_EQ (plugIn->getParameterValue (gainIndex), 24.0);

    ASSERT_TRUE (devices.send ("hw:2", { 0xB0, 7, 0 }));
    ASSERT_TRUE (flushMessageThread());
    EXPECT_DOUBLE_EQ (plugIn->getParameterValue (gainIndex), -24.0);
}

//==============================================================================
TEST_F (PlugInMidiMapThreads, MidiFromAnotherThreadChangesTheParameterOnTheMessageThread)
{
    ThreadNotingHandler handler (plugIn.get());
    environment.addParameterHandler (&handler);
    applyMap ({ { "gain", ccSource (7) } });
    handler.onMessageThread = 0;
    handler.elsewhere = 0;

    {
        MessageThreadBlocker blocker;
        std::thread device ([&] { devices.send ("hw:1", { 0xB0, 7, 127 }); });
        device.join();
        EXPECT_DOUBLE_EQ (plugIn->getParameterValue (gainIndex), 0.0); // still waits for the message thread
    }
    ASSERT_TRUE (flushMessageThread());
    EXPECT_DOUBLE_EQ (plugIn->getParameterValue (gainIndex), 24.0);
    EXPECT_EQ (handler.onMessageThread.load(), 1);
    EXPECT_EQ (handler.elsewhere.load(), 0);
    environment.removeParameterHandler (&handler);
}

TEST_F (PlugInMidiMapThreads, EventsForReplacedTargetsDoNothing)
{
    applyMap ({ { "gain", ccSource (7) } });
    {
        MessageThreadBlocker blocker;
        std::thread device ([&] { devices.send ("hw:1", { 0xB0, 7, 127 }); });
        device.join();
        // The waiting event belongs to the old target, which a new map deletes.
        applyMap ({ { "freq", ccSource (9) } });
    }
    ASSERT_TRUE (flushMessageThread());
    EXPECT_DOUBLE_EQ (plugIn->getParameterValue (gainIndex), 0.0);
}

TEST_F (PlugInMidiMapThreads, EventsForADeletedInstanceDoNothing)
{
    applyMap ({ { "gain", ccSource (7) } });
    {
        MessageThreadBlocker blocker;
        std::thread device ([&] { devices.send ("hw:1", { 0xB0, 7, 127 }); });
        device.join();
        plugIn.reset(); // deletes its targets with it
    }
    // The event finds no target and must not touch the instance (the sanitizer builds see it).
    ASSERT_TRUE (flushMessageThread());
}

/** Holds the parameter lock inside a state load (the instance's restore hook runs under it)
    until a MIDI event for the old map has had time to reach the message thread and wait for
    that lock there. */
class LockHoldingPlugIn : public TestPlugIn
{
public:
    using TestPlugIn::TestPlugIn;
    ~LockHoldingPlugIn() override { leaveCollaborators(); }

    std::function<void()> mWhileRestoring;

    void stateRestored() override
    {
        if (auto hook = std::exchange (mWhileRestoring, nullptr))
            hook();
    }
};

TEST_F (PlugInMidiMapThreads, StateLoadOnAHostThreadDoesNotWaitForAnEventItsLockHolds)
{
    LockHoldingPlugIn instance (type, nullptr, &environment);
    const auto index = instance.findParameterIndex (kGainId);
    instance.setJsonProperty ("parameterMap", nlohmann::json { { "gain", ccSource (7) } });
    {
        KXGenericPreset preset;
        instance.getCurrentPreset (preset, false);
        instance.loadPreset (preset, 0, nullptr);
    }

    // The state to load maps another parameter, so it deletes the target the event is for.
    instance.setJsonProperty ("parameterMap", nlohmann::json { { "freq", ccSource (9) } });
    KXGenericPreset next;
    instance.getCurrentPreset (next, false);

    instance.mWhileRestoring = [&]
    {
        devices.send ("hw:1", { 0xB0, 7, 127 });
        std::this_thread::sleep_for (std::chrono::milliseconds (200));
    };

    auto load = std::async (std::launch::async, [&] { instance.loadPreset (next, 0, nullptr); });
    if (load.wait_for (std::chrono::seconds (30)) != std::future_status::ready)
    {
        ADD_FAILURE() << "the state load and the MIDI delivery wait for each other";
        std::abort(); // the two threads never come back; a clean tear-down is impossible
    }
    load.get();

    ASSERT_TRUE (flushMessageThread());
    EXPECT_DOUBLE_EQ (instance.getParameterValue (index), 24.0); // the event was delivered, not lost
    auto* freq = instance.getParameterTargetById (kFreqId);
    ASSERT_NE (freq, nullptr);
    EXPECT_NE (freq->getEventSource(), nullptr);
}
} // namespace
