/*
  ==============================================================================

    Body of the dsp_zk_di block kernels. Included once per instruction set by
    dsp_zk_di_kernel_baseline.cpp and dsp_zk_di_kernel_avx2.cpp, each with its own
    DSP_ZK_DI_KERNEL_NAMESPACE, so the two builds never share a symbol.

    Layout of the work: every chain step runs over chunks of at most 8 samples
    held in 8-lane arrays. Steps without memory (drive, shaping, gain, mix) run
    on all 8 lanes at once; steps with memory (filter sections, envelopes,
    smoothers) run sample by sample with the channels interleaved. Lanes past the
    end of a short chunk hold harmless values and are never written out. Each
    sample therefore sees the same operations in the same order whatever the
    block or chunk partition, which keeps the output independent of the host's
    block size.

  ==============================================================================
*/

#ifndef DSP_ZK_DI_KERNEL_NAMESPACE
 #error "define DSP_ZK_DI_KERNEL_NAMESPACE before including this file"
#endif

namespace DSP_ZK_DI_KERNEL_NAMESPACE
{
namespace
{
    using T = dsp_zk_di_types;

    typedef float v8f __attribute__ ((vector_size (32)));
    typedef int32_t v8i __attribute__ ((vector_size (32)));
    typedef float v4f __attribute__ ((vector_size (16)));
    typedef int32_t v4i __attribute__ ((vector_size (16)));
    typedef double v4d __attribute__ ((vector_size (32)));
    typedef int64_t v4l __attribute__ ((vector_size (32)));

    constexpr int kLanes = 8;

    //==============================================================================
    inline v8f load8 (const float* p) noexcept
    {
        v8f v;
        std::memcpy (&v, p, sizeof (v));
        return v;
    }

    inline void store8 (float* p, v8f v) noexcept
    {
        std::memcpy (p, &v, sizeof (v));
    }

    inline v8f splat (float x) noexcept
    {
        return v8f { x, x, x, x, x, x, x, x };
    }

    inline v4d splat4 (double x) noexcept
    {
        return v4d { x, x, x, x };
    }

    /** Sum of the 8 lanes in one fixed order. */
    inline float sumLanes (v8f v) noexcept
    {
        const v4f lo = __builtin_shufflevector (v, v, 0, 1, 2, 3);
        const v4f hi = __builtin_shufflevector (v, v, 4, 5, 6, 7);
        const v4f s = lo + hi;
        return (s[0] + s[2]) + (s[1] + s[3]);
    }

    inline bool anyLane (v8i mask) noexcept
    {
        const v4i folded = __builtin_shufflevector (mask, mask, 0, 1, 2, 3)
                         | __builtin_shufflevector (mask, mask, 4, 5, 6, 7);
        return (folded[0] | folded[1] | folded[2] | folded[3]) != 0;
    }

    //==============================================================================
    /** e^t for |t| <= 120, about 1e-12 relative error. */
    inline v4d expLanes (v4d t) noexcept
    {
        constexpr double kLog2e = 1.4426950408889634;
        constexpr double kLn2Hi = 6.93147180369123816490e-01;
        constexpr double kLn2Lo = 1.90821492927058770002e-10;
        constexpr double kRound = 6755399441055744.0; // 1.5 * 2^52: adding it rounds to an integer

        const v4d shifted = t * splat4 (kLog2e) + splat4 (kRound);
        const v4d n = shifted - splat4 (kRound);
        const v4l ni = (v4l) shifted - (v4l) splat4 (kRound);
        const v4d r = (t - n * splat4 (kLn2Hi)) - n * splat4 (kLn2Lo);

        v4d p = splat4 (1.0 / 3628800.0);
        p = p * r + splat4 (1.0 / 362880.0);
        p = p * r + splat4 (1.0 / 40320.0);
        p = p * r + splat4 (1.0 / 5040.0);
        p = p * r + splat4 (1.0 / 720.0);
        p = p * r + splat4 (1.0 / 120.0);
        p = p * r + splat4 (1.0 / 24.0);
        p = p * r + splat4 (1.0 / 6.0);
        p = p * r + splat4 (0.5);
        p = p * r + splat4 (1.0);
        p = p * r + splat4 (1.0);

        const v4l scaleBits = (ni + 1023) << 52;
        return p * (v4d) scaleBits;
    }

