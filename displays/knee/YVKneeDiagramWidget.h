#pragma once

#include "displays/knee/KXKneePlotBase.h"

#include <functional>

/**
    A plain knee diagram: the grid, the unity line, the operating point and, when the owner gives
    one, a curve as a function of dB to dB. One parameter slot, no handles.
*/
class YVKneeDiagramWidget : public KXKneePlotBase
{
public:
    YVKneeDiagramWidget();
    ~YVKneeDiagramWidget() override;

    void resized() override;
    void setParameterValueAt (int slot, double value, bool notify) override;
    void updateFromParameter() override;
    void drawPlot (KXDrawingTarget& target) override;

    /** The curve, input dB -> output dB; empty draws no curve. */
    void setCurve (std::function<double (double)> curve);

    double getValue() const { return mValue; }

protected:
    void drawDiagram (juce::Graphics& g) override;

private:
    std::function<double (double)> mCurve;
    double mValue = 0.0;
};
