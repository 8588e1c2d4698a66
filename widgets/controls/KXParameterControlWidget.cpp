/*
 * Holds the value as a position from 0 to 1 and converts it to and from the range through a taper,
 * so anything that changes the range or taper changes what the position means. setParameterValueAt
 * clamps and snaps a new value, moves the position and passes real changes on to KXWidget. User
 * edits are bracketed by a gesture: a drag ends its own in mouseUp, while the wheel, which has no
 * release, leaves that to a timer. The readout bubble opens and closes along with them. Slot 0 is
 * the control's own value.
 */
#include "widgets/controls/KXParameterControlWidget.h"

#include "widgets/controls/KXEphemeralReadout.h"
#include "widgets/controls/KXValueText.h"

#include <cmath>

KXParameterControlWidget::KXParameterControlWidget()
    : mTransformer (std::make_unique<KXParameterTextTransformer>())
{
    mNumParameterSlots = 1;
}

KXParameterControlWidget::~KXParameterControlWidget()
{
    // A control destroyed in mid-drag or before the wheel timer fires still has to end its gesture
    // and give up its bubble.
    stopTimer();
    closeOpenGestures();
    releaseReadout();
}

void KXParameterControlWidget::closeOpenGestures()
{
    // Ends as many touches as were begun; the loop relies on each call lowering the count.
    while (getWidgetTouchCount() > 0)
        endParameterGesture (0);
}

void KXParameterControlWidget::releaseReadout()
{
    if (auto* readout = mOpenReadout.getComponent())
        readout->release();
    mOpenReadout = nullptr;
}

void KXParameterControlWidget::openReadoutIfWanted()
{
    // Wheel notches call this repeatedly, so an open bubble is kept and setParameterValueAt
    // updates its text.
    if (mReadoutEnabled && mOpenReadout == nullptr)
        mOpenReadout = new KXEphemeralReadout (this, getValueText (0), 60, 22, mReadoutPlacement);
}

void KXParameterControlWidget::setTextTransformer (KXParameterTextTransformer* transformer)
{
    // Takes ownership. Resetting to the pointer already held would delete the object in use, and
    // refusing null lets the formatting code use the transformer unchecked.
    if (transformer != nullptr && transformer != mTransformer.get())
        mTransformer.reset (transformer);
}

void KXParameterControlWidget::setEphemeralReadout (bool enabled, uint8_t placement)
{
    mReadoutEnabled = enabled;
    mReadoutPlacement = placement;
}

//==============================================================================
double KXParameterControlWidget::positionToValue (double p) const
{
    const double mn = mMinimum, mx = mMaximum, k = mTaperShape;
    double v = 0.0;
    // Taper 1 is geometric: 20 to 20000 at position 0.5 gives about 632. Taper 2 with shape 1 over
    // 0 to 3 gives 1 at 0.5, and taper 4 with shape 2 over 0 to 1 gives 0.5 at 0.25.
    switch (mTaper)
    {
        case 0: v = mn + (mx - mn) * p; break;
        case 1: v = mn * std::pow ((double) (mMaximum / mMinimum), p); break;
        case 2: v = mn + (std::pow ((double) ((mMaximum - mMinimum) * mTaperShape) + 1.0, p) - 1.0) / k; break;
        case 3: v = (std::pow ((double) ((mMaximum - mMinimum) * mTaperShape) + 1.0, p) + mn - 1.0) / k; break;
        case 4: v = mn + (mx - mn) * std::pow (p, 1.0 / k); break;
        default: return 0.0;
    }
    // A minimum of 0 in taper 1 or a shape of 0 in taper 2 can produce a NaN, which becomes the
    // minimum.
    return std::isfinite (v) ? v : mn;
}

double KXParameterControlWidget::valueToPosition (double v) const
{
    const double mn = mMinimum, mx = mMaximum, k = mTaperShape;
    double p = 0.0;
    switch (mTaper)
    {
        case 0: p = (v - mn) / (mx - mn); break;
        case 1: p = std::log (v / mn) / std::log ((double) (mMaximum / mMinimum)); break;
        case 2:
        case 3: p = std::log (k * (v - mn) + 1.0) / std::log ((double) ((mMaximum - mMinimum) * mTaperShape) + 1.0); break;
        case 4: p = std::pow ((v - mn) / (mx - mn), k); break;
        default: return 0.0;
    }
    // A range whose ends are equal divides 0 by 0 in taper 0; the position is then 0.
    return std::isfinite (p) ? p : 0.0;
}

