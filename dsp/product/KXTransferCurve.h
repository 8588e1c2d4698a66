/*
  ==============================================================================

    KXTransferCurve: a static level transfer curve, for drawing what a dynamics
    stage does to a steady input level.

  ==============================================================================
*/

#pragma once

#include <cstdint>

/**
    The parameters of one static transfer curve. A zero-filled curve is disabled.

    mType selects the shape evaluateCurve() draws: 0 a soft-knee limiter, 1 a
    parabolic soft clip below the threshold, 2 and 3 the compressor stage of the
    DI engine, 4 a polynomial saturation. Levels are linear amplitudes.
*/
struct KXTransferCurve
{
    uint32_t mType = 0;
    double mThreshold = 0.0;   ///< T
    double mKneeStart = 0.0;   ///< level where type 0 starts to bend
    double mGain = 0.0;        ///< M, make-up applied after the curve
    double mRatio = 0.0;       ///< R
    double mKneeShape = 0.0;   ///< k
    uint32_t mEnabled = 0;     ///< 0: the curve maps levels to themselves
    double mFloor = 0.0;       ///< F, smallest gain of types 2 and 3
};

/**
    The output level of the curve for the linear input level x (the enable flag is
    not consulted here; callers skip disabled curves).

    Types 2 and 3 follow the engine's compressor stage exactly: unity below the
    threshold, above it g = ((k + 1) - k r) r with r = (x / T)^(1/R - 1), never
    below F; the result is g x M. Unknown types answer 0.
*/
double evaluateCurve (double x, const KXTransferCurve& curve);
