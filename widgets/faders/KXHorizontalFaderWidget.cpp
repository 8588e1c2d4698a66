/*
 * Draws a horizontal bar fader and turns drags into position changes, with two on/off flags
 * carried in extra parameter slots. Flag changes, whether from a click here or from outside, go
 * through setParameterValueAt(), which updates the local copy before passing the value to the base
 * class. The glass bar takes its colour from the flags, while the flat bar uses the parameter
 * indicator's colour or white.
 */
#include "widgets/faders/KXHorizontalFaderWidget.h"

#include "widgets/drawing/KXDrawingFunctions.h"
#include "widgets/theme/KXTheme.h"

KXHorizontalFaderWidget::KXHorizontalFaderWidget()
{
    mNumParameterSlots = 3;
    setTaperShape (3.0);
    setTaper (4);
    setWheelAxes (true, true);
}

KXHorizontalFaderWidget::~KXHorizontalFaderWidget() = default;

void KXHorizontalFaderWidget::setShowHighlight (bool show)
{
    if (show == mShowHighlight)
        return;
    mShowHighlight = show;
    repaint();
}

void KXHorizontalFaderWidget::setBarStyle (bool barStyle)
{
    if (barStyle == mBarStyle)
        return;
    mBarStyle = barStyle;
    repaint();
}

juce::Colour KXHorizontalFaderWidget::getBarColour() const
{
    // Flag A is tested first, so with both flags set the bar is blue.
    if (mShowHighlight && mHighlightA)
        return juce::Colour (0xff0000ff);
    if (mShowHighlight && mHighlightB)
        return juce::Colour (0xffffff00);
    return KXTheme::getInstance().getColour (7);
}

void KXHorizontalFaderWidget::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds();
    if (! mBarStyle)
    {
        drawGlassFaderBar (g, bounds, getPosition(), getBarColour());
        return;
    }
    const auto colour = isParameterIndicatorShown (0) ? getIndicatorColour (getParameterIndicatorCode (0)) : juce::Colour (0xffffffff);
    // The constructor sets taper 4, so the bipolar bar appears only once the taper has been set to
    // 0.
    if (getTaper() == 0)
        drawBipolarFaderBar (g, bounds, getPosition(), colour);
    else
        drawFaderBar (g, bounds, getPosition(), colour);
}

void KXHorizontalFaderWidget::setParameterValueAt (int slot, double value, bool notify)
{
    auto setFlag = [this] (bool& flag, bool on) {
        if (flag != on)
        {
            flag = on;
            repaint();
        }
    };
    if (slot == 1)
        setFlag (mHighlightA, value != 0.0);
    else if (slot == 2)
        setFlag (mHighlightB, value != 0.0);
    // Runs for the flag slots as well as the value, so the base class gets each change along with
    // the notify choice.
    KXParameterControlWidget::setParameterValueAt (slot, value, notify);
}

void KXHorizontalFaderWidget::mouseDown (const juce::MouseEvent& e)
{
    if (mShowHighlight && e.mods.isCtrlDown())
    {
        if (e.mods.isAltDown())
            setParameterValueAt (1, mHighlightA ? 0.0 : 1.0, true);
        else
            setParameterValueAt (2, mHighlightB ? 0.0 : 1.0, true);
        // The base class does not see this press. Fine dragging while highlights are shown
        // therefore means pressing Ctrl after the drag has begun.
        return;
    }
    KXParameterControlWidget::mouseDown (e);
}

void KXHorizontalFaderWidget::mouseDrag (const juce::MouseEvent& e)
{
    if (! isEnabled() || ! isDragging())
        return;
    // The factors are per pixel and ignore the widget's width: the full range takes 250 pixels, or
    // 1000 with Ctrl. From 0.5, a distance of 50 gives 0.7 or 0.55.
    const int d = getDragDistance (e);
    if (d != 0)
        setMovedSinceMouseDown (true);
    // A drag event that leaves the position where it is (a move across the fader) sends
    // nothing: the value would differ from the stored one only by the position's rounding.
    const double p = juce::jlimit (0.0, 1.0, mDragStartPosition + d * (e.mods.isCtrlDown() ? mFineDragFactor : mNormalDragFactor));
    if ((float) p != getPosition())
        setNormalisedValue (p, true);
}

juce::Rectangle<int> KXHorizontalFaderWidget::getTextEntryBounds (int)
{
    const int w = getWidth();
    // Both sides come from the width, so a 120 x 20 fader gets a 240 x 120 area starting at (-60,
    // -50).
    return getLocalBounds().withSizeKeepingCentre (2 * w, w);
}
