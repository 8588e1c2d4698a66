#pragma once

#include "widgets/buttons/KXTrackedMultistateButtonWidget.h"

#include <cstdint>

/** The type-specific data of a lamp button in a widget table. */
struct KXToggleButtonStyle
{
    uint32_t red = 255, green = 128, blue = 0, alpha = 255;

    /** The parameter value that means "on" in value mode. */
    int32_t onValue = 0;

    /** true: the button sends onValue or 0 instead of its state. */
    bool valueMode = false;
};

/**
    A round lamp under a push-button overlay ("pushbutton.png"), with the component name as its
    caption. In value mode it stands for one value of a parameter: it is lit exactly while the
    parameter has that value, and a click sends the value (or 0 when it turns the lamp off).
*/
class KXToggleButton : public KXTrackedMultistateButtonWidget
{
public:
    explicit KXToggleButton (const KXToggleButtonStyle* style = nullptr);

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void setParameterValueAt (int slot, double value, bool notify) override;

    juce::Colour getLampColour() const { return mLampColour; }
    int32_t getOnValue() const { return mOnValue; }
    bool isValueMode() const { return mValueMode; }

private:
    juce::Colour mLampColour { 0xffff8000 };
    int32_t mOnValue = 0;
    bool mValueMode = false;
    juce::Image mOverlay;
    int mOverlayWidth = 0, mOverlayHeight = 0;
};

/** A lamp button of its own widget type; it looks and behaves as KXToggleButton. */
class KXTextToggleButton : public KXToggleButton
{
public:
    using KXToggleButton::KXToggleButton;
    ~KXTextToggleButton() override = default;
};
