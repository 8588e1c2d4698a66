/*
 * Draws and drives a vertical fader with a scale beside its slot. Layout turns the widget's size
 * into the cap's scale, the slot's origin and the travel, from which the cap's y, the ticks and
 * the drag distances follow. render() makes the slot and the cap as images at the physical pixel
 * scale, and paint() places them in local pixels for the current position. layOut() has to run
 * before render() and computeTicks(), since both read its results. Position 1 is the top of the
 * travel, 0 the bottom.
 */
#include "widgets/faders/KXFaderWidget.h"

#include "widgets/images/KXResourceImages.h"

#include <cmath>
#include <cstdlib>

namespace
{
/** The cap picture's design size, used when the picture is missing. */
constexpr float kDesignCapWidth = 96.0f, kDesignCapHeight = 168.0f;

/** Picture pixels between the cap picture's edges and its grip. */
constexpr float kCapMargin = 42.0f;

/** Beyond two digits the scale ends; a larger maximum never walks further than its first tick. */
constexpr double kLargestTickStart = 1.0e9;
} // namespace

KXFaderWidget::KXFaderWidget()
    : mCapImage (loadResourceImage ("faderknob.png")),
      mCharacters (juce::Font (10.0f, getDefaultFontStyle()), 1.0f)
{
    setTaperShape (3.0);
    setTaper (4);
    setWheelAxes (false, true);
}

KXFaderWidget::~KXFaderWidget() = default;

//==============================================================================
void KXFaderWidget::resized()
{
    // The layout is redone at once, so hit tests are right before the next paint. The flag stays
    // set because the images are made in paint(), where the pixel scale is known.
    mNeedsLayout = true;
    layOut();
}

void KXFaderWidget::layOut()
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const float kw = mCapImage.isValid() ? (float) mCapImage.getWidth() : kDesignCapWidth;
    const float kh = mCapImage.isValid() ? (float) mCapImage.getHeight() : kDesignCapHeight;

    // The cap's width is a share of the widget's, and its height keeps the picture's proportions.
    // At the design size, width 60 and fraction 0.5 give a scale of 30 / 96 = 0.3125 and a cap of
    // 30 x 52.5.
    mCapScale = w * (mLargeCap ? mLargeCapFraction : mNormalCapFraction) / kw;
    mCapWidth = kw * mCapScale;
    mCapHeight = kh * mCapScale;
    const float half = mCapHeight / 2.0f;

    mEndMargin = (int) (mCapScale * kCapMargin);
    mSlotTop = (int) half;
    mCapHalfHeight = (int) half;
    // What the cap leaves of the height: 200 - 52.5 is stored as 147. Zero or less means there is
    // no room to move, which makes computeTicks() and mouseDrag() return early.
    mTravel = (int) (h - mCapHeight);

    // The large cap ends flush with the right edge; the normal one has its centre one cap width
    // away from it, so a 30 wide cap in a 60 wide fader starts at x = 15.
    const float centre = mLargeCap ? w - mCapWidth / 2.0f : w - mCapWidth;
    mCapX = centre - mCapWidth / 2.0f;
    mSlotCentreX = mCapX + std::round (mCapWidth / 2.0f + 0.5f);

    mCapRect.setX ((int) mCapX);
    mCapRect.setWidth ((int) mCapWidth);
    mCapRect.setHeight ((int) (mCapHeight - 2.0f * (float) mEndMargin));
    // Spans the grip's whole run. In the example the grip is 26 high, so the area starts at 26 -
    // 13 = 13 and is 147 + 26 = 173 high, ending at 186, where the grip also ends at position 0.
    mSlotArea = { (int) (mCapX - 1.0f), mSlotTop - mCapRect.getHeight() / 2, (int) (mCapWidth + 2.0f), mTravel + mCapRect.getHeight() };
    placeCap();
}

void KXFaderWidget::placeCap()
{
    // The y axis points down, so the position is inverted: 0.25 with a travel of 147 puts the
    // picture's top at 110.25.
    mCapY = (1.0f - getPosition()) * (float) mTravel;
    mCapRect.setY ((int) ((float) mEndMargin + mCapY));
}

juce::Rectangle<int> KXFaderWidget::getCapRectangle()
{
    // The position can change without a new layout, so the y is worked out afresh for each caller.
    placeCap();
    return mCapRect;
}

