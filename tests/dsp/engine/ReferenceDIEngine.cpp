/*
 * Runs audio through a modelled transformer and a two-stage compressor, if asked at a multiple of
 * the sample rate. process settles the parameters, then takes eight input frames at a time: it
 * upsamples all channels, sends them through runChain and decimates the result, while factor 1
 * goes straight to runChain. runChain cuts its samples into chunks of at most eight for runChunk,
 * where the channels advance together because they share the drive gain and the bypass mix. Filter
 * memories, rings and envelopes persist in each Channel, so blocks must arrive in stream order.
 */
#include "ReferenceDIEngine.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Each accepted factor divides 16, so designDecimator gets a whole stride through the sinc
    // table, and none exceeds the 16 rows of phases.
    int sanitisedFactor (uint32_t f)
    {
        return (f == 1 || f == 2 || f == 4 || f == 8 || f == 16) ? (int) f : 1;
    }

    float sanitisedDrive (float g)
    {
        return (std::isfinite (g) && g > 0.0f) ? g : 1.0f;
    }

    constexpr float kDriveStep = 0.0007299781f;
}

ReferenceDIEngine::ReferenceDIEngine (int numChannels)
    : mChannels ((size_t) numChannels)
{
    mSincValue[0] = 1.0f;
    double x = 0.0, y = 0.0;

    for (int k = 1; k <= 512; ++k)
    {
        // Sixteen table steps span one input sample, so entry 512 lies 32 samples from the centre.
        // There y has reached pi / 2 and the squared cosine has brought the window down to zero.
        x += 0.1826050743943081;
        y += 0.0030679615757712823;
        mSincValue[k] = (float) ((std::sin (x) / x) * (std::cos (y) * std::cos (y)));
    }

    for (int k = 0; k < 512; ++k)
        mSincDelta[k] = mSincValue[k + 1] - mSincValue[k];

    mSincDelta[512] = 0.0f;
}

void ReferenceDIEngine::designPhases (Channel& ch, int factor)
{
    ch.upFactor = factor;
    const float step = (float) (1.0 / factor);
    float f = 0.0f;

    for (int p = 0; p < factor; ++p)
    {
        float* coefficient = ch.phases[p];
        // Coefficient 31 lies at distance -f from the output point, so phase p yields the value p
        // / factor of a sample after that input. With factor 4 and p = 1, t runs from -31.25 to
        // 31.75.
        float t = 0.0f - 31.0f - f;
        float sum = 0.0f;

        for (int k = 0; k < 64; ++k)
        {
            const float q = 16.0f * std::fabs (t);
            const int i = (int) q;
            coefficient[k] = i < 512 ? mSincValue[i] + (q - (float) i) * mSincDelta[i] : 0.0f;
            sum += coefficient[k];
            t += 1.0f;
        }

        // Each phase is scaled to a sum of one on its own; otherwise a constant input would come
        // out with a ripple that repeats every factor samples.
        for (int k = 0; k < 64; ++k)
            coefficient[k] /= sum;

        f += step;
    }
}

void ReferenceDIEngine::designDecimator (Channel& ch, int factor)
{
    if (ch.downFactor == factor)
        return;

    ch.downFactor = factor;
    const int n = 32 * factor;
    // The same sinc, read at the higher rate: factor 4 takes every fourth entry and 128 taps a
    // side, factor 16 takes every entry and 512 a side, which with the centre fills taps.
    const int s = 16 / factor;
    ch.taps[0] = mSincValue[0];

    for (int k = 1; k <= n; ++k)
        ch.taps[k] = mSincValue[k * s];

    float rest = 0.0f;
    for (int k = 1; k <= n; ++k)
        rest += ch.taps[k];

    const float norm = ch.taps[0] + 2.0f * rest;
    for (int k = 0; k <= n; ++k)
        ch.taps[k] /= norm;
}

