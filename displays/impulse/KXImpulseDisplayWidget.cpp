/*
 * Computes an impulse response on a worker thread and plots it as a waveform or on a logarithmic
 * scale. A parameter change goes to the analyser under mLock and starts a short timer, which wakes
 * the worker; the worker copies the result into mPublished under its own lock and asks for a
 * repaint. It then holds back the next result until paint has reported that this one was drawn.
 * Two separate locks let painting go on while an analysis runs.
 */
#include "displays/impulse/KXImpulseDisplayWidget.h"

#include <algorithm>
#include <cmath>

namespace
{
bool validSlot (int slot) { return slot >= 0 && slot < KXImpulseDisplayWidget::kNumSlots; }

juce::Image clearedImage (int w, int h)
{
    return w > 0 && h > 0 ? juce::Image (juce::Image::ARGB, w, h, true) : juce::Image();
}
} // namespace

KXImpulseDisplayWidget::KXImpulseDisplayWidget (const void*) : juce::Thread ("Impulse Thread")
{
    mNumParameterSlots = kNumSlots;
}

KXImpulseDisplayWidget::~KXImpulseDisplayWidget()
{
    // The timer stops first so that it cannot request more work. The worker may be asleep in
    // either of two waits, for a request or for a paint, so both are woken after the stop flag is
    // set.
    stopTimer();
    signalThreadShouldExit();
    notify();
    mPainted.signal();
    // The worker looks at its stop flag at least every kWaitMilliseconds; only an analysis in
    // progress can hold it longer.
    stopThread (10000);
    // Comes after the thread has stopped, since the worker could otherwise trigger another update.
    mRepainter.cancelPendingUpdate();
}

void KXImpulseDisplayWidget::setAnalyser (std::unique_ptr<IKXImpulseAnalyser> analyser)
{
    {
        const juce::ScopedLock sl (mLock);
        // The lock keeps the old analyser alive until a running analysis has finished with it. The
        // new one receives the current value of each slot, so its first result matches the
        // display.
        mAnalyser = std::move (analyser);
        if (mAnalyser != nullptr)
            for (int slot = 0; slot < kNumSlots; ++slot)
                mAnalyser->setParameter (slot, mValues[slot]);
    }
    if (mAnalyser == nullptr)
        return;
    if (! isThreadRunning())
        startThread();
    mAnalysisRequested = true;
    startTimer (kRequestMilliseconds);
}

int KXImpulseDisplayWidget::getPublishedLength() const
{
    const std::lock_guard<std::mutex> l (mPublishedLock);
    return (int) mPublished.size();
}

//==============================================================================
void KXImpulseDisplayWidget::setParameterValueAt (int slot, double value, bool notify)
{
    if (validSlot (slot))
    {
        // NaN becomes the minimum. A maximum set below the minimum is raised to it, as jlimit
        // needs ordered bounds.
        value = std::isnan (value) ? mMinimum[slot] : juce::jlimit (mMinimum[slot], juce::jmax (mMinimum[slot], mMaximum[slot]), value);
        if (value != mValues[slot])
            mValuesChanged = true;
        mValues[slot] = value;

        if (mAnalyser != nullptr)
        {
            {
                const juce::ScopedLock sl (mLock);
                mAnalyser->setParameter (slot, value);
            }
            mAnalysisRequested = true;
            // Starting a running timer begins its interval again, so a quick series of changes
            // leads to one analysis after the last of them.
            startTimer (kRequestMilliseconds);
            repaint();
        }
    }
    KXWidget::setParameterValueAt (slot, value, notify);
}

void KXImpulseDisplayWidget::setParameterDefault (double value, int slot)
{
    if (validSlot (slot))
        mDefaults[slot] = value;
}

void KXImpulseDisplayWidget::setParameterMin (double value, int slot)
{
    if (validSlot (slot))
        mMinimum[slot] = value;
}

void KXImpulseDisplayWidget::setParameterMax (double value, int slot)
{
    if (validSlot (slot))
        mMaximum[slot] = value;
}

double KXImpulseDisplayWidget::getParameterDefault (int slot) const { return validSlot (slot) ? mDefaults[slot] : 0.0; }
double KXImpulseDisplayWidget::getParameterMin (int slot) const { return validSlot (slot) ? mMinimum[slot] : 0.0; }
double KXImpulseDisplayWidget::getParameterMax (int slot) const { return validSlot (slot) ? mMaximum[slot] : 1.0; }
double KXImpulseDisplayWidget::getCurrentValue (int slot) { return validSlot (slot) ? mValues[slot] : 0.0; }

