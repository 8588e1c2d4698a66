/*
 * Paints a level meter and decides when it needs painting again. setBounds() picks the orientation
 * and prepares a colour strip plus per-row colours for use when there is no strip. paint() takes a
 * snapshot of the levels, updates glow, over counts and holds, draws by orientation, and finally
 * releases expired holds, writing zeros into the caller's record too. needsRepaint() compares new
 * levels and the current holds with what the last paint stored.
 */
#include "displays/meters/KXMeterRenderer.h"

#include "widgets/drawing/KXMeterScales.h"

#include <cmath>

KXMeterRenderer::KXMeterRenderer (const juce::Rectangle<int>& area, bool suppressOverRegion)
    : mSuppressOverRegion (suppressOverRegion)
{
    // An unlikely level, so that the first needsRepaint() sees a difference even when the meter is
    // silent.
    mShown.level = 1000.0f;
    mBounds = { -1, -1, -1, -1 }; // so the first setBounds always builds
    setBounds (area);
}

void KXMeterRenderer::setBounds (const juce::Rectangle<int>& area)
{
    if (area == mBounds)
        return;
    mBounds = mArea = area;
    // A square area counts as horizontal. This must be settled before the strip is built, since
    // length() depends on it.
    mVertical = area.getHeight() > area.getWidth();
    rebuildStrip();
    buildRowColours (mVertical ? area.getWidth() : area.getHeight());
}

// The strip has these limits baked in, so new zones show in it only after rebuildStrip();
// setBounds() with an unchanged rectangle returns early. The same goes for new zone colours and a
// new range.
void KXMeterRenderer::setZones (double low, double mid, double high)
{
    mZoneLow = low;
    mZoneMid = mid;
    mZoneHigh = high;
}

void KXMeterRenderer::setZoneColours (juce::Colour low, juce::Colour mid, juce::Colour high)
{
    mColourLow = low;
    mColourMid = mid;
    mColourHigh = high;
}

//==============================================================================
void KXMeterRenderer::buildRowColours (int thickness)
{
    mRowColours1.clear();
    mRowColours2.clear();
    if (! mVertical && thickness == 0)
        return;
    if (thickness < 0)
        thickness = 1;
    for (int i = 1; i <= thickness; ++i)
    {
        // Half a sine wave across the thickness makes the bar look round: three rows get the
        // factors 0.70, 0.99 and 0.70.
        const float factor = (float) (std::sin (i * juce::MathConstants<double>::pi / (thickness + 1)) * 0.99);
        mRowColours1.push_back (mRowBaseColour.withMultipliedBrightness (factor));
        mRowColours2.push_back (mMarkerColour.withMultipliedBrightness (factor));
    }
}

juce::Image KXMeterRenderer::renderStrip() const
{
    const int L = length();
    const int thickness = mVertical ? mArea.getWidth() : mArea.getHeight();
    if (L <= 0 || thickness <= 0)
        return {};

    juce::Image strip (juce::Image::RGB, mVertical ? thickness : L, mVertical ? L : thickness, true);
    std::vector<float> shade ((size_t) thickness);
    // The square root flattens the sine, so the edges stay brighter than in the row colours: 0.84,
    // 1 and 0.84 for three rows.
    for (int i = 0; i < thickness; ++i)
        shade[(size_t) i] = std::sqrt ((float) std::sin ((i + 1.0) / (thickness + 1.0) * juce::MathConstants<double>::pi));

    // With the default range and zones, 100 pixels give b1 = 24, b2 = 51 and b3 = 93: plain low
    // colour, two blends, then plain high colour.
    const int b1 = offset ((float) mZoneLow), b2 = offset ((float) mZoneMid), b3 = offset ((float) mZoneHigh);
    juce::Image::BitmapData data (strip, juce::Image::BitmapData::writeOnly);

    for (int t = 0; t < L; ++t)
    {
        juce::Colour base = mColourHigh;
        if (t < b1)
            base = mColourLow;
        else if (t < b2)
            base = mColourLow.interpolatedWith (mColourMid, (float) (t - b1) / (float) (b2 - b1));
        else if (t < b3)
            base = mColourMid.interpolatedWith (mColourHigh, (float) (t - b2) / (float) (b3 - b2));

        // Every fourth pixel along the length is 15% darker, which gives the bar fine ridges.
        const float f = (t % 4 == 0) ? 0.85f : 1.0f;
        for (int i = 0; i < thickness; ++i)
        {
            const auto c = base.withMultipliedBrightness (shade[(size_t) i] * f);
            // A vertical strip's t = 0 lands one row below the image: it is not drawn, so the
            // top row stays black.
            const int px = mVertical ? i : t, py = mVertical ? L - t : i;
            if (px < data.width && py < data.height)
                data.setPixelColour (px, py, c);
        }
    }
    return strip;
}