void ReferenceDIEngine::process (const float* const* inputs, float* const* outputs, const Coefficients& c, int numFrames)
{
    if (numFrames <= 0)
        return;

    const int factor = sanitisedFactor (c.oversamplingFactor);
    const float drive = sanitisedDrive (c.driveGain);

    // The first block starts at its targets; later ones glide from the values left behind.
    // mInverseDriveGain must match mDriveGain from here on, as runChunk uses it as it stands while
    // the gain rests.
    if (mFirstBlock)
    {
        mDriveGain = drive;
        mInverseDriveGain = 1.0f / drive;
        mBypassMix = (float) c.bypass;
        mFirstBlock = false;
    }

    const float m0 = mBypassMix;
    const size_t numChannels = mChannels.size();

    // Copies of the input, so that in-place calls read what the caller gave.
    std::vector<std::vector<float>> in (numChannels);
    for (size_t ch = 0; ch < numChannels; ++ch)
        in[ch].assign (inputs[ch], inputs[ch] + numFrames);

    if (factor == 1)
    {
        std::vector<const float*> dry (numChannels);
        std::vector<float*> out (numChannels);

        for (size_t ch = 0; ch < numChannels; ++ch)
        {
            dry[ch] = in[ch].data();
            out[ch] = outputs[ch];
        }

        runChain (c, drive, dry, out, numFrames);
    }
    else
    {
        std::vector<std::vector<float>> up (numChannels, std::vector<float> (128));
        std::vector<std::vector<float>> processed (numChannels, std::vector<float> (128));

        // runChunk needs all channels at once, so they are all upsampled before the chain runs and
        // decimated after it. Eight frames at factor 16 fill the 128 samples of each buffer.
        for (int position = 0; position < numFrames; position += 8)
        {
            const int n = std::min (8, numFrames - position);

            for (size_t chIndex = 0; chIndex < numChannels; ++chIndex)
            {
                Channel& ch = mChannels[chIndex];

                if (ch.upFactor != factor)
                    designPhases (ch, factor);

                for (int j = 0; j < n; ++j)
                {
                    ch.upPosition = (ch.upPosition == 65) ? 0 : ch.upPosition + 1;
                    ch.upRing[ch.upPosition] = in[chIndex][(size_t) (position + j)];
                    // upPosition is the newest sample, and the 64 read here end just before it. At
                    // upPosition 10 the window starts at -54 + 66 = 12 and wraps round to 9.
                    int start = ch.upPosition - 64;
                    if (start < 0)
                        start += 66;

                    for (int p = 0; p < factor; ++p)
                    {
                        float sum = 0.0f;
                        for (int k = 0; k < 64; ++k)
                            sum += ch.upRing[(start + k) % 66] * ch.phases[p][k];

                        up[chIndex][(size_t) (j * factor + p)] = sum;
                    }
                }
            }

            std::vector<const float*> dry (numChannels);
            std::vector<float*> out (numChannels);

            for (size_t ch = 0; ch < numChannels; ++ch)
            {
                dry[ch] = up[ch].data();
                out[ch] = processed[ch].data();
            }

            runChain (c, drive, dry, out, n * factor);

            for (size_t chIndex = 0; chIndex < numChannels; ++chIndex)
            {
                Channel& ch = mChannels[chIndex];
                designDecimator (ch, factor);
                const int half = 32 * factor;

                for (int j = 0; j < n; ++j)
                {
                    for (int q = 0; q < factor; ++q)
                    {
                        ch.downPosition = (ch.downPosition == 1056) ? 0 : ch.downPosition + 1;
                        ch.downRing[ch.downPosition] = processed[chIndex][(size_t) (j * factor + q)];
                    }

                    // The centre lies 32 input samples behind the newest entry, so the newer half
                    // of the symmetric filter is already in the ring. Together with the upsampler
                    // the delay is 64 + 1 / factor frames, or 64.5 at factor 2.
                    int centre = ch.downPosition - half;
                    if (centre < 0)
                        centre += 1057;

                    float y = ch.downRing[centre] * ch.taps[0];
                    for (int k = 1; k <= half; ++k)
                        y += (ch.downRing[(centre - k + 1057) % 1057] + ch.downRing[(centre + k) % 1057]) * ch.taps[k];

                    outputs[chIndex][position + j] = y;
                }
            }
        }
    }

    // The mix closes 1 % of the remaining distance per chunk, and near the target that step rounds
    // away in float. A block that leaves the mix where it was therefore puts it on the target.
    if (mBypassMix == m0)
        mBypassMix = (float) c.bypass;
}

void ReferenceDIEngine::runChain (const Coefficients& c, float driveTarget, const std::vector<const float*>& dry,
                                  const std::vector<float*>& out, int count)
{
    for (int position = 0; position < count; position += 8)
    {
        const int m = std::min (8, count - position);
        std::vector<const float*> d (dry.size());
        std::vector<float*> o (out.size());

        for (size_t ch = 0; ch < dry.size(); ++ch)
        {
            d[ch] = dry[ch] + position;
            o[ch] = out[ch] + position;
        }

        runChunk (c, driveTarget, d, o, m);
    }
}

