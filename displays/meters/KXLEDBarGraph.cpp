/*
 * Paints a column of lit LED cells from four pictures and a bit mask. updateFromParameter() turns
 * the bound record into a mask, and a changed mask asks for a repaint. paint() measures one cell
 * in physical pixels, rescales the pictures when that size or their content has changed, and then
 * draws the lit cells in two passes.
 */
#include "displays/meters/KXLEDBarGraph.h"

#include <cmath>

KXLEDBarGraph::KXLEDBarGraph() = default;
KXLEDBarGraph::~KXLEDBarGraph() = default;

void KXLEDBarGraph::setImages (const juce::Image& segment, const juce::Image& segmentGlow, const juce::Image& top,
                               const juce::Image& topGlow)
{
    mSegment = segment;
    mSegmentGlow = segmentGlow;
    mTop = top;
    mTopGlow = topGlow;
    mCacheDirty = true;
    repaint();
}

void KXLEDBarGraph::setSegmentCount (int count)
{
    // The limit of 32 keeps the shift 1u << i in paint() within the mask's width. A new count
    // alters the cell height, which paint() notices by comparing sizes.
    mSegmentCount = juce::jlimit (1, 32, count);
    repaint();
}

void KXLEDBarGraph::setLitMask (uint32_t mask)
{
    // Meter updates that leave the mask alone cost no repaint.
    if (mask == mLitMask)
        return;
    mLitMask = mask;
    repaint();
}

void KXLEDBarGraph::setMargins (float top, float bottom, float gap)
{
    mTopMargin = top;
    mBottomMargin = bottom;
    mGapRatio = gap;
    mCacheDirty = true;
    repaint();
}

void KXLEDBarGraph::setMeterSource (int slot, const QRAAuxEntryState* source)
{
    if (slot == 0)
        mSource = source;
}

void KXLEDBarGraph::updateFromParameter()
{
    // Without a function or a record the last mask stays in force.
    if (mMaskFunction && mSource != nullptr)
        setLitMask (mMaskFunction (mSource));
}

juce::Rectangle<float> KXLEDBarGraph::getSegmentArea (int i) const
{
    const float W = (float) getWidth(), H = (float) getHeight();
    const float top = W * mTopMargin, bottom = W * mBottomMargin;
    // led is the step from one segment to the next, gap included; the lit part is led / (gap + 1).
    // With a step of 18 and a gap ratio of 0.125 that is 16 high with a gap of 2.
    const float led = (H - top - bottom) / ((float) (mSegmentCount - 1) * mGapRatio + (float) mSegmentCount);
    // The cell also holds both margins, so neighbouring cells overlap wherever the margins exceed
    // the gap.
    const float cell = led / (mGapRatio + 1.0f) + top + bottom;
    return { 0.0f, H - cell - (float) i * led, W, cell };
}

void KXLEDBarGraph::rebuildPictures (int width, int height)
{
    mCacheWidth = width;
    mCacheHeight = height;
    mCacheDirty = false;
    ++mPictureBuilds;

    auto scaled = [width, height] (const juce::Image& source) {
        // The image starts out transparent, so a missing source picture yields a cell that draws
        // nothing.
        juce::Image image (juce::Image::ARGB, width, height, true);
        if (source.isValid())
        {
            juce::Graphics g (image);
            g.drawImage (source, image.getBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
        }
        return image;
    };
    mScaledSegment = scaled (mSegment);
    mScaledSegmentGlow = scaled (mSegmentGlow);
    mScaledTop = scaled (mTop);
    mScaledTopGlow = scaled (mTopGlow);
}

void KXLEDBarGraph::paint (juce::Graphics& g)
{
    const float s = getPhysicalPixelScale (g);
    const auto cell = getSegmentArea (0);
    const float pixelWidth = (float) getWidth() * s, pixelHeight = cell.getHeight() * s;
    // A size that is not a positive number of pixels gets no pictures (and draws nothing).
    if (! (pixelWidth >= 1.0f && pixelHeight >= 1.0f) || pixelWidth > 16384.0f || pixelHeight > 16384.0f)
        return;

    // Fractions of a pixel are cut off: a cell 137 wide and 95.78 high at scale 2 gives pictures
    // of 274 x 191.
    const int w = (int) pixelWidth, h = (int) pixelHeight;
    if (w != mCacheWidth || h != mCacheHeight || mCacheDirty)
        rebuildPictures (w, h);

    // All base pictures go down before the glows, so that a glow spilling into an overlapping
    // neighbour is not covered by that neighbour's base. Mask bits at or above the segment count
    // are ignored.
    auto drawLit = [&] (const juce::Image& segment, const juce::Image& top) {
        for (int i = 0; i < mSegmentCount; ++i)
        {
            if ((mLitMask & (1u << i)) == 0)
                continue;
            g.drawImage (i == mSegmentCount - 1 ? top : segment, getSegmentArea (i), juce::RectanglePlacement::stretchToFit);
        }
    };
    drawLit (mScaledSegment, mScaledTop);
    g.setOpacity (0.7f);
    drawLit (mScaledSegmentGlow, mScaledTopGlow);
}