//==============================================================================
std::vector<KXFaderWidget::Tick> KXFaderWidget::computeTicks (int labelHeight, float scale) const
{
    std::vector<Tick> ticks;
    const double mn = getParameterMin (0), mx = getParameterMax (0);
    // An infinite minimum would keep the loop below running without end, and the scale is a
    // divisor there.
    if (mTravel <= 0 || ! std::isfinite (mn) || ! std::isfinite (mx) || scale <= 0.0f)
        return ticks;

    // A maximum of -2 or less would give a negative step and a walk downwards that never ends:
    // the step is half the maximum's size, so such a scale runs from the maximum down too.
    const auto start = (int64_t) juce::jlimit (-kLargestTickStart, kLargestTickStart, mx);
    // A maximum of 12 gives ticks at 12, 6, 0, -6 and so on. Below a size of 2 the half truncates
    // to 0, which would repeat one tick for ever, hence the step of 1.
    int64_t step = (int64_t) (std::abs (mx) / 2.0 < kLargestTickStart ? std::abs (mx) / 2.0 : kLargestTickStart);
    if (step == 0)
        step = 1;

    const int spacing = labelHeight / 2 + 2;
    float lastLabelY = 0.0f;
    int index = 0;
    for (int64_t t = start; (double) t >= mn; t -= step, ++index)
    {
        // Whole local pixels plus half a physical one: at scale 2 a tick at 40 becomes 40.25,
        // which is 80.5 physical pixels, the middle of a row, so the hairline stays sharp.
        const float y = std::trunc ((float) mTravel * (1.0f - (float) valueToPosition ((double) t)) + (float) mSlotTop) + 0.5f / scale;
        Tick tick { (int) t, y, false };
        if (index % 2 == 0)
        {
            // A label of three or more characters ends the scale; its tick is still drawn.
            if (juce::String (std::abs (t)).length() > 2)
            {
                ticks.push_back (tick);
                break;
            }
            // Only even ticks are candidates for a label. One too close to the last label drawn
            // keeps its tick but loses its text, and lastLabelY stays put, so the gap is measured
            // between visible labels.
            if (index == 0 || y - lastLabelY >= (float) spacing)
            {
                tick.labelled = true;
                lastLabelY = y;
            }
        }
        ticks.push_back (tick);
    }
    return ticks;
}

juce::Font KXFaderWidget::makeScaleFont() const
{
    const float w = (float) getWidth();
    return juce::Font (mLargeCap ? w * 28.0f / 90.0f : w * 15.0f / 90.0f, getDefaultFontStyle());
}

juce::String KXFaderWidget::getSlotCacheKey (float s) const
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const float fraction = mLargeCap ? mLargeCapFraction : mNormalCapFraction;
    // The range is part of the key: faders of one size and name but different ranges have
    // different scales.
    return "fb" + juce::String ((int) (w * s)) + juce::String ((int) (h * s)) + juce::String ((int) s)
           + juce::String ((int) (fraction * 1000.0f)) + getContrastColourMedium().toString() + getName()
           + juce::String (getParameterMin (0)) + "/" + juce::String (getParameterMax (0));
}

void KXFaderWidget::render (float s)
{
    mRenderedScale = s;
    const int w = getWidth(), h = getHeight();
    // Emptied first, so that an early return leaves invalid images, which paint() skips, and not
    // ones of an earlier size.
    mRenderedCap = {};
    mRenderedSlot = {};
    if (w <= 0 || h <= 0)
        return;

    if (mCapImage.isValid())
    {
        const int cw = (int) ((float) mCapImage.getWidth() * mCapScale * s);
        const int ch = (int) ((float) mCapImage.getHeight() * mCapScale * s);
        if (cw > 0 && ch > 0)
        {
            mRenderedCap = juce::Image (juce::Image::ARGB, cw, ch, true);
            juce::Graphics g (mRenderedCap);
            g.drawImage (mCapImage, 0, 0, cw, ch, 0, 0, mCapImage.getWidth(), mCapImage.getHeight());
        }
    }

    mSlotKey = getSlotCacheKey (s);
    const auto hash = mSlotKey.hashCode64();
    // Faders with the same key share one slot image, so it must not be drawn on once it is in the
    // cache. Anything new that changes the slot's look has to go into the key too.
    mRenderedSlot = juce::ImageCache::getFromHashCode (hash);
    if (mRenderedSlot.isValid())
        return;

    const int sw = (int) ((float) w * s), sh = (int) ((float) h * s);
    if (sw <= 0 || sh <= 0)
        return;
    mRenderedSlot = juce::Image (juce::Image::ARGB, sw, sh, true);
    {
        // The inner block ends the drawing context before the image is shared.
        juce::Graphics g (mRenderedSlot);
        g.addTransform (juce::AffineTransform::scale (s));
        drawSlot (g, s);
    }
    juce::ImageCache::addImageToCache (mRenderedSlot, hash);
}