void ReferenceDIEngine::runChunk (const Coefficients& c, float target, const std::vector<const float*>& d,
                                  const std::vector<float*>& o, int m)
{
    const size_t numChannels = mChannels.size();
    std::vector<std::vector<float>> x (numChannels, std::vector<float> ((size_t) m));
    std::vector<std::vector<float>> y (numChannels, std::vector<float> ((size_t) m));
    std::vector<std::vector<float>> t (numChannels, std::vector<float> ((size_t) m));
    std::vector<std::vector<float>> w (numChannels, std::vector<float> ((size_t) m));

    // 1. Drive.
    const float g0 = mDriveGain;
    float g = g0;

    if (g0 == target)
    {
        for (size_t ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < m; ++i)
                x[ch][(size_t) i] = d[ch][i] * g0;
    }
    else
    {
        for (int i = 0; i < m; ++i)
        {
            for (size_t ch = 0; ch < numChannels; ++ch)
                x[ch][(size_t) i] = g * d[ch][i];

            g = g + (target - g) * kDriveStep;
        }

        // A whole chunk without movement means that the step is below float resolution. Landing on
        // the target lets the next chunk take the constant path.
        if (g == g0)
            g = target;
    }

    // 2. Transformer.
    for (size_t ch = 0; ch < numChannels; ++ch)
        transformer (mChannels[ch], c, x[ch].data(), m);

    // 3. Inverse drive.
    if (g0 == target)
    {
        for (size_t ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < m; ++i)
                y[ch][(size_t) i] = x[ch][(size_t) i] * mInverseDriveGain;
    }
    else
    {
        // h retraces the values g had in step 1, so each sample is divided by the gain it was
        // multiplied by. The drive thus alters what the transformer adds, but not the level of the
        // rest.
        float h = g0;

        for (int i = 0; i < m; ++i)
        {
            for (size_t ch = 0; ch < numChannels; ++ch)
                y[ch][(size_t) i] = (1.0f / h) * x[ch][(size_t) i];

            h = h + (target - h) * kDriveStep;
        }

        mInverseDriveGain = 1.0f / g;
    }

    mDriveGain = g;

    // 4. Compressor.
    for (size_t ch = 0; ch < numChannels; ++ch)
    {
        Channel& state = mChannels[ch];

        // A stage switched off starts afresh when it is switched on again; its meter goes on.
        const auto forget = [] (Stage& stage) {
            const Meter meter = stage.meter;
            stage = Stage {};
            stage.meter = meter;
        };

        // Stage 2 takes its audio from y and listens to t, the output of stage 1. Stage 1
        // therefore reaches the sound solely through the envelope of stage 2, and with stage 2 off
        // w is plain y.
        if (c.stage1.bypassed == 0 && c.stage1.enabled != 0)
            runStage (state.stage1, c.stage1, y[ch].data(), y[ch].data(), t[ch].data(), m);
        else
        {
            forget (state.stage1);
            t[ch] = y[ch];
        }

        updateMeter (state.stage1.meter, t[ch].data(), m);

        if (c.stage2.bypassed == 0 && c.stage2.enabled != 0)
            runStage (state.stage2, c.stage2, y[ch].data(), t[ch].data(), w[ch].data(), m);
        else
        {
            forget (state.stage2);
            w[ch] = y[ch];
        }

        updateMeter (state.stage2.meter, w[ch].data(), m);
        state.publishedGain = state.stage2.lastGain;
    }

    // 5. Bypass mix.
    float b = mBypassMix;
    // The mix moves once per chunk, before it is used: a switch from 0 to 1 mixes the first chunk
    // at 0.01 and the second at 0.0199. The dry side is the chain's own input, already upsampled
    // at higher factors, so both sides share one delay.
    const float difference = (float) c.bypass - b;
    b = (float) ((double) b + (double) difference * 0.01);
    mBypassMix = b;

    for (size_t ch = 0; ch < numChannels; ++ch)
    {
        std::vector<float> dry (d[ch], d[ch] + m);
        for (int i = 0; i < m; ++i)
            o[ch][i] = w[ch][(size_t) i] + b * (dry[(size_t) i] - w[ch][(size_t) i]);
    }
}

