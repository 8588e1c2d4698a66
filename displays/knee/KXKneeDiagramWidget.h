#pragma once

#include "displays/knee/KXKneeCurveBlock.h"
#include "displays/knee/KXKneePlotBase.h"

#include <functional>

/**
    The static transfer curve of a compressor (hard or soft knee) with its operating point, and
    handles that drag the threshold, knee and ratio; a drag elsewhere changes the output gain.

    Slots (the widget keeps its own values and ranges):
    | slot | meaning                        | range      | initial |
    | 0    | auto makeup on/off             | 0 .. 1     | 0       |
    | 1    | output gain, dB                | -24 .. 24  | 0       |
    | 2    | threshold, dB                  | -100 .. 0  | 0       |
    | 3    | ratio                          | 1 .. 1000  | 1       |
    | 4    | knee                           | 0 .. 1     | 0       |
    | 5    | curve mode (3 soft, else hard) | 0 .. 3     | 0       |

    The knee and ratio handles are shown on the soft-knee curve when their slots are bound; the
    gain drag needs slot 1 bound. Curves are drawn by curveFunction on the widget's parameter
    block (evaluateKneeCurve unless the owner installs another).
*/
class KXKneeDiagramWidget : public KXKneePlotBase
{
public:
    /** rgba: the curve colour as four ints 0..255, or null for green. */
    explicit KXKneeDiagramWidget (const int* rgba);
    ~KXKneeDiagramWidget() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void resized() override;
    void setParameterValueAt (int slot, double value, bool notify) override;
    void updateFromParameter() override;
    void setParameterDefault (double value, int slot) override;
    void setParameterMin (double value, int slot) override;
    void setParameterMax (double value, int slot) override;
    double getParameterDefault (int slot) const override;
    double getParameterMin (int slot) const override;
    double getParameterMax (int slot) const override;
    double getCurrentValue (int slot) override;

    void drawPlot (KXDrawingTarget& target) override;

    std::function<double (double, void*)> curveFunction = evaluateKneeCurve;

    const KXKneeCurveBlock& getBlock() const { return mBlock; }
    juce::Rectangle<int> getThresholdHandle() const { return mThresholdHandle; }
    juce::Rectangle<int> getKneeHandle() const { return mKneeHandle; }
    juce::Rectangle<int> getRatioHandle() const { return mRatioHandle; }
    bool isKneeHandleShown() const { return mKneeHandleShown; }
    bool isRatioHandleShown() const { return mRatioHandleShown; }
    int getDragMode() const { return mDragMode; }
    void setFullResolution (bool full) { mFullResolution = full; }
    void setHandlesEnabled (bool enabled) { mHandlesEnabled = enabled; }
    void setShowGrid (bool show) { mShowGrid = show; }

    /** The curve's output level at input level x. */
    double curveAt (double x) { return curveFunction ? curveFunction (x, &mBlock) : 0.0; }

protected:
    void drawDiagram (juce::Graphics& g) override;

    /** Threshold (linear): compressor curves recompute; the gate takes it as its T. */
    void setThreshold (double t);
    void recompute();
    void updateHandles();

    KXKneeCurveBlock mBlock;

private:
    bool validSlot (int slot) const { return slot >= 0 && slot < 6; }

    juce::Rectangle<int> mThresholdHandle, mKneeHandle, mRatioHandle;
    double mThresholdX = 0.0, mKneeStart = 0.0, mRatioY = 0.0;
    double mKneePixelsPerUnit = 0.0;
    bool mKneeHandleShown = false, mRatioHandleShown = false, mGainDragEnabled = false;
    double mValues[6] = { 0.0, 0.0, 0.0, 1.0, 0.0, 0.0 };
    double mMinimum[6] = { 0.0, -24.0, -100.0, 1.0, 0.0, 0.0 };
    double mMaximum[6] = { 1.0, 24.0, 0.0, 1000.0, 1.0, 3.0 };
    double mDefaults[6] = { 0.0, 0.0, 0.0, 1.0, 0.0, 0.0 };
    juce::Colour mFrameColour { 0xFF000000 };
    juce::Colour mGridColour;
    float mFontScale = 1.0f;
    bool mShowGrid = true, mFullResolution = true, mHandlesEnabled = true;
    bool mDragging = false;
    int mDragMode = -1;
    double mDragStart = 0.0;
};
