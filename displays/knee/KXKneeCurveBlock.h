#pragma once

#include <cstdint>

/**
    The parameter block a knee diagram hands to its curve function. Levels are linear amplitude
    ratios. type: 0 hard knee, 1 gate, 2 soft knee (3 and 4: further curves of the same
    evaluator).
*/
struct KXKneeCurveBlock
{
    uint32_t type = 2;
    double threshold = 1.0;
    double T = 1.0;           ///< min (threshold, 1)
    double A = 1.0;           ///< (ratio - 1) x T: where the hard knee starts to bend
    double thresholdDb = 0.0;
    double makeup = 1.0;
    double spare = 0.0;
    double ratio = 2.0;
    double knee = 0.0;
    uint32_t showLevel = 1;
    uint32_t autoMakeup = 0;
    double gain = 1.0;        ///< linear output gain
    double floor = 0.0;       ///< smallest gain of the soft curve
};

/** The default curve of the knee diagrams: the output level of the curve that block (a
    KXKneeCurveBlock) describes, for the input level x; the signal-processing library's
    evaluator, so the diagram draws what the dynamics stage does. */
double evaluateKneeCurve (double x, void* block);
