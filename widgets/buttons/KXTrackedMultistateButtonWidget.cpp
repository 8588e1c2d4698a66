/*
 * Turns mouse input into a wrapping state and sends that state to one parameter. mouseDown opens
 * the gesture and advances mState only as a preview, mouseDrag switches between the old and new
 * state, and mouseUp commits through setParameterValueAt before closing the gesture.
 * mPressAccepted links the three: without it a drag does nothing and a release commits nothing.
 */
#include "widgets/buttons/KXTrackedMultistateButtonWidget.h"

#include <cmath>

KXTrackedMultistateButtonWidget::KXTrackedMultistateButtonWidget() { mNumParameterSlots = 1; }

KXTrackedMultistateButtonWidget::~KXTrackedMultistateButtonWidget()
{
    while (getWidgetTouchCount() > 0)
        endParameterGesture (0);
}

void KXTrackedMultistateButtonWidget::setActionOnly (bool actionOnly)
{
    mActionOnly = actionOnly;
    // Cleared only at this moment; setParameterValueAt can still give an action-only button a
    // state later.
    if (actionOnly && mState != 0)
    {
        mState = 0;
        repaint();
    }
}

void KXTrackedMultistateButtonWidget::setCustomPainter (CustomPainter painter)
{
    mCustomPainter = std::move (painter);
    repaint();
}

void KXTrackedMultistateButtonWidget::setParameterValueAt (int slot, double value, bool notify)
{
    if (mNumStates <= 0 || ! std::isfinite (value))
        return;
    // Values far outside the int range would make the truncation undefined.
    const double limited = juce::jlimit (-1.0e9, 1.0e9, value);
    // The remainder keeps the sign of the value, and wrap makes it non-negative. With three states
    // 7.9 gives 1, and -1 gives (3 - 1) % 3 = 2.
    const int s = static_cast<int> (limited) % mNumStates;
    const int newState = wrap (s);
    // An unchanged state is neither repainted nor sent, even with notify.
    if (newState == mState)
        return;
    mState = newState;
    repaint();
    if (! notify)
        return;
    KXWidget::setParameterValueAt (slot, static_cast<double> (newState), true);
    if (mValueChangedHandler)
        mValueChangedHandler (this, static_cast<double> (newState));
}

double KXTrackedMultistateButtonWidget::getParameterValue (int slot) { return slot == 0 ? static_cast<double> (mState) : 0.0; }
double KXTrackedMultistateButtonWidget::getDisplayedParameterValue (int slot) { return getParameterValue (slot); }

void KXTrackedMultistateButtonWidget::callMouseUpHandler (bool pressed)
{
    if (mMouseUpHandler)
        mMouseUpHandler (this, pressed);
}

void KXTrackedMultistateButtonWidget::drawIndicatorOutline (juce::Graphics& g)
{
    if (! isParameterIndicatorShown (0))
        return;
    g.setColour (getIndicatorColour (getParameterIndicatorCode (0)).withAlpha (0.25f));
    g.drawRect (getLocalBounds(), 2);
}

// Does not close the gesture; the caller has to do that.
void KXTrackedMultistateButtonWidget::cancelPress()
{
    mPressed = false;
    mPressAccepted = false;
}

void KXTrackedMultistateButtonWidget::mouseDown (const juce::MouseEvent& e)
{
    // A press the controller or the interceptor takes must not commit the previous press again
    // on its release.
    mPressAccepted = false;
    if (! isEnabled() || mNumStates <= 0)
        return;
    const int parameter = getParameterIndex (0);
    // The controller comes first, then the interceptor, both before the gesture opens, so a press
    // they take leaves none to close.
    if (parameter != -1 && offerMouseDownToController (parameter, e))
        return;
    if (mMouseDownInterceptor && mMouseDownInterceptor (this, e))
        return;

    beginParameterGesture (0);
    // Kept for dragging out and for momentary buttons, which both go back to it.
    mStateAtMouseDown = mState;
    mStepAtMouseDown = (e.mods.isShiftDown() || e.mods.isAltDown()) ? -1 : 1;
    // Written directly, so the parameter hears nothing until release. With three states a plain
    // click on 2 gives 0, and a Shift click on 0 gives 2.
    if (! mActionOnly)
        mState = wrap (mState + mStepAtMouseDown);
    clicked();
    // A handler that returns false leaves the gesture open until mouseUp closes it.
    mPressAccepted = mMouseDownHandler ? mMouseDownHandler (this) : true;
    if (mPressAccepted)
        mPressed = true;
    repaint();
}

void KXTrackedMultistateButtonWidget::mouseDrag (const juce::MouseEvent& e)
{
    if (! isEnabled() || ! mPressAccepted || mNumStates <= 0)
        return;
    const bool inside = e.x >= 0 && e.x < getWidth() && e.y >= 0 && e.y < getHeight();
    if (inside && ! mPressed)
    {
        mPressed = true;
        // Computed from the saved state instead of stepping again, so crossing the edge repeatedly
        // does not add up.
        if (! mActionOnly)
            mState = wrap (mStepAtMouseDown + mStateAtMouseDown);
        repaint();
    }
    else if (! inside && mPressed)
    {
        mPressed = false;
        if (! mActionOnly)
            mState = mStateAtMouseDown;
        repaint();
    }
}

void KXTrackedMultistateButtonWidget::mouseUp (const juce::MouseEvent&)
{
    // A button disabled while it was held still closes the gesture its press opened; otherwise
    // the host would keep the parameter touched.
    if (isEnabled() && mNumStates > 0)
    {
        if (mPressAccepted && ! mActionOnly)
        {
            // A momentary button goes back before the commit, so the value sent is the one from
            // before the press.
            if (mMomentary)
            {
                mState = mStateAtMouseDown;
                repaint();
            }
            const int commit = mState;
            // No wrapped state equals -1, so the early return in setParameterValueAt is not taken.
            mState = -1; // so that an unchanged state is sent again
            setParameterValueAt (0, static_cast<double> (commit), true);
        }
    }
    // Comes after the commit so that the value falls inside the gesture.
    if (getWidgetTouchCount() != 0)
        endParameterGesture (0);
    if (! isEnabled())
    {
        mPressed = false;
        return;
    }
    // Called before mPressed is cleared, so the handler learns whether the pointer was still
    // inside at release.
    if (mMouseUpHandler)
        mMouseUpHandler (this, mPressed);
    mPressed = false;
    // An action-only button commits nothing, so no other call here would redraw it as released.
    if (mActionOnly)
        repaint();
}