//==============================================================================
void KXImpulseDisplayWidget::timerCallback()
{
    if (! mAnalysisRequested)
        return;
    mAnalysisRequested = false;
    notify();
    stopTimer();
}

void KXImpulseDisplayWidget::run()
{
    while (! threadShouldExit())
    {
        // A timeout only leads back to the test of the stop flag. A notify that arrives during an
        // analysis stays pending, so the next wait returns at once and later parameter changes are
        // not lost.
        if (! wait (kWaitMilliseconds))
            continue;

        // The previous result must have been painted before the next one replaces it.
        while (mWaitingForPaint.load() && ! threadShouldExit())
            mPainted.wait (kWaitMilliseconds);
        if (threadShouldExit())
            return;

        std::vector<float> response;
        {
            const juce::ScopedLock sl (mLock);
            if (mAnalyser == nullptr)
                continue;
            mAnalyser->process();
            const float* d = mAnalyser->data (0);
            const int n = mAnalyser->length();
            if (d != nullptr && n > 0)
                response.assign (d, d + n);
        }
        {
            const std::lock_guard<std::mutex> l (mPublishedLock);
            // The swap keeps the lock short: the old samples move into response and are freed
            // after the lock is released. An empty result replaces the old one too.
            mPublished.swap (response);
        }

        // The order matters. A signal left from an earlier paint is cleared first, and the flag is
        // set before the update is triggered, so that the resulting paint finds it set and clears
        // it.
        mPainted.reset();
        mWaitingForPaint = true;
        mRepainter.triggerAsyncUpdate();
    }
}

//==============================================================================
void KXImpulseDisplayWidget::mouseDown (const juce::MouseEvent&)
{
    // Needs no new analysis, since both views are drawn from the same published samples.
    mLogarithmic = ! mLogarithmic;
    repaint();
}

juce::Font KXImpulseDisplayWidget::getAxisFont() const
{
    return juce::Font ((float) getDefaultFontHeight() * mFontScale * 1.1f);
}

void KXImpulseDisplayWidget::resized()
{
    const auto font = getAxisFont();
    const float lw = font.getStringWidthFloat ("+24+");
    const float fh = font.getHeight();
    const auto b = getLocalBounds();

    const int x0 = (int) ((float) b.getX() + lw);
    const int y0 = (int) ((float) b.getY() + fh * 1.2f);
    const int w0 = (b.getRight() - 2) - x0;
    // Strips of 1.2 font heights stay free above the plot for the name and below it for the time
    // labels.
    const int h0 = (int) ((float) (b.getBottom() - 2) - fh * 1.2f) - y0;
    mPlotArea = { x0, y0, w0, h0 };
    mBox = { x0 - 2, y0 - 2, juce::jmax (w0 + 4, 0), juce::jmax (h0 + 4, 0) };

    mBackground = clearedImage (getWidth(), getHeight());
    mTrace = clearedImage (getWidth(), getHeight());
    mBackgroundDirty = mValuesChanged = true;
}

void KXImpulseDisplayWidget::drawBackground()
{
    if (! mBackground.isValid())
        return;
    mBackground.clear (mBackground.getBounds());
    juce::Graphics g (mBackground);
    drawSunkenPanel (g, mBox, true, juce::Colours::black);
    g.setColour (getTextColour());
    g.setFont (getAxisFont());
    g.drawText (getName(), mPlotArea.getX(), 0, mPlotArea.getWidth(), mPlotArea.getY(), juce::Justification::centred, false);
}

void KXImpulseDisplayWidget::paint (juce::Graphics& g)
{
    if (mBackgroundDirty)
    {
        drawBackground();
        mBackgroundDirty = false;
    }
    if (mBackground.isValid())
        g.drawImageAt (mBackground, 0, 0);

    {
        const std::lock_guard<std::mutex> l (mPublishedLock);
        drawResponse (g, mPublished);
    }

    ++mPaintCount;
    // Cleared before the signal, so that the woken worker sees the flag down and leaves its loop.
    mWaitingForPaint = false;
    mPainted.signal();
}

