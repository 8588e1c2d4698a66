/*
  ==============================================================================

    ReferenceDIEngine: a plain, scalar, sample-by-sample model of dsp_zk_di.

    Written straight from the engine's description (rings with modular indices,
    symmetric decimator pairs, std::pow, one channel after the other) with no
    concern for speed, so that the optimised engine can be checked against it
    and benchmarked beside it. It applies the same safe readings of a record as
    the engine: an unknown oversampling factor runs as 1, a drive gain that is
    not positive and finite runs as 1, and an empty block changes nothing.
    A change of factor redesigns the filters and keeps both rings.

  ==============================================================================
*/

#pragma once

#include "dsp/engine/dsp_zk_di_types.h"

#include <vector>

class ReferenceDIEngine
{
public:
    using Coefficients = dsp_zk_di_types::Coefficients;

    explicit ReferenceDIEngine (int numChannels);

    /** Same contract as dsp_zk_di::process (an output may be its input). */
    void process (const float* const* inputs, float* const* outputs, const Coefficients& c, int numFrames);

    float getDriveGain() const          { return mDriveGain; }
    float getInverseDriveGain() const   { return mInverseDriveGain; }
    float getBypassMix() const          { return mBypassMix; }
    float getPublishedGain (int channel) const { return mChannels[(size_t) channel].publishedGain; }

private:
    struct Meter
    {
        float peak = 0.0f, hold = 0.0f, decay = 0.999f, blockDecay = 0.999f;
        int blockLength = 8;
    };

    struct Stage
    {
        float makeup = 1.0f, threshold = 1.0f, envelope = 0.0f, lastGain = 1.0f;
        float smoothing = 1.0f / 64.0f, complement = 63.0f / 64.0f;
        Meter meter;
    };

    struct Ring
    {
        int position = 0;
        std::vector<float> samples = std::vector<float> (2176, 0.0f);
    };

    struct Channel
    {
        double pre[2][2] = {};
        double post[2] = {};
        Ring captureA, captureB;
        Stage stage1, stage2;
        int upPosition = 0;
        float upRing[66] = {};
        int downPosition = 0;
        float downRing[1057] = {};
        float phases[16][64] = {};
        float taps[513] = {};
        int upFactor = -1, downFactor = -1;
        float publishedGain = 1.0f;
    };

    void designPhases (Channel& ch, int factor);
    void designDecimator (Channel& ch, int factor);
    void runChain (const Coefficients& c, float driveTarget, const std::vector<const float*>& dry,
                   const std::vector<float*>& out, int count);
    void runChunk (const Coefficients& c, float driveTarget, const std::vector<const float*>& dry,
                   const std::vector<float*>& out, int m);
    void transformer (Channel& ch, const Coefficients& c, float* x, int m);
    void runStage (Stage& s, const dsp_zk_di_types::CompressorSettings& p, const float* audio,
                   const float* detector, float* out, int m);
    static void updateMeter (Meter& meter, const float* samples, int m);
    static void capture (Ring& ring, const float* samples, int n);

    std::vector<Channel> mChannels;
    float mSincValue[513] = {};
    float mSincDelta[513] = {};
    float mDriveGain = 1.0f;
    float mInverseDriveGain = 1.0f;
    float mBypassMix = 0.0f;
    bool mFirstBlock = true;
};