    /** y ln m + y e ln 2 for mantissas m in [sqrt(1/2), sqrt(2)). */
    inline v4d scaledLogLanes (v4f mantissa, v4f exponent, double y) noexcept
    {
        constexpr double kLn2 = 0.69314718055994530942;
        const v4d m = __builtin_convertvector (mantissa, v4d);
        const v4d e = __builtin_convertvector (exponent, v4d);
        const v4d s = (m - splat4 (1.0)) / (m + splat4 (1.0));
        const v4d s2 = s * s;

        v4d p = splat4 (1.0 / 15.0);
        p = p * s2 + splat4 (1.0 / 13.0);
        p = p * s2 + splat4 (1.0 / 11.0);
        p = p * s2 + splat4 (1.0 / 9.0);
        p = p * s2 + splat4 (1.0 / 7.0);
        p = p * s2 + splat4 (1.0 / 5.0);
        p = p * s2 + splat4 (1.0 / 3.0);
        p = p * s2 + splat4 (1.0);

        v4d t = ((s + s) * p + e * splat4 (kLn2)) * splat4 (y);
        t = t < splat4 (-120.0) ? splat4 (-120.0) : t;
        t = t > splat4 (120.0) ? splat4 (120.0) : t;
        return t;
    }

    /**
        powf (x, y) on 8 lanes, computed in f64 so that the f32 result is rounded
        from a value far more precise than f32. Lanes whose x is not a positive
        normal finite number (and any y that is not finite) take the library's powf.
    */
    inline v8f powLanes (v8f x, float y) noexcept
    {
        const v8i bits = (v8i) x;
        v8i e = ((bits >> 23) & 0xff) - 127;
        v8f m = (v8f) ((bits & 0x7fffff) | 0x3f800000);
        const v8i big = m > splat (1.41421356f);
        m = big ? m * splat (0.5f) : m;
        e = e - big;
        const v8f ef = __builtin_convertvector (e, v8f);

        const v4d t0 = scaledLogLanes (__builtin_shufflevector (m, m, 0, 1, 2, 3),
                                       __builtin_shufflevector (ef, ef, 0, 1, 2, 3), (double) y);
        const v4d t1 = scaledLogLanes (__builtin_shufflevector (m, m, 4, 5, 6, 7),
                                       __builtin_shufflevector (ef, ef, 4, 5, 6, 7), (double) y);
        const v4f r0 = __builtin_convertvector (expLanes (t0), v4f);
        const v4f r1 = __builtin_convertvector (expLanes (t1), v4f);
        v8f result = __builtin_shufflevector (r0, r1, 0, 1, 2, 3, 4, 5, 6, 7);

        const bool finiteExponent = std::fabs (y) <= 3.4028235e38f;

        for (int i = 0; i < kLanes; ++i)
            if (! finiteExponent || ! (x[i] >= 1.17549435e-38f && x[i] <= 3.4028235e38f))
                result[i] = std::pow (x[i], y);

        return result;
    }

    //==============================================================================
    /** Transformer shaping: identity below the knee, a soft limit to +-1 above,
        then the harmonic polynomial of the rescaled signal. */
    inline v8f shapeLanes (v8f a) noexcept
    {
        const v8f zero = splat (0.0f);
        v8f v = a * splat (T::kTransformerInputScale);
        v = v < splat (-1.0f) ? splat (-1.0f) : (splat (1.0f) < v ? splat (1.0f) : v);
        const v8f magnitude = (v8f) ((v8i) v & 0x7fffffff);
        v8f excess = magnitude - splat (T::kTransformerKnee);
        excess = excess < zero ? zero : excess;
        v8f soft = splat (T::kTransformerSoftness) * (excess * excess);
        soft = v < zero ? -soft : soft;
        const v8f u = ((v - soft) * splat (T::kTransformerInverseSpan)) * splat (T::kTransformerOutputScale);
        return ((((splat (T::kHarmonic4) * u + splat (T::kHarmonic3)) * u + splat (T::kHarmonic2)) * u
                   + splat (T::kHarmonic1)) * u) * u;
    }

