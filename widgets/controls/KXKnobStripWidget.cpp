/*
 * Draws a rotary control as one cell of a film-strip image or as its value in text, with an
 * optional ring around it, and decides which clicks belong to it. applyStyle sets the look and
 * ends in setImageIndex, which chooses between film strip and text. computeLayout derives the ring
 * radii and knob centre from the current size and stores them in members, so paint and hitTest
 * call it before they use those. mPosition drives the frame and most ring styles;
 * mSecondaryPosition, fed by the meter, drives two ring styles.
 */
#include "widgets/controls/KXKnobStripWidget.h"

#include "core/model/QRAAuxEntryState.h"
#include "widgets/images/KXResourceImages.h"

#include <cmath>

namespace
{
struct FilmStrip
{
    const char* image; // null: keep the image already loaded
    const char* shadow;
    int frames, columns, rows;
    // Counted in pixels of the unscaled frame: computeLayout multiplies it by the frame's scale,
    // so -24 drawn at half size shifts the knob up by 12.
    int imageOffsetY;
    // False drops the margin to 0 in computeLayout, but only together with a marginScale other
    // than 1.
    bool keepMargin;
    float marginScale;
};

// Entries 0..14 of the film-strip table.
const FilmStrip filmStrips[] = {
    { "knobs_alpha_128.webp", nullptr, 270, 16, 17, 0, true, 1.0f },
    { "knob_array_light.webp", nullptr, 271, 16, 17, 0, true, 1.0f },
    { "knob_array_dark.webp", nullptr, 271, 16, 17, 0, true, 1.0f },
    { nullptr, nullptr, 271, 16, 17, 0, true, 1.0f },
    { "knob_array_brushed.webp", nullptr, 271, 16, 17, 0, true, 1.0f },
    { "knob_array_brushed.webp", nullptr, 271, 16, 17, 0, true, 1.0f },
    { "medium_knob_array_dark.webp", nullptr, 271, 16, 17, 0, true, 1.0f },
    { "medium_knob_array.webp", nullptr, 271, 16, 17, 0, true, 1.0f },
    { "kx_knob_70_black_128.webp", nullptr, 271, 16, 17, 0, false, 1.0f },
    { "kx_knob_70_black_128.webp", nullptr, 271, 16, 17, 0, true, 1.0f },
    { "medium_knob_array.webp", nullptr, 271, 16, 17, 0, true, 1.0f },
    { "tk.webp", nullptr, 270, 24, 12, -24, false, 1.0f },
    { "meld_knob.webp", "meld_knob_shadow.webp", 271, 16, 17, 0, false, 0.75f },
    { "knob_l.webp", nullptr, 271, 16, 17, 0, false, 1.0f },
    { "knob_r.webp", nullptr, 271, 16, 17, 0, false, 1.0f },
};

// Stands in when there is no style, or when the style does not mark its image index as present.
constexpr int kNoStyleImageIndex = 7;

// As far as drawFittedText squeezes a text that is too wide for its box.
constexpr float kMinimumHorizontalScale = 0.8f;

// The ring's outline is a 1-pixel stroke on the inner radius, and anti-aliasing spreads a glyph
// into the pixel beyond its outline: glyphs kept this far inside leave a pixel clear of the ring.
constexpr float kRingClearance = 2.0f;

float radians (float degrees) { return juce::degreesToRadians (degrees); }

/** The band between the two radii from one angle to another (degrees). */
juce::Path band (float inner, float outer, float from, float to)
{
    juce::Path p;
    // Runs along the inner arc one way and back along the outer arc the other way, so that closing
    // the path gives one ring segment. JUCE measures these angles clockwise from the top.
    p.addCentredArc (0.0f, 0.0f, inner, inner, 0.0f, radians (from), radians (to), true);
    p.addCentredArc (0.0f, 0.0f, outer, outer, 0.0f, radians (to), radians (from), false);
    p.closeSubPath();
    return p;
}

/** text as one line whose box is centred on centre, as drawFittedText centres it in a box but
    never squeezed nor cut: so every measure of it scales with the font. */
juce::GlyphArrangement centredLine (const juce::Font& font, const juce::String& text, juce::Point<float> centre)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text.trim(), 0.0f, 0.0f);
    const auto box = glyphs.getBoundingBox (0, -1, false);
    glyphs.moveRangeOfGlyphs (0, -1, centre.x - box.getCentreX(), centre.y - box.getCentreY());
    return glyphs;
}
} // namespace

