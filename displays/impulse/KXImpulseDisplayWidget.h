#pragma once

#include "displays/impulse/IKXImpulseAnalyser.h"
#include "widgets/base/KXWidget.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

/**
    Plots an impulse response computed by an analyser: a green envelope (linear mode) or a bar
    plot over 120 dB (logarithmic mode, the initial one) on a time axis labelled every 0.1 s. A
    click anywhere switches between the two.

    The analysis runs on the widget's worker thread ("Impulse Thread"). A parameter change asks
    for a new analysis; a short timer then wakes the worker, which computes under the analyser
    lock, publishes a copy of the response for painting and posts a repaint. It starts the next
    analysis only after that result was painted, so paint never races the analyser and no
    result is skipped unseen. Every wait of the worker is timed, so the destructor stops it in
    bounded time even when nothing is ever painted.

    Without an analyser the widget shows its panel and title only.

    Ten parameter slots, each with its own value and range kept by the widget (all 0 until the
    panel sets them); each value goes on to the analyser.
*/
class KXImpulseDisplayWidget : public KXWidget,
                               private juce::Thread,
                               private juce::Timer
{
public:
    static constexpr int kNumSlots = 10;

    /** The descriptor's data is not used. */
    explicit KXImpulseDisplayWidget (const void* descriptorData);
    ~KXImpulseDisplayWidget() override;

    /** Installs the analyser (the widget owns it), starts the worker and asks for an analysis. */
    void setAnalyser (std::unique_ptr<IKXImpulseAnalyser> analyser);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void setParameterValueAt (int slot, double value, bool notify) override;
    void setParameterDefault (double value, int slot) override;
    void setParameterMin (double value, int slot) override;
    void setParameterMax (double value, int slot) override;
    double getParameterDefault (int slot) const override;
    double getParameterMin (int slot) const override;
    double getParameterMax (int slot) const override;
    double getCurrentValue (int slot) override;

    /** The worker's wake-up: runs the requested analysis. Public for tests, which then need no
        timer. */
    void timerCallback() override;

    bool isLogarithmic() const { return mLogarithmic; }
    bool isWaitingForPaint() const { return mWaitingForPaint.load(); }
    bool isAnalysisRequested() const { return mAnalysisRequested; }
    bool haveValuesChanged() const { return mValuesChanged; }
    const juce::Rectangle<int>& getPlotArea() const { return mPlotArea; }
    const juce::Rectangle<int>& getBox() const { return mBox; }
    float getSampleRate() const { return mSampleRate; }

    /** Number of samples of the response last published for painting. */
    int getPublishedLength() const;

    /** Number of paints so far (counted before the worker is released). */
    int getPaintCount() const { return mPaintCount.load(); }

    /** How long one wait of the worker lasts before it looks again whether it must stop. */
    static constexpr int kWaitMilliseconds = 50;

    /** The timer period while an analysis is requested. */
    static constexpr int kRequestMilliseconds = 30;

private:
    void run() override;
    juce::Font getAxisFont() const;
    void drawBackground();
    void drawResponse (juce::Graphics&, const std::vector<float>& response);

    /** Posts the repaint of a finished result to the message thread; cancelled when the widget
        goes. */
    struct Repainter : juce::AsyncUpdater
    {
        explicit Repainter (KXImpulseDisplayWidget& w) : widget (w) {}
        void handleAsyncUpdate() override { widget.repaint(); }
        KXImpulseDisplayWidget& widget;
    };

    std::unique_ptr<IKXImpulseAnalyser> mAnalyser;
    juce::Rectangle<int> mPlotArea, mBox;
    float mSampleRate = 44100.0f;
    double mValues[kNumSlots] {}, mMinimum[kNumSlots] {}, mMaximum[kNumSlots] {}, mDefaults[kNumSlots] {};
    float mFontScale = 1.0f;
    bool mValuesChanged = false;
    bool mBackgroundDirty = true;
    juce::Image mBackground, mTrace;
    bool mLogarithmic = true;
    std::atomic<bool> mWaitingForPaint { false };
    std::atomic<int> mPaintCount { 0 };
    bool mAnalysisRequested = false;

    /** Guards the analyser: its computation on the worker and parameter changes from the panel. */
    juce::CriticalSection mLock;

    /** Signalled by paint, consumed by the worker's wait. */
    juce::WaitableEvent mPainted;

    /** The finished response, copied by the worker and read by paint. */
    mutable std::mutex mPublishedLock;
    std::vector<float> mPublished;

    Repainter mRepainter { *this };
};
