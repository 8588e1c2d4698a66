#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The small value bubble a control shows next to itself while it is being changed. It lives on
    the owner's top-level component, kept inside it. Once released it fades out over 500 ms and
    then deletes itself; until then the owner keeps it. The text is the component name.
*/
class KXEphemeralReadout : public juce::Component, private juce::Timer
{
public:
    /** placement: 0 above the owner, 1 below, negative: above moved by placement pixels, above
        1: below moved by placement pixels. */
    KXEphemeralReadout (juce::Component* owner, const juce::String& text, int width, int height, int placement);

    void paint (juce::Graphics&) override;

    /** Starts the fade; after it the bubble deletes itself. The owner must forget it. */
    void release();

private:
    void timerCallback() override;

    float mOpacity = 1.0f;
    juce::int64 mReleaseTime = 0;
};
