#pragma once

#include "displays/transfer/KXTransferFrame.h"
#include "displays/xover/KXXoverFilter.h"
#include "widgets/base/KXWidget.h"

#include <array>
#include <vector>

/**
    A band-split (crossover) filter bank: one magnitude curve per band in the band's colour, a
    diamond marker at every crossover frequency that drags along the frequency axis, and a white
    curve summing the band curves weighted by the bands' live levels.

    Slots (N + 1 for N bands):
    | slot         | meaning                                               |
    | 0 .. N-2     | crossover k between band k and k+1, Hz (20 .. 20000)  |
    | N-1          | analyser trace flags (bit 0 inst., 1 average, 2 left, 3 right) |
    | N            | gain range index 0..4 (±3 .. ±36 dB)                  |

    Band levels come from the meter records bound to positions 0 .. N-1 (their level2 field); a
    band without a record counts at full level, so the white curve then shows the bank's sum.
    Curves, markers and the frame always work at 44100 Hz, whatever the host's rate. A marker
    drag is one parameter gesture from press to release. Message thread only.
*/
class KXXoverTransferFunctionWidget : public KXWidget
{
public:
    static constexpr int kMaxBands = 32;

    /** config bits 0-7: the number of bands (at most 32); bandColours: red, green, blue, alpha
        (0..255) per band, or null for white. */
    KXXoverTransferFunctionWidget (int32_t config, const int32_t* bandColours);
    ~KXXoverTransferFunctionWidget() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void setSampleRate (float) override {}
    void setParameterValueAt (int slot, double value, bool notify) override;
    void setMeterSource (int slot, const QRAAuxEntryState* source) override;
    void setParameterDefault (double value, int slot) override;
    void setParameterMin (double value, int slot) override;
    void setParameterMax (double value, int slot) override;
    double getParameterDefault (int slot) const override;
    double getParameterMin (int slot) const override;
    double getParameterMax (int slot) const override;
    double getCurrentValue (int slot) override;
    void setBufferedRendering (bool) override {}

    int getBandCount() const { return mBandCount; }
    const KXXoverBand& getBand (int i) const { return mBands[(size_t) i]; }
    const KXXoverFilter& getFilter (int i) const { return mFilters[(size_t) i]; }
    double getMarkerX (int k) const { return mMarkerX[(size_t) k]; }
    int getChangedCrossover() const { return mChangedCrossover; }
    bool isDragActive() const { return mDragActive; }
    bool isAnalyzerOn() const { return mAnalyzerOn; }
    int getRangeIndex() const { return mRangeIndex; }
    bool getTraceFlag (int bit) const { return ((int) KXTransferMenus::traceFlags (mShowInstantaneous, mShowAverage, mShowLeft, mShowRight) >> bit & 1) != 0; }
    const KXTransferAxes& getAxes() const { return mAxes; }
    const KXPlotFrame& getFrame() const { return mFrame; }
    const juce::Rectangle<int>& getPlotArea() const { return mPlot; }
    const juce::Rectangle<int>& getLogoArea() const { return mLogo; }
    const std::vector<double>& getSumColumn() const { return mSumColumn; }
    const std::vector<double>& getBandColumn (int i) const { return mColumns[(size_t) i]; }

    /** The y of a marker's diamond centre (where a press grabs it). */
    int getMarkerGrabY() const { return mPlot.getBottom() - 8; }

private:
    void configureFrame();
    void updateMarkers();
    void setCrossover (int k, double frequency);
    void paintBackground (juce::Graphics&);
    void renderBands (float scale);
    void drawMarker (juce::Graphics&, int k);
    void showMenu();
    bool validSlot (int slot) const { return slot >= 0 && slot < mBandCount + 1; }
    juce::Colour bandColour (int i) const;
    juce::Font labelFont() const;

    int mBandCount = 0;
    std::vector<const QRAAuxEntryState*> mLevelSources;
    juce::Rectangle<int> mPlot, mOuter, mLogo;
    int mChangedCrossover = -1;
    float mLabelScale = 1.0f;
    bool mDragActive = false;
    int mDragCrossover = 0;
    KXTransferAxes mAxes;
    KXPlotFrame mFrame, mSumFrame;
    std::vector<std::vector<double>> mColumns;
    std::vector<double> mSumColumn;
    int mColumnCount = 0;
    std::vector<std::array<double, 4>> mBandColours;
    std::vector<KXXoverBand> mBands;
    std::vector<KXXoverFilter> mFilters;
    std::vector<double> mMarkerX;
    std::vector<double> mValues, mMinimums, mMaximums, mDefaults;
    bool mCurvesDirty = true;
    juce::Image mCompositeImage, mCurveImage;
    juce::Image mLogoPlain, mLogoGlow;
    bool mAnalyzerOn = false;
    bool mShowInstantaneous = true, mShowAverage = true, mShowLeft = true, mShowRight = false;
    int mRangeIndex = 4;
};
