#pragma once

#include "widgets/base/KXWidget.h"
#include "widgets/controls/KXParameterTextTransformer.h"

#include <memory>

/**
    Shows one parameter's value as text; a click opens the text box, Alt-click sets the default,
    the wheel steps the value (one gesture, closed 300 ms after the last step). The secondary
    readout under a knob and the blend pane's readout. Draws no background.

    Slot 0 keeps its own value, range and display settings; other slots answer the base's
    per-slot values and ignore setters.
*/
class KXParameterReadoutWidget : public KXWidget, private juce::Timer
{
public:
    /** style is not used. */
    explicit KXParameterReadoutWidget (int style = 0);

    /** Closes a wheel gesture still open. */
    ~KXParameterReadoutWidget() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;

    void setParameterValueAt (int slot, double value, bool notify) override;
    void updateFromParameter() override;

    /** Typed "-inf" (or "-∞") selects the minimum; text that does not parse changes nothing. */
    void setValueFromText (juce::TextEditor& editor, int slot) override;
    int supportsTextEntry() override { return 1; }

    /** Rounded to the display resolution; "-Inf" for exactly -160. */
    juce::String getValueText (int slot) override;

    void setDisplayScale (double scale, int slot) override;
    void setDisplayOffset (double offset, int slot) override;
    void setDisplayResolution (double resolution, int slot) override;
    void setValueIncrement (double increment, int slot) override;
    void incrementValue (bool fine) override;
    void decrementValue (bool fine) override;

    void setParameterDefault (double value, int slot) override;
    void setParameterMin (double value, int slot) override;
    void setParameterMax (double value, int slot) override;
    double getParameterDefault (int slot) const override;
    double getParameterMin (int slot) const override;
    double getParameterMax (int slot) const override;
    double getCurrentValue (int slot) override;

    double getValueIncrement() const { return mValueIncrement; }

    /** Takes ownership; null keeps the current one. */
    void setTextTransformer (KXParameterTextTransformer* transformer);
    KXParameterTextTransformer& getTextTransformer() { return *mTransformer; }

    void setFontStyleFlags (int flags) { mFontStyleFlags = flags; }

private:
    void timerCallback() override;
    void closeOpenGestures();
    void limitIncrementToRange();

    double mValue = 0.0;
    double mMinimum = 0.0, mMaximum = 0.0, mDefault = 0.0;
    double mDisplayScale = 1.0;
    double mDisplayOffset = 0.0;
    double mDisplayResolution = static_cast<double> (0.01f);
    double mValueIncrement = 1000000.0;
    std::unique_ptr<KXParameterTextTransformer> mTransformer;
    int mFontStyleFlags = 0;
};