double KXParameterControlWidget::snapValue (double v) const
{
    double r = v;
    // Steps are counted from the minimum, not from zero: with minimum 0.5 and resolution 1, 2.2
    // becomes 2.5, which whole-number rounding then turns into 3. A resolution of 1 or more snaps
    // even when snapping is off.
    if ((isSnappingToResolution() || mDisplayResolution >= 1.0) && mDisplayResolution > 0.0)
        r = mMinimum + std::round ((v - mMinimum) / mDisplayResolution) * mDisplayResolution;
    return mWholeNumberRounding ? std::round (r) : r;
}

void KXParameterControlWidget::setTaper (int taper)
{
    if (taper == mTaper)
        return;
    mTaper = taper;
    const auto p = (float) valueToPosition (getCurrentValue (0));
    if (p != mPosition)
        mPosition = p;
    refreshParameter (0);
}

void KXParameterControlWidget::setNormalisedValue (double p, bool notify)
{
    setParameterValue (positionToValue (juce::jlimit (0.0, 1.0, p)), 0, notify);
}

void KXParameterControlWidget::nudgeNormalisedValue (float delta)
{
    // Wheel movement along a switched-off axis arrives as 0 and must not write a value.
    if (delta != 0.0f)
        setNormalisedValue (mPosition + delta, true);
}

int KXParameterControlWidget::getDragDistance (const juce::MouseEvent& e) const
{
    // Right and up both count as positive, since y grows downwards: 10 right and 5 up make 15.
    return (e.x - mMouseDownPoint.x) + (mMouseDownPoint.y - e.y);
}

int KXParameterControlWidget::getVerticalDragDistance (const juce::MouseEvent& e) const
{
    return mMouseDownPoint.y - e.y;
}

//==============================================================================
void KXParameterControlWidget::setParameterValueAt (int slot, double v, bool notify)
{
    if (slot != 0)
    {
        KXWidget::setParameterValueAt (slot, v, notify);
        return;
    }
    // A NaN would pass both range tests and end up as the value (and in the host).
    if (! std::isfinite (v))
        return;

    const double c = juce::jmin (juce::jmax (v, (double) mMinimum), (double) mMaximum);
    // The old value is derived from mPosition, so it has to be read before the position moves
    // below.
    const double old = snapValue (getCurrentValue (0));
    const double snapped = snapValue (c);
    const auto rounded = (float) valueToPosition (snapped);
    const auto position = (float) valueToPosition (c);
    mRoundedPosition = rounded;

    if (mPosition != position)
    {
        // Outside a drag the unsnapped position is kept so that small nudges add up: over 0 to 100
        // with resolution 1, two nudges of 0.004 reach 0.4 and then 0.8, and the second one snaps
        // to 1. A drag measures from its start and can show the snapped position.
        mPosition = mDragging ? rounded : position;
        refreshParameter (0);
        if (auto* readout = mOpenReadout.getComponent())
        {
            readout->setName (getValueText (0));
            readout->repaint();
        }
    }

    // The position may have moved within one step; KXWidget is told only when the snapped value
    // differs.
    if (snapped == old)
        return;
    KXWidget::setParameterValueAt (0, snapped, notify);
}

void KXParameterControlWidget::updateFromParameter() { updateSecondaryValue(); }

double KXParameterControlWidget::getCurrentValue (int slot) { return slot == 0 ? positionToValue (mPosition) : 0.0; }

juce::String KXParameterControlWidget::getValueText (int slot)
{
    if (slot != 0)
        return KXWidget::getValueText (slot);
    return formatValueText (getCurrentValue (0));
}

juce::String KXParameterControlWidget::formatValueText (double value)
{
    // The offset is added before scaling, and setValueFromText undoes this in reverse: with offset
    // 1 and scale 100, 0.5 is shown as 150, and a typed 150 becomes 0.5 again.
    const double d = snapValue (KXValueText::roundToResolution ((value + mDisplayOffset) * mDisplayScale, mDisplayResolution));
    const int decimals = mDisplayResolution >= 1.0 ? 0 : (mDisplayResolution >= 0.1 ? 1 : 2);
    return mTransformer->formatValue (d, decimals);
}

