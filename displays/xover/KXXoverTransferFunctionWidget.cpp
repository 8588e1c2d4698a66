/*
 * Draws the magnitude curves of a bank of crossover bands with their level-weighted sum, and lets
 * the user drag the crossover frequencies. With n bands, parameter slots 0 to n-2 hold the
 * crossovers, slot n-1 the trace flags and slot n the gain range. setParameterValueAt() limits a
 * new value, then redesigns the two filters it touches or rescales the frame, and marks the curves
 * dirty so that paint() renders them into a composite image. The sum is not cached: paint() builds
 * it from the sampled columns and the current meter levels.
 */
#include "displays/xover/KXXoverTransferFunctionWidget.h"

#include "core/model/QRAAuxEntryState.h"
#include "displays/common/KXCachedLook.h"
#include "widgets/drawing/KXGraphicsDrawingTarget.h"
#include "widgets/images/KXResourceImages.h"

#include <cmath>

namespace
{
constexpr double kWorkingRate = 44100.0;

/** The crossover frequencies a bank starts with: 500 and 4000 Hz for three bands, otherwise
    spread evenly on the log axis from 20 Hz to 20 kHz. */
double initialCrossover (int k, int bands)
{
    if (bands == 3)
        return k == 0 ? 500.0 : 4000.0;
    // For four bands this gives about 112, 632 and 3557 Hz, as the exponents 1/4, 2/4 and 3/4
    // split the three decades equally.
    return 20.0 * std::pow (1000.0, (k + 1.0) / bands);
}
} // namespace

KXXoverTransferFunctionWidget::KXXoverTransferFunctionWidget (int32_t config, const int32_t* bandColours)
{
    const int n = juce::jmin (config & 0xFF, kMaxBands);
    mBandCount = n;
    mNumParameterSlots = n + 1;

    const auto slots = (size_t) n + 1;
    mValues.assign (slots, 0.0);
    mMinimums.assign (slots, 0.0);
    mMaximums.assign (slots, 0.0);
    mDefaults.assign (slots, 0.0);
    for (int k = 0; k + 1 < n; ++k)
    {
        mValues[(size_t) k] = mDefaults[(size_t) k] = initialCrossover (k, n);
        mMinimums[(size_t) k] = 20.0;
        mMaximums[(size_t) k] = 20000.0;
    }
    if (n >= 1)
    {
        // The value 7 is 1 + 2 + 4: instantaneous, average and left on, right (8) off. The maximum
        // 15 sets all four flags.
        mValues[(size_t) n - 1] = mDefaults[(size_t) n - 1] = 7.0;
        mMaximums[(size_t) n - 1] = 15.0;
    }
    // Stored values 0 to 4 stand for range indices 1 to 5, so this default means index 4.
    mValues[(size_t) n] = mDefaults[(size_t) n] = 3.0;
    mMaximums[(size_t) n] = 4.0;

    mLevelSources.assign ((size_t) n, nullptr);
    mColumns.assign ((size_t) n, {});
    mBandColours.resize ((size_t) n);
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 4; ++c)
            mBandColours[(size_t) i][(size_t) c] = bandColours != nullptr ? bandColours[4 * i + c] / 255.0 : 1.0;

    mBands.resize ((size_t) n);
    mFilters.resize ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        auto& band = mBands[(size_t) i];
        band.kind = i == 0 ? 0u : (i == n - 1 ? 2u : 1u);
        // A lone band is both first and last. As kind 1 without a lower edge, its high-pass
        // sections pass everything, and its 22050 Hz upper edge is limited to 20947.5 Hz.
        if (n == 1)
            band.kind = 1u;
        band.lowEdge = i == 0 ? 0.0 : mValues[(size_t) i - 1];
        band.highEdge = i == n - 1 ? 22050.0 : mValues[(size_t) i];
        band.sampleRate = kWorkingRate;
        designXoverFilter (band, mFilters[(size_t) i]);
    }
    mMarkerX.assign ((size_t) juce::jmax (0, n - 1), 0.0);

    mAxes.sampleRate = kWorkingRate;
    applyGainRange (mAxes, mRangeIndex);
    mLogoPlain = loadResourceImage (kAnalyserLogoPlain);
    mLogoGlow = loadResourceImage (kAnalyserLogoGlow);
    setBufferedToImage (false);
}

