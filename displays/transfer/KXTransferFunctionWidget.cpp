// KXTransferFunctionWidget: bands, slots, geometry and the frame. Drawing and editing live in
// KXTransferFunctionDrawing.cpp and KXTransferFunctionEditing.cpp.
#include "displays/transfer/KXTransferFunctionWidget.h"

#include "core/support/KXPreferences.h"
#include "widgets/images/KXResourceImages.h"

#include <cmath>
#include <cstdio>

namespace
{
constexpr const char* kAutoEnableKey = "AutoEnableBands";
constexpr const char* kRequireModKey = "RequireModForBWWheel";

// Shared by all widgets of this class in the process, so a change in one menu applies to the
// others at once; the setters also store it in the preferences.
bool autoEnableSetting = true;
bool requireModSetting = true;

struct SlotRange
{
    double min, max;
};
// By slot offset within a band: enable, gain in dB, frequency in Hz, width in octaves, kind.
constexpr SlotRange kBandSlotRanges[5] = { { 0.0, 1.0 }, { -24.0, 24.0 }, { 20.0, 20100.0 }, { 0.1, 2.5 }, { 0.0, 5.0 } };
} // namespace

bool KXTransferFunctionWidget::autoEnableBands() { return autoEnableSetting; }
bool KXTransferFunctionWidget::requireModifierForWidthWheel() { return requireModSetting; }

void KXTransferFunctionWidget::setAutoEnableBands (bool on)
{
    autoEnableSetting = on;
    getGlobalPreferences()->setValue (kAutoEnableKey, on);
}

void KXTransferFunctionWidget::setRequireModifierForWidthWheel (bool on)
{
    requireModSetting = on;
    getGlobalPreferences()->setValue (kRequireModKey, on);
}

// The low byte of config is the band count and the top bit selects kernel mode: 0x80000001 is a
// kernel display with one band. bandColours may be null; otherwise it needs four values from 0 to
// 255 for each band, in the order red, green, blue, alpha.
KXTransferFunctionWidget::KXTransferFunctionWidget (int32_t config, const int32_t* bandColours)
    : mGridColour (0.15f, 0.15f, 0.2f, 1.0f),
      mNumberGlyphs (juce::Font (13.0f), 1.0f)
{
    autoEnableSetting = getGlobalPreferences()->getBoolValue (kAutoEnableKey, autoEnableSetting);
    requireModSetting = getGlobalPreferences()->getBoolValue (kRequireModKey, requireModSetting);

    // Selection, dirty and hidden masks are 32-bit words: more bands cannot be told apart.
    mBandCount = juce::jmin (config & 0xFF, kMaxBands);
    mKernelMode = (config & (int32_t) 0x80000000) != 0;
    mAnalyzerOn = mKernelMode;
    if (mKernelMode)
    {
        mDesignFn = designKernelBand;
        mMagnitudeFn = evaluateKernelBandsMagnitude;
    }

    const auto n = (size_t) mBandCount;
    for (auto* v : { &mStartWidth, &mCurrentWidth, &mStartKind, &mStartFrequency, &mStartGain, &mDragGainDb })
        v->assign (n, 0.0);
    mStartHandles.assign (n, {});
    mNumParameterSlots = slotCount();
    for (auto* v : { &mValues, &mMinimums, &mMaximums, &mDefaults })
        v->assign ((size_t) slotCount(), 0.0);

    mAxes.sampleRate = 44100.0;
    ::applyGainRange (mAxes, mRangeIndex);
    if (mKernelMode)
    {
        // A fixed range instead of a menu range: 10^-1.9 is -38 dB, 10^0.5 is +10 dB, and the
        // first grid line lies at -36 dB.
        mAxes.gainMin = std::pow (10.0, -1.9);
        mAxes.gainMax = std::pow (10.0, 0.5);
        mAxes.gridOriginY = std::pow (10.0, -1.8);
    }

    mBands.reserve (n);
    for (int b = 0; b < mBandCount; ++b)
    {
        mBands.emplace_back (mKernelMode);
        auto& band = mBands.back();
        if (mKernelMode)
            mDesignFn (band, false);
        if (bandColours != nullptr)
        {
            band.red = bandColours[4 * b] / 255.0;
            band.green = bandColours[4 * b + 1] / 255.0;
            band.blue = bandColours[4 * b + 2] / 255.0;
            band.alpha = bandColours[4 * b + 3] / 255.0;
        }
        for (int k = 0; k < 5; ++k)
        {
            mMinimums[(size_t) (5 * b + k)] = kBandSlotRanges[k].min;
            mMaximums[(size_t) (5 * b + k)] = kBandSlotRanges[k].max;
        }
    }
    if (mKernelMode && mBandCount > 0)
    {
        // Band 0's slots carry frequency, width and the design value here: give them ranges of
        // their meaning rather than those of enable, gain and frequency.
        mMinimums[0] = kBandSlotRanges[2].min;
        mMaximums[0] = kBandSlotRanges[2].max;
        mMinimums[1] = kBandSlotRanges[3].min;
        mMaximums[1] = kBandSlotRanges[3].max;
        mMinimums[2] = 0.1;
        mMaximums[2] = 10.0;
    }
    const auto last = (size_t) slotCount();
    // The last four slots, in rising order: trace flags (five bits, so up to 31), gain range 0 to
    // 4, visible-band mask, analog model switch.
    mMaximums[last - 3] = 4.0;
    mMaximums[last - 4] = 31.0;
    mMinimums[last - 3] = mMinimums[last - 4] = 0.0;
    // This maximum lies below the minimum. The upper limit is tested first, so a value above -1
    // becomes -1, which has every bit set and therefore hides no band, until setParameterMax gives
    // another limit.
    mMaximums[last - 2] = -1.0;
    mMinimums[last - 2] = 0.0;

    mLogoGlow = loadResourceImage (kAnalyserLogoGlow);
    mLogoPlain = loadResourceImage (kAnalyserLogoPlain);
    mNumberGlyphs.setTinted (true);
    setWantsKeyboardFocus (true);
    invalidateCachedImage();
    setBufferedToImage (false);
}

