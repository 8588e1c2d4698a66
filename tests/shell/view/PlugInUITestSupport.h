/*
 * Supplies the recording pieces that plug-in UI tests are built from: an instance, a host, a
 * minimal UI and a one-slot widget. The instance writes into a log owned elsewhere, so its calls
 * and the controller's fall into one ordered list, while the host keeps its own. The UI records
 * each batch before passing it to the base class, and runs optional callbacks through which a test
 * can act in the middle of a delivery.
 */
#pragma once

#include "core/model/QRAPlugInEnvironment.h"
#include "shell/view/IKXPlugInUIHost.h"
#include "shell/view/KXPlugInUI.h"
#include "tests/core/model/FakePlugIn.h"
#include "tests/widgets/base/RecordingController.h"
#include "widgets/base/KXWidget.h"

#include <mutex>
#include <string>
#include <vector>

namespace KXTest
{
constexpr uint32_t kDrive = 0x64726976; // 'driv'

/** An instance with four parameters ('gain', 'thrs', 'driv', 'mode'; 'mode' runs 0.5 to 5) that
    writes what the editor asks of it into the controller's log. */
class EditorPlugIn : public FakePlugInBase
{
public:
    explicit EditorPlugIn (std::vector<std::string>& log) : mLog (log) {}

    // Each ID is four ASCII characters, so 0x6761696E reads 'gain'. The position is the parameter
    // index, which makes kDrive index 2.
    static constexpr uint32_t kIds[] = { 0x6761696E, 0x74687273, kDrive, 0x6D6F6465 };

    int32_t getNumParameters() override { return 4; }
    // An index out of range answers 0, while an unknown ID in findParameterIndex answers -1.
    uint32_t getParameterId (int32_t index) override { return index >= 0 && index < 4 ? kIds[index] : 0; }
    int32_t findParameterIndex (uint32_t id) override
    {
        for (int32_t i = 0; i < 4; ++i)
            if (kIds[i] == id)
                return i;
        return -1;
    }
    // Depends on the index alone, so 'driv' reads 0.2 even after setParameterValue, which only
    // logs.
    double getParameterValue (int32_t index) override { return index * 0.1; }
    double getParameterMin (int32_t index) override { return index == 3 ? 0.5 : 0.0; }
    double getParameterMax (int32_t index) override { return index == 3 ? 5.0 : 1.0; }
    void formatParameterValue (int32_t, double value, char* buffer, int32_t size) override
    {
        // "%g" drops trailing zeros, so 1.0 becomes "1". snprintf cuts the text to size and
        // terminates it.
        std::snprintf (buffer, (size_t) size, "%g", value);
    }
    void beginParameterGesture (int32_t index) override { mLog.push_back ("plugin begin " + std::to_string (index)); }
    void endParameterGesture (int32_t index) override { mLog.push_back ("plugin end " + std::to_string (index)); }
    void setParameterValue (int32_t index, double value, bool fromUI) override
    {
        // Two decimals keep the lines comparable as text: index 2, value 0.25 from the UI gives
        // "plugin set 2 0.25 ui".
        mLog.push_back ("plugin set " + std::to_string (index) + " " + juce::String (value, 2).toStdString() + (fromUI ? " ui" : ""));
    }
    // Keeps the address for comparison only, since the UI that reports here is going away.
    void plugInUIClosed (IKXPlugInUI* ui) override { closed = ui; }
    bool loadPreset (const KXGenericPreset&, uint8_t flag, QRAParameterChangeList*) override
    {
        mLog.push_back ("plugin preset " + std::to_string (flag));
        return true;
    }
    int32_t getNumInputs() override { return (int32_t) roles.size(); }
    // channel must be below getNumInputs, which is the size of the same vector.
    uint32_t getInputChannelRole (int32_t channel) override { return roles[(size_t) channel]; }
    IKXParameterController* getParameterController() override { return controller; }