    inline void writeCapture (T::CaptureRing& ring, const float* samples, int count) noexcept
    {
        const int k = count < T::kCaptureMaxWrite ? count : T::kCaptureMaxWrite;
        int position = ring.mWritePosition;

        for (int i = 0; i < k; ++i)
        {
            ring.mSamples[position] = samples[i];
            position = (position + 1 == T::kCaptureRingSize) ? 0 : position + 1;
        }

        ring.mWritePosition = position;
    }

    inline void updateMeter (T::PeakMeter& meter, const float* samples, int count) noexcept
    {
        if (count != meter.mBlockLength)
        {
            meter.mBlockLength = count;
            meter.mBlockDecay = std::pow (meter.mDecay, (float) (count / 8));
        }

        float peak = meter.mBlockDecay * meter.mPeak;
        float hold = meter.mHold;

        for (int i = 0; i < count; ++i)
        {
            const float square = samples[i] * samples[i];
            peak = peak < square ? square : peak;
            hold = hold < peak ? peak : hold;
        }

        meter.mPeak = peak;
        meter.mHold = hold;
    }

    //==============================================================================
    template <int N>
    inline void runPreFilter (T::EngineState<N>& s, const T::PreFilterBlock& f, float (*a)[kLanes], int m) noexcept
    {
        const double b0 = f.sections[0].b0, b1 = f.sections[0].b1, b2 = f.sections[0].b2;
        const double a1 = f.sections[0].a1, a2 = f.sections[0].a2;
        const double c0 = f.sections[1].b0, c1 = f.sections[1].b1, c2 = f.sections[1].b2;
        const double d1 = f.sections[1].a1, d2 = f.sections[1].a2;
        double p1[N], p2[N], q1[N], q2[N];

        for (int ch = 0; ch < N; ++ch)
        {
            p1[ch] = s.mChannels[ch].mPreFilter.mSections[0].s1;
            p2[ch] = s.mChannels[ch].mPreFilter.mSections[0].s2;
            q1[ch] = s.mChannels[ch].mPreFilter.mSections[1].s1;
            q2[ch] = s.mChannels[ch].mPreFilter.mSections[1].s2;
        }

        for (int i = 0; i < m; ++i)
        {
            for (int ch = 0; ch < N; ++ch)
            {
                const double x = a[ch][i];
                const double y = b0 * x + p1[ch];
                p1[ch] = b1 * x - a1 * y + p2[ch];
                p2[ch] = b2 * x - a2 * y;
                const double z = c0 * y + q1[ch];
                q1[ch] = c1 * y - d1 * z + q2[ch];
                q2[ch] = c2 * y - d2 * z;
                a[ch][i] = (float) z;
            }
        }

        for (int ch = 0; ch < N; ++ch)
        {
            s.mChannels[ch].mPreFilter.mSections[0].s1 = p1[ch];
            s.mChannels[ch].mPreFilter.mSections[0].s2 = p2[ch];
            s.mChannels[ch].mPreFilter.mSections[1].s1 = q1[ch];
            s.mChannels[ch].mPreFilter.mSections[1].s2 = q2[ch];
        }
    }

    template <int N>
    inline void runPostFilter (T::EngineState<N>& s, const T::PostFilterBlock& f, float (*a)[kLanes], int m) noexcept
    {
        const double b0 = f.section.b0, b1 = f.section.b1, b2 = f.section.b2;
        const double a1 = f.section.a1, a2 = f.section.a2;
        double p1[N], p2[N];

        for (int ch = 0; ch < N; ++ch)
        {
            p1[ch] = s.mChannels[ch].mPostFilter.mSection.s1;
            p2[ch] = s.mChannels[ch].mPostFilter.mSection.s2;
        }

        for (int i = 0; i < m; ++i)
        {
            for (int ch = 0; ch < N; ++ch)
            {
                const double x = a[ch][i];
                const double y = b0 * x + p1[ch];
                p1[ch] = b1 * x - a1 * y + p2[ch];
                p2[ch] = b2 * x - a2 * y;
                a[ch][i] = (float) y;
            }
        }

        for (int ch = 0; ch < N; ++ch)
        {
            s.mChannels[ch].mPostFilter.mSection.s1 = p1[ch];
            s.mChannels[ch].mPostFilter.mSection.s2 = p2[ch];
        }
    }