KXTransferFunctionWidget::~KXTransferFunctionWidget() { stopTimer(); }

//==============================================================================
bool KXTransferFunctionWidget::isSlotBound (int slot) const
{
    // A slot counts as bound when it lies below the highest bound slot.
    for (int j = getNumParameters() - 1; j >= slot && j >= 0; --j)
        if (getParameterIndex (j) != -1)
            return true;
    return false;
}

// Merges many requests into one repaint; paint clears the flag.
void KXTransferFunctionWidget::requestRefresh()
{
    if (mRefreshQueued)
        return;
    mRefreshQueued = true;
    repaint();
}

// Does nothing during a batch of updates: updatesFinished then marks the curves once for all of
// them.
void KXTransferFunctionWidget::markCurvesDirty()
{
    if (areUpdatesPending())
        return;
    mCurvesDirty = true;
    requestRefresh();
}

void KXTransferFunctionWidget::refreshParameter (int) { requestRefresh(); }

void KXTransferFunctionWidget::updatesFinished()
{
    if (! areUpdatesPending())
    {
        mCurvesDirty = true;
        requestRefresh();
    }
}

bool KXTransferFunctionWidget::getTraceFlag (int bit) const
{
    const bool flags[] = { mShowInstantaneous, mShowAverage, mShowLeft, mShowRight, mLiveReadout };
    // Same bit order as the trace slot; the range test comes first, so a bad bit gives false and
    // is not used as an index.
    return bit >= 0 && bit < 5 && flags[bit];
}

void KXTransferFunctionWidget::setParameterDefault (double value, int slot)
{
    if (validSlot (slot))
        mDefaults[(size_t) slot] = value;
    // The bound state of the last two slots is read again here, even if slot itself is invalid;
    // while these are false, setParameterValueAt does not act on the mask and analog slots.
    mAnalogSlotBound = isSlotBound (slotCount() - 1);
    mMaskSlotBound = isSlotBound (slotCount() - 2);
}

void KXTransferFunctionWidget::setParameterMin (double value, int slot)
{
    if (validSlot (slot))
        mMinimums[(size_t) slot] = value;
}

void KXTransferFunctionWidget::setParameterMax (double value, int slot)
{
    if (! validSlot (slot))
        return;
    mMaximums[(size_t) slot] = value;
    if (slot == slotCount() - 4)
        mReadoutSlotWide = value >= 16.0;
}