void KXImpulseDisplayWidget::drawResponse (juce::Graphics& g, const std::vector<float>& d)
{
    const int n = (int) d.size();
    const auto& p = mPlotArea;
    // A response shorter than the plot has no samples per column, so neither trace nor grid.
    const int spp = p.getWidth() > 0 ? n / p.getWidth() : 0;
    if (n == 0 || spp <= 0 || ! mTrace.isValid())
        return;

    // Pixels per 0.1 s of response. With 48000 samples at 48000 Hz on 400 columns, spp is 120 and
    // step is 40. A step of 0 draws no grid.
    const int step = (int) ((double) mSampleRate * 0.1 / spp);
    const int c = (int) (p.getY() + p.getHeight() * 0.5);
    const float bottom = (float) p.getBottom();

    auto column = [&] (int i, auto&& visit) {
        for (int k = i * spp, end = juce::jmin (n, (i + 1) * spp); k < end; ++k)
            visit (d[(size_t) k]);
    };

    mTrace.clear (mTrace.getBounds());
    {
        juce::Graphics tg (mTrace);
        tg.reduceClipRegion (p);
        tg.setColour (juce::Colour (0xB000FF00));
        if (! mLogarithmic)
        {
            // Drawn straight to g, so the centre line lies under the trace image that is added
            // later.
            g.setColour (juce::Colour (0xFF808080));
            g.drawHorizontalLine (c, (float) (p.getX() + 1), (float) (p.getRight() - 1));

            float peak = 0.0f;
            for (float v : d)
                if (std::isfinite (v))
                    peak = juce::jmax (peak, std::abs (v));
            // An all-zero response has no scale: no envelope.
            if (peak > 0.0f)
            {
                // Scales the largest magnitude to half the height: with height 200 and a peak of
                // 0.5, a sample of 0.25 lies 50 pixels above the centre.
                const double k = p.getHeight() * 0.5 / peak;
                for (int i = 1; i <= p.getWidth() - 2; ++i)
                {
                    float lo = 0.0f, hi = 0.0f;
                    bool first = true;
                    column (i, [&] (float v) {
                        if (! std::isfinite (v))
                            return;
                        // Starts from the first finite sample rather than 0, so a column that lies
                        // wholly above the centre is not stretched down to it.
                        lo = first ? v : juce::jmin (lo, v);
                        hi = first ? v : juce::jmax (hi, v);
                        first = false;
                    });
                    tg.drawVerticalLine (p.getX() + i, (float) (c - hi * k), (float) (c - lo * k + 1.0));
                }
            }
        }
        else
        {
            for (int i = 1; i <= p.getWidth() - 2; ++i)
            {
                float peak = 0.0f;
                column (i, [&] (float v) {
                    if (std::isfinite (v))
                        peak = juce::jmax (peak, v * v);
                });
                // The peak is squared, so dividing by 12 spreads 120 dB over the height: a
                // magnitude of 1 gives 0 and full height, 0.001 gives -0.5 and half height, and
                // 0.000001 gives -1 and the bottom.
                double v = std::log10 ((double) peak) / 12.0;
                if (! (v >= -1.0))
                    v = -1.0; // silence (log10 of 0) sits on the bottom edge
                tg.drawVerticalLine (p.getX() + i, (float) (bottom - (v + 1.0) * p.getHeight()), bottom);
            }
        }
    }
    g.drawImageAt (mTrace, 0, 0);

    if (step <= 0)
        return;
    g.setFont (getAxisFont());
    int previousRight = -100;
    double t = 0.1;
    for (int offset = step; offset < p.getWidth() - 1; offset += step, t += 0.1)
    {
        const int x = p.getX() + offset;
        g.setColour (juce::Colour (0x40FFFFFF));
        g.drawVerticalLine (x, (float) (p.getY() + 1), (float) (p.getBottom() - 1));
        // Labels are 20 pixels wide and are skipped where they would touch the last one drawn.
        // With a step of 15, the first ends at 25, the second would start at 20 and is left out,
        // and the third starts at 35.
        if (x - 10 > previousRight)
        {
            g.setColour (getTextColour());
            g.drawText (juce::String::formatted ("%.1f", t), x - 10, p.getBottom(), 20, getHeight() - p.getBottom(),
                        juce::Justification::centred, false);
            previousRight = x + 10;
        }
    }
}
