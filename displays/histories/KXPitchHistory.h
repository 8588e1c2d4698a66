#pragma once

#include "displays/common/KXDisplayClock.h"
#include "displays/histories/KXHistorySamples.h"
#include "widgets/base/KXWidget.h"

/**
    Two scrolling pitch traces (0 to 440 Hz) over a background picture ("UI_DIsplayWindow.png").

    The bound meter record's level and level2 carry the cosine of a detected angular frequency;
    peak and peak2 the strength of each detection, which sets the opacity of its trace. A pitch
    above 440 Hz is shown for one sample only: the next sample overwrites it.
*/
class KXPitchHistory : public KXWidget
{
public:
    explicit KXPitchHistory (double historyLength);
    ~KXPitchHistory() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void setSampleRate (float rate) override { mSampleRate = rate; }
    void setMeterSource (int slot, const QRAAuxEntryState* source) override;
    void updateFromParameter() override;
    void setBufferedRendering (bool) override {}

    void setClock (KXDisplayClock::Source clock) { mClock = std::move (clock); }

    static constexpr double kTopPitch = 440.0;

    struct Sample
    {
        double time, pitch1, pitch2, amp1, amp2;
    };
    const KXHistorySamples<Sample>& getSamples() const { return mSamples; }

    /** The pitch in Hz of a cosine of an angular frequency at a sample rate. */
    static double pitchOf (float cosine, float sampleRate);

private:
    void drawTrace (juce::Graphics&, int trace, juce::Colour colour) const;

    const QRAAuxEntryState* mSource = nullptr;
    double mHistoryLength;
    double mNow = 0.0;
    float mSampleRate = 44100.0f;
    KXHistorySamples<Sample> mSamples;
    juce::Image mBackground;
    KXDisplayClock::Source mClock;
};
