#pragma once

#include "widgets/base/KXWidget.h"
#include "widgets/controls/KXEphemeralReadout.h"
#include "widgets/controls/KXParameterTextTransformer.h"

#include <memory>



/**
    The base of every continuous value control (knobs, faders, multi-frame controls).

    It holds one parameter (slot 0) with its range, default and taper, keeps the value as a
    normalised position 0..1 that subclasses draw, turns drags, wheel turns, double-clicks and
    modifier clicks into parameter gestures, formats and parses the value as text, and can show
    a value bubble (KXEphemeralReadout) while the value changes. Subclasses draw and implement
    mouseDrag with dragToPosition (the common drag rule).

    Tapers: 0 linear, 1 logarithmic, 2 and 3 logarithmic with shape k, 4 power k. A taper that
    cannot map a value (a logarithm of a range through 0, an empty range) maps it to position 0
    and position to the minimum, never to NaN.
*/
class KXParameterControlWidget : public KXWidget, protected juce::Timer
{
public:
    KXParameterControlWidget();

    /** Closes a gesture still open (a drag or wheel turn in progress) and releases the value
        bubble, so that the host never keeps a parameter touched. */
    ~KXParameterControlWidget() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void mouseDrag (const juce::MouseEvent&) override {}

    void setParameterValueAt (int slot, double value, bool notify) override;

    /** Only refreshes the secondary value; the value itself arrives through setParameterValue. */
    void updateFromParameter() override;

    /** Typed values further than half the range outside it, and text that does not parse, are
        ignored. */
    void setValueFromText (juce::TextEditor& editor, int slot) override;
    int supportsTextEntry() override { return 1; }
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
    void setMeterSource (int slot, const QRAAuxEntryState* source) override;

    //==============================================================================
    virtual void setTaperShape (double k) { mTaperShape = (float) k; }
    virtual double getTaperShape() { return mTaperShape; }
    virtual bool isInteractive (const juce::MouseEvent&) { return isEnabled(); }
    virtual void updateSecondaryValue() {}
    virtual void nudgeNormalisedValue (float delta);

    void setTaper (int taper);
    int getTaper() const { return mTaper; }
    void setEphemeralReadout (bool enabled, uint8_t placement);
    bool isEphemeralReadoutEnabled() const { return mReadoutEnabled; }
    int getReadoutPlacement() const { return mReadoutPlacement; }

    /** Takes ownership; the previous transformer is deleted. */
    void setTextTransformer (KXParameterTextTransformer* transformer);
    KXParameterTextTransformer& getTextTransformer() { return *mTransformer; }

    void setNormalisedValue (double p, bool notify);
    double positionToValue (double p) const;
    double valueToPosition (double v) const;
    double snapValue (double v) const;

    int getDragDistance (const juce::MouseEvent&) const;
    int getVerticalDragDistance (const juce::MouseEvent&) const;

    float getPosition() const { return mPosition; }
    float getRoundedPosition() const { return mRoundedPosition; }
    double getValueIncrement() const { return mValueIncrement; }
    double getDisplayResolution() const { return mDisplayResolution; }
    bool isDragging() const { return mDragging; }
    bool isWholeNumberRounding() const { return mWholeNumberRounding; }
    KXEphemeralReadout* getOpenReadout() const { return mOpenReadout.getComponent(); }

    void setWheelAxes (bool horizontal, bool vertical) { mHorizontalWheel = horizontal; mVerticalWheel = vertical; }
    void setWholeNumberRounding (bool on) { mWholeNumberRounding = on; }

protected:
    /** The text getValueText shows when the control stands at value: offset, scaled, rounded to
        the display resolution and snapped as the control's own value is. */
    juce::String formatValueText (double value);

    /** The common drag rule: 0.004 of the range per pixel right or up, 0.001 with Ctrl; a
        change of Ctrl mid-drag starts a new reference, so the value never jumps. */
    void dragToPosition (const juce::MouseEvent&);

    /** Ends the current drag: later drag events of this press change nothing. */
    void stopDragging() { mDragging = false; }

    /** Ends every gesture this widget still has open. */
    void closeOpenGestures();
    void releaseReadout();
    void openReadoutIfWanted();

    void timerCallback() override;

    float mPosition = 0.5f;
    float mRoundedPosition = 0.0f;
    float mMinimum = 0.0f, mMaximum = 1.0f, mDefault = 0.5f;
    float mDragStartPosition = 0.0f;
    juce::Point<int> mMouseDownPoint;
    float mTaperShape = 1.0f;
    const QRAAuxEntryState* mMeterSource = nullptr;

private:
    /** Moves one end of the range (a reference to mMinimum or mMaximum), keeping the value. */
    void setRangeEnd (float& end, double value);

    double mDisplayScale = 1.0;
    double mDisplayOffset = 0.0;
    double mDisplayResolution = static_cast<double> (0.01f);
    double mValueIncrement = 5.0;
    bool mHorizontalWheel = true, mVerticalWheel = true;
    bool mFineDrag = false;
    bool mDragging = false;
    int mTaper = 0;
    bool mReadoutEnabled = false;
    int mReadoutPlacement = 1;
    bool mWholeNumberRounding = false;
    std::unique_ptr<KXParameterTextTransformer> mTransformer;
    juce::Component::SafePointer<KXEphemeralReadout> mOpenReadout;
};
