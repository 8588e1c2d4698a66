/*
 * Turns the rounded position into a frame number and draws that frame's background, then its
 * foreground, over the whole component. Images are loaded on first request and cached, either one
 * resource per frame or cells cut from a grid. setWidgetBounds must run before the control can
 * take clicks, because it derives the hit rectangle that hit testing, the indicator and the
 * readout placement share. Drags rely on the base class's mouseDown having opened a gesture on
 * slot 0.
 */
#include "widgets/controls/KXMultiFrameControl.h"

#include "core/support/KXLog.h"
#include "widgets/images/KXResourceImages.h"

#include <cmath>

KXMultiFrameControl::KXMultiFrameControl (const KXMultiFrameStyle* style)
{
    const char* reason = nullptr;
    if (style != nullptr && ! isValidStyle (*style, reason))
        logMessage (1, "Error: multi-frame control description refused: %s\n", reason);
    else
        mStyle = style;

    if (mStyle != nullptr)
    {
        // One cache slot per name; in mode 1 getFrame resizes the list to frameCount when it loads
        // the grid.
        mFramesA.resize (mStyle->foregroundNames.size());
        mFramesB.resize (mStyle->backgroundNames.size());
    }
    setWheelAxes (false, true);
    mNumParameterSlots = 2;
}

KXMultiFrameControl::~KXMultiFrameControl() = default;

bool KXMultiFrameControl::isValidStyle (const KXMultiFrameStyle& style, const char*& reason)
{
    // The reason doubles as the result: the first failing test sets it, and null at the end means
    // the description can be drawn.
    reason = nullptr;
    if (style.mode != 0 && style.mode != 1)
        reason = "unknown mode";
    else if (style.frameWidth <= 0 || style.frameHeight <= 0)
        reason = "frames without size";
    else if (style.frameCount < 1)
        reason = "no frames";
    else if (style.mode == 1 && (style.columns <= 0 || style.foregroundNames.empty()))
        reason = "a grid without columns or image";
    return reason == nullptr;
}

//==============================================================================
int KXMultiFrameControl::getFrameIndex() const
{
    if (mStyle == nullptr)
        return 0;
    // With 5 frames last is 4, so a rounded position of 0.5 gives frame 2.
    const int last = mStyle->frameCount - 1;
    return juce::jmin (juce::jmax (0, (int) std::roundf ((float) last * getRoundedPosition())), last);
}

juce::Image KXMultiFrameControl::getFrame (int index, const std::vector<std::string>& names, juce::Image& grid, std::vector<juce::Image>& frames)
{
    if (mStyle == nullptr || index < 0 || names.empty())
        return {};

    if (mStyle->mode == 0)
    {
        if ((size_t) index >= frames.size())
            return {};
        auto& frame = frames[(size_t) index];
        // A failed load leaves the slot invalid, so the next request tries again.
        if (! frame.isValid())
            frame = loadResourceImage (names[(size_t) index]);
        return frame;
    }

    if (! grid.isValid())
    {
        grid = loadResourceImage (names.front());
        frames.resize ((size_t) mStyle->frameCount);
    }
    if ((size_t) index >= frames.size() || ! grid.isValid())
        return {};
    auto& frame = frames[(size_t) index];
    if (! frame.isValid())
    {
        const int w = mStyle->frameWidth, h = mStyle->frameHeight;
        // Cells are counted row by row: with 4 columns, frame 6 is column 2, row 1. The clipped
        // image refers to the grid's pixels and doesn't copy them.
        frame = grid.getClippedImage ({ w * (index % mStyle->columns), h * (index / mStyle->columns), w, h });
    }
    return frame;
}

juce::Image KXMultiFrameControl::getForegroundFrame (int index)
{
    return mStyle != nullptr ? getFrame (index, mStyle->foregroundNames, mGridA, mFramesA) : juce::Image();
}

juce::Image KXMultiFrameControl::getBackgroundFrame (int index)
{
    return mStyle != nullptr ? getFrame (index, mStyle->backgroundNames, mGridB, mFramesB) : juce::Image();
}

//==============================================================================
void KXMultiFrameControl::setWidgetBounds (int x, int y, int w, int h)
{
    if (mStyle == nullptr)
    {
        setBounds (x, y, w, h);
        return;
    }

    const float W = (float) mStyle->frameWidth, H = (float) mStyle->frameHeight;
    const float ax = (float) mStyle->anchorX, ay = (float) mStyle->anchorY;
    // Width alone sets the scale, which keeps the proportions; the height only shifts the artwork
    // so that the anchor stays at its fraction of the requested area. A 100 x 100 frame anchored
    // at 50, 50 and asked for 10, 20, 50, 80 gets scale 0.5 and bounds 10, 35, 50, 50: the anchor
    // lies at y 60, halfway down the request.
    const float s = (float) w / W;
    const int nx = (int) (ax / W * (float) w + (float) x - ax * s);
    const int ny = (int) (ay / H * (float) h + (float) y - ay * s);
    setBounds (nx, ny, (int) (W * s), (int) (H * s));

    const float hw = (float) mStyle->hitWidth * s, hh = (float) mStyle->hitHeight * s;
    mHitRectangle = { (int) (ax * s - hw / 2.0f), (int) (ay * s - hh / 2.0f), (int) hw, (int) hh };
    // The value bubble goes under the click area.
    setEphemeralReadout (isEphemeralReadoutEnabled(), (uint8_t) juce::jlimit (0, 255, mHitRectangle.getBottom()));
}