void KXMeterRenderer::rebuildStrip()
{
    const int L = length();
    const int thickness = mVertical ? mArea.getWidth() : mArea.getHeight();
    if (L <= 0 || thickness <= 0)
    {
        mStrip = {};
        return;
    }

    // The key names everything renderStrip() reads. Anything new that affects the strip must join
    // it, or meters that differ would share one cached image.
    const auto key = juce::String (mVertical ? "V" : "H") + "|" + juce::String (mArea.getWidth()) + "|"
                     + juce::String (mArea.getHeight()) + "|" + juce::String (mZoneLow) + "|" + juce::String (mZoneMid) + "|"
                     + juce::String (mZoneHigh) + "|" + juce::String ((int) mMapping.logRange) + "|"
                     + juce::String (mMapping.rangeBottom) + "|" + juce::String (mMapping.rangeTop) + "|"
                     + juce::String (mMapping.curveFactor) + "|" + mColourLow.toString() + mColourMid.toString()
                     + mColourHigh.toString();
    const auto hash = (juce::int64) key.hashCode64();

    // Vertical strips are shared through the image cache; horizontal ones are rendered anew on
    // each rebuild.
    if (mVertical)
    {
        auto cached = juce::ImageCache::getFromHashCode (hash);
        if (cached.isValid())
        {
            mStrip = cached;
            return;
        }
    }

    mStrip = renderStrip();
    if (mVertical && mStrip.isValid())
        juce::ImageCache::addImageToCache (mStrip, hash);
}

//==============================================================================
uint32_t KXMeterRenderer::nowTicks() const
{
    const double ticks = std::floor (KXDisplayClock::read (mClock) * 60.0);
    // Going through int64_t lets the count wrap at 32 bits; a direct cast of a double too large
    // for uint32_t would be undefined.
    return (uint32_t) (int64_t) ticks;
}

float KXMeterRenderer::levelToPosition (float level) const
{
    const int p = offset (level);
    // Vertical positions count up from the bottom edge: with y = 10, height 100 and offset 93 the
    // result is 17.
    return (float) (mVertical ? mArea.getY() + mArea.getHeight() - p : mArea.getX() + p);
}

float KXMeterRenderer::positionToLevel (float pixel) const
{
    const double d = mVertical ? (double) mArea.getY() + mArea.getHeight() - pixel : (double) pixel - mArea.getX();
    return mMapping.levelAt (d, length());
}

void KXMeterRenderer::clearHolds()
{
    // needsRepaint() notices the cleared holds because they no longer match the shown ones.
    mHold1 = mHold2 = 0.0f;
    mOverCount = mOverCount2 = 0;
}