    std::vector<uint32_t> roles { 0, 0 };
    IKXPlugInUI* closed = nullptr;
    IKXParameterController* controller = nullptr;

private:
    // A reference, so the log has to outlive this instance.
    std::vector<std::string>& mLog;
};

/** A host that logs what the UI tells it. */
class RecordingHost : public IKXPlugInUIHost
{
public:
    std::vector<std::string> log;
    void setAvailableSize (int, int) override {}
    void getAvailableSize (int& w, int& h) override { w = h = 32767; }
    void setPlugInUI (IKXPlugInUI*, void*, int) override {}
    void clearPlugInUI() override { log.push_back ("clear"); }
    IKXPlugInUI* getPlugInUI() override { return nullptr; }
    bool setPlugInUIBounds (const KXRect& r) override
    {
        // Only the size is logged: a rectangle of 300 by 200 gives "bounds 300x200" and its
        // position is left out.
        log.push_back ("bounds " + std::to_string (r.getWidth()) + "x" + std::to_string (r.getHeight()));
        return true;
    }
    void setHelpEnabled (bool on) override { log.push_back (on ? "help on" : "help off"); }
    void parameterChanged (int index, double value) override
    {
        log.push_back ("changed " + std::to_string (index) + " " + juce::String (value, 2).toStdString());
    }
    void setContentInset (int) override {}
    int getHeaderHeight() override { return 0; }
};

/** The least concrete plug-in UI: it hands its controller to its widgets and records hooks
    and batches. */
class TestPlugInUI : public KXPlugInUI
{
public:
    using KXPlugInUI::KXPlugInUI;

    void setParameterController (IKXParameterController* controller) override
    {
        mParameterController = controller;
        // Reaches direct children present now; a widget added later gets no controller until this
        // is called again. Children that are not widgets are skipped.
        for (auto* child : getChildren())
            if (auto* widget = dynamic_cast<KXWidget*> (child))
                widget->setParameterController (controller);
    }

    void magnificationChanged() override { ++magnificationHooks; }
    void stateApplied() override { ++statesApplied; }

    void parametersChanged (int count, const int* indices, const double* values) override
    {
        {
            // The lock covers the recording only, because takeBatches may be called from the
            // test's thread while a batch arrives.
            const std::lock_guard<std::mutex> lock (batchLock);
            batches.emplace_back();
            for (int i = 0; i < count; ++i)
                batches.back().emplace_back (indices[i], values[i]);
            batchesOffMessageThread += juce::MessageManager::getInstance()->isThisTheMessageThread() ? 0 : 1;
        }
        // Runs after the lock is released, so the callback may wait for another thread or call
        // takeBatches without blocking itself.
        if (onBatch)
            onBatch();
        // The base class still does the normal delivery, and it comes last, so onBatch runs before
        // it.
        KXPlugInUI::parametersChanged (count, indices, values);
    }

    void parameterChangedHook (int index, double value) override
    {
        // Recorded before the callback runs, so onHook already finds its own change in the list.
        // There is no lock here, unlike for batches.
        hooked.emplace_back (index, value);
        if (onHook)
            onHook (index, value);
    }

    std::vector<std::vector<std::pair<int, double>>> takeBatches()
    {
        const std::lock_guard<std::mutex> lock (batchLock);
        // Leaves an empty list behind, so each call returns only the batches since the one before.
        return std::exchange (batches, {});
    }

    int magnificationHooks = 0;
    int statesApplied = 0;
    int batchesOffMessageThread = 0;
    std::function<void()> onBatch;
    std::function<void (int, double)> onHook;
    std::vector<std::pair<int, double>> hooked;

private:
    std::mutex batchLock;
    std::vector<std::vector<std::pair<int, double>>> batches;
};

/** A one-slot widget that shows the last value it was given. */
class SlotWidget : public KXWidget
{
public:
    SlotWidget() { mNumParameterSlots = 1; }
    void setParameterValueAt (int slot, double value, bool notify) override
    {
        // Stored whether or not notify is set, so a test sees silent moves too; the base class
        // then acts on notify.
        shown = value;
        KXWidget::setParameterValueAt (slot, value, notify);
    }
    double shown = 0.0;
};
} // namespace KXTest