KXKnobStripWidget::KXKnobStripWidget (const KXKnobStripStyle* style) { applyStyle (style); }

void KXKnobStripWidget::applyStyle (const KXKnobStripStyle* style)
{
    // Everything goes back to its default first; otherwise a field the new style leaves out would
    // keep the value of the style before.
    mRingWidth = 0.1f;
    mImageOffsetY = 0;
    mRingGap = 0.01f;
    mInnerRadius = 20.0f;
    mOuterRadius = 30.0f;
    mArcStyle = 3;
    mArcColour = juce::Colour (0xff00ff00);
    mLabelPosition = 1;
    int taper = 0;
    int imageIndex = kNoStyleImageIndex;

    if (style != nullptr)
    {
        // A style field counts only when its bit is set: presenceFlags of 5, bits 0 and 2, takes
        // the image index and the arc colour and leaves the rest at the defaults.
        const auto has = [style] (int bit) { return (style->presenceFlags & (1u << bit)) != 0; };
        if (has (0))
            imageIndex = style->imageIndex;
        if (has (1))
            mArcStyle = juce::jlimit (0, 9, (int) style->arcStyle);
        if (has (2))
        {
            const auto byte = [] (int32_t v) { return (juce::uint8) juce::jlimit (0, 255, (int) v); };
            mArcColour = juce::Colour (byte (style->arcRed), byte (style->arcGreen), byte (style->arcBlue), byte (style->arcAlpha));
        }
        if (has (3))
            mRingWidth = style->ringWidth;
        if (has (4))
            mRingGap = style->ringGap;
        if (has (5))
            mLabelPosition = style->labelPosition;
        if (has (6))
            taper = style->taper;
    }
    setTaper (taper);
    if (taper == 2)
        setTaperShape (1000.0);

    mFilmStripMode = false;
    mFrameCount = 0;
    mRowMajor = false;
    mFrameHeight = 0;
    setImageIndex (imageIndex);
}

void KXKnobStripWidget::setImageIndex (int index)
{
    index = juce::jlimit (-1, 14, index);
    mImageIndex = index;
    mKeepMargin = true;

    if (index >= 0)
    {
        const auto& entry = filmStrips[index];
        // Entry 3 names no image, so the picture and shadow loaded earlier stay and only the
        // geometry is taken over. Index -1 does not unload them either. If nothing was loaded, the
        // validity test below falls back to the text look.
        if (entry.image != nullptr)
        {
            mImage = loadResourceImage (entry.image);
            // An entry without a shadow clears the previous one, which paint would otherwise draw
            // under the new knob.
            mShadowImage = entry.shadow != nullptr ? loadResourceImage (entry.shadow) : juce::Image();
        }
        mMarginScale = entry.marginScale;
        mKeepMargin = entry.keepMargin;
        mImageOffsetY = entry.imageOffsetY;
        mColumns = entry.columns;
        mRows = entry.rows;
        mFrameCount = entry.frames;
        mRowMajor = true;
        setEphemeralReadout (true, 0);
    }

    // Without a picture (index -1, or a film strip that is missing) the knob draws its text look.
    if (index < 0 || ! mImage.isValid())
    {
        mFilmStripMode = false;
        mFrameCount = 0;
        mFrameWidth = mFrameHeight = 0;
        mRowMajor = false;
    }
    else
    {
        mFilmStripMode = true;
        // The frame size comes from the loaded picture, so the table needs to hold only the number
        // of columns and rows.
        mFrameWidth = mImage.getWidth() / juce::jmax (1, mColumns);
        mFrameHeight = mImage.getHeight() / juce::jmax (1, mRows);
    }
    repaint();
}