    /** One compressor stage over a chunk: envelope and smoothers sample by sample,
        then the gains of all lanes at once (they feed nothing back). */
    template <int N>
    inline void runStage (T::CompressorStage* const* stages, const T::CompressorSettings& p,
                          const float (*audio)[kLanes], const float (*detector)[kLanes],
                          float (*out)[kLanes], int m) noexcept
    {
        alignas (32) float envelopes[N][kLanes];
        alignas (32) float thresholds[N][kLanes];
        alignas (32) float makeups[N][kLanes];
        float env[N], thr[N], mk[N], sm[N], smc[N];
        const float attack = p.attack, release = p.release;
        const float threshold = p.threshold, makeup = p.makeupGain;

        for (int ch = 0; ch < N; ++ch)
        {
            env[ch] = stages[ch]->mEnvelope;
            thr[ch] = stages[ch]->mThreshold;
            mk[ch] = stages[ch]->mMakeup;
            sm[ch] = stages[ch]->mSmoothing;
            smc[ch] = stages[ch]->mSmoothingComplement;
        }

        for (int i = 0; i < m; ++i)
        {
            for (int ch = 0; ch < N; ++ch)
            {
                const float level = std::fabs (detector[ch][i]);
                const float diff = level - env[ch];
                env[ch] = env[ch] + (diff > 0.0f ? attack : release) * diff;
                thr[ch] = smc[ch] * thr[ch] + sm[ch] * threshold;
                envelopes[ch][i] = env[ch];
                thresholds[ch][i] = thr[ch];
                makeups[ch][i] = mk[ch];
                mk[ch] = smc[ch] * mk[ch] + sm[ch] * makeup;
            }
        }

        for (int i = m; i < kLanes; ++i)
        {
            for (int ch = 0; ch < N; ++ch)
            {
                envelopes[ch][i] = 0.0f;
                thresholds[ch][i] = 1.0f;
                makeups[ch][i] = 0.0f;
            }
        }

        const float kneePlusOne = p.kneeShape + 1.0f;
        const v8f ceiling = splat (p.ceiling);
        const v8f negativeCeiling = splat (-p.ceiling);

        for (int ch = 0; ch < N; ++ch)
        {
            stages[ch]->mEnvelope = env[ch];
            stages[ch]->mThreshold = thr[ch];
            stages[ch]->mMakeup = mk[ch];

            const v8f e = load8 (envelopes[ch]);
            const v8f th = load8 (thresholds[ch]);
            const v8i above = e > th;
            v8f gain = splat (1.0f);

            if (anyLane (above))
            {
                v8f ratio = e * (splat (1.0f) / th);
                ratio = above ? ratio : splat (1.0f);
                const v8f r = powLanes (ratio, p.slopeExponent);
                v8f g = (splat (kneePlusOne) - splat (p.kneeShape) * r) * r;
                g = splat (p.floorGain) < g ? g : splat (p.floorGain);
                gain = above ? g : gain;
            }

            v8f o = (load8 (makeups[ch]) * load8 (audio[ch])) * gain;
            o = o < negativeCeiling ? negativeCeiling : (ceiling < o ? ceiling : o);
            store8 (out[ch], o);
            stages[ch]->mLastGain = gain[m - 1];
        }
    }

