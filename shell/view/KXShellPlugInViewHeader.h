#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class IKXParameterController;
class IKXPlugInUI;

/**
    The strip above the plug-in UI that carries the header bar. For now it holds no controls:
    an empty strip of the header's height, which the view lays out and sizes like the real bar.
    Message thread.
*/
class KXShellPlugInViewHeader : public juce::Component
{
public:
    static constexpr int kHeight = 80;

    KXShellPlugInViewHeader();

    /** The narrowest the bar may become. */
    int getMinimumWidth() const { return 0; }

    void setPlugInUI (IKXPlugInUI* ui, void* context, int contextIndex);
    void setParameterController (IKXParameterController* controller) { mController = controller; }
    void parameterChanged (int, double) {}

    IKXPlugInUI* getPlugInUI() const { return mUI; }
    IKXParameterController* getParameterController() const { return mController; }

private:
    IKXPlugInUI* mUI = nullptr;
    IKXParameterController* mController = nullptr;
};
