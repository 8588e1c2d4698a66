/*
 * Maps the block onto the evaluator's own curve record, so drawn curve and handles share one
 * formula; threshold arrives as the already limited T.
 */
#include "displays/knee/KXKneeCurveBlock.h"

#include "dsp/product/KXTransferCurve.h"

double evaluateKneeCurve (double x, void* block)
{
    // A null block yields level 0.
    if (block == nullptr)
        return 0.0;
    const auto& b = *static_cast<const KXKneeCurveBlock*> (block);
    KXTransferCurve curve;
    curve.mType = b.type;
    curve.mThreshold = b.T;
    curve.mKneeStart = b.A;
    curve.mGain = b.makeup;
    curve.mRatio = b.ratio;
    curve.mKneeShape = b.knee;
    curve.mEnabled = 1;
    curve.mFloor = b.floor;
    return evaluateCurve (x, curve);
}