    //==============================================================================
    /** The chain over one chunk of m (1..8) samples per channel: d is the dry
        signal, o receives the result; o may be d. */
    template <int N>
    inline void runChunk (T::EngineState<N>& s, const T::Coefficients& c, float driveTarget,
                          const float* const* d, float* const* o, int m) noexcept
    {
        alignas (32) float dry[N][kLanes];
        alignas (32) float x[N][kLanes];
        alignas (32) float a[N][kLanes];
        alignas (32) float y[N][kLanes];
        alignas (32) float t[N][kLanes];
        alignas (32) float w[N][kLanes];
        alignas (32) float gains[kLanes];

        for (int ch = 0; ch < N; ++ch)
        {
            if (m == kLanes)
            {
                store8 (dry[ch], load8 (d[ch]));
            }
            else
            {
                store8 (dry[ch], splat (0.0f));
                for (int i = 0; i < m; ++i)
                    dry[ch][i] = d[ch][i];
            }
        }

        // Drive, with its ramp towards a new target.
        const float g0 = s.mDriveGain;
        float g = g0;
        const bool steady = (g0 == driveTarget);

        if (steady)
        {
            for (int ch = 0; ch < N; ++ch)
                store8 (x[ch], load8 (dry[ch]) * splat (g0));
        }
        else
        {
            for (int i = 0; i < m; ++i)
            {
                gains[i] = g;
                g = g + (driveTarget - g) * T::kDriveSmoothing;
            }

            for (int i = m; i < kLanes; ++i)
                gains[i] = g0;

            // Once the step no longer moves the gain, land on the target.
            if (g == g0)
                g = driveTarget;

            for (int ch = 0; ch < N; ++ch)
                store8 (x[ch], load8 (dry[ch]) * load8 (gains));
        }

        // Transformer model: the filtered harmonic signal is added to the driven one.
        for (int ch = 0; ch < N; ++ch)
            store8 (a[ch], load8 (x[ch]));

        if (c.preFilter.bypassed == 0 && c.preFilter.enabled != 0)
            runPreFilter<N> (s, c.preFilter, a, m);

        if (c.preFilter.capture != 0)
            for (int ch = 0; ch < N; ++ch)
                writeCapture (s.mChannels[ch].mPreFilter.mCapture, a[ch], m);

        for (int ch = 0; ch < N; ++ch)
            store8 (a[ch], shapeLanes (load8 (a[ch])));

        if (c.postFilter.bypassed == 0 && c.postFilter.enabled != 0)
            runPostFilter<N> (s, c.postFilter, a, m);

        if (c.postFilter.capture != 0)
            for (int ch = 0; ch < N; ++ch)
                writeCapture (s.mChannels[ch].mPostFilter.mCapture, a[ch], m);

        for (int ch = 0; ch < N; ++ch)
            store8 (x[ch], load8 (x[ch]) + splat (T::kHarmonicMix) * load8 (a[ch]));

        // Inverse drive: every sample is divided by exactly the gain it was driven with.
        if (steady)
        {
            const v8f inverse = splat (s.mInverseDriveGain);
            for (int ch = 0; ch < N; ++ch)
                store8 (y[ch], load8 (x[ch]) * inverse);
        }
        else
        {
            const v8f inverse = splat (1.0f) / load8 (gains);
            for (int ch = 0; ch < N; ++ch)
                store8 (y[ch], inverse * load8 (x[ch]));

            s.mInverseDriveGain = 1.0f / g;
        }

        s.mDriveGain = g;

        // Compressor: stage 2 works on the compressor's input, keyed by stage 1's output.
        T::CompressorStage* first[N];
        T::CompressorStage* second[N];

        for (int ch = 0; ch < N; ++ch)
        {
            first[ch] = &s.mChannels[ch].mStage1;
            second[ch] = &s.mChannels[ch].mStage2;
        }

        const bool firstOn = c.stage1.bypassed == 0 && c.stage1.enabled != 0;
        const bool secondOn = c.stage2.bypassed == 0 && c.stage2.enabled != 0;
        float (*key)[kLanes] = y;

        if (firstOn)
        {
            runStage<N> (first, c.stage1, y, y, t, m);
            key = t;
        }

        for (int ch = 0; ch < N; ++ch)
            updateMeter (first[ch]->mMeter, key[ch], m);

        float (*compressed)[kLanes] = y;

        if (secondOn)
        {
            runStage<N> (second, c.stage2, y, key, w, m);
            compressed = w;
        }

        for (int ch = 0; ch < N; ++ch)
            updateMeter (second[ch]->mMeter, compressed[ch], m);

        // Bypass cross-fade, one step per chunk.
        float mix = s.mBypassMix;
        const float difference = (float) c.bypass - mix;
        mix = (float) ((double) mix + (double) difference * T::kBypassSmoothing);
        s.mBypassMix = mix;
        const v8f mixLanes = splat (mix);

        for (int ch = 0; ch < N; ++ch)
        {
            const v8f wet = load8 (compressed[ch]);
            const v8f result = wet + mixLanes * (load8 (dry[ch]) - wet);

            if (m == kLanes)
            {
                store8 (o[ch], result);
            }
            else
            {
                for (int i = 0; i < m; ++i)
                    o[ch][i] = result[i];
            }
        }
    }