//==============================================================================
void KXMeterRenderer::paint (juce::Graphics& g, KXMeterLevels& levels)
{
    // The snapshot is taken before the release below zeroes the caller's peaks, so the next
    // needsRepaint() can see that change.
    mShown = levels;
    mDirty = false;

    if (mArea.getWidth() <= 0 || mArea.getHeight() <= 0)
        return;

    // The glow fades per paint, not per second: 1.0, 0.8, 0.64 and so on, until a level above full
    // scale sets it back to 1.
    mGlow *= mGlowDecay;
    if (! mInvertedMode && levels.level > kFullScale)
        mGlow = 1.0f;

    // The highest counts are kept here until clearHolds(); the release below resets just the
    // caller's counts.
    mOverCount = std::max (mOverCount, levels.overCount);
    mOverCount2 = std::max (mOverCount2, levels.overCount2);

    const uint32_t now = nowTicks();
    // Both holds share one time stamp, so a rise in either extends the life of both.
    auto hold = [&] (float& held, float value) {
        if (value > held)
        {
            held = value;
            mHoldStamp = now;
        }
    };
    hold (mHold2, levels.peak2);
    hold (mHold2, levels.level2);
    hold (mHold1, levels.peak);
    hold (mHold1, levels.level);

    if (mVertical)
        drawVertical (g, levels.level2, levels.level, mHold1);
    else
        drawHorizontal (g, levels.level2, levels.level, mHold1);
    // Stored before the release, so that released holds differ from the shown ones and cause
    // another paint.
    mShownHold1 = mHold1;
    mShownHold2 = mHold2;

    // Unsigned subtraction stays right when the tick count wraps. 120 ticks are exactly 2 seconds
    // and still hold; 121 release.
    if ((double) (uint32_t) (now - mHoldStamp) / 60.0 > kHoldTime)
    {
        mHold1 = mHold2 = 0.0f;
        levels.peak = levels.peak2 = 0.0f;
        levels.holdWord = 0;
        levels.overCount2 = 0;
        levels.overCount = 0;
        mHoldStamp = now;
    }
}

void KXMeterRenderer::fillRows (juce::Graphics& g, const std::vector<juce::Colour>& colours, int from, int to) const
{
    // Horizontal meters: rows of the thickness from x = from to to; vertical: columns from
    // y = from to to.
    if (to <= from)
        return;
    for (size_t j = 0; j < colours.size(); ++j)
    {
        g.setColour (colours[j]);
        if (mVertical)
            g.fillRect (mArea.getX() + (int) j, from, 1, to - from);
        else
            g.fillRect (from, mArea.getY() + (int) j, to - from, 1);
    }
}

// Here a is level2, where the bar ends, b is level, where the cap ends, and d is the held peak for
// the marker.
void KXMeterRenderer::drawHorizontal (juce::Graphics& g, float a, float b, float d) const
{
    const int x = mArea.getX(), y = mArea.getY(), h = mArea.getHeight(), L = length();

    g.setColour (juce::Colour ((juce::uint8) (mGlow * 255.0f), 0, 0));
    g.fillRect (x, y, L, h);

    if (! mSuppressOverRegion && mOverCount != 0)
    {
        // On the default range a 100-pixel meter has full scale at pixel 93, so the last 7 pixels
        // turn red.
        const int o = x + offset (kFullScale);
        g.setColour (juce::Colour (0xFFFF0000));
        g.fillRect (o, y, x + L - o, h);
    }

    if (mInvertedMode)
    {
        const int from = x + offset (a), to = x + L;
        if (mStrip.isValid())
        {
            g.setTiledImageFill (mStrip, 1, y, 1.0f);
            g.fillRect (from, y, to - from, h);
        }
        else
        {
            fillRows (g, mRowColours1, from, to);
        }
        return;
    }

    const int barEnd = x + offset (a);
    const int level = x + offset (b);
    if (mStrip.isValid())
    {
        g.setTiledImageFill (mStrip, 1, y, 1.0f);
        g.fillRect (x, y, barEnd - x, h);
        // The cap covers the last 4 pixels up to the level, but never starts before the meter: a
        // level 2 pixels in gets a cap of 2.
        const int capStart = std::max (x, level - (int) mCapWidth);
        g.fillRect (capStart, y, level - capStart, h);
    }
    else
    {
        fillRows (g, mRowColours1, x, barEnd);
        // Without a strip the cap fills the stretch between bar and level, and fillRows() draws
        // nothing if the level is not beyond the bar.
        fillRows (g, mRowColours2, barEnd, level);
    }

    drawMarker (g, x + offset (d) + 1);
}