void KXKnobStripWidget::setArcStyle (int style)
{
    style = juce::jlimit (0, 9, style);
    if (style == mArcStyle)
        return;
    mArcStyle = style;
    repaint();
}

void KXKnobStripWidget::setRingWidth (float factor)
{
    if (factor == mRingWidth)
        return;
    mRingWidth = factor;
    repaint();
}

void KXKnobStripWidget::setFilmStripMode (bool on)
{
    if (on == mFilmStripMode)
        return;
    mFilmStripMode = on;
    repaint();
}

//==============================================================================
bool KXKnobStripWidget::getArcAngles (int style, float p, float q, float& from, float& to)
{
    // The track runs from -135 to 135 degrees with 0 at the top, so a position spans 270 degrees.
    // For p = 0.75, style 2 fills -135 to 67.5, style 3 fills 0 to 67.5, and style 4 fills 101.25
    // to -101.25. Styles 0 and 1 have no arc and return false.
    switch (style)
    {
        case 2: from = -135.0f; to = 270.0f * p - 135.0f; return true;
        case 3: from = 0.0f; to = 270.0f * p - 135.0f; return true;
        case 4: from = 135.0f * p; to = -135.0f * p; return true;
        // The meter level along the track from its start, the counterpart of style 7.
        case 5: from = -135.0f; to = 270.0f * q - 135.0f; return true;
        // Fills what lies beyond the value: p = 0.75 gives 135 back to 67.5.
        case 6: from = 135.0f; to = 135.0f - 270.0f * (1.0f - p); return true;
        case 7: from = 135.0f; to = 135.0f - 270.0f * (1.0f - q); return true;
        case 8: from = 135.0f * (1.0f - p); to = -135.0f * (1.0f - p); return true;
        case 9:
            // A marker 12 degrees wide around the value, cut off at the track's ends: p = 0 gives
            // -135 to -129.
            from = juce::jmax (270.0f * p - 135.0f - 6.0f, -135.0f);
            to = juce::jmin (270.0f * p - 135.0f + 6.0f, 135.0f);
            return true;
        default: return false;
    }
}

KXKnobStripWidget::Layout KXKnobStripWidget::computeLayout()
{
    const int w = getWidth(), h = getHeight();
    // Ring width and gap are fractions of the widget's width, and the sign of the gap picks the
    // method. At width 66 and ring width 0.1, a gap of 0.01 gives an outer radius of 29 and an
    // inner one of 22.4; a gap of -0.05 starts from the inner radius, 21, and gives an outer one
    // of 28.6.
    const float s = mRingWidth, g = mRingGap, t = s + std::abs (g);
    if (g < 0.0f)
    {
        mInnerRadius = (float) (w / 2 - (int) (t * (float) w + 2.0f)) - 1.0f;
        mOuterRadius = s * (float) w + mInnerRadius + 1.0f;
    }
    else
    {
        mOuterRadius = (float) (w / 2 - 4);
        mInnerRadius = mOuterRadius - s * (float) w;
    }

    Layout l;
    if (! mFilmStripMode)
    {
        // Arc style 0 gives the text the full height; the other styles use a square as wide as the
        // widget.
        const float size = (float) (mArcStyle < 1 ? h : w);
        l.knobWidth = (float) w;
        l.knobHeight = size;
        l.x = 0.0f;
        l.y = 1.0f;
    }
    else
    {
        // The margin leaves room for the ring. At 66 by 80 with the default ring, a margin scale
        // of 1 and frames of 128 by 128, it is 9, and the frame shrinks to min(48, 71) = 48
        // pixels, at x = 9 and, with label position 1, y = 21.
        int margin = (int) ((t * (float) w + 2.0f) * mMarginScale);
        if (! mKeepMargin && mMarginScale != 1.0f)
            margin = 0;
        const float f = juce::jmin ((float) (w - 2 * margin) / (float) mFrameWidth, (float) (h - margin) / (float) mFrameHeight);
        l.knobWidth = (float) mFrameWidth * f;
        l.knobHeight = (float) mFrameHeight * f;
        float y = mLabelPosition == 1 ? (float) h - l.knobWidth - (float) margin - 2.0f : (float) margin + 2.0f;
        l.x = (float) (int) (((float) w - l.knobWidth) / 2.0f);
        l.y = (float) (int) ((float) mImageOffsetY * f + y);
    }

    if (mLabelPosition == 1)
    {
        // Makes room for the label below the knob. In the 66 by 80 example the label is 12.8 high
        // and starts at 66.2, and the knob moves up from 21 to 4.2; the limit of 1 keeps it from
        // leaving the top.
        l.labelHeight = (float) w * 12.8f / 66.0f;
        l.y = juce::jmax (1.0f, l.y - (l.labelHeight + 4.0f));
        l.labelTop = (float) h - l.labelHeight - 1.0f;
    }
    else if (mLabelPosition == 2)
    {
        l.labelHeight = (float) w * 14.0f / 66.0f;
        l.y = juce::jmin ((float) (int) (l.labelHeight - 4.0f + l.y), (float) h - l.knobWidth - 1.0f);
        l.labelTop = 0.0f;
    }

    if (mFilmStripMode)
    {
        mKnobCentreX = l.knobWidth / 2.0f + l.x;
        mKnobCentreY = l.knobWidth / 2.0f + l.y - 1.0f;
    }
    else
    {
        mKnobCentreX = (float) (w / 2);
        mKnobCentreY = l.knobHeight / 2.0f + l.y - 1.0f;
    }
    return l;
}