int KXMultiFrameControl::getCentreX()
{
    if (mStyle == nullptr)
        return KXParameterControlWidget::getCentreX();
    return (int) ((float) getWidth() / (float) mStyle->frameWidth * (float) mStyle->anchorX + (float) getSelectionBounds().getX());
}

bool KXMultiFrameControl::hitTest (int x, int y)
{
    // Without a description the hit rectangle stays empty, so the control then takes clicks only
    // in edit mode.
    return isInEditMode() || mHitRectangle.contains (x, y);
}

//==============================================================================
void KXMultiFrameControl::paint (juce::Graphics& g)
{
    if (mStyle == nullptr)
        return;

    const int frame = getFrameIndex();
    // mDimmed starts out true, so without the test for a bound slot 1 a control that has no
    // dimming parameter would be drawn faint.
    if (getParameterIndex (1) != -1 && mDimmed)
        g.setOpacity (0.25f);

    const auto area = getLocalBounds().toFloat();
    const auto background = getBackgroundFrame (frame);
    if (background.isValid())
        g.drawImage (background, area, juce::RectanglePlacement::stretchToFit, false);
    const auto foreground = getForegroundFrame (frame);
    if (foreground.isValid())
        g.drawImage (foreground, area, juce::RectanglePlacement::stretchToFit, false);

    if (isInEditMode() && isSelected() && foreground.isValid())
    {
        g.setColour (juce::Colour (0x4c007f00));
        // The last argument uses the image only as a mask for the colour, which tints the frame's
        // opaque parts.
        g.drawImage (foreground, area, juce::RectanglePlacement::stretchToFit, true);
    }

    if (isParameterIndicatorShown (0))
    {
        g.setColour (getIndicatorColour (getParameterIndicatorCode (0)).withAlpha (0.25f));
        g.fillRect (mHitRectangle);
    }
}

//==============================================================================
void KXMultiFrameControl::setParameterValueAt (int slot, double value, bool notify)
{
    if (slot == 1)
    {
        const bool dimmed = value != 0.0;
        if (dimmed != mDimmed)
        {
            mDimmed = dimmed;
            repaint();
        }
    }
    KXParameterControlWidget::setParameterValueAt (slot, value, notify);
}

void KXMultiFrameControl::mouseDrag (const juce::MouseEvent& e)
{
    if (! isEnabled() || ! isDragging())
        return;

    // Shift rounds to whole numbers for this event only. The old setting is put back at the end,
    // so a return added in between would leave rounding on.
    const bool wasRounding = isWholeNumberRounding();
    setWholeNumberRounding (wasRounding || e.mods.isShiftDown());

    if (mStyle != nullptr && mStyle->frameCount == 2)
    {
        // The base class's mouseDown calls mouseDrag itself, so the flip already happens on the
        // press. Ending the gesture and the drag here makes the rest of the press do nothing, and
        // mouseUp doesn't end the gesture again.
        setNormalisedValue (mDragStartPosition == 0.0f ? 1.0 : 0.0, true);
        endParameterGesture (0);
        stopDragging();
    }
    else
    {
        dragToPosition (e);
    }

    setWholeNumberRounding (wasRounding);
}

void KXMultiFrameControl::mouseDoubleClick (const juce::MouseEvent&)
{
    // This replaces the base class's reset to the default, so without slot 1 a double-click
    // changes nothing.
    if (getParameterIndex (1) == -1)
        return;
    beginParameterGesture (1);
    setParameterValueAt (1, mDimmed ? 0.0 : 1.0, true);
    endParameterGesture (1);
}

void KXMultiFrameControl::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // nudgeNormalisedValue receives only a delta, so the inertial flag reaches it through this
    // member for the length of the call.
    mWheelInertial = wheel.isInertial;
    KXParameterControlWidget::mouseWheelMove (e, wheel);
    mWheelInertial = false;
}

void KXMultiFrameControl::nudgeNormalisedValue (float delta)
{
    if (getDisplayResolution() != 1.0 || mStyle == nullptr)
    {
        KXParameterControlWidget::nudgeNormalisedValue (delta);
        return;
    }

    // Whole steps: one frame per notch, however fast the wheel turns.
    const double now = juce::Time::getMillisecondCounterHiRes();
    // Momentum events and those within 100 ms of the last step are dropped, or one flick would run
    // through many frames.
    if (mWheelInertial || delta == 0.0f || now - mLastWheelStep < 100.0)
        return;
    // 5 frames give a step of 0.25; a single frame gives 0 and stays put.
    const double step = mStyle->frameCount > 1 ? 1.0 / (mStyle->frameCount - 1) : 0.0;
    setNormalisedValue (getPosition() + (delta > 0.0f ? step : -step), true);
    mLastWheelStep = now;
}
