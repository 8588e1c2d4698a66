#pragma once

#include "displays/common/KXDisplayClock.h"
#include "core/menu/KXNativePopupMenu.h"
#include "displays/histories/KXHistorySamples.h"
#include "widgets/base/KXWidget.h"

#include <functional>

/**
    Scrolling level and peak curves in dB (0 dB at the top) with two draggable threshold lines:
    line 0 at the threshold (slot 0) and line 1 at threshold + offset (slot 1), plus a thin
    reference line (slot 2). A click away from the lines opens a menu of the gain range (slot 4,
    1..5: 6 to 96 dB) and of the history length (2.5 to 40 seconds; not a parameter).

    Hovering shows value labels on the lines; a label or a band of 8 pixels round a line picks
    the line up. A history that was not updated for a second or more starts over empty.
*/
class KXDetectorGainHistory : public KXWidget
{
public:
    explicit KXDetectorGainHistory (double historyLength);
    ~KXDetectorGainHistory() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void setParameterValueAt (int slot, double value, bool notify) override;
    void setMeterSource (int slot, const QRAAuxEntryState* source) override;
    void updateFromParameter() override;
    void setBufferedRendering (bool) override {}

    void setSaveDefaultsHandler (std::function<void()> handler) { mSaveDefaults = std::move (handler); }
    void setClock (KXDisplayClock::Source clock) { mClock = std::move (clock); }

    struct Sample
    {
        double time;
        float db1, db2;
        float level2, peak2, aux;
        uint32_t spare;
    };
    const KXHistorySamples<Sample>& getSamples() const { return mSamples; }
    int getSampleCount() const { return mSampleCount; }
    double getHistoryLength() const { return mHistoryLength; }
    double getRangeScale() const { return mRangeScale; }
    int getRangeIndex() const { return mRangeIndex; }
    double getThreshold() const { return mThreshold; }
    double getOffset() const { return mOffset; }

    /** The y pixel of a dB value. */
    float yOf (double db) const;

private:
    void hoverTest (juce::Point<int> position);
    /** False when the widget went away while the menu was open. */
    bool showMenu();
    void drawValueLabel (juce::Graphics&, int x, float lineY, double value, juce::Colour colour, bool highlighted, int line);

    const QRAAuxEntryState* mSource = nullptr;
    bool mFlag3 = false;
    double mThreshold = -144.0;
    double mOffset = -10.0;
    double mReference = -144.0;
    double mRangeScale = 1.0 / 48.0;
    int mRangeIndex = 4;
    double mHistoryLength;
    double mLastUpdate = 0.0;
    bool mDragging = false;
    std::function<void()> mSaveDefaults;
    juce::Rectangle<int> mLabelArea[2], mBand[2];
    int mSampleCount = 0;
    KXHistorySamples<Sample> mSamples;
    bool mHovering = false;
    bool mHover[2] = { false, false };
    int mDragLine = -1;
    double mDragStart = 0.0;
    KXDisplayClock::Source mClock;
};