KXXoverTransferFunctionWidget::~KXXoverTransferFunctionWidget() = default;

juce::Colour KXXoverTransferFunctionWidget::bandColour (int i) const
{
    const auto& c = mBandColours[(size_t) i];
    return juce::Colour::fromFloatRGBA ((float) c[0], (float) c[1], (float) c[2], (float) c[3]);
}

juce::Font KXXoverTransferFunctionWidget::labelFont() const
{
    return juce::Font ((float) getDefaultFontHeight() * mLabelScale * 1.1f);
}

//==============================================================================
void KXXoverTransferFunctionWidget::setMeterSource (int slot, const QRAAuxEntryState* source)
{
    // The pointer is kept but not owned: paint() reads through it, so the source must stay alive
    // until it is replaced. Null detaches it, and the band then counts with level 1.
    if (slot >= 0 && slot < mBandCount)
        mLevelSources[(size_t) slot] = source;
}

void KXXoverTransferFunctionWidget::setParameterDefault (double value, int slot)
{
    if (validSlot (slot))
        mDefaults[(size_t) slot] = value;
}

void KXXoverTransferFunctionWidget::setParameterMin (double value, int slot)
{
    // The stored value is not limited again here; a new bound applies from the next
    // setParameterValueAt() on.
    if (validSlot (slot))
        mMinimums[(size_t) slot] = value;
}

void KXXoverTransferFunctionWidget::setParameterMax (double value, int slot)
{
    if (validSlot (slot))
        mMaximums[(size_t) slot] = value;
}

double KXXoverTransferFunctionWidget::getParameterDefault (int slot) const
{
    return validSlot (slot) ? mDefaults[(size_t) slot] : KXWidget::getParameterDefault (slot);
}

double KXXoverTransferFunctionWidget::getParameterMin (int slot) const
{
    return validSlot (slot) ? mMinimums[(size_t) slot] : KXWidget::getParameterMin (slot);
}

double KXXoverTransferFunctionWidget::getParameterMax (int slot) const
{
    return validSlot (slot) ? mMaximums[(size_t) slot] : KXWidget::getParameterMax (slot);
}

double KXXoverTransferFunctionWidget::getCurrentValue (int slot) { return validSlot (slot) ? mValues[(size_t) slot] : 0.0; }

// Moves the edge that bands k and k+1 share. Both filters are redesigned together, or the two
// curves would no longer meet at the crossover. k must lie in 0 to mBandCount - 2, and the caller
// stores the value in mValues.
void KXXoverTransferFunctionWidget::setCrossover (int k, double frequency)
{
    mBands[(size_t) k].highEdge = frequency;
    mBands[(size_t) k + 1].lowEdge = frequency;
    designXoverFilter (mBands[(size_t) k], mFilters[(size_t) k]);
    designXoverFilter (mBands[(size_t) k + 1], mFilters[(size_t) k + 1]);
    mMarkerX[(size_t) k] = mFrame.xToPixel (frequency / mAxes.sampleRate);
}

void KXXoverTransferFunctionWidget::updateMarkers()
{
    for (size_t k = 0; k < mMarkerX.size(); ++k)
        mMarkerX[k] = mFrame.xToPixel (mValues[k] / mAxes.sampleRate);
}