void KXParameterControlWidget::setValueFromText (juce::TextEditor& editor, int slot)
{
    if (slot != 0)
        return;
    bool ok = false;
    double v = mTransformer->parseText (editor.getText(), ok);
    if (! ok || mDisplayScale == 0.0)
        return;
    v = KXValueText::roundToResolution (v, mDisplayResolution) / mDisplayScale - mDisplayOffset;
    // Input up to half a range outside is accepted and clamped; anything further is ignored. For 0
    // to 10, 14 becomes 10 and 16 does nothing.
    const double margin = std::abs ((double) mMaximum - (double) mMinimum) / 2.0;
    if (v < mMinimum - margin || v > mMaximum + margin)
        return;
    beginParameterGesture (0);
    setParameterValueAt (0, v, true);
    endParameterGesture (0);
}

//==============================================================================
void KXParameterControlWidget::setDisplayScale (double scale, int slot)
{
    if (slot == 0)
        mDisplayScale = scale;
}

void KXParameterControlWidget::setDisplayOffset (double offset, int slot)
{
    if (slot == 0)
        mDisplayOffset = offset;
}

void KXParameterControlWidget::setDisplayResolution (double resolution, int slot)
{
    if (slot == 0)
        mDisplayResolution = resolution;
}

void KXParameterControlWidget::setValueIncrement (double increment, int slot)
{
    // The sign is dropped so that incrementValue can't move down.
    if (slot == 0)
        mValueIncrement = std::abs (increment);
}

void KXParameterControlWidget::incrementValue (bool fine)
{
    setParameterValue (getCurrentValue (0) + (fine ? 0.1 : 1.0) * mValueIncrement, 0, true);
}

void KXParameterControlWidget::decrementValue (bool fine)
{
    setParameterValue (getCurrentValue (0) - (fine ? 0.1 : 1.0) * mValueIncrement, 0, true);
}

void KXParameterControlWidget::setParameterDefault (double value, int slot)
{
    if (slot == 0)
        mDefault = (float) value;
    else
        KXWidget::setParameterDefault (value, slot);
}

void KXParameterControlWidget::setRangeEnd (float& end, double value)
{
    if ((float) value == end)
        return;
    // The end is a reference to mMinimum or mMaximum, so the value must be read before it changes.
    // With taper 0, value 5 in 0 to 10 sits at 0.5 and moves to 0.25 when the maximum becomes 20.
    const double v = getCurrentValue (0);
    end = (float) value;
    setParameterValue (v, 0, false); // re-places the position in the new range
    const double range = std::abs ((double) mMaximum - (double) mMinimum);
    // An increment over half the range would cross it in a step or two: with range 1, an increment
    // of 1 becomes 0.1.
    if (mValueIncrement > range / 2.0)
        mValueIncrement = range / 10.0;
}

void KXParameterControlWidget::setParameterMin (double value, int slot)
{
    if (slot != 0)
    {
        KXWidget::setParameterMin (value, slot);
        return;
    }
    setRangeEnd (mMinimum, value);
}

void KXParameterControlWidget::setParameterMax (double value, int slot)
{
    if (slot != 0)
    {
        KXWidget::setParameterMax (value, slot);
        return;
    }
    setRangeEnd (mMaximum, value);
}

double KXParameterControlWidget::getParameterDefault (int slot) const
{
    return slot == 0 ? mDefault : KXWidget::getParameterDefault (slot);
}

double KXParameterControlWidget::getParameterMin (int slot) const
{
    return slot == 0 ? mMinimum : KXWidget::getParameterMin (slot);
}

double KXParameterControlWidget::getParameterMax (int slot) const
{
    return slot == 0 ? mMaximum : KXWidget::getParameterMax (slot);
}

void KXParameterControlWidget::setMeterSource (int slot, const QRAAuxEntryState* source)
{
    if (slot == 0)
        mMeterSource = source;
}