double KXTransferFunctionWidget::getParameterDefault (int slot) const
{
    return validSlot (slot) ? mDefaults[(size_t) slot] : KXWidget::getParameterDefault (slot);
}

double KXTransferFunctionWidget::getParameterMin (int slot) const
{
    return validSlot (slot) ? mMinimums[(size_t) slot] : KXWidget::getParameterMin (slot);
}

double KXTransferFunctionWidget::getParameterMax (int slot) const
{
    return validSlot (slot) ? mMaximums[(size_t) slot] : KXWidget::getParameterMax (slot);
}

double KXTransferFunctionWidget::getCurrentValue (int slot) { return validSlot (slot) ? mValues[(size_t) slot] : 0.0; }

//==============================================================================
void KXTransferFunctionWidget::autoEnableBand (int b)
{
    // In kernel mode slot 0 is the frequency, so there is no enable slot to write.
    if (! mKernelMode && b >= 0 && b < mBandCount && mBands[(size_t) b].settings().mEnabled == 0)
        send (5 * b, 1.0);
}

void KXTransferFunctionWidget::setBandFrequency (int b, double v, bool userChange)
{
    auto& s = mBands[(size_t) b].settings();
    if (v == s.mFrequency)
        return;
    // Only a user's edit switches the band on; a value set without notification outside an edit
    // leaves a disabled band disabled.
    if (autoEnableSetting && userChange)
        autoEnableBand (b);
    s.mFrequency = v;
    // Only marks the band: designDirtyBands does the design when a curve or magnitude is next
    // needed, so many changes cost one design.
    mDirtyBands |= 1u << b;
    // The width handles sit at octaves from the frequency: they move with it.
    updateBandGeometry (b, 2 | 4);
}

void KXTransferFunctionWidget::setBandWidth (int b, double v, bool userChange)
{
    auto& s = mBands[(size_t) b].settings();
    if (v == s.mWidth)
        return;
    if (autoEnableSetting && userChange)
        autoEnableBand (b);
    s.mWidth = v;
    mDirtyBands |= 1u << b;
    updateBandGeometry (b, 4);
}

// Takes in a new slot value: limits it, drops it if unchanged, updates the band or display state
// it stands for, marks the curves dirty and passes the limited value to the base class if the slot
// counts as bound. Outside kernel mode, slot 13 is band 2 (13 / 5), offset 3 (13 % 5), its width.
void KXTransferFunctionWidget::setParameterValueAt (int slot, double value, bool notify)
{
    if (! validSlot (slot))
        return;

    const auto s = (size_t) slot;
    double v = value;
    // NaN fails this comparison and falls to the next test, which turns it into the minimum.
    if (v > mMaximums[s])
        v = mMaximums[s];
    else if (std::isnan (v) || v < mMinimums[s])
        v = mMinimums[s];
    if (v == mValues[s])
        return;
    mValues[s] = v;

    const bool userChange = notify || isEditInProgress();
    const int n = slotCount();
    const int b = slot / 5;

    if (! mKernelMode && b < mBandCount)
    {
        auto& band = mBands[(size_t) b].settings();
        switch (slot % 5)
        {
            case 0:
            {
                const uint32_t on = v != 0.0 ? 1u : 0u;
                if (on != band.mEnabled)
                {
                    band.mEnabled = on;
                    mDirtyBands |= 1u << b;
                }
                break;
            }
            case 1:
            {
                // The slot is in dB, the band stores linear gain: 6 dB becomes 10^0.3, about
                // 1.995.
                const double g = std::pow (10.0, v / 20.0);
                if (g != band.mGain)
                {
                    if (autoEnableSetting && userChange)
                        autoEnableBand (b);
                    band.mGain = g;
                    mDirtyBands |= 1u << b;
                    updateBandGeometry (b, 1);
                }
                break;
            }
            case 2: setBandFrequency (b, v, userChange); break;
            case 3: setBandWidth (b, v, userChange); break;
            default:
            {
                const auto kind = (uint32_t) toSlotInt (v);
                if (kind != band.mKind)
                {
                    if (autoEnableSetting && userChange)
                        autoEnableBand (b);
                    band.mKind = kind;
                    mDirtyBands |= 1u << b;
                    updateBandGeometry (b, 1);
                }
                break;
            }
        }
    }
    else if (mKernelMode && mBandCount > 0 && slot < 3)
    {
        // The kernel display uses three slots here, all for band 0: frequency, width and window
        // exponent.
        if (slot == 0)
            setBandFrequency (0, v, userChange);
        else if (slot == 1)
            setBandWidth (0, v, userChange);
        else if (v != mBands[0].settings().mWindowExponent)
        {
            if (autoEnableSetting && userChange)
                autoEnableBand (0);
            mBands[0].settings().mWindowExponent = v;
            mDirtyBands |= 1u;
            updateBandGeometry (0, 4);
        }
    }

    if (slot == n - 3)
    {
        mRangeIndex = toSlotInt (v + 1.0);
        applyGainRange();
    }
    else if (slot == n - 4)
    {
        const int flags = toSlotInt (v);
        mShowInstantaneous = (flags & 1) != 0;
        mShowAverage = (flags & 2) != 0;
        mShowLeft = (flags & 4) != 0;
        mShowRight = (flags & 8) != 0;
        mLiveReadout = (flags & 16) != 0;
    }
    else if (slot == n - 2 && mMaskSlotBound)
    {
        // Set bits mean visible, so the word is inverted: 5 shows bands 0 and 2 and gives
        // 0x7FFFFA. The limits keep the value inside int64_t, where the cast is defined.
        mHiddenMask = (uint32_t) ~(int64_t) juce::jlimit (-2147483648.0, 4294967295.0, v) & 0x7FFFFFu;
        std::printf ("mHiddenBandFlags: %x\n", mHiddenMask);
        std::fflush (stdout);
        // Hidden bands are left out, so the position outside the widget that mouseDown gave them
        // stays.
        for (int u = 0; u < mBandCount; ++u)
            if (! isHidden (u))
                updateBandGeometry (u, 7);
    }
    else if (slot == n - 1 && mAnalogSlotBound)
    {
        mAnalogModel = v != 0.0;
    }

    markCurvesDirty();
    if (isSlotBound (slot))
        KXWidget::setParameterValueAt (slot, v, notify);
}