void KXXoverTransferFunctionWidget::setParameterValueAt (int slot, double value, bool notify)
{
    if (validSlot (slot))
    {
        const auto s = (size_t) slot;
        double v = value;
        // NaN fails both comparisons, so it is tested explicitly and becomes the minimum.
        if (std::isnan (v) || v < mMinimums[s])
            v = mMinimums[s];
        if (v > mMaximums[s])
            v = mMaximums[s];

        // An unchanged crossover skips the redesign and leaves the rendered curves valid.
        // Recording the slot in mChangedCrossover also ends the dimming in paint() until the next
        // mouseDown().
        if (slot < mBandCount - 1 && v != mValues[s])
        {
            mCurvesDirty = true;
            mChangedCrossover = slot;
            mValues[s] = v;
            setCrossover (slot, v);
        }
        mValues[s] = v;

        if (slot == mBandCount)
        {
            // The order matters: the range alters mAxes, configureFrame() builds the frame from
            // mAxes, and the markers are placed on that frame. The cached background shows the old
            // frame, so it is dropped as well.
            mRangeIndex = toSlotInt (v + 1.0);
            applyGainRange (mAxes, mRangeIndex);
            configureFrame();
            updateMarkers();
            mCurvesDirty = true;
            invalidateCachedImage();
            repaint();
        }
        else if (slot == mBandCount - 1)
        {
            const int flags = toSlotInt (v);
            mShowInstantaneous = (flags & 1) != 0;
            mShowAverage = (flags & 2) != 0;
            mShowLeft = (flags & 4) != 0;
            mShowRight = (flags & 8) != 0;
        }

        if (! notify)
            repaint();
        value = v;
    }
    KXWidget::setParameterValueAt (slot, value, notify);
}

//==============================================================================
void KXXoverTransferFunctionWidget::configureFrame()
{
    const auto text = getTextColour();
    configureTransferFrame (mFrame, mPlot, mAxes, { { 0.15, 0.15, 0.2, 1.0 }, { 0.0, 0.0, 0.0, 1.0 }, toDrawColour (text) });
    mSumFrame = mFrame;
    mColumnCount = mFrame.getPixelWidth();
    if (mColumnCount != 0)
    {
        // Placeholders until renderBands() samples the filters. With a single band they stay at 1,
        // because renderBands() returns before sampling.
        for (auto& column : mColumns)
            column.assign ((size_t) mColumnCount, 1.0);
        mSumColumn.assign ((size_t) mColumnCount, 0.0);
    }
}

void KXXoverTransferFunctionWidget::resized()
{
    const auto font = labelFont();
    const float lw = font.getStringWidthFloat ("+24+");
    const float lh = font.getHeight();
    const auto b = getLocalBounds();

    const int plotX = (int) ((float) b.getX() + lw);
    const int plotY = (int) ((float) b.getY() + lh * 1.2f);
    const int right = b.getRight() - 2;
    const int plotW = right - plotX;
    const int plotH = (int) ((float) (b.getBottom() - 2) - lh * 1.2f) - plotY;
    mPlot = { plotX, plotY, plotW, plotH };

    // The logo scales with the plot: a plot 420 wide draws it at 0.85 of its image size, one 200
    // wide at about 0.40.
    const double s = plotW * 0.85 / 420.0;
    const int logoW = (int) (mLogoPlain.getWidth() * s), logoH = (int) (mLogoPlain.getHeight() * s);
    mLogo = { right - logoW - 2, plotY + 2, juce::jmax (0, logoW), juce::jmax (0, logoH) };
    mOuter = { plotX - 2, plotY - 2, juce::jmax (0, plotW + 4), juce::jmax (0, plotH + 4) };

    configureFrame();
    updateMarkers();
    invalidateCachedImage();
    mCurvesDirty = true;
}

//==============================================================================
void KXXoverTransferFunctionWidget::paintBackground (juce::Graphics& g)
{
    g.setFont (labelFont());
    drawSunkenPanel (g, mOuter, true, juce::Colours::black);
    drawTransferFrame (g, mFrame, getContrastColourMedium(), false);
    g.setColour (getTextColour());
    g.drawText (getName(), mPlot.getX(), 0, mPlot.getWidth(), mPlot.getY(), juce::Justification::centred, false);
    drawAnalyserLogo (g, mLogo, mAnalyzerOn, mLogoPlain, mLogoGlow);
    g.setColour (juce::Colours::black);
}