void KXFaderWidget::drawSlot (juce::Graphics& g, float s)
{
    const float w = (float) getWidth();
    const float cx = mSlotCentreX, top = (float) mSlotTop, travel = (float) mTravel;
    const auto medium = getContrastColourMedium();

    g.setColour (mSlotColour);
    g.drawLine (cx, top, cx, top + travel, 2.0f);
    g.setColour (juce::Colour (0x10ffffff));
    g.drawLine (cx - 2.0f, top + travel + 1.0f, cx + 2.0f, top + travel + 1.0f, 2.0f);
    g.drawLine (cx + 2.0f, top - 2.0f, cx + 2.0f, top + travel + 2.0f, 2.0f);
    g.setColour (juce::Colour (0x10000000));
    g.drawLine (cx - 2.0f, top - 1.0f, cx + 2.0f, top - 1.0f, 2.0f);
    g.drawLine (cx - 2.0f, top - 2.0f, cx - 2.0f, top + travel + 2.0f, 2.0f);

    mCharacters.setFontAndScale (makeScaleFont(), s);
    mCharacters.setColour (medium);
    const int lw = mCharacters.getTextWidth ("00");
    const int lh = mCharacters.getHeight();
    const int asc = mCharacters.getAscent();

    // Normally the right-hand ticks stop a label's width short of the edge. With the large cap the
    // slot lies so far right that this end could fall left of the tick's start, so the line then
    // runs to the edge.
    const float right = cx + 6.5f > w - (float) lw - 1.0f ? w : w - (float) lw - 1.0f;
    for (const auto& tick : computeTicks (lh, s))
    {
        g.setColour (medium);
        g.drawLine ((float) lw + 1.0f, tick.y, cx - 6.5f, tick.y, 1.0f / s);
        g.drawLine (cx + 6.5f, tick.y, right, tick.y, 1.0f / s);
        if (tick.labelled)
            mCharacters.drawText (g, juce::String (std::abs (tick.value)), lw, (int) (tick.y + (float) (asc / 4)), juce::Justification::right, 0);
    }

    if (getName().isNotEmpty())
    {
        g.setColour (medium);
        g.setFont (juce::Font (w * 24.0f / 70.0f, getDefaultFontStyle()));
        g.drawText (getName(), juce::Rectangle<float> (0.0f, 0.0f, w, top), juce::Justification::centred, false);
    }
}

void KXFaderWidget::drawLargeCap (juce::Graphics& g)
{
    const auto x = (float) (mCapRect.getX() + 3), y = (float) (mCapRect.getY() + 1);
    // A tiny cap rectangle would give a negative size here, so both sides stop at 0.
    const auto w = (float) juce::jmax (0, mCapRect.getWidth() - 4), h = (float) juce::jmax (0, mCapRect.getHeight() - 4);
    constexpr float corner = 4.0f;
    const juce::Colour base (0xffffffff);

    g.setColour (base.withBrightness (0.0f).withMultipliedAlpha (0.1f));
    g.drawRoundedRectangle (x, y + 1.5f, w, h, corner, 4.0f);
    g.drawRoundedRectangle (x, y + 1.5f, w, h, corner, 2.0f);
    g.drawRoundedRectangle (x, y + 1.0f, w, h, corner, 1.0f);

    juce::ColourGradient body (base.withBrightness (0.8f), 0.0f, y, base.withBrightness (0.3f), 0.0f, y + h, false);
    body.addColour (0.1, base.withBrightness (0.5f));
    body.addColour (0.5, base.withBrightness (0.6f));
    // The stops at 0.5 and 0.51 make a near-hard step in brightness across the middle, where the
    // grip line is drawn.
    body.addColour (0.51, base.withBrightness (0.7f));
    body.addColour (0.9, base.withBrightness (0.9f));
    g.setGradientFill (body);
    g.fillRoundedRectangle (x, y, w, h, corner);

    g.setColour (juce::Colour::greyLevel (0.1f).withMultipliedAlpha (0.5f));
    g.drawRoundedRectangle (x, y, w, h, corner, 1.0f);

    const float gripY = h / 2.0f + y + 0.5f;
    g.setColour (juce::Colour ((juce::uint8) 9, (juce::uint8) 25, (juce::uint8) 38).withMultipliedAlpha (0.5f));
    g.drawLine (x + 1.0f, gripY, x + w - 1.0f, gripY, 2.0f);
    g.drawLine (x + 1.0f, gripY, x + w - 1.0f, gripY, 1.0f);
}

