/*
 * Keeps one value inside a range, draws it as text, and turns typed text, wheel turns and
 * Alt-clicks into parameter changes. User input ends in a clamped mValue, while
 * updateFromParameter adopts the parameter's value when it differs. Text output subtracts the
 * offset, scales and rounds; text input reverses those steps. A wheel gesture stays open between
 * events and is closed by the timer or by the destructor.
 */
#include "widgets/controls/KXParameterReadoutWidget.h"

#include "widgets/controls/KXValueText.h"

#include <cmath>

KXParameterReadoutWidget::KXParameterReadoutWidget (int)
    : mTransformer (std::make_unique<KXParameterTextTransformer>())
{
    mNumParameterSlots = 1;
    setTextColour (juce::Colour (0xff00ff00));
    setUseTextColour (false);
}

KXParameterReadoutWidget::~KXParameterReadoutWidget()
{
    // Once the timer is stopped its callback can no longer close a wheel gesture, so the
    // destructor closes it itself.
    stopTimer();
    closeOpenGestures();
}

void KXParameterReadoutWidget::closeOpenGestures()
{
    // Relies on each endParameterGesture lowering the touch count; otherwise the loop would not
    // end.
    while (getWidgetTouchCount() > 0)
        endParameterGesture (0);
}

void KXParameterReadoutWidget::setTextTransformer (KXParameterTextTransformer* transformer)
{
    // Resetting a unique_ptr to the pointer it already holds would delete the object and leave it
    // dangling, hence the second test.
    if (transformer != nullptr && transformer != mTransformer.get())
        mTransformer.reset (transformer);
}

//==============================================================================
void KXParameterReadoutWidget::setParameterValueAt (int slot, double value, bool notify)
{
    // Infinities are dropped rather than clamped to a range end; NaN would pass through the clamp
    // below into mValue.
    if (! std::isfinite (value))
        return;
    // The minimum is applied last, so it wins if the ends are crossed. Until a range is set both
    // ends are 0 and every value becomes 0.
    value = juce::jmax (juce::jmin (value, mMaximum), mMinimum);
    mValue = value;
    refreshParameter (slot);
    KXWidget::setParameterValueAt (slot, value, notify);
}

void KXParameterReadoutWidget::updateFromParameter()
{
    const double v = juce::jmin (juce::jmax (getParameterValue (0), mMinimum), mMaximum);
    // NaN compares unequal to everything, so the finite test is what keeps it out of mValue.
    if (v != mValue && std::isfinite (v))
    {
        mValue = v;
        refreshParameter (0);
    }
}

juce::String KXParameterReadoutWidget::getValueText (int slot)
{
    if (slot != 0)
        return KXWidget::getValueText (slot);

    // With offset 0.25, scale 100 and resolution 1, a value of 0.75 gives 50.
    const double d = KXValueText::roundToResolution ((mValue - mDisplayOffset) * mDisplayScale, mDisplayResolution);
    int decimals = mDisplayResolution == 1.0 ? 0 : 2;
    if (std::abs (d) >= 100.0)
        decimals = 1;
    // The default transformer divides by 1000 from here up, so two decimals are useful again: 1234
    // shows as "1.23k".
    if (std::abs (d) >= 1000.0)
        decimals = 2;
    // The comparison sees the rounded number: with resolution 1, -159.8 becomes -160 and also
    // shows as "-Inf".
    if (d == -160.0)
        return "-Inf";
    return mTransformer->formatValue (d, decimals);
}

void KXParameterReadoutWidget::setValueFromText (juce::TextEditor& editor, int slot)
{
    if (slot != 0)
        return;
    const auto text = editor.getText();

    double value = 0.0;
    // Tested before parsing because the default parser refuses non-finite numbers. The minimum is
    // already in parameter units, so scale and offset are not applied.
    if (KXValueText::isMinusInfinity (text))
    {
        value = mMinimum;
    }
    else
    {
        bool ok = false;
        const double v = mTransformer->parseText (text, ok);
        // A display scale of 0 cannot be inverted, so the typed text is ignored.
        if (! ok || mDisplayScale == 0.0)
            return;
        // The inverse of getValueText: with scale 100, offset 0.25 and resolution 1, "50.4" rounds
        // to 50 and gives 0.75.
        value = KXValueText::roundToResolution (v, mDisplayResolution) / mDisplayScale + mDisplayOffset;
    }

    // Opened only after the text was accepted, so rejected text leaves no empty gesture.
    beginParameterGesture (0);
    setParameterValueAt (0, value, true);
    endParameterGesture (0);
}

//==============================================================================
void KXParameterReadoutWidget::setDisplayScale (double scale, int slot)
{
    if (slot == 0)
        mDisplayScale = scale;
}