//==============================================================================
void KXParameterControlWidget::mouseDown (const juce::MouseEvent& e)
{
    // A wheel gesture may still be waiting for its timer; it is closed first so that the press
    // starts with none open.
    closeOpenGestures();
    stopTimer();
    mDragging = false;
    setMovedSinceMouseDown (false);

    const auto& m = e.mods;
    const int parameter = getParameterIndex (0);
    if ((m.isShiftDown() || m.isCtrlDown()) && parameter != -1 && offerMouseDownToController (parameter, e))
        return;

    if (isInteractive (e))
    {
        // Both keys together must be tested before Alt alone, or that later branch would take the
        // click and reset to the default instead of the minimum.
        if (m.isAltDown() && m.isCtrlDown())
        {
            beginParameterGesture (0);
            setParameterValue (mMinimum, 0, true);
            endParameterGesture (0);
        }
        else if (m.isRightButtonDown())
        {
            showTextEntry (0);
            return;
        }
        else if (m.isAltDown())
        {
            beginParameterGesture (0);
            setParameterValue (mDefault, 0, true);
            endParameterGesture (0);
        }
        else
        {
            beginParameterGesture (0);
            mFineDrag = m.isCtrlDown();
            mDragStartPosition = mPosition;
            mMouseDownPoint = e.getMouseDownPosition();
            mDragging = true;
        }
    }

    if (mDragging)
    {
        openReadoutIfWanted();
        // Runs the drag handling at once with zero distance, so dragToPosition leaves the moved
        // flag clear and a plain click can still be told from a drag.
        mouseDrag (e);
    }
}

void KXParameterControlWidget::dragToPosition (const juce::MouseEvent& e)
{
    if (! isEnabled() || ! mDragging)
        return;
    const int d = getDragDistance (e);
    if (d != 0)
        setMovedSinceMouseDown (true);
    // The distance counts from the start of the drag, so snapping errors don't build up. The full
    // range takes 250 pixels, or 1000 in fine mode.
    setNormalisedValue (mDragStartPosition + d * (mFineDrag ? 0.001 : 0.004), true);

    const bool ctrl = e.mods.isCtrlDown();
    if (ctrl != mFineDrag)
    {
        // Pressing or releasing Ctrl in mid-drag starts a new origin; otherwise 100 pixels already
        // worth 0.4 would suddenly count as 0.1 and the value would jump.
        mMouseDownPoint = e.getPosition();
        mDragStartPosition = mPosition;
        mFineDrag = ctrl;
    }
}

void KXParameterControlWidget::mouseUp (const juce::MouseEvent& e)
{
    // A drag handler may already have ended the gesture and the drag, hence the test. The flag is
    // cleared last because the Ctrl-click check below needs it too.
    if (mDragging)
        endParameterGesture (0);
    releaseReadout();
    if (mDragging && ! hasMovedSinceMouseDown() && e.mods.isCtrlDown())
        showTextEntry (0);
    mDragging = false;
}

void KXParameterControlWidget::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto& m = e.mods;
    if (! isInteractive (e) || m.isShiftDown() || m.isCtrlDown() || m.isAltDown())
        return;
    beginParameterGesture (0);
    setParameterValue (mDefault, 0, true);
    endParameterGesture (0);
}

void KXParameterControlWidget::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! shouldConsumeMouseWheel (e, wheel))
        return;
    const float sign = wheel.isReversed ? -1.0f : 1.0f;
    const float dx = mHorizontalWheel ? wheel.deltaX * sign : 0.0f;
    const float dy = mVerticalWheel ? wheel.deltaY * sign : 0.0f;
    mDragging = false;
    if (! isEnabled())
        return;
    // Only the first notch opens a gesture, and each further one restarts the 300 ms timer, so a
    // whole burst forms one gesture.
    if (getWidgetTouchCount() == 0)
        beginParameterGesture (0);
    // A delta of 0.5 moves the position by 0.01, or by 0.001 with Ctrl.
    nudgeNormalisedValue ((dy - dx) * (e.mods.isCtrlDown() ? 0.02f : 0.2f) * 0.1f);
    startTimer (300);
    openReadoutIfWanted();
}

void KXParameterControlWidget::timerCallback()
{
    // No notch has come for 300 ms, so the burst is over; stopping the timer keeps this from
    // repeating.
    closeOpenGestures();
    stopTimer();
    releaseReadout();
}
