// KXTransferFunctionWidget: painting (cached background, curve image, overlays).
#include "displays/transfer/KXNoteNames.h"
#include "displays/transfer/KXTransferFunctionWidget.h"

#include "displays/common/KXCachedLook.h"
#include "widgets/drawing/KXGraphicsDrawingTarget.h"

#include <cmath>

namespace
{
juce::Colour colourOf (const KXTransferBand& b)
{
    return juce::Colour::fromFloatRGBA ((float) b.red, (float) b.green, (float) b.blue, (float) b.alpha);
}
} // namespace

// Builds the picture in layers: the cached background, then a curve image made from a copy of it,
// then the rubber band and the readout drawn directly. While isCacheRendering() is true it paints
// the background alone, so curves and handles stay out of the cached picture.
void KXTransferFunctionWidget::paint (juce::Graphics& g)
{
    const float scale = getPhysicalPixelScale (g);
    // Lets requestRefresh queue the next repaint; while this flag stays set, further requests are
    // dropped.
    mRefreshQueued = false;

    if (isCacheRendering())
    {
        paintBackground (g);
        mCurvesDirty = true;
        return;
    }
    if (! ensureCachedLook (*this, g, scale))
        return; // no size, nothing to show

    if (mCurvesDirty || ! mCurveImage.isValid())
    {
        auto image = getCachedImage().createCopy();
        // renderCurves returns at once when the flag is clear, which would leave a bare background
        // if only the image was missing.
        mCurvesDirty = true;
        renderCurves (image, scale);
        // The drawing is done on a local image, so the lock covers just the swap.
        const std::lock_guard<std::mutex> l (mImageLock);
        mCurveImage = image;
    }
    {
        juce::Graphics::ScopedSaveState state (g);
        // The image is in physical pixels: at scale 2 a curve point at x 100 sits on image pixel
        // 200, and the factor 0.5 puts it back at 100.
        g.addTransform (juce::AffineTransform::scale (1.0f / scale));
        g.setColour (juce::Colours::black);
        const std::lock_guard<std::mutex> l (mImageLock);
        g.drawImageAt (mCurveImage, 0, 0);
    }

    if (mDragMode == 4)
    {
        g.setColour (juce::Colours::white.withAlpha (0.25f));
        g.fillRect (mRubber);
        g.setColour (juce::Colours::white);
        g.drawRect (mRubber, 1);
    }
    if (mLiveReadout && mMouseInside)
        drawLiveReadout (g);
}

void KXTransferFunctionWidget::paintBackground (juce::Graphics& g)
{
    g.setFont (getLabelFont());
    drawSunkenPanel (g, mOuter, true, mBackgroundColour);
    drawTransferFrame (g, mFrame, getContrastColourMedium(), mFillUnderCurves);
    g.setColour (getContrastColourMedium());
    g.drawText (getName(), mPlot.getX(), 0, mPlot.getWidth(), mPlot.getY(), juce::Justification::centred, false);
    // The logo is part of the cached background, so a change of mAnalyzerOn shows only after
    // invalidateCachedImage.
    drawAnalyserLogo (g, mLogo, mAnalyzerOn, mLogoPlain, mLogoGlow);
    g.setColour (juce::Colours::black);
}

void KXTransferFunctionWidget::drawBandCurve (KXDrawingTarget& target, int b)
{
    designDirtyBands();
    // A context of one band makes the magnitude function evaluate this band alone; drawTrace hands
    // the pointer back through its void argument.
    KXTransferMagnitudeContext context { 1u, &mBands[(size_t) b], 1.0f };
    const auto& band = mBands[(size_t) b];
    mFrame.setTraceColour ({ band.red, band.green, band.blue, band.alpha });
    mFrame.setDrawingTarget (&target);
    mFrame.drawTrace ([this] (double f, void* c) { return mMagnitudeFn (f, *static_cast<const KXTransferMagnitudeContext*> (c)); }, 0,
                      &context);
    // The target lives on the caller's stack, so the frame must not keep the pointer.
    mFrame.setDrawingTarget (nullptr);
}

void KXTransferFunctionWidget::drawCombinedCurve (KXDrawingTarget& target)
{
    designDirtyBands();
    KXTransferMagnitudeContext context { (uint32_t) mBandCount, mBands.data(), 1.0f };
    auto colour = mCurveColour;
    if (mAnalyzerOn && mSelectionMask == 0)
        colour.a = 0.5;
    mFrame.setTraceColour (colour);
    mFrame.setDrawingTarget (&target);
    mFrame.drawTrace ([this] (double f, void* c) { return mMagnitudeFn (f, *static_cast<const KXTransferMagnitudeContext*> (c)); }, 0,
                      &context);
    mFrame.setDrawingTarget (nullptr);
}

