#pragma once

#include "widgets/base/KXWidget.h"
#include "widgets/buttons/IIdealWidthComputer.h"

#include <functional>

/**
    The base of every button and popup selector: a widget bound to one parameter whose value is
    the button's state, a whole number 0..numStates-1.

    A click advances the state (backwards with Shift or Alt, wrapping); the state is sent to the
    parameter on release, and the host sees one gesture from mouse-down to mouse-up. Dragging
    out of the button shows the old state again, dragging back in the new one. A momentary
    button returns to the old state on release; an action-only button never changes state and
    acts only through its handlers. Draws nothing itself: subclasses or a custom painter do.

    A button with no states ignores clicks and values. Message thread only.
*/
class KXTrackedMultistateButtonWidget : public KXWidget, public IIdealWidthComputer
{
public:
    using ValueChangedHandler = std::function<void (KXTrackedMultistateButtonWidget*, double)>;
    using MouseDownHandler = std::function<bool (KXTrackedMultistateButtonWidget*)>;
    using MouseDownInterceptor = std::function<bool (KXTrackedMultistateButtonWidget*, const juce::MouseEvent&)>;
    using MouseUpHandler = std::function<void (KXTrackedMultistateButtonWidget*, bool pressed)>;
    using CustomPainter = std::function<void (juce::Graphics&, juce::Rectangle<int>, unsigned state)>;

    KXTrackedMultistateButtonWidget();

    /** Closes a gesture a press left open. */
    ~KXTrackedMultistateButtonWidget() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override {}

    /** The value truncated and wrapped into 0..numStates-1 becomes the state; only a change
        repaints, and only with notify is it sent on and the value-changed handler called. */
    void setParameterValueAt (int slot, double value, bool notify) override;

    /** The state as a double for slot 0 (never the controller's value); 0 for other slots. */
    double getParameterValue (int slot) override;
    double getDisplayedParameterValue (int slot) override;

    int computeIdealWidth (int) override { return 1; }

    /** Called on every accepted mouse-down after the state advanced. */
    virtual void clicked() {}

    void setNumStates (int n) { mNumStates = n; }
    int getNumStates() const { return mNumStates; }
    int getState() const { return mState; }
    bool isPressed() const { return mPressed; }
    bool isMomentary() const { return mMomentary; }
    bool isActionOnly() const { return mActionOnly; }

    void setMomentary (bool momentary) { mMomentary = momentary; }

    /** On: a non-zero state is forced to 0. */
    void setActionOnly (bool actionOnly);

    void setValueChangedHandler (ValueChangedHandler& h) { mValueChangedHandler = std::move (h); h = nullptr; }
    void setMouseDownHandler (MouseDownHandler& h) { mMouseDownHandler = std::move (h); h = nullptr; }
    void setMouseDownInterceptor (MouseDownInterceptor& h) { mMouseDownInterceptor = std::move (h); h = nullptr; }
    void setMouseUpHandler (MouseUpHandler& h) { mMouseUpHandler = std::move (h); h = nullptr; }
    void setValueChangedHandler (ValueChangedHandler&& h) { mValueChangedHandler = std::move (h); }
    void setMouseDownHandler (MouseDownHandler&& h) { mMouseDownHandler = std::move (h); }
    void setMouseDownInterceptor (MouseDownInterceptor&& h) { mMouseDownInterceptor = std::move (h); }
    void setMouseUpHandler (MouseUpHandler&& h) { mMouseUpHandler = std::move (h); }

    void setCustomPainter (CustomPainter painter);
    bool hasCustomPainter() const { return static_cast<bool> (mCustomPainter); }

protected:
    /** Calls the mouse-up handler when one is set. */
    void callMouseUpHandler (bool pressed);

    /** Whether the last mouse-down was taken as a press (not refused or taken by others). */
    bool isPressAccepted() const { return mPressAccepted; }

    /** The 2-pixel outline of slot 0's parameter indicator, when it is shown. */
    void drawIndicatorOutline (juce::Graphics&);

    /** Forgets the current press: not pressed, nothing to commit on release. */
    void cancelPress();

    CustomPainter mCustomPainter;

private:
    int wrap (int s) const { return (mNumStates + s) % mNumStates; }

    ValueChangedHandler mValueChangedHandler;
    MouseDownHandler mMouseDownHandler;
    MouseDownInterceptor mMouseDownInterceptor;
    MouseUpHandler mMouseUpHandler;
    int mNumStates = 3;
    int mState = 0;
    int mStateAtMouseDown = 0;
    int mStepAtMouseDown = 1;
    bool mPressed = false;
    bool mMomentary = false;
    bool mActionOnly = false;
    bool mPressAccepted = false;
};
