#pragma once

#include "widgets/buttons/KXTrackedMultistateButtonWidget.h"

/**
    A two-state rounded pill that shows its name and lights in its on colour while its state is
    non-zero; in image mode it shows one of two images instead. Also the option button of a
    radio selector.
*/
class KXPillToggleButton : public KXTrackedMultistateButtonWidget
{
public:
    /** The process-wide pill colours, entries 0..6. */
    static constexpr int kNumPillColours = 7;
    static juce::Colour getPillColour (int index);

    KXPillToggleButton();

    juce::MouseCursor getMouseCursor() override;
    void paint (juce::Graphics&) override;

    /** The width of the name in a plain font 0.75 x height high (0: the component's height). */
    int computeIdealWidth (int height) override;

    void setOnColour (juce::Colour colour);
    void setOffColour (juce::Colour colour);

    /** Takes the on colour from the pill colour table; an index outside it is ignored. */
    void setColourIndex (int index);

    /** Bit 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right: the corners drawn square. */
    void setSquareCorners (int mask);
    void setInset (int pixels);
    void setFlatStyle (bool flat);
    void setPainterBackground (bool on);

    juce::Colour getOnColour() const { return mOnColour; }
    juce::Colour getOffColour() const { return mOffColour; }
    int getSquareCorners() const { return mSquareCorners; }
    bool isLit() const;

    friend void setPillImages (KXPillToggleButton& button, bool imageMode, juce::Image litImage, juce::Image normalImage);

private:
    int mColourIndex = 0;
    juce::Colour mOnColour { 0xffffffff };
    juce::Colour mOffColour { 0xffd3d3d3 };
    int mSquareCorners = 0;
    bool mFlatStyle = false;
    bool mPainterBackground = true;
    int mInset = 4;
    bool mImageMode = false;
    juce::Image mLitImage, mNormalImage;
};

/** Switches image mode and sets the two images of a pill, then repaints it. */
void setPillImages (KXPillToggleButton& button, bool imageMode, juce::Image litImage, juce::Image normalImage);
