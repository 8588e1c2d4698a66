/*
 * Shows a level record as a bar meter and, when slot 0 is bound, lets the user set a threshold on
 * it. The idle tick copies the source into the record and repaints if the renderer asks for it;
 * paint draws bevel, bars and thumb in that order. Thumb position and mouse position are both
 * converted through the renderer's level mapping, so they agree with the bars. The renderer is
 * created on first need and afterwards only moved and reconfigured. Parameter changes from drags,
 * the wheel and the range menu all pass through setParameterValueAt, which keeps the cached values
 * and the picture in step.
 */
#include "displays/meters/KXMeterWidget.h"

#include "core/model/QRAAuxEntryState.h"

#include <cmath>

namespace
{
const juce::Colour& bevelHighlight()
{
    static const juce::Colour c = juce::Colour::fromFloatRGBA (1.0f, 1.0f, 1.0f, 0.1f);
    return c;
}

const juce::Colour& bevelShadow()
{
    static const juce::Colour c = juce::Colour::fromFloatRGBA (0.0f, 0.0f, 0.0f, 0.2f);
    return c;
}

// The pointer and the line under it are centred on x = 43, half the width of 86, because
// placeThumb puts the middle of the thumb on the threshold. Artwork moved sideways would point at
// the wrong level.
juce::Image drawThumbPicture()
{
    // A pointer under a grip: the tip marks the threshold on the meter below it.
    juce::Image image (juce::Image::ARGB, 86, 160, true);
    juce::Graphics g (image);
    const juce::Rectangle<float> grip (13.0f, 4.0f, 60.0f, 34.0f);
    g.setColour (juce::Colour (0xFF2A2D31));
    g.fillRoundedRectangle (grip, 7.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFFE8EAEC), grip.getX(), grip.getY(), juce::Colour (0xFF9EA3A8),
                                             grip.getX(), grip.getBottom(), false));
    g.fillRoundedRectangle (grip.reduced (2.0f), 6.0f);
    g.setColour (juce::Colour (0xFF50555B));
    for (int i = 0; i < 3; ++i)
        g.fillRect (31.0f + (float) i * 10.0f, 12.0f, 3.0f, 18.0f);

    juce::Path pointer;
    pointer.addTriangle (30.0f, 38.0f, 56.0f, 38.0f, 43.0f, 60.0f);
    g.setColour (juce::Colour (0xFFE0E2E4));
    g.fillPath (pointer);
    g.setColour (juce::Colour (0xFFFFFFFF).withAlpha (0.8f));
    g.fillRect (42.0f, 60.0f, 2.0f, 96.0f);
    return image;
}
} // namespace

const juce::Image& KXMeterWidget::getThumbPicture()
{
    static const juce::Image picture = drawThumbPicture();
    return picture;
}

KXMeterWidget::KXMeterWidget (KXMeterLevels* levels, bool suppressOverRegion) : mLevels (levels), mSuppressOverRegion (suppressOverRegion)
{
    mNumParameterSlots = 2;
    bevelHighlight();
    bevelShadow();
    if (mLevels == nullptr)
    {
        mOwnedLevels = std::make_unique<KXMeterLevels>();
        mLevels = mOwnedLevels.get();
    }
    // A record supplied by the caller is zeroed too, so values written to it before construction
    // are lost.
    mLevels->peak = mLevels->peak2 = mLevels->level = mLevels->level2 = mLevels->aux = 0.0f;
    mLevels->overCount = 0;
    setBufferedToImage (false);
}

KXMeterWidget::~KXMeterWidget() { stopTimer(); }

//==============================================================================
void KXMeterWidget::createRenderer()
{
    if (mRenderer != nullptr)
        return;
    const auto b = getLocalBounds();
    // Local coordinates: one pixel is left free on each side for the bevel, plus the room the
    // thumb takes. The std::min calls keep width and height from going negative while the widget
    // has no size yet.
    const juce::Rectangle<int> area (b.getX() + mThumbHalfWidth + 1, b.getY() + mThumbTop + 1,
                                     b.getWidth() - std::min (b.getWidth(), mThumbHalfWidth + 2),
                                     b.getHeight() - std::min (b.getHeight(), mThumbOverhang + 2));
    mRenderer = std::make_unique<KXMeterRenderer> (area, mSuppressOverRegion);
    // The zone limits are amplitudes, hence the division by 20: -60 dB becomes 0.001. The
    // threshold below uses 10 instead, as it is a power.
    mRenderer->setZones (std::pow (10.0, mLowZoneDb / 20.0), std::pow (10.0, mMidZoneDb / 20.0), std::pow (10.0, mHighZoneDb / 20.0));
    mRenderer->setRange (KXMeterRanges::get (mRangeIndex));
    mRenderer->rebuildStrip();
}

// Without a renderer nothing is lost, since createRenderer reads mRangeIndex itself.
void KXMeterWidget::applyRange()
{
    if (mRenderer != nullptr)
    {
        mRenderer->setRange (KXMeterRanges::get (mRangeIndex));
        mRenderer->rebuildStrip();
    }
}