void KXKnobStripWidget::drawRing (juce::Graphics& g, float alpha)
{
    // NaN would pass into every point of the arc's path. The zero is stored, so the rest of this
    // paint uses it too.
    if (std::isnan (mPosition))
        mPosition = 0.0f;
    float from = 0.0f, to = 0.0f;
    if (! getArcAngles (mArcStyle, mPosition, mSecondaryPosition, from, to))
        return;

    juce::Graphics::ScopedSaveState saved (g);
    // band() builds its paths around the origin, so the origin moves to the knob's centre until
    // the saved state is restored.
    g.addTransform (juce::AffineTransform::translation (mKnobCentreX, mKnobCentreY));
    const auto track = band (mInnerRadius, mOuterRadius, -135.0f, 135.0f);
    // The black track goes first because the coloured arc covers just part of it; the outline goes
    // last so that neither fill hides it.
    g.setColour (juce::Colours::black.withAlpha (alpha));
    g.fillPath (track);
    g.setColour (mArcColour.withMultipliedAlpha (alpha));
    g.fillPath (band (mInnerRadius, mOuterRadius, from, to));
    g.setColour (getContrastColour().withAlpha (0.25f));
    g.strokePath (track, juce::PathStrokeType (1.0f));
}

juce::Font KXKnobStripWidget::fitInsideRing (const juce::Font& font, const juce::StringArray& texts, float radius) const
{
    // How far the glyphs reach from the centre, across and up or down, the most of any text.
    // With the line centred on the centre, both scale with the font's height, and the reach
    // across with its horizontal scale too.
    const juce::Point<float> centre (mKnobCentreX, mKnobCentreY);
    float across = 0.0f, upDown = 0.0f;
    for (const auto& text : texts)
    {
        juce::Path glyphs;
        centredLine (font, text, centre).createPath (glyphs);
        // Blank texts have no outline to measure. If no text has one, both reaches stay 0 and the
        // font is returned unchanged, before any division.
        if (glyphs.isEmpty())
            continue;
        const auto ink = glyphs.getBounds();
        // Each side is measured from the centre on its own, because centredLine centres the line's
        // box and the ink may sit off-centre within it.
        across = juce::jmax (across, centre.x - ink.getX(), ink.getRight() - centre.x);
        upDown = juce::jmax (upDown, centre.y - ink.getY(), ink.getBottom() - centre.y);
    }
    // The test uses the far corner of the ink's bounds: if that lies within the circle, all of the
    // text does.
    if (std::hypot (across, upDown) <= radius)
        return font;

    // Narrower first, as far as a box that is too small would squeeze the text; then smaller.
    if (radius > upDown)
    {
        // With radius 20, across 24 and upDown 5, this is 19.36 / 24 = 0.807, so narrowing alone
        // is enough. across cannot be 0 here, as the test above would then have returned.
        const float narrower = std::sqrt (radius * radius - upDown * upDown) / across;
        if (narrower >= kMinimumHorizontalScale)
            return font.withHorizontalScale (narrower);
    }
    // With across 30 instead, narrowing would need 0.645, which is too much. The scale stops at
    // 0.8 and the height shrinks by 20 / hypot(24, 5) = 0.816, which puts the corner on the
    // circle.
    const float smaller = radius / std::hypot (across * kMinimumHorizontalScale, upDown);
    return font.withHorizontalScale (kMinimumHorizontalScale).withHeight (font.getHeight() * smaller);
}

