#pragma once

#include "widgets/theme/KXColorSource.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

class IKXPlugInUI;

/**
    Shows the plug-in UI in a viewport (not owned by the viewport), centred when narrower than
    the holder; paints "No Plugin Selected" when none is shown. Message thread.
*/
class KXPlugInUIHolder : public juce::Component, public KXColorSource
{
public:
    KXPlugInUIHolder();
    ~KXPlugInUIHolder() override;

    void setPlugInUI (IKXPlugInUI* ui);
    IKXPlugInUI* getPlugInUI() const { return mUI; }

    /** Both scroll bars of the viewport together. */
    void setScrollBarsShown (bool shown);

    /** The view's periodic tick: IKXPlugInUI::idle on the shown UI. */
    void tickPlugInUI();

    /** IKXPlugInUI::setParameterHighlight on the shown UI. */
    void setControlHighlight (uint32_t fourCC, bool on, int colourCode);

    juce::Viewport& getViewport() { return mViewport; }

    /** Theme colour 3. */
    juce::Colour getColour() const override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    IKXPlugInUI* mUI = nullptr;
    juce::Viewport mViewport;

    JUCE_DECLARE_NON_COPYABLE (KXPlugInUIHolder)
};