    //==============================================================================
    /** Interpolates n (1..8) input samples into n F samples, phase by phase. */
    template <int F>
    inline void interpolate (T::Oversampler& os, const float* in, int n, float* up) noexcept
    {
        constexpr int kTaps = T::kInterpolatorTaps;
        constexpr int kHalf = kTaps / 2;

        // The 64 samples before the sub-block (oldest first), then its new samples.
        alignas (32) float line[kTaps + 2 * kLanes];
        int start = os.mUpPosition - (kTaps - 1);
        if (start < 0)
            start += T::kUpRingSize;

        const int firstRun = (T::kUpRingSize - start) < kTaps ? (T::kUpRingSize - start) : kTaps;
        std::memcpy (line, os.mUpRing + start, sizeof (float) * (size_t) firstRun);
        std::memcpy (line + firstRun, os.mUpRing, sizeof (float) * (size_t) (kTaps - firstRun));

        for (int j = 0; j < 2 * kLanes; ++j)
            line[kTaps + j] = j < n ? in[j] : 0.0f;

        int position = os.mUpPosition;
        for (int j = 0; j < n; ++j)
        {
            position = (position == T::kUpRingSize - 1) ? 0 : position + 1;
            os.mUpRing[position] = in[j];
        }
        os.mUpPosition = position;

        // Output j of phase p is the sum over k of line[j + k] * phase_p[k]; the 8 lanes
        // are the 8 input samples of the sub-block.
        alignas (32) float phaseOut[F][kLanes];
        constexpr int kGroup = F < 4 ? F : 4;

        for (int p0 = 0; p0 < F; p0 += kGroup)
        {
            v8f lo[kGroup];
            v8f hi[kGroup];

            for (int g = 0; g < kGroup; ++g)
            {
                lo[g] = splat (0.0f);
                hi[g] = splat (0.0f);
            }

            for (int k = 0; k < kHalf; ++k)
            {
                const v8f early = load8 (line + k);
                const v8f late = load8 (line + k + kHalf);

                for (int g = 0; g < kGroup; ++g)
                {
                    lo[g] += early * splat (os.mUpPhases[p0 + g][k]);
                    hi[g] += late * splat (os.mUpPhases[p0 + g][k + kHalf]);
                }
            }

            for (int g = 0; g < kGroup; ++g)
                store8 (phaseOut[p0 + g], lo[g] + hi[g]);
        }

        for (int j = 0; j < n; ++j)
            for (int p = 0; p < F; ++p)
                up[j * F + p] = phaseOut[p][j];
    }

