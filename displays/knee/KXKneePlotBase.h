#pragma once

#include "widgets/base/KXWidget.h"
#include "widgets/drawing/KXDrawingTarget.h"
#include "widgets/drawing/KXPlotFrame.h"

/**
    What the knee diagrams share: a logarithmic plot of output level against input level
    (1e-4 to 1.1 on both axes, -80 to +0.8 dB) drawn once into the widget's cached rendering,
    and the operating point, a red ring drawn over it on every paint.

    A subclass sets up the plot in resized (configurePlot, then its own changes) and draws its
    static look in drawDiagram, which runs while the cache renders.
*/
class KXKneePlotBase : public KXWidget
{
public:
    KXKneePlotBase();
    ~KXKneePlotBase() override;

    void paint (juce::Graphics&) override;

    /** Position 0 and 1: the meter records of the input and of the gain. */
    void setMeterSource (int slot, const QRAAuxEntryState* source) override;

    /** The diagram keeps its own cached rendering. */
    void setBufferedRendering (bool) override {}

    /** The plot with its box, grid and labels, the unity line and the curve, through target. */
    virtual void drawPlot (KXDrawingTarget& target) = 0;

    const KXPlotFrame& getPlot() const { return mPlot; }
    const juce::Rectangle<int>& getPlotArea() const { return mPlotArea; }
    const juce::Rectangle<int>& getBox() const { return mBox; }
    juce::Point<float> getOperatingPoint() const { return { mDotX, mDotY }; }
    const KXDrawColour& getTraceColour() const { return mTraceColour; }

    /** The dB label of a level: round(20 log10 v), "0" for 0, else the absolute value. */
    static void formatDecibelLabel (double value, char* buffer);

    static constexpr double kRangeMin = 1.0e-4, kRangeMax = 1.1;

protected:
    /** Static look: panel, plot, curve (and the subclass's handles). */
    virtual void drawDiagram (juce::Graphics& g) = 0;

    /** The settings both diagrams share; the caller changes what differs, then calls
        mPlot.updatePixelArea(). */
    void configurePlot (const juce::Rectangle<int>& plotArea, bool grid);

    /** Moves the operating point to (input, output) levels, repainting where it was and is. */
    void moveOperatingPoint (double input, double output);

    /** Draws the unity line through the plot. */
    void drawUnityLine (KXDrawingTarget& target) const;

    void dropCachedRendering() { invalidateCachedImage(); }

    KXPlotFrame mPlot;
    juce::Rectangle<int> mPlotArea, mBox, mDotRect;
    KXDrawColour mTraceColour { 0.0, 0.9375, 0.0, 1.0 };
    juce::Colour mCachedColour;
    const QRAAuxEntryState* mSourceA = nullptr;
    const QRAAuxEntryState* mSourceB = nullptr;
    float mDotX = -10.0f, mDotY = -10.0f;
};