void ReferenceDIEngine::transformer (Channel& ch, const Coefficients& c, float* x, int m)
{
    std::vector<float> a (x, x + m);

    if (c.preFilter.bypassed == 0 && c.preFilter.enabled != 0)
    {
        for (int i = 0; i < m; ++i)
        {
            double v = a[(size_t) i];

            for (int s = 0; s < 2; ++s)
            {
                // Transposed direct form II: the first delay takes the old value of the second, so
                // this order matters. The delays keep their contents while the filter is off.
                const auto& k = c.preFilter.sections[s];
                const double out = k.b0 * v + ch.pre[s][0];
                ch.pre[s][0] = k.b1 * v - k.a1 * out + ch.pre[s][1];
                ch.pre[s][1] = k.b2 * v - k.a2 * out;
                v = out;
            }

            a[(size_t) i] = (float) v;
        }
    }

    if (c.preFilter.capture != 0)
        capture (ch.captureA, a.data(), m);

    for (int i = 0; i < m; ++i)
    {
        float v = a[(size_t) i] * 0.125f;
        v = std::clamp (v, -1.0f, 1.0f);
        // Soft limit: from |v| = 0.9 the square term bends the line until its slope is about zero
        // at 1. There e = 0.1, s = 0.05 and u = 8, so the polynomial sees no more than about +-8.
        const float e = std::max (std::fabs (v) - 0.9f, 0.0f);
        float s = 4.999999f * (e * e);
        if (v < 0.0f)
            s = -s;
        const float u = ((v - s) * 1.0526316f) * 8.0f;
        a[(size_t) i] = ((((-0.0000505964f * u + 0.000175021f) * u + 0.00002283892f) * u + -0.000111775f) * u) * u;
    }

    if (c.postFilter.bypassed == 0 && c.postFilter.enabled != 0)
    {
        const auto& k = c.postFilter.section;

        for (int i = 0; i < m; ++i)
        {
            const double v = a[(size_t) i];
            const double out = k.b0 * v + ch.post[0];
            ch.post[0] = k.b1 * v - k.a1 * out + ch.post[1];
            ch.post[1] = k.b2 * v - k.a2 * out;
            a[(size_t) i] = (float) out;
        }
    }

    if (c.postFilter.capture != 0)
        capture (ch.captureB, a.data(), m);

    for (int i = 0; i < m; ++i)
        x[i] = x[i] + 2.0f * a[(size_t) i];
}

void ReferenceDIEngine::runStage (Stage& s, const dsp_zk_di_types::CompressorSettings& p, const float* audio,
                                  const float* detector, float* out, int m)
{
    float g = 1.0f;

    for (int i = 0; i < m; ++i)
    {
        const float e = std::fabs (detector[i]);
        const float diff = e - s.envelope;
        s.envelope += (diff > 0.0f ? p.attack : p.release) * diff;
        // The threshold moves before it is compared, the makeup gain after it is applied. Both
        // start at 1 and go 1/64 of the way per sample: a target threshold of 0.5 gives 0.9921875
        // on the first.
        s.threshold = s.complement * s.threshold + s.smoothing * p.threshold;

        if (s.envelope > s.threshold)
        {
            // At the threshold r = 1 and g = 1 for any kneeShape, so the gain does not jump there.
            // With slopeExponent -0.5 and an envelope four times the threshold, r = 0.5; kneeShape
            // 0 then gives g = 0.5 and kneeShape 1 gives 0.75.
            const float r = std::pow (s.envelope * (1.0f / s.threshold), p.slopeExponent);
            g = ((p.kneeShape + 1.0f) - p.kneeShape * r) * r;
            g = std::max (p.floorGain, g);
        }
        else
        {
            g = 1.0f;
        }

        out[i] = std::clamp ((s.makeup * audio[i]) * g, -p.ceiling, p.ceiling);
        s.makeup = s.complement * s.makeup + s.smoothing * p.makeupGain;
    }

    s.lastGain = g;
}

void ReferenceDIEngine::updateMeter (Meter& meter, const float* samples, int m)
{
    if (m != meter.blockLength)
    {
        meter.blockLength = m;
        // std::pow runs only when the chunk length changes. Eight samples give one factor of
        // decay; a shorter chunk gives the exponent 0 and so a factor of 1.
        meter.blockDecay = std::pow (meter.decay, (float) (m / 8));
    }

    meter.peak = meter.blockDecay * meter.peak;

    for (int i = 0; i < m; ++i)
    {
        meter.peak = std::max (meter.peak, samples[i] * samples[i]);
        meter.hold = std::max (meter.hold, meter.peak);
    }
}

void ReferenceDIEngine::capture (Ring& ring, const float* samples, int n)
{
    const int k = std::min (n, 2048);

    // position is the next slot to write, unlike upPosition and downPosition, which point at the
    // newest sample.
    for (int i = 0; i < k; ++i)
        ring.samples[(size_t) ((ring.position + i) % 2176)] = samples[i];

    ring.position = (ring.position + k) % 2176;
}