    /** Appends n F processed samples to the history and writes n decimated samples. */
    template <int F>
    inline void decimate (T::Oversampler& os, const float* processed, int n, float* out) noexcept
    {
        constexpr int kWindow = 64 * F; // each output sums kWindow + 1 samples
        int fill = os.mDownFill;

        if (fill + kLanes * F > T::kDownHistorySize)
        {
            std::memmove (os.mDownHistory, os.mDownHistory + fill - kWindow, sizeof (float) * kWindow);
            fill = kWindow;
        }

        std::memcpy (os.mDownHistory + fill, processed, sizeof (float) * (size_t) (n * F));

        // Output j ends with the last high-rate sample of input j. All 8 windows are summed
        // together so that every tap is loaded once; windows past n are discarded.
        const float* base = os.mDownHistory + fill + F - 1 - kWindow;
        const float* kernel = os.mDownKernel;
        v8f acc[kLanes];

        for (int j = 0; j < kLanes; ++j)
            acc[j] = splat (0.0f);

        for (int i = 0; i < kWindow; i += kLanes)
        {
            const v8f taps = load8 (kernel + i);

            for (int j = 0; j < kLanes; ++j)
                acc[j] += load8 (base + j * F + i) * taps;
        }

        for (int j = 0; j < n; ++j)
            out[j] = sumLanes (acc[j]) + base[j * F + kWindow] * kernel[kWindow];

        os.mDownFill = fill + n * F;
    }

    //==============================================================================
    template <int N>
    inline void processDirect (T::EngineState<N>& s, const dsp_zk_di_block& b) noexcept
    {
        const T::Coefficients& c = *b.coefficients;

        for (int position = 0; position < b.numFrames; position += kLanes)
        {
            const int m = (b.numFrames - position) < kLanes ? (b.numFrames - position) : kLanes;
            const float* d[N];
            float* o[N];

            for (int ch = 0; ch < N; ++ch)
            {
                d[ch] = b.inputs[ch] + position;
                o[ch] = b.outputs[ch] + position;
            }

            runChunk<N> (s, c, b.driveGain, d, o, m);
        }
    }

    template <int N, int F>
    inline void processOversampled (T::EngineState<N>& s, const dsp_zk_di_block& b) noexcept
    {
        const T::Coefficients& c = *b.coefficients;
        alignas (32) float up[N][T::kSubBlock * F];
        alignas (32) float processed[N][T::kSubBlock * F];

        for (int position = 0; position < b.numFrames; position += T::kSubBlock)
        {
            const int n = (b.numFrames - position) < T::kSubBlock ? (b.numFrames - position) : T::kSubBlock;

            for (int ch = 0; ch < N; ++ch)
            {
                T::Oversampler& os = s.mChannels[ch].mOversampler;

                if (os.mUpFactor != F)
                    os.designInterpolator (F);

                interpolate<F> (os, b.inputs[ch] + position, n, up[ch]);
            }

            const int total = n * F;

            for (int q = 0; q < total; q += kLanes)
            {
                const int m = (total - q) < kLanes ? (total - q) : kLanes;
                const float* d[N];
                float* o[N];

                for (int ch = 0; ch < N; ++ch)
                {
                    d[ch] = up[ch] + q;
                    o[ch] = processed[ch] + q;
                }

                runChunk<N> (s, c, b.driveGain, d, o, m);
            }

            for (int ch = 0; ch < N; ++ch)
            {
                T::Oversampler& os = s.mChannels[ch].mOversampler;

                if (os.mDownFactor != F)
                    os.designDecimator (F);

                decimate<F> (os, processed[ch], n, b.outputs[ch] + position);
            }
        }
    }

    template <int N>
    inline void processAny (T::EngineState<N>& s, const dsp_zk_di_block& b) noexcept
    {
        switch (b.factor)
        {
            case 2:  processOversampled<N, 2> (s, b); break;
            case 4:  processOversampled<N, 4> (s, b); break;
            case 8:  processOversampled<N, 8> (s, b); break;
            case 16: processOversampled<N, 16> (s, b); break;
            default: processDirect<N> (s, b); break;
        }
    }
} // namespace

void processBlock (dsp_zk_di_types::EngineState<1>& state, const dsp_zk_di_block& block) noexcept
{
    processAny<1> (state, block);
}

void processBlock (dsp_zk_di_types::EngineState<2>& state, const dsp_zk_di_block& block) noexcept
{
    processAny<2> (state, block);
}
} // namespace DSP_ZK_DI_KERNEL_NAMESPACE