// Mirrors drawHorizontal() with a, b and d in the same roles; offsets are subtracted from the
// bottom edge because y grows downwards.
void KXMeterRenderer::drawVertical (juce::Graphics& g, float a, float b, float d) const
{
    const int x = mArea.getX(), y = mArea.getY(), w = mArea.getWidth(), h = mArea.getHeight(), L = length();
    const int bottom = y + h;

    g.setColour (juce::Colour ((juce::uint8) (mGlow * 255.0f), 0, 0));
    g.fillRect (x, y, w, L);

    if (! mSuppressOverRegion && mOverCount != 0)
    {
        const int o = bottom - offset (kFullScale);
        g.setColour (juce::Colour (0xFFFF0000));
        g.fillRect (x, y, w, o - y);
    }

    if (mInvertedMode)
    {
        const int to = bottom - 1 - offset (a);
        if (mStrip.isValid())
        {
            g.setTiledImageFill (mStrip, 1, mBounds.getY() + 2, 1.0f);
            g.fillRect (x, y, w, to - y);
        }
        else
        {
            fillRows (g, mRowColours1, y, to);
        }
        return;
    }

    const int barTop = bottom - offset (a);
    const int capTop = bottom - 1 - offset (b);
    if (mStrip.isValid())
    {
        g.setTiledImageFill (mStrip, 1, mBounds.getY() + 2, 1.0f);
        g.fillRect (x, barTop, w, bottom - barTop);
        // The height is cut at the bottom edge: offset 0 leaves one row of cap, offset 3 or more
        // the full four.
        g.fillRect (x, capTop, w, std::min ((int) mCapWidth, bottom - capTop));
    }
    else
    {
        fillRows (g, mRowColours1, barTop, bottom);
        fillRows (g, mRowColours2, capTop, barTop);
    }

    drawMarker (g, bottom - 1 - offset (d));
}

// Draws the marker line at q with silver on one side and grey on the other, for a raised look
// three pixels across.
void KXMeterRenderer::drawMarker (juce::Graphics& g, int q) const
{
    const auto& grey = KXMeterScales::getMidGrey();
    const auto& silver = KXMeterScales::getSilver();
    const int x = mArea.getX(), y = mArea.getY(), w = mArea.getWidth(), h = mArea.getHeight();

    if (! mVertical)
    {
        g.setColour (grey);
        g.fillRect (q + 1, y + 1, 1, h - 1);
        g.fillRect (q - 1, y + h - 1, 2, 1);
        g.setColour (mMarkerColour);
        g.fillRect (q, y + 1, 1, h - 2);
        g.setColour (silver);
        g.fillRect (q - 1, y, 1, h - 1);
        g.fillRect (q - 1, y, 3, 1);
        return;
    }

    g.setColour (mMarkerColour);
    g.fillRect (x + 1, q, w - 2, 1);
    g.setColour (silver);
    g.fillRect (x + 1, q - 1, w - 1, 1);
    g.fillRect (x, q - 1, 1, 3);
    g.setColour (grey);
    g.fillRect (x + 1, q + 1, w - 1, 1);
    g.fillRect (x + w - 1, q, 1, 1);
}

//==============================================================================
bool KXMeterRenderer::needsRepaint (const KXMeterLevels& levels) const
{
    if (mDirty)
        return true;

    auto changed = [this] (float shown, float now) {
        // Changes that stay at or below the floor are ignored: with a floor of 0.001, going from
        // 0.0002 to 0.0005 is no change, but 0.0005 to 0.002 is.
        return shown != now && (shown > mRepaintFloor || now > mRepaintFloor);
    };
    if (changed (mShown.level, levels.level))
        return true;
    if (mInvertedMode)
        return false;
    if (changed (mShown.level2, levels.level2) || changed (mShown.aux, levels.aux) || changed (mShown.peak, levels.peak)
        || changed (mShown.peak2, levels.peak2))
        return true;
    if (levels.overCount != mShown.overCount || levels.overCount2 != mShown.overCount2 || levels.auxOffset != mShown.auxOffset)
        return true;
    // Catches holds that were released or cleared after the last drawing, even if the incoming
    // levels stand still.
    return mHold1 != mShownHold1 || mHold2 != mShownHold2;
}