void KXKnobStripWidget::drawValueTextInsideRing (juce::Graphics& g, const juce::Font& font)
{
    const float radius = mInnerRadius - kRingClearance;
    // On a very small knob nothing fits inside the ring, and the value is left out.
    if (radius <= 0.0f)
        return;
    // The texts at both ends of the range take part, so that the size holds still while the
    // value moves; the current one, so that it fits whatever it is.
    const auto text = getValueText (0);
    const juce::StringArray texts { text, formatValueText (positionToValue (0.0)), formatValueText (positionToValue (1.0)) };
    centredLine (fitInsideRing (font, texts, radius), text, { mKnobCentreX, mKnobCentreY }).draw (g);
}

void KXKnobStripWidget::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const float alpha = isEnabled() ? 1.0f : 0.4f;
    g.setOpacity (alpha);
    // Also sets the radii and the centre that drawRing and drawValueTextInsideRing read, so it has
    // to come before both.
    auto l = computeLayout();

    if (mLabelPosition != 0)
    {
        g.setColour (getContrastColourMedium().withMultipliedAlpha (alpha));
        g.setFont (juce::Font (l.labelHeight));
        g.drawFittedText (getName(), 0, (int) l.labelTop, w, (int) l.labelHeight, juce::Justification::centred, 1, 0.8f);
    }

    g.setColour (getContrastColour().withMultipliedAlpha (alpha));
    if (mArcStyle > 1)
        drawRing (g, alpha);

    // computeLayout has already taken this pixel off mKnobCentreY; without it here the knob would
    // sit one pixel too low in its ring.
    l.y -= 1.0f;
    if (! mFilmStripMode)
    {
        mValueTextBounds = juce::Rectangle<float> (l.x, l.y, (float) w, l.knobHeight).toNearestInt();
        juce::Colour colour = getContrastColour();
        if (usesTextColour())
            colour = isSelected() ? juce::Colour (0xff008000) : getTextColour();
        g.setColour (colour.withMultipliedAlpha (alpha));
        const juce::Font font (mArcStyle != 0 ? l.knobHeight / 4.0f : l.knobHeight);
        if (mArcStyle > 1)
            drawValueTextInsideRing (g, font);
        else
        {
            g.setFont (font);
            g.drawFittedText (getValueText (0), mValueTextBounds, juce::Justification::centred, 1, kMinimumHorizontalScale);
        }
    }
    else if (mFrameCount > 0)
    {
        // NaN and infinity show the first frame, and positions outside 0 to 1 are limited to the
        // end frames. With 271 frames in 16 columns, p = 0.5 gives frame 135: row 8, column 7.
        const float p = std::isfinite (mPosition) ? mPosition : 0.0f;
        const int frame = juce::jlimit (0, mFrameCount - 1, (int) std::round ((float) (mFrameCount - 1) * p));
        int column = 0, row = 0;
        if (mColumns >= 2 && mRows >= 2)
        {
            if (mRowMajor)
            {
                row = frame / mColumns;
                column = frame % mColumns;
            }
            else
            {
                column = frame / mRows;
                row = frame % mRows;
            }
        }
        else if (mRowMajor)
            column = frame;
        else
            row = frame;

        const auto dest = juce::Rectangle<float> (l.x, l.y, l.knobWidth, l.knobHeight).toNearestInt();
        const auto drawCell = [&] (const juce::Image& image) {
            g.drawImage (image, dest.getX(), dest.getY(), dest.getWidth(), dest.getHeight(), mFrameWidth * column,
                         mFrameHeight * row, mFrameWidth, mFrameHeight);
        };
        // The shadow uses the same cell and target as the knob, and goes first so that it lies
        // beneath it.
        if (mShadowImage.isValid())
            drawCell (mShadowImage);
        drawCell (mImage);
    }

    if (isParameterIndicatorShown (0))
    {
        g.setColour (getIndicatorColour (getParameterIndicatorCode (0)).withAlpha (0.25f));
        g.fillEllipse (l.x, l.y, l.knobWidth, l.knobHeight);
    }
}