void KXMeterWidget::setMeterStyle (bool on, bool recolour, juce::Colour colour)
{
    // Created here if need be, so that a style chosen before the first layout has a renderer to go
    // to; later calls keep that same object.
    createRenderer();
    if (on)
    {
        if (recolour)
            mRenderer->setZoneColours (colour, colour, colour);
        mRenderer->rebuildStrip();
    }
    mRenderer->setInvertedMode (on);
    mInvertedStyle = on;
}

void KXMeterWidget::placeThumb()
{
    if (mRenderer != nullptr)
        mThumbX = (int) (mRenderer->levelToPosition (mThresholdPower) - mThumbCentre);
}

//==============================================================================
void KXMeterWidget::setWidgetBounds (int x, int y, int w, int h)
{
    // Comes before the early return, so a renderer exists after any call, even one with unchanged
    // bounds.
    createRenderer();
    if (x == mLastX && y == mLastY && w == mLastW && h == mLastH)
        return;

    mLastX = x;
    mLastY = y;
    mLastW = w;
    mLastH = h;
    mThumbTop = mThumbOverhang = mThumbHalfWidth = 0;

    int height = h;
    if (getParameterIndex (0) != -1)
    {
        mHasThumb = true;
        // The thumb picture is drawn for a meter 93 pixels high and scales with it. For h = 31, s
        // is 1/3: the thumb is 28 wide and 53 high, starts 8 above the meter, and the widget
        // becomes 22 taller than the meter.
        const double s = h / 93.0;
        const double tw = 86.0 * s;
        const int th = (int) std::round (160.0 * s);
        mThumbX = mThumbY = 0;
        mThumbW = (int) tw;
        mThumbH = th;
        mThumbCentre = std::round (tw * 0.5);
        mThumbImage = {};
        if (mThumbW > 0 && th > 0)
        {
            mThumbImage = juce::Image (juce::Image::ARGB, mThumbW, th, true);
            juce::Graphics g (mThumbImage);
            g.drawImage (getThumbPicture(), juce::Rectangle<float> (0.0f, 0.0f, (float) mThumbW, (float) th));
        }
        mThumbTop = (int) std::round (s * 24.0);
        mThumbOverhang = th - h;
        mThumbHalfWidth = (int) mThumbCentre;
        placeThumb();
        height = th;
    }

    if (mRenderer != nullptr)
        mRenderer->setBounds ({ mThumbHalfWidth + 1, mThumbTop + 1, w - 2, h - 2 });

    // The widget grows to the left and in height to hold the thumb, while its right edge stays at
    // x + w. The thumb offsets must be final by now, because a change of size makes JUCE call
    // resized, which reads them.
    setBounds (x - mThumbHalfWidth, y - mThumbTop, w + mThumbHalfWidth, height);
}

void KXMeterWidget::resized()
{
    if (mRenderer == nullptr)
        return;
    // The one-pixel inset is dropped only for a flush meter without a bevel, whose bars then fill
    // the whole meter area.
    if (mDrawBevel || ! mFlush)
        mRenderer->setBounds ({ mThumbHalfWidth + 1, mThumbTop + 1, mLastW - 2, mLastH - 2 });
    else
        mRenderer->setBounds ({ mThumbHalfWidth, mThumbTop, mLastW, mLastH });
    mRenderer->invalidate();
}

void KXMeterWidget::paint (juce::Graphics& g)
{
    if (mDrawBevel)
    {
        // The half-pixel offsets put the one-pixel lines on pixel centres, which keeps them sharp.
        // Taking mThumbOverhang off the height leaves the meter's own height, so the bevel does
        // not run around the thumb.
        const float l = (float) mThumbHalfWidth + 0.5f, t = (float) mThumbTop + 0.5f;
        const float r = l + (float) (getWidth() - mThumbHalfWidth - 1);
        const float b = t + (float) (getHeight() - mThumbOverhang - 1);
        g.setColour (bevelHighlight());
        g.drawLine (r, t, r, b);
        g.drawLine (l, b, r, b);
        g.setColour (bevelShadow());
        g.drawLine (l, t, r, t);
        g.drawLine (l, t, l, b);
    }
    else if (isOpaque())
    {
        g.fillAll (juce::Colour (0xFF000000));
    }

    createRenderer();
    mRenderer->paint (g, *mLevels);

    if (mHasThumb && mThumbImage.isValid())
    {
        // Placed afresh at each paint because the renderer may have moved since: setWidgetBounds
        // places the thumb before it gives the renderer its new bounds.
        placeThumb();
        g.drawImageAt (mThumbImage, mThumbX, mThumbY);
    }
}