// Draws band curves first, then the combined curve, then the handles, so that the handles end up
// on top. The caller must set mCurvesDirty beforehand; it is cleared at the end.
void KXTransferFunctionWidget::renderCurves (juce::Image& image, float scale)
{
    designDirtyBands();
    if (! mCurvesDirty)
        return;

    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    // With one band the combined curve is that band's own curve, so it is drawn once.
    if (mBandCount > 1)
        for (int b = 0; b < mBandCount; ++b)
            if (isBandSelected (b) && ! (mMaskSlotBound && isHidden (b)))
            {
                KXGraphicsDrawingTarget target (g);
                target.setFillUnderStroke (mFillUnderCurves);
                drawBandCurve (target, b);
            }
    {
        KXGraphicsDrawingTarget target (g);
        target.setFillUnderStroke (mFillUnderCurves);
        drawCombinedCurve (target);
    }

    mNumberGlyphs.setScale (getCacheScale());
    for (int b = 0; b < mBandCount; ++b)
        if (! mMaskSlotBound || ! isHidden (b))
            drawBandHandle (g, b);
    mCurvesDirty = false;
}

void KXTransferFunctionWidget::drawBandHandle (juce::Graphics& g, int b)
{
    const auto& band = mBands[(size_t) b];
    const float s = mHandleScale;
    auto c = colourOf (band);
    if (! isBandSelected (b))
        c = c.darker (0.4f);

    auto ring = [&] (int x, int y, float r) {
        const juce::Rectangle<float> area ((float) x - r, (float) y - r, 2.0f * r, 2.0f * r);
        g.setColour (c.withMultipliedAlpha (0.5f));
        g.fillEllipse (area);
        g.setColour (c);
        g.drawEllipse (area, 2.0f * s);
    };
    ring (band.handleX, band.handleY, 6.0f * s);
    const auto kind = band.settings().mKind;
    if (isBandSelected (b) && kind != kEqLowPass && kind != kEqHighPass)
    {
        ring (band.upperX, band.upperY, 3.0f * s);
        ring (band.lowerX, band.lowerY, 3.0f * s);
    }
    if (mBandCount > 1)
    {
        g.setColour (c);
        // Bands are numbered from 1 for the user. The text starts two pixels beyond the ring: at
        // scale 1 a handle at x 100 puts it at 108.
        mNumberGlyphs.drawText (g, juce::String (b + 1), (int) ((float) band.handleX + 6.0f * s + 2.0f),
                                (int) ((float) band.handleY - 6.0f * s + 2.0f) + mNumberGlyphs.getAscent(), juce::Justification::left, 0);
    }
}

juce::StringArray KXTransferFunctionWidget::getReadoutLines (juce::Point<int> p)
{
    const auto [f, g] = pixelToBandValues (p);
    juce::ignoreUnused (g);
    // The gain line gives the combined curve at the pointer's frequency, not the pointer's own
    // height: a magnitude of 0.5 reads -6.02 dB.
    const double m = combinedMagnitude (f);
    juce::StringArray lines;
    lines.add (readoutFrequencyText (f));
    lines.add (noteNameForFrequency (f));
    lines.add (juce::String (20.0 * std::log10 (m), 2) + " dB");
    return lines;
}

void KXTransferFunctionWidget::drawLiveReadout (juce::Graphics& g)
{
    const int h = (int) (getHeight() * 0.25);
    const int w = (int) (h * 1.7);
    const int x = (int) (getWidth() * 0.025 + mPlot.getX());
    const int y = (int) ((mOuter.getBottom()) - h - mOuter.getHeight() * 0.025);
    const int lineH = h / 4;

    g.setColour (juce::Colours::white.withAlpha (0.1f));
    g.fillRect (x, y, w, h);
    g.setColour (juce::Colours::white);
    g.drawRect (juce::Rectangle<int> (x, y, w, h).toFloat(), 2.0f);
    g.setFont (juce::Font ((float) juce::jmax (1, lineH)));

    const auto lines = getReadoutLines (mLastMouse);
    // Three lines of a quarter height leave about half a line free above and below: with h 50,
    // lineH is 12 and the lines start 6, 18 and 30 pixels down.
    int top = y + juce::jmin (h, lineH / 2);
    for (const auto& line : lines)
    {
        const int lh = juce::jmin (lineH, y + h - top);
        if (lh <= 0)
            break;
        g.drawText (line, x, top, w, lh, juce::Justification::centred, true);
        top += lh;
    }
}
