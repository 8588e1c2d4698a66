#pragma once

#include "shell/view/KXShell_GUI.h"

#include <atomic>

class IKXVST2EditorAdapter;
class KXShellVSTEffectEditor;

/**
    The editor object of the VST2 build: the shared editor code reaches the VST2 host only
    through it. (The editor holds the use of the shared tooltip window, from open to close.)

    detach() cuts it off from the effect and the editor (both going away while it could not be
    deleted on the message thread in time): every operation then answers as without a plug-in.
    Message thread, except detach.
*/
class KXShell_VST_GUI : public KXShell_GUI
{
public:
    KXShell_VST_GUI (KXShellVSTEffectEditor* editor, IKXVST2EditorAdapter* effect);
    ~KXShell_VST_GUI() override;

    void detach()
    {
        mEffect = nullptr;
        mEditor = nullptr;
        setEditorAdapter (nullptr);
    }

    void updateLatency() override;
    IQRAPlugIn* getPlugIn() override;
    bool setViewContainerSize (int height, int width) override;
    void setTooltipsEnabled (bool enabled) override;
    double getSampleRate() override;
    double getTempo() override;
    int getNumInputChannels() override;
    int getNumOutputChannels() override;
    bool handleParameterMouseDown (uint32_t, const juce::MouseEvent&) override { return false; }
    void performParameterEdit (uint32_t parameterId, double value) override;
    void parameterChangedByHost (int parameterId, double value) override;
    double refreshParameter (uint32_t) override { return 0.0; }
    void beginEdit (uint32_t parameterId) override;
    void endEdit (uint32_t parameterId) override;

private:
    std::atomic<KXShellVSTEffectEditor*> mEditor;
    std::atomic<IKXVST2EditorAdapter*> mEffect;
};