void KXXoverTransferFunctionWidget::renderBands (float scale)
{
    const int w = (int) ((float) getWidth() * scale), h = (int) ((float) getHeight() * scale);
    mCurveImage = w > 0 && h > 0 ? juce::Image (juce::Image::ARGB, w, h, true) : juce::Image();
    mCurvesDirty = false;
    if (! mCurveImage.isValid() || mBandCount <= 1)
        return;

    juce::Graphics g (mCurveImage);
    g.addTransform (juce::AffineTransform::scale (scale));
    const KXPlotFrame::Function magnitude = [] (double f, void* filter) { return filterMagnitude (f, *static_cast<const KXXoverFilter*> (filter)); };
    for (int i = 0; i < mBandCount && mColumnCount > 0; ++i)
    {
        auto& column = mColumns[(size_t) i];
        // The samples stay in mColumns after this call, and paint() builds the sum from them
        // without evaluating a filter again.
        mFrame.sampleFunction (magnitude, 0, false, column.data(), &mFilters[(size_t) i]);
        KXGraphicsDrawingTarget target (g);
        const auto& c = mBandColours[(size_t) i];
        mFrame.setTraceColour ({ c[0], c[1], c[2], c[3] });
        mFrame.setDrawingTarget (&target);
        mFrame.drawValueTrace (mColumnCount, column.data(), false);
        // The target lives only for this pass of the loop, so the frame must not keep a pointer to
        // it.
        mFrame.setDrawingTarget (nullptr);
    }
    for (int k = 0; k + 1 < mBandCount; ++k)
        drawMarker (g, k);
}

void KXXoverTransferFunctionWidget::drawMarker (juce::Graphics& g, int k)
{
    const auto c = bandColour (k).interpolatedWith (bandColour (k + 1), 0.5f);
    const float x = (float) mFrame.xToPixel (mValues[(size_t) k] / mAxes.sampleRate);
    if (! std::isfinite (x))
        return;
    // The diamond is 12 units wide and tall. With the plot bottom at 300 it spans 298 up to 286,
    // and the vertical line continues from 286 to the top of the plot.
    const float yb = (float) (mPlot.getBottom() - 2);

    juce::Path diamond;
    diamond.startNewSubPath (x, yb);
    diamond.lineTo (x + 6.0f, yb - 6.0f);
    diamond.lineTo (x, yb - 12.0f);
    diamond.lineTo (x - 6.0f, yb - 6.0f);
    diamond.closeSubPath();

    g.setColour (c.withMultipliedAlpha (0.5f));
    g.fillPath (diamond);
    g.drawVerticalLine (toPixel (x), (float) (mPlot.getY() + 2), yb - 12.0f);
    g.setColour (c);
    g.strokePath (diamond, juce::PathStrokeType (2.0f));
}

void KXXoverTransferFunctionWidget::paint (juce::Graphics& g)
{
    const float scale = getPhysicalPixelScale (g);
    // This pass draws the background alone. The composite image contains a copy of that
    // background, so the curves are marked dirty to have the composite rebuilt on the new one.
    if (isCacheRendering())
    {
        paintBackground (g);
        mCurvesDirty = true;
        return;
    }
    if (! ensureCachedLook (*this, g, scale))
        return; // no size, nothing to show

    const bool dimmed = mAnalyzerOn && mChangedCrossover == -1;
    if (mCurvesDirty || ! mCompositeImage.isValid())
    {
        // Copies of a juce::Image share their pixels, so without createCopy() the curves would be
        // drawn into the cached background itself and pile up there.
        mCompositeImage = getCachedImage().createCopy();
        renderBands (scale);
        if (mCurveImage.isValid())
        {
            juce::Graphics cg (mCompositeImage);
            cg.setColour (juce::Colours::white.withAlpha (dimmed ? (juce::uint8) 0x80 : (juce::uint8) 0xFF));
            cg.drawImageAt (mCurveImage, 0, 0);
        }
    }
    {
        juce::Graphics::ScopedSaveState state (g);
        g.addTransform (juce::AffineTransform::scale (1.0f / scale));
        g.setColour (juce::Colours::black);
        g.drawImageAt (mCompositeImage, 0, 0);
    }

    if (mColumnCount <= 0)
        return;
    std::fill (mSumColumn.begin(), mSumColumn.end(), 0.0);
    // Each column of the sum adds the bands weighted by level: levels 1 and 0.5 with band values
    // of 0.5 each give 0.75. A band without a source counts with level 1, and a non-finite level
    // counts as 0 so that it cannot spoil the whole trace.
    for (int i = 0; i < mBandCount; ++i)
    {
        const auto* source = mLevelSources[(size_t) i];
        double level = source != nullptr ? (double) source->level2 : 1.0;
        if (! std::isfinite (level))
            level = 0.0;
        const auto& column = mColumns[(size_t) i];
        for (int x = 0; x < mColumnCount; ++x)
            mSumColumn[(size_t) x] += level * column[(size_t) x];
    }
    KXGraphicsDrawingTarget target (g);
    mSumFrame.setTraceColour ({ 1.0, 1.0, 1.0, dimmed ? 0.5 : 1.0 });
    mSumFrame.setDrawingTarget (&target);
    mSumFrame.drawValueTrace (mColumnCount, mSumColumn.data(), false);
    mSumFrame.setDrawingTarget (nullptr);
}