void KXParameterReadoutWidget::setDisplayOffset (double offset, int slot)
{
    if (slot == 0)
        mDisplayOffset = offset;
}

void KXParameterReadoutWidget::setDisplayResolution (double resolution, int slot)
{
    if (slot == 0)
        mDisplayResolution = resolution;
}

void KXParameterReadoutWidget::setValueIncrement (double increment, int slot)
{
    // The absolute value keeps incrementValue from ever stepping downwards.
    if (slot == 0)
        mValueIncrement = std::abs (increment);
}

void KXParameterReadoutWidget::incrementValue (bool fine)
{
    setParameterValue (mValue + (fine ? 0.1 : 1.0) * mValueIncrement, 0, true);
}

void KXParameterReadoutWidget::decrementValue (bool fine)
{
    setParameterValue (mValue - (fine ? 0.1 : 1.0) * mValueIncrement, 0, true);
}

// Replaces a step larger than half the range by a tenth of it: the initial 1000000 becomes 1 for a
// range of 0 to 10. It only ever shrinks the step, so a later, wider range does not restore it.
void KXParameterReadoutWidget::limitIncrementToRange()
{
    const double range = std::abs (mMaximum - mMinimum);
    if (range / 2.0 < mValueIncrement)
        mValueIncrement = range / 10.0;
}

void KXParameterReadoutWidget::setParameterDefault (double value, int slot)
{
    if (slot == 0)
        mDefault = value;
}

void KXParameterReadoutWidget::setParameterMin (double value, int slot)
{
    if (slot != 0)
        return;
    mMinimum = value;
    limitIncrementToRange();
}

void KXParameterReadoutWidget::setParameterMax (double value, int slot)
{
    if (slot != 0)
        return;
    mMaximum = value;
    limitIncrementToRange();
}

double KXParameterReadoutWidget::getParameterDefault (int slot) const
{
    return slot == 0 ? mDefault : KXWidget::getParameterDefault (slot);
}

double KXParameterReadoutWidget::getParameterMin (int slot) const
{
    return slot == 0 ? mMinimum : KXWidget::getParameterMin (slot);
}

double KXParameterReadoutWidget::getParameterMax (int slot) const
{
    return slot == 0 ? mMaximum : KXWidget::getParameterMax (slot);
}

double KXParameterReadoutWidget::getCurrentValue (int slot) { return slot == 0 ? mValue : 0.0; }

//==============================================================================
void KXParameterReadoutWidget::mouseDown (const juce::MouseEvent& e)
{
    const int parameter = getParameterIndex (0);
    if (parameter != -1 && offerMouseDownToController (parameter, e))
        return;
    if (! e.mods.isAltDown())
        showTextEntry (0);
    else
        setParameterValue (getParameterDefault (0), 0, true);
}

void KXParameterReadoutWidget::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! shouldConsumeMouseWheel (e, wheel))
        return;
    // Cancels the system's inverted scrolling, so the same physical wheel turn has the same effect
    // under either setting.
    const double sign = wheel.isReversed ? -1.0 : 1.0;
    const double dx = wheel.deltaX * sign, dy = wheel.deltaY * sign;
    if (! isEnabled())
        return;
    // Only the first wheel event opens the gesture; later ones join it, and each restarts the 300
    // ms countdown below.
    if (! isParameterTouched (0))
        beginParameterGesture (0);
    const double step = mValueIncrement * (e.mods.isCtrlDown() ? 0.1 : 1.0);
    // Up and left raise the value. With an increment of 1, a deltaY of 0.5 adds 0.05, or 0.005
    // with Ctrl.
    setParameterValue (mValue + step * (dy - dx) * 0.1, 0, true);
    startTimer (300);
}

void KXParameterReadoutWidget::timerCallback()
{
    closeOpenGestures();
    // JUCE timers repeat until stopped; one call is enough here.
    stopTimer();
}

bool KXParameterReadoutWidget::hitTest (int, int)
{
    if (isInEditMode())
        return true;
    return isEnabled(); // false also when an ancestor is disabled
}

void KXParameterReadoutWidget::paint (juce::Graphics& g)
{
    const bool enabled = isEnabled();
    if (! enabled)
        g.setOpacity (0.45f);
    auto colour = usesTextColour() ? getTextColour() : getContrastColour();
    if (! enabled)
        colour = colour.withMultipliedAlpha (0.45f);
    g.setColour (colour);
    g.setFont (juce::Font ((float) getHeight() * 17.0f / 28.0f, mFontStyleFlags));
    // One line at a minimum horizontal scale of 1.0: long text is not squeezed to fit.
    g.drawFittedText (getValueText (0), 0, 0, getWidth(), getHeight(), getTextJustification(), 1, 1.0f);
}