//==============================================================================
void KXTransferFunctionWidget::updateBandGeometry (int b, int mask)
{
    // mask picks what to place: 1 the vertical positions, 2 the main handle's x, 4 the width
    // handles' x. The frame must already have the current plot and axes.
    if (b < 0 || b >= mBandCount)
        return;
    auto& band = mBands[(size_t) b];
    const auto& s = band.settings();
    // Handles sit one pixel above the curve value; pixelToBandValues adds that pixel back, so the
    // two conversions match.
    const double unity = mFrame.yToPixel (1.0) - 1.0;
    if ((mask & 1) != 0)
    {
        band.handleY = toPixel (mFrame.yToPixel (s.mGain) - 1.0);
        // Halfway between the handle and the 0 dB line: with the handle at 40 and the line at 100
        // they sit at 70.
        band.upperY = band.lowerY = (int) (((int64_t) band.handleY + toPixel (unity)) / 2);
    }
    if ((mask & 2) != 0)
        band.handleX = toPixel (mFrame.xToPixel (s.mFrequency / mAxes.sampleRate));
    if ((mask & 4) != 0)
    {
        // Width is octaves to each side: 1000 Hz and width 1 give 2000 and 500 Hz.
        band.upperX = toPixel (mFrame.xToPixel (std::pow (2.0, s.mWidth) * s.mFrequency / mAxes.sampleRate));
        band.lowerX = toPixel (mFrame.xToPixel (std::pow (2.0, -s.mWidth) * s.mFrequency / mAxes.sampleRate));
    }
}

// The order matters: the frame takes the new axes, the handles are placed with the new frame, and
// the background is redrawn because it holds the grid.
void KXTransferFunctionWidget::applyGainRange()
{
    ::applyGainRange (mAxes, mRangeIndex);
    configureFrame();
    for (int b = 0; b < mBandCount; ++b)
        updateBandGeometry (b, 7);
    invalidateCachedImage();
    markCurvesDirty();
}

