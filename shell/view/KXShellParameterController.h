#pragma once

#include "core/model/IKXParameterController.h"

class KXShell_GUI;

/**
    The editor side's parameter controller: every request of a widget or of the header bar
    (gesture begin and end, value edit, value query, click) becomes a call on the editor object,
    so a control reaches the host only through KXShell_GUI. Preset hooks do nothing.
    Message thread.
*/
class KXShellParameterController : public IKXParameterController
{
public:
    explicit KXShellParameterController (KXShell_GUI* editor) : mEditor (editor) {}

    void coefficientsChanged() override;
    void updateLatency (uint32_t latencySamples) override;
    void attachWidget (KXWidget*) override {}
    void detachWidget (KXWidget*) override {}
    void adjustEditDepth (bool begin) override { mEditDepth += begin ? 1 : -1; }
    bool isEditing() override { return mEditDepth > 0; }
    bool handleParameterMouseDown (uint32_t parameterId, const juce::MouseEvent& event) override;
    void notifyParameterChanged (uint32_t parameterId, double value, KXWidget* source) override;
    double getParameterValue (uint32_t parameterId) override;
    void touchParameter (uint32_t parameterId) override;
    void releaseParameter (uint32_t parameterId) override;
    void restorePreset (KXGenericPreset*) override {}
    void loadPreset (KXGenericPreset*, bool) override {}
    KXGenericPreset* captureCurrentPreset() override { return nullptr; }
    KXGenericPreset* getFactoryDefaultPreset() override { return nullptr; }
    KXGenericPreset* adoptPreset (KXGenericPreset*) override { return nullptr; }
    void restoreFactoryDefault() override {}
    KXGenericPresetManager::ValueTransform getPresetComparator() override { return {}; }
    void reservedControllerHook() override {}

    int getEditDepth() const { return mEditDepth; }

private:
    KXShell_GUI* mEditor;
    int mEditDepth = 0;
};
