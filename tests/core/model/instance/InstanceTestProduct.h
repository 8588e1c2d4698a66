#pragma once

// A small product for the instance tests: a type over the parameter tests' table, values that
// report their listener changes, an instance with a settable clock and meter words, a
// recording parameter controller and a recording handler. Every observer writes into one
// event list so that tests can check orders across objects.

#include "tests/core/model/instance/FakePlugInType.h"
#include "tests/core/parameters/TestParameterTable.h"

#include "core/model/IKXParameterController.h"
#include "core/model/IKXPlugInUI.h"
#include "tests/core/model/StubPlugInUI.h"
#include "core/model/QRAParameterHandler.h"
#include "core/model/QRAPlugIn.h"
#include "core/model/QRAPlugInEnvironment.h"
#include "core/parameters/KXParameterValues.h"
#include "core/parameters/KXParameterValuesCoefficientFlusher.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace KXTest
{
/** Events in the order they happened, from any thread. */
class EventLog
{
public:
    void add (const std::string& event)
    {
        const std::lock_guard<std::mutex> lock (mLock);
        mEvents.push_back (event);
    }

    std::vector<std::string> take()
    {
        const std::lock_guard<std::mutex> lock (mLock);
        return std::exchange (mEvents, {});
    }

private:
    std::mutex mLock;
    std::vector<std::string> mEvents;
};

/** Values that log the installation and removal of their change listener. */
class RecordingValues : public KX::KXParameterValues
{
public:
    RecordingValues (KX::IKXParameterSet* set, EventLog& log) : KXParameterValues (set, 48000.0), mLog (log) {}

    void setChangeListener (KX::KXParameterValuesCoefficientFlusher* listener) override
    {
        mLog.add (listener != nullptr ? "values: listener" : "values: no listener");
        KXParameterValues::setChangeListener (listener);
    }

    KX::KXParameterValuesCoefficientFlusher* getChangeListener() const { return mChangeListener; }

    uint32_t getPresetFormatVersion() override { return mFormatVersion; }

    void* getParameterExtraInfo (int32_t index) override
    {
        return index == kInstanceExtraInfo ? reinterpret_cast<void*> (mColumns) : nullptr;
    }

    uint32_t mFormatVersion = 1;
    intptr_t mColumns = 0;

private:
    EventLog& mLog;
};

/** The test product's parameter set, with the option that keeps snapshots as generic presets
    switchable. */
class SwitchableTestParameterSet : public TestParameterSet
{
public:
    void setGenericPresetSnapshots (bool on) { mFourthOption = on; }
};

/** The test product's type: stereo (1 or 2 channels each way accepted), latency settable,
    parameters from TestParameterTable (with values, or as the built-in description when
    mWithValues is false). Instances are listed in mInstances; list changes are logged. */
class TestPlugInType : public FakePlugInTypeBase
{
public:
    explicit TestPlugInType (EventLog& log, bool withValues = true) : mLog (log), mWithValues (withValues) {}

    KX::IKXParameterValues* createParameterValues() override
    {
        return mWithValues ? new RecordingValues (&mSet, mLog) : nullptr;
    }

    int32_t unregisterPlugIn (IQRAPlugIn* plugIn) override
    {
        mLog.add ("type: unregister");
        const auto found = std::find (mInstances.begin(), mInstances.end(), plugIn);
        if (found == mInstances.end())
            return 2;
        mInstances.erase (found);
        return 0;
    }

    void forEachPlugIn (std::function<void (IQRAPlugIn*)> fn) override
    {
        for (auto* plugIn : std::vector<IQRAPlugIn*> (mInstances))
            fn (plugIn);
    }

    void plugInListChanged (int32_t kind, IQRAPlugIn* plugIn) override
    {
        const std::lock_guard<std::mutex> lock (mKindsLock);
        mKinds.emplace_back (kind, plugIn);
    }

    std::vector<std::pair<int32_t, IQRAPlugIn*>> takeKinds()
    {
        const std::lock_guard<std::mutex> lock (mKindsLock);
        return std::exchange (mKinds, {});
    }

    std::string getName (int32_t) override { return "Test"; }
    int32_t getInputChannelCount() override { return 2; }
    int32_t getOutputChannelCount() override { return 2; }
    bool supportsChannelCounts (int32_t inputs, int32_t outputs) override { return inputs >= 1 && inputs <= 4 && outputs >= 1 && outputs <= 4; }
    uint32_t getLatencySamples() override { return mLatency; }
    uint32_t getManufacturerCode() override { return kFamilyCode; }
    uint32_t getPlugInTypeCode() override { return kPluginCode; }
    int32_t getNumAuxEntries() override { return mAuxEntries; }
    IKXPlugInUI* createPlugInUI (int32_t, IQRAPlugIn*) override { return mUI; }

    int32_t getParameterCount() override { return kNumProductRows; }
    double getParameterDefault (int32_t index) override { return kRows[index].defaultValue; }
    uint32_t getParameterId (int32_t index) override { return index >= 0 && index < kNumProductRows ? kRows[index].id : 0; }
    uint32_t findParameterIndex (uint32_t id) override
    {
        for (int32_t i = 0; i < kNumProductRows; ++i)
            if (kRows[i].id == id)
                return static_cast<uint32_t> (i);
        return 0xFFFFFFFFu;
    }

    SwitchableTestParameterSet mSet;
    EventLog& mLog;
    bool mWithValues;
    uint32_t mLatency = 0;
    int32_t mAuxEntries = 0;
    IKXPlugInUI* mUI = nullptr;
    std::vector<IQRAPlugIn*> mInstances;

private:
    std::mutex mKindsLock;
    std::vector<std::pair<int32_t, IQRAPlugIn*>> mKinds;
};

/** The test product's instance: a settable clock, meter words, a settable major-change answer
    and access to the syncing flag and the routing arrays. */
class TestPlugIn : public QRAPlugIn
{
public:
    TestPlugIn (TestPlugInType& type, IQRAPlugInProcessingHost* host, IQRAPlugInEnvironment* environment)
        : QRAPlugIn (&type, host, environment), mType (type)
    {
        type.mInstances.push_back (this);
    }

    ~TestPlugIn() override { leaveCollaborators(); }

    int64_t getCurrentTimeMillis() override { return mNow; }
    uint32_t getMeterPacketWordCount() override { return mMeterWords; }
    void packetReceived (QRAPacket&) override { ++mPacketsReceived; }
    bool isMajorParameterChange (const QRAParameterChangeList&) override { return mMajor; }

    RecordingValues& values() { return *static_cast<RecordingValues*> (getParameterValues()); }
    void setSyncingFromGroup (bool on) { mSyncingFromGroup = on ? 1 : 0; }
    size_t getRoutingSize() const { return mInputConnected.size(); }
    KXIOConnectionController* getIOConnectionController() const { return mIOConnectionController; }

    TestPlugInType& mType;
    int64_t mNow = 0;
    uint32_t mMeterWords = 0;
    int mPacketsReceived = 0;
    bool mMajor = false;
};

/** A parameter handler that logs every change list with its flag. */
class RecordingHandler : public QRAParameterHandler
{
public:
    RecordingHandler (IQRAPlugIn* plugIn, EventLog& log, const std::string& name) : QRAParameterHandler (plugIn), mLog (log), mName (name) {}

    void plugInGoingAway() override { mLog.add (mName + ": going away"); }

    void parametersChanged (int32_t count, const uint32_t* indices, const double* values, bool flag) override
    {
        std::string text = mName + ": changed" + (flag ? " (flag)" : "");
        for (int32_t k = 0; k < count; ++k)
            text += " " + std::to_string (indices[k]) + "=" + std::to_string (values[k]);
        mLog.add (text);
    }

private:
    EventLog& mLog;
    std::string mName;
};

/** An editor that logs what its instance tells it. */
class RecordingUI : public KXTest::StubPlugInUI
{
public:
    explicit RecordingUI (EventLog& log) : mLog (log) {}

    void plugInInfoChanged() override { mLog.add ("ui: info"); }
    void plugInListChanged (int32_t kind, IQRAPlugIn*) override { mLog.add ("ui: list " + std::to_string (kind)); }
    void restoreParameterValue (int32_t index, double value) override
    {
        mLog.add ("ui: restore " + std::to_string (index) + "=" + std::to_string (value));
    }
    void loadPreset (const KXGenericPreset&, uint8_t flag) override { mLog.add ("ui: preset " + std::to_string (flag)); }
    void setCurrentPresetLocation (const KXPresetLocation&) override { mLog.add ("ui: location"); }

private:
    EventLog& mLog;
};

/** A host adapter's controller that logs what the instance tells it. */
class RecordingController : public IKXParameterController
{
public:
    explicit RecordingController (EventLog& log) : mLog (log) {}

    void coefficientsChanged() override { mLog.add ("controller: coefficients"); }
    void updateLatency (uint32_t) override {}
    void attachWidget (KXWidget*) override {}
    void detachWidget (KXWidget*) override {}
    void adjustEditDepth (bool begin) override { mLog.add (begin ? "controller: begin" : "controller: end"); }
    bool isEditing() override { return false; }
    bool handleParameterMouseDown (uint32_t, const juce::MouseEvent&) override { return false; }
    void notifyParameterChanged (uint32_t id, double value, KXWidget*) override
    {
        mLog.add ("controller: " + fourCharCodeToString (id) + "=" + std::to_string (value));
    }
    double getParameterValue (uint32_t) override { return 0.0; }
    void touchParameter (uint32_t) override {}
    void releaseParameter (uint32_t) override {}
    void restorePreset (KXGenericPreset*) override {}
    void loadPreset (KXGenericPreset*, bool) override {}
    KXGenericPreset* captureCurrentPreset() override { return nullptr; }
    KXGenericPreset* getFactoryDefaultPreset() override { return nullptr; }
    KXGenericPreset* adoptPreset (KXGenericPreset*) override { return nullptr; }
    void restoreFactoryDefault() override {}
    KXGenericPresetManager::ValueTransform getPresetComparator() override { return {}; }
    void reservedControllerHook() override {}

private:
    EventLog& mLog;
};
} // namespace KXTest

#pragma GCC diagnostic pop