//==============================================================================
void KXMeterWidget::setParameterValueAt (int slot, double value, bool notify)
{
    if (slot == 0)
    {
        mThresholdDb = value;
        // Kept as a power for levelToPosition: -20 dB becomes 0.01. mouseDrag makes the reverse
        // conversion, so the two must change together.
        mThresholdPower = (float) std::pow (10.0, value / 10.0);
        placeThumb();
        repaint();
    }
    else if (slot == 1)
    {
        mRangeIndex = KXMeterRanges::indexOf (value);
        applyRange();
        repaint();
    }
    KXWidget::setParameterValueAt (slot, value, notify);
}

// Only slot 0 has a source. The pointer is kept without ownership and read on each tick, so it
// must stay valid until it is replaced, with null if need be.
void KXMeterWidget::setMeterSource (int slot, const QRAAuxEntryState* source)
{
    if (slot == 0)
        mSource = source;
}

void KXMeterWidget::updateFromParameter()
{
    if (mSource != nullptr && mLevels != nullptr)
    {
        mLevels->copyFrom (*mSource);
        // Counts once per tick for as long as the source is at or above full scale (1.0), so a
        // long over adds many counts.
        if (! mInvertedStyle && (mSource->peak >= 1.0f || mSource->level >= 1.0f))
            ++mLevels->overCount;
    }
    if (mRenderer != nullptr && mRenderer->needsRepaint (*mLevels))
        repaint();
}

void KXMeterWidget::clearHoldsAndLevels()
{
    mLevels->clear();
    if (mRenderer != nullptr)
        mRenderer->clearHolds();
    repaint();
}

void KXMeterWidget::resetState() { clearHoldsAndLevels(); }

//==============================================================================
void KXMeterWidget::mouseDown (const juce::MouseEvent& e)
{
    mDragging = false;

    // The order decides who gets the click: the range menu first, then the thumb, then clearing. A
    // right click with slot 1 unbound is treated like any other click.
    if (getParameterIndex (1) != -1 && e.mods.isRightButtonDown())
    {
        showRangeMenu();
        return;
    }

    if (mHasThumb && getThumbBounds().contains (e.getPosition()))
    {
        beginParameterGesture (0);
        mDragging = true;
        return;
    }

    clearHoldsAndLevels();
    const auto& handler = e.mods.isAltDown() ? mAltClickHandler : mClickHandler;
    if (handler)
        handler();
}

void KXMeterWidget::showRangeMenu()
{
    KXNativePopupMenu menu (this);
    for (int i = 0; i < KXMeterRanges::kCount; ++i)
    {
        menu.addItem (i + 1, KXMeterRanges::getMenuText (i), true, i == mRangeIndex);
        menu.setLastItemHelpText (KXMeterRanges::getHelpText (i));
    }
    // The widget may be deleted while the menu is open, so no member may be touched after show
    // until this pointer has been checked.
    const SafePointer<KXMeterWidget> alive (this);
    const int id = menu.show (mRangeIndex + 1);
    // Item ids are the range index plus one; an id outside 1 to kCount leaves the range as it was.
    if (alive == nullptr || id < 1 || id > KXMeterRanges::kCount)
        return;
    mRangeIndex = id - 1;
    setParameterValueAt (1, mRangeIndex, true);
    applyRange();
}

void KXMeterWidget::mouseDrag (const juce::MouseEvent& e)
{
    if (! mDragging || mRenderer == nullptr)
        return;
    const float p = mRenderer->positionToLevel ((float) e.x);
    // Zero, negative and NaN powers take the -60 dB floor, as log10 has no usable result for them.
    // A power of 0.01 gives -20 dB.
    double db = p > 0.0f ? 10.0 * std::log10 (p) : -60.0;
    db = std::isnan (db) ? -60.0 : juce::jlimit (-60.0, 0.0, db);
    setParameterValueAt (0, db, true);
}

void KXMeterWidget::mouseUp (const juce::MouseEvent&)
{
    if (mDragging)
        endParameterGesture (0);
    mDragging = false;
}

void KXMeterWidget::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! shouldConsumeMouseWheel (e, wheel) || ! mHasThumb)
        return;
    // Only the first step of a wheel movement opens a gesture. Later steps find the touch count
    // above zero and just restart the timer that will close it.
    if (getWidgetTouchCount() == 0)
        beginParameterGesture (0);

    const double sign = wheel.isReversed ? -1.0 : 1.0;
    double delta = sign * wheel.deltaY - sign * wheel.deltaX;
    // A deltaY of 0.5 moves the threshold by 0.5 * 5 * 0.1 = 0.25 dB, or by 0.05 dB with Ctrl held
    // for fine steps.
    if (! e.mods.isCtrlDown())
        delta *= 5.0;
    delta *= 0.1;

    setParameterValueAt (0, juce::jlimit (-60.0, 0.0, mThresholdDb + delta), true);
    startTimer (kWheelGestureMs);
}

// Closes gestures until the touch count is zero, so that the next wheel step begins a new one.
// JUCE timers repeat, hence the stop.
void KXMeterWidget::timerCallback()
{
    while (getWidgetTouchCount() > 0)
        endParameterGesture (0);
    stopTimer();
}
