/*
 * Turns two detected cosines per update into pitches and draws them as scrolling traces whose
 * opacity follows the detection strength. An update drops old samples, corrects the newest stored
 * one if needed and appends the next. Painting puts the background down first, from a cached image
 * where possible, and the traces over it.
 */
#include "displays/histories/KXPitchHistory.h"

#include "core/model/QRAAuxEntryState.h"
#include "displays/common/KXCachedLook.h"
#include "widgets/images/KXResourceImages.h"

#include <cmath>

KXPitchHistory::KXPitchHistory (double historyLength) : mHistoryLength (historyLength)
{
    mBackground = loadResourceImage ("UI_DIsplayWindow.png");
    setBufferedToImage (false);
}

KXPitchHistory::~KXPitchHistory() = default;

void KXPitchHistory::setMeterSource (int, const QRAAuxEntryState* source) { mSource = source; }

double KXPitchHistory::pitchOf (float cosine, float sampleRate)
{
    // A cosine outside -1..1 (or NaN) would give no angle: it counts as no pitch.
    if (! (cosine >= -1.0f && cosine <= 1.0f))
        return 0.0;
    // The angle as a fraction of a full turn times the sample rate: at 44100 Hz a cosine of 0
    // gives 11025 Hz and a cosine of 1 gives 0 Hz.
    return std::acos (cosine) / juce::MathConstants<double>::twoPi * sampleRate;
}

void KXPitchHistory::updateFromParameter()
{
    mNow = KXDisplayClock::read (mClock);
    if (mSource == nullptr)
        return;

    mSamples.dropBefore (mNow - mHistoryLength - 0.1);
    const Sample s { mNow, pitchOf (mSource->level, mSampleRate), pitchOf (mSource->level2, mSampleRate), mSource->peak, mSource->peak2 };
    if (! mSamples.empty())
    {
        auto& previous = mSamples.back();
        // Must happen before the append, while the doubtful sample is still the newest. Of 220,
        // 900 and 230 Hz, the 900 becomes 230 when the third arrives. Each trace is corrected by
        // itself.
        if (previous.pitch1 > kTopPitch)
            previous.pitch1 = s.pitch1;
        if (previous.pitch2 > kTopPitch)
            previous.pitch2 = s.pitch2;
    }
    mSamples.append (s);
    repaint();
}

void KXPitchHistory::resized()
{
    invalidateCachedImage();
    repaint();
}

void KXPitchHistory::paint (juce::Graphics& g)
{
    // Only the background goes into the cached image; the traces change with each update.
    if (isCacheRendering())
    {
        if (mBackground.isValid())
            g.drawImage (mBackground, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
        return;
    }

    if (! drawCachedLook (*this, g, 1.0f) && mBackground.isValid())
        g.drawImage (mBackground, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);

    drawTrace (g, 0, juce::Colour (0xFF00FF00));
    drawTrace (g, 1, juce::Colour ((juce::uint8) 255, (juce::uint8) 127, (juce::uint8) 0));
}

void KXPitchHistory::drawTrace (juce::Graphics& g, int trace, juce::Colour colour) const
{
    if (mSamples.empty())
        return;

    const double w = getWidth(), h = getHeight();
    const double q = (w - 1.0) / mHistoryLength;
    auto point = [&] (const Sample& s) {
        const double pitch = trace == 0 ? s.pitch1 : s.pitch2;
        // Leaves 20 pixels above and below the scale: at height 240, 0 Hz lies at 220, 220 Hz at
        // 120 and 440 Hz at 20.
        const double y = juce::jlimit (0.0, juce::jmax (0.0, h), (h - 20.0) - (h - 40.0) * pitch / kTopPitch);
        return juce::Point<float> ((float) ((s.time - mNow) * q + w - 1.0), (float) y);
    };

    auto previous = point (mSamples.front());
    for (const auto& s : mSamples)
    {
        const auto p = point (s);
        const double amp = trace == 0 ? s.amp1 : s.amp2;
        // The root lifts weak detections: a strength of 0.25 gives half opacity. NaN becomes fully
        // transparent.
        const double alpha = std::sqrt (juce::jlimit (0.0, 1.0, std::isnan (amp) ? 0.0 : amp));
        g.setColour (colour.withAlpha ((float) alpha));
        g.drawLine ({ previous, p }, 4.0f);
        previous = p;
    }
}