//==============================================================================
void KXXoverTransferFunctionWidget::mouseDown (const juce::MouseEvent& e)
{
    mDragActive = false;
    if (e.mods.isRightButtonDown())
    {
        // The widget may be deleted while the menu is open, so the pointer is checked before a
        // member is touched again.
        juce::Component::SafePointer<KXXoverTransferFunctionWidget> self (this);
        showMenu();
        if (self == nullptr)
            return;
    }
    // Resetting mChangedCrossover can switch the dimming, which is baked into the composite image,
    // so the curves have to be rendered again.
    mCurvesDirty = true;
    mChangedCrossover = -1;

    for (int k = 0; k + 1 < mBandCount; ++k)
    {
        const juce::Point<float> marker ((float) toPixel (mMarkerX[(size_t) k]), (float) getMarkerGrabY());
        // The distance is truncated, so 9.9 pixels still hits and 10 does not. Where markers
        // overlap, the lowest crossover wins.
        const int d = (int) e.position.getDistanceFrom (marker);
        if (d < 10)
        {
            mDragCrossover = k;
            mDragActive = true;
            // mouseUp() closes this gesture, relying on mDragActive and mDragCrossover staying as
            // set here.
            beginParameterGesture (k);
            return;
        }
    }
}

void KXXoverTransferFunctionWidget::mouseDrag (const juce::MouseEvent& e)
{
    if (! mDragActive)
        return;
    // The frame's x axis is frequency over sample rate, hence the factor. The result is kept
    // between 20 Hz and 0.45 x the rate, 19845 Hz at 44100; NaN is replaced first, as comparisons
    // would not catch it.
    double f = mFrame.pixelToX (e.x) * mAxes.sampleRate;
    if (std::isnan (f))
        f = 20.0;
    f = juce::jlimit (20.0, 0.45 * mAxes.sampleRate, f);
    setParameterValue (f, mDragCrossover, true);
}

void KXXoverTransferFunctionWidget::mouseUp (const juce::MouseEvent& e)
{
    if (! mDragActive && mLogo.contains (e.getPosition()))
    {
        mAnalyzerOn = ! mAnalyzerOn;
        invalidateCachedImage();
        repaint();
        return;
    }
    if (mDragActive)
        endParameterGesture (mDragCrossover);
    mDragActive = false;
}

void KXXoverTransferFunctionWidget::showMenu()
{
    KXNativePopupMenu menu (this);
    KXTransferMenus::addGainRangeItems (menu, mRangeIndex);
    menu.addSeparator();
    KXTransferMenus::addAnalyserTraceItems (menu, mShowInstantaneous, mShowAverage);

    juce::Component::SafePointer<KXXoverTransferFunctionWidget> self (this);
    const int id = menu.show (mRangeIndex);
    if (self == nullptr || id == 0)
        return;
    if (id >= 1 && id <= 5)
    {
        // Ids 1 to 5 are range indices and the slot stores the index minus one: id 4 sends 3,
        // which setParameterValueAt() turns back into 4.
        sendInGesture (*this, mBandCount, id - 1.0);
    }
    else if ((id == 6 || id == 7) && mBandCount >= 1)
    {
        // The choice updates the two flags first; they are then packed with the left and right
        // flags, because all four share one slot.
        KXTransferMenus::applyAnalyserTraceChoice (id, juce::ModifierKeys::currentModifiers.isAltDown(), mShowInstantaneous, mShowAverage);
        sendInGesture (*this, mBandCount - 1, KXTransferMenus::traceFlags (mShowInstantaneous, mShowAverage, mShowLeft, mShowRight));
    }
}