//==============================================================================
void KXKnobStripWidget::updateSecondaryValue()
{
    if (mMeterSource == nullptr)
        return;
    // Level 1 is 0 dB and 0.5 about -6 dB. Level 0 gives minus infinity, which the limit below
    // turns into mMinimum; a negative level gives NaN and leaves the last position standing.
    const double db = 20.0 * std::log10 ((double) mMeterSource->level);
    if (std::isnan (db))
        return;
    const double limited = juce::jmax (juce::jmin (db, (double) mMaximum), (double) mMinimum);
    // Uses the control's own value mapping, so a level lands on the ring where a value of the same
    // size would.
    const auto q = (float) valueToPosition (limited);
    if (q != mSecondaryPosition)
    {
        mSecondaryPosition = q;
        repaint();
    }
}

bool KXKnobStripWidget::hitTest (int x, int y)
{
    bool interceptsSelf = false, clicksOnChildren = false;
    getInterceptsMouseClicks (interceptsSelf, clicksOnChildren);
    // JUCE searches the children only if the parent's hit test succeeds, so the whole area must
    // count here, or a child outside the ring could not be clicked.
    if (clicksOnChildren)
        return true;
    // These looks have no ring, or nothing but text, so the full rectangle takes clicks. The
    // others respond only inside the ring's outer circle.
    if ((mFilmStripMode && mArcStyle <= 1) || (! mFilmStripMode && mArcStyle == 0))
        return true;
    // A hit test can come before the first paint or after a resize, when the stored centre and
    // radius would be out of date.
    computeLayout();
    return std::hypot ((float) x - mKnobCentreX, (float) y - mKnobCentreY) < mOuterRadius;
}

juce::Rectangle<int> KXKnobStripWidget::getTextEntryBounds (int)
{
    // The entry field's height follows the width, centred vertically: at 66 by 80 it is 25 high
    // and starts at 27.
    const float l = (float) getWidth() * 25.0f / 66.0f;
    return { 0, (int) (((float) getHeight() - l) / 2.0f), getWidth(), (int) l };
}

void KXKnobStripWidget::mouseDown (const juce::MouseEvent& e)
{
    setMovedSinceMouseDown (false);
    KXParameterControlWidget::mouseDown (e);
}

void KXKnobStripWidget::mouseDrag (const juce::MouseEvent& e) { dragToPosition (e); }

void KXKnobStripWidget::mouseUp (const juce::MouseEvent& e)
{
    KXParameterControlWidget::mouseUp (e);
    setMovedSinceMouseDown (false);
    // A plain click on the text look opens the entry field; a drag, Alt or the right button does
    // not. JUCE still lists the released button in a mouse-up event's modifiers, so the right
    // button can be recognised here.
    if (! mFilmStripMode && ! e.mods.isRightButtonDown() && ! e.mods.isAltDown() && ! e.mouseWasDraggedSinceMouseDown())
        showTextEntry (0);
}