void KXFaderWidget::paint (juce::Graphics& g)
{
    float s = getPhysicalPixelScale (g);
    if (s <= 0.0f)
        s = 1.0f;
    const auto colour = getColour();
    // mRenderedScale starts at 0 and s is positive here, so the first paint takes this branch.
    // Layout comes first because render() uses the cap scale and slot geometry.
    if (mNeedsLayout || s != mRenderedScale || colour != mLastColour)
    {
        mLastColour = colour;
        layOut();
        render (s);
        mNeedsLayout = false;
    }
    else if (getSlotCacheKey (s) != mSlotKey)
    {
        render (s); // the range or name changed since the slot was drawn
    }
    placeCap();

    // The images are in physical pixels, so they are shrunk by 1 / s. The cap's translation is
    // applied after the scaling and therefore stays in local pixels.
    const auto unscale = juce::AffineTransform::scale (1.0f / s);
    if (mRenderedSlot.isValid())
        g.drawImageTransformed (mRenderedSlot, unscale);

    if (mLargeCap)
        drawLargeCap (g);
    else if (mRenderedCap.isValid())
        g.drawImageTransformed (mRenderedCap, unscale.translated (mCapX, mCapY));

    if (isParameterIndicatorShown (0) && mCapImage.isValid())
    {
        g.setColour (getIndicatorColour (getParameterIndicatorCode (0)).withAlpha (0.25f));
        // The last argument uses the picture only as a mask: its shape is filled with the
        // indicator colour at a quarter opacity, over the cap already drawn.
        g.drawImageTransformed (mCapImage, juce::AffineTransform::scale (mCapScale).translated (mCapX, mCapY), true);
    }
}

//==============================================================================
bool KXFaderWidget::hitTest (int x, int y)
{
    // Outside edit mode the labels and the name do not take the mouse; clicks there go to whatever
    // lies behind.
    return isInEditMode() || mSlotArea.contains (x, y);
}

bool KXFaderWidget::isInteractive (const juce::MouseEvent& e)
{
    return isEnabled() && getCapRectangle().contains (e.getMouseDownPosition());
}

void KXFaderWidget::mouseDrag (const juce::MouseEvent& e)
{
    // A fader shorter than its cap has no travel to drag along.
    if (! isEnabled() || ! isDragging() || mTravel <= 0)
        return;
    const int d = mMouseDownPoint.y - e.y;
    if (d != 0)
        setMovedSinceMouseDown (true);
    // The distance is added to the drag's start position, not to the last one, so rounding does
    // not pile up. With a travel of 147, 30 pixels up from 0.5 gives 0.704, or 0.561 with Ctrl.
    const double travel = mTravel;
    // A drag event that leaves the position where it is (a move across the fader) sends
    // nothing: the value would differ from the stored one only by the position's rounding.
    const double p = juce::jlimit (0.0, 1.0, mDragStartPosition + (e.mods.isCtrlDown() ? d * 0.3 / travel : d / travel));
    if ((float) p != getPosition())
        setNormalisedValue (p, true);
}

juce::Rectangle<int> KXFaderWidget::getTextEntryBounds (int)
{
    const auto cap = getCapRectangle();
    const int w = getWidth();
    // Centred on the cap and twice the fader's width, so it reaches past the widget: a cap at x =
    // 15, 30 wide, in a 60 wide fader gives x = -30 and width 120.
    return { (int) ((float) cap.getWidth() / 2.0f + (float) cap.getX() - (float) w),
             (int) ((float) cap.getHeight() / 2.0f + (float) cap.getY() - (float) cap.getHeight() / 2.0f), 2 * w, cap.getHeight() };
}