void KXTransferFunctionWidget::setSampleRate (float rate)
{
    // Written as a negated test so that NaN is refused too, along with zero and negative rates.
    if ((double) rate == mAxes.sampleRate || ! (rate > 0.0f))
        return;
    mAxes.sampleRate = rate;
    for (auto& band : mBands)
        band.settings().mSampleRate = rate;
    configureFrame();
    for (int b = 0; b < mBandCount; ++b)
        updateBandGeometry (b, 7);
    invalidateCachedImage();
    // Each band's settings carry the sample rate, so all of them need a new design.
    mDirtyBands = ~0u;
    markCurvesDirty();
}

void KXTransferFunctionWidget::configureFrame()
{
    configureTransferFrame (mFrame, mPlot, mAxes,
                            { toDrawColour (mGridColour), toDrawColour (mBackgroundColour), toDrawColour (getContrastColourMedium()) });
}

juce::Font KXTransferFunctionWidget::getLabelFont() const
{
    return juce::Font ((float) getDefaultFontHeight() * mHandleScale * 1.1f);
}

void KXTransferFunctionWidget::resized()
{
    const auto b = getLocalBounds();
    const auto font = getLabelFont();
    const double lw = font.getStringWidthFloat ("+24+");
    const double lh = font.getHeight() * 1.2;
    const int plotX = b.getX() + (int) std::ceil (lw);
    const int plotY = b.getY() + (int) std::ceil (lh);
    const int right = b.getRight() - 2;
    const int bottom = b.getBottom() - 2 - (int) std::ceil (lh);
    mPlot = { plotX, plotY, right - plotX, bottom - plotY };

    // Shrinks the logo on narrow plots and never enlarges it: a plot 400 wide gives 340 / 420,
    // about 0.81; from about 495 pixels on it is 1.
    const double s = juce::jmin (1.0, mPlot.getWidth() * 0.85 / 420.0);
    const int logoW = juce::jmax (0, (int) (mLogoPlain.getWidth() * s)), logoH = juce::jmax (0, (int) (mLogoPlain.getHeight() * s));
    mLogo = { right - logoW - 2, plotY + 2, logoW, logoH };
    mOuter = { plotX - 2, plotY - 2, juce::jmax (0, mPlot.getWidth() + 4), juce::jmax (0, mPlot.getHeight() + 4) };

    configureFrame();
    for (int u = 0; u < mBandCount; ++u)
        updateBandGeometry (u, 7);
    invalidateCachedImage();
    markCurvesDirty();
}

// The inverse of updateBandGeometry for the main handle. Frequency stays between 1 Hz and 0.45 of
// the sample rate (19845 Hz at 44100) and gain within its axis; NaN gives 1.0 for either. Kernel
// mode does not read a gain from the pointer and returns unity.
std::pair<double, double> KXTransferFunctionWidget::pixelToBandValues (juce::Point<int> p) const
{
    double f = mFrame.pixelToX (p.x) * mAxes.sampleRate;
    f = std::isnan (f) ? 1.0 : juce::jlimit (1.0, 0.45 * mAxes.sampleRate, f);
    if (mKernelMode)
        return { f, 1.0 };
    double g = mFrame.pixelToY (p.y + 1);
    g = std::isnan (g) ? 1.0 : juce::jlimit (mAxes.gainMin, mAxes.gainMax, g);
    return { f, g };
}

//==============================================================================
void KXTransferFunctionWidget::designDirtyBands()
{
    // Must run before a magnitude is evaluated, or the curves show the old settings; clean bands
    // are skipped.
    for (int b = 0; b < mBandCount; ++b)
        if (((mDirtyBands >> b) & 1u) != 0)
            mDesignFn (mBands[(size_t) b], false); // the "Sauce" switch is the plug-in's, not the drawing's
    mDirtyBands = 0;
}

double KXTransferFunctionWidget::combinedMagnitude (double frequencyHz)
{
    designDirtyBands();
    // The magnitude functions take frequency as a fraction of the sample rate, so 4410 Hz at 44100
    // becomes 0.1.
    return mMagnitudeFn (frequencyHz / mAxes.sampleRate, { (uint32_t) mBandCount, mBands.data(), 1.0f });
}

double KXTransferFunctionWidget::bandMagnitude (int b, double frequencyHz)
{
    designDirtyBands();
    return mMagnitudeFn (frequencyHz / mAxes.sampleRate, { 1u, &mBands[(size_t) b], 1.0f });
}
