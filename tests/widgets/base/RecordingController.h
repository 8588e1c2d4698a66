/*
 * Stands in for the editor's parameter controller in widget tests and turns the calls that matter
 * into short text lines, so that a test can compare a whole call sequence with a list of strings.
 * The log, the edit depth and the answers are public: a test reads or sets them directly and
 * usually clears the log after its set-up. ApplyingController also passes changed values on to a
 * plug-in.
 */
#pragma once

#include "core/model/IKXParameterController.h"
#include "core/model/IQRAPlugIn.h"
#include "core/support/KXCodes.h"

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace KXTest
{
/** A parameter controller that writes every call it gets as a line of text. */
class RecordingController : public IKXParameterController
{
public:
    std::vector<std::string> log;
    int depth = 0;
    double value = 0.0;
    bool takesMouseDown = true;

    static std::string id (uint32_t parameter) { return fourCharCodeToString (parameter); }

    void coefficientsChanged() override {}
    void updateLatency (uint32_t) override {}
    void attachWidget (KXWidget*) override { log.push_back ("attach"); }
    void detachWidget (KXWidget*) override { log.push_back ("detach"); }
    // Nothing stops depth from going below zero. An unmatched end shows as a negative count, and
    // isEditing stays false until depth is above zero again.
    void adjustEditDepth (bool begin) override
    {
        depth += begin ? 1 : -1;
        log.push_back (begin ? "depth+" : "depth-");
    }
    bool isEditing() override { return depth > 0; }
    bool handleParameterMouseDown (uint32_t parameter, const juce::MouseEvent&) override
    {
        log.push_back ("mouse " + id (parameter));
        return takesMouseDown;
    }
    void notifyParameterChanged (uint32_t parameter, double v, KXWidget* source) override
    {
        // Two decimals are kept, so 0.5 on 'driv' from a widget reads "value driv 0.50 widget" and
        // smaller differences do not show.
        log.push_back ("value " + id (parameter) + " " + juce::String (v, 2).toStdString() + (source != nullptr ? " widget" : ""));
    }
    double getParameterValue (uint32_t) override { return value; }
    void touchParameter (uint32_t parameter) override { log.push_back ("touch " + id (parameter)); }
    void releaseParameter (uint32_t parameter) override { log.push_back ("release " + id (parameter)); }
    void restorePreset (KXGenericPreset*) override {}
    void loadPreset (KXGenericPreset*, bool) override {}
    KXGenericPreset* captureCurrentPreset() override { return nullptr; }
    KXGenericPreset* getFactoryDefaultPreset() override { return nullptr; }
    KXGenericPreset* adoptPreset (KXGenericPreset*) override { return nullptr; }
    void restoreFactoryDefault() override {}
    KXGenericPresetManager::ValueTransform getPresetComparator() override { return {}; }
    void reservedControllerHook() override {}
};

/** Records like RecordingController and also sets each changed value on the plug-in, as the
    editor's real controller would. */
struct ApplyingController : RecordingController
{
    // Not owned, and used without a null check: set it before the first value arrives.
    IQRAPlugIn* plugIn = nullptr;
    void notifyParameterChanged (uint32_t id, double v, KXWidget* source) override
    {
        // Logged before the plug-in is called, so the line is there even if the plug-in reacts
        // with further calls.
        RecordingController::notifyParameterChanged (id, v, source);
        plugIn->setParameterValue (plugIn->findParameterIndex (id), v, true);
    }
};
} // namespace KXTest
