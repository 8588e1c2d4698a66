#pragma once

#include "widgets/base/KXWidget.h"

/**
    A panel of six buttons drawn from one film strip ("buttons.webp", 25 frames stacked
    vertically, over the matching "button_shadows.webp"), driving four parameters: two
    switches (slots 0 and 1), a three-way position (slot 2: buttons for 2, 1 and 0) and a third
    switch (slot 3). Each click is one gesture on its slot.
*/
class KXMultiSwitch : public KXWidget
{
public:
    static constexpr int kNumFrames = 25;
    static constexpr int kNumBoxes = 6;

    KXMultiSwitch();

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    /** Slots 0, 1 and 3 store value != 0; slot 2 the position, truncated into 0..2. */
    void setParameterValueAt (int slot, double value, bool notify) override;
    double getParameterValue (int slot) override;

    /** The frame the switches show: 1 + C + 2 x position + 6 x (B + 2 x A), 1 to 24. */
    int getFrameIndex() const;

    /** The button under a point given as fractions of the size; -1 when none. */
    static int boxAt (juce::Point<float> fraction);

private:
    juce::Image mStrip, mShadowStrip;
    float mShadowOpacity = 0.1f;
    int mFrameWidth = 0, mFrameHeight = 0;
    bool mSwitchA = false, mSwitchB = false;
    int mPosition = 0;
    bool mSwitchC = false;
};
