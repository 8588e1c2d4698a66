/*
  ==============================================================================

    Body of the dsp_zk_di block kernels. Included once per instruction set by
    dsp_zk_di_kernel_baseline.cpp and dsp_zk_di_kernel_avx2.cpp, each with its own
    DSP_ZK_DI_KERNEL_NAMESPACE, so the two builds never share a symbol.

    Layout of the work: the chain runs over runs of up to 128 samples (one
    oversampled sub-block, or a stretch of the host block), step after step, in
    8-lane groups. Steps without memory (drive, shaping, gains, mix) run on whole
    groups; steps with memory (filter sections, envelopes, smoothers) run sample
    by sample with the channels side by side; the per-chunk rules (drive snap,
    cross-fade step, meter decay) are applied chunk by chunk inside the run.
    Lanes past the end of a run hold harmless values and are never written out.
    Each sample therefore meets the same operations in the same order whatever
    the block partition, which keeps the output independent of the host's block
    size.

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

    /** Sum of the 8 lanes in one fixed order. */
    inline float sumLanes (v8f v) noexcept
    {
        const v4f lo = __builtin_shufflevector (v, v, 0, 1, 2, 3);
        const v4f hi = __builtin_shufflevector (v, v, 4, 5, 6, 7);
        const v4f s = lo + hi;
        return (s[0] + s[2]) + (s[1] + s[3]);
    }

    /** acc + a b: fused where the kernel is built with FMA (the long filter sums only; every
        other expression keeps its separate roundings). */
    inline v8f multiplyAdd (v8f acc, v8f a, v8f b) noexcept
    {
       #if DSP_ZK_DI_KERNEL_FMA
        return __builtin_ia32_vfmaddps256 (a, b, acc);
       #else
        return acc + a * b;
       #endif
    }

    /** a > b ? a : b, lane by lane (b where either is NaN), in one instruction where the
        instruction set has it: the same rule as its max instruction, so every build rounds
        and chooses alike. */
    inline v8f greaterOf (v8f a, v8f b) noexcept
    {
       #if DSP_ZK_DI_KERNEL_AVX
        return __builtin_ia32_maxps256 (a, b);
       #elif defined(__SSE__)
        const v4f lo = __builtin_ia32_maxps (__builtin_shufflevector (a, a, 0, 1, 2, 3), __builtin_shufflevector (b, b, 0, 1, 2, 3));
        const v4f hi = __builtin_ia32_maxps (__builtin_shufflevector (a, a, 4, 5, 6, 7), __builtin_shufflevector (b, b, 4, 5, 6, 7));
        return __builtin_shufflevector (lo, hi, 0, 1, 2, 3, 4, 5, 6, 7);
       #else
        return a > b ? a : b;
       #endif
    }

    /** a < b ? a : b, lane by lane (b where either is NaN): the min instruction's rule. */
    inline v8f lesserOf (v8f a, v8f b) noexcept
    {
       #if DSP_ZK_DI_KERNEL_AVX
        return __builtin_ia32_minps256 (a, b);
       #elif defined(__SSE__)
        const v4f lo = __builtin_ia32_minps (__builtin_shufflevector (a, a, 0, 1, 2, 3), __builtin_shufflevector (b, b, 0, 1, 2, 3));
        const v4f hi = __builtin_ia32_minps (__builtin_shufflevector (a, a, 4, 5, 6, 7), __builtin_shufflevector (b, b, 4, 5, 6, 7));
        return __builtin_shufflevector (lo, hi, 0, 1, 2, 3, 4, 5, 6, 7);
       #else
        return a < b ? a : b;
       #endif
    }

    /** Whether any lane of a comparison's mask is set: one test instruction where the
        instruction set has one (the gains ask this every few groups). */
    inline bool anyLane (v8i mask) noexcept
    {
       #if DSP_ZK_DI_KERNEL_AVX
        typedef long long v4l __attribute__ ((vector_size (32)));
        return __builtin_ia32_ptestz256 ((v4l) mask, (v4l) mask) == 0;
       #elif defined(__SSE__)
        const v4f lo = (v4f) __builtin_shufflevector (mask, mask, 0, 1, 2, 3);
        const v4f hi = (v4f) __builtin_shufflevector (mask, mask, 4, 5, 6, 7);
        return (__builtin_ia32_movmskps (lo) | __builtin_ia32_movmskps (hi)) != 0;
       #else
        const v4i folded = __builtin_shufflevector (mask, mask, 0, 1, 2, 3)
                         | __builtin_shufflevector (mask, mask, 4, 5, 6, 7);
        return (folded[0] | folded[1] | folded[2] | folded[3]) != 0;
       #endif
    }

    //==============================================================================
    /**
        powf (x, y) on 8 lanes as 2^(y log2 x), to a relative error within about
        1e-7 (1 + |y log2 x|): the compressor's output needs no more, so both polynomials stay
        short and nothing divides.

        x = 2^e (1 + u) with 1 + u in [sqrt(1/2), sqrt(2)); log2 (1 + u) = u P(u) with P of
        degree 7 (within 1.1e-7); then y log2 x = n + f with |f| <= 1/2, and 2^f is a
        polynomial of degree 5 (within 8e-8). Lanes whose x is not a positive normal finite number, whose
        result would leave the normal range (|y log2 x| > 125), or any y that is not finite,
        take the library's powf.
    */
    template <int K>
    inline void powLanes (const v8f (&x)[K], float y, v8f (&result)[K]) noexcept
    {
        constexpr float kMinNormal = 1.17549435e-38f;
        constexpr float kMaxFloat = 3.4028235e38f;
        constexpr float kRound = 12582912.0f;           // 1.5 * 2^23: adding it rounds to an integer

        // K independent groups, each step over all of them, so their dependency chains overlap.
        v8f u[K], ef[K], t[K];
        v8i fine[K];

        for (int k = 0; k < K; ++k)
        {
            // The mantissa with the exponent of sqrt(1/2)..sqrt(2): adding 0x004afb0d carries
            // into the exponent exactly when the mantissa reaches sqrt(2).
            const v8i bits = (v8i) x[k];
            const v8i shifted = bits + 0x004afb0d;
            const v8i e = ((shifted >> 23) & 0xff) - 127;
            u[k] = (v8f) ((shifted & 0x007fffff) + 0x3f3504f3) - splat (1.0f);
            ef[k] = __builtin_convertvector (e, v8f);
        }

        for (int k = 0; k < K; ++k)
        {
            const v8f u1 = u[k];
            const v8f u2 = u1 * u1;
            const v8f u4 = u2 * u2;
            const v8f low = (splat (1.442694922e+00f) + u1 * splat (-7.213524876e-01f))
                          + u2 * (splat (4.809311585e-01f) + u1 * splat (-3.602634478e-01f));
            const v8f high = (splat (2.868689838e-01f) + u1 * splat (-2.483231073e-01f))
                           + u2 * (splat (2.357088583e-01f) + u1 * splat (-1.497313089e-01f));
            t[k] = (ef[k] + u1 * (low + u4 * high)) * splat (y);
        }

        for (int k = 0; k < K; ++k)
        {
            const v8f shifted = t[k] + splat (kRound);
            const v8f f = t[k] - (shifted - splat (kRound));
            const v8i n = (v8i) shifted - (v8i) splat (kRound);
            const v8f f2 = f * f;
            const v8f p = (splat (1.000000075e+00f) + f * splat (6.931472254e-01f))
                        + f2 * ((splat (2.402210737e-01f) + f * splat (5.550297314e-02f))
                                + f2 * (splat (9.676036362e-03f) + f * splat (1.341000012e-03f)));
            result[k] = p * (v8f) ((n + 127) << 23);

            const v8f magnitude = (v8f) ((v8i) t[k] & 0x7fffffff);
            fine[k] = (x[k] >= splat (kMinNormal)) & (x[k] <= splat (kMaxFloat)) & (magnitude <= splat (125.0f));
        }

        v8i allFine = fine[0];
        for (int k = 1; k < K; ++k)
            allFine &= fine[k];

        const bool finiteExponent = std::fabs (y) <= kMaxFloat;

        if (! finiteExponent || anyLane (~allFine))
            for (int k = 0; k < K; ++k)
                for (int i = 0; i < kLanes; ++i)
                    if (! finiteExponent || fine[k][i] == 0)
                        result[k][i] = std::pow (x[k][i], y);
    }

    //==============================================================================
    /** Transformer shaping on 8 lanes: identity below the knee, a soft limit to +-1 above,
        then the harmonic polynomial of the rescaled signal. */
    inline v8f shapeLanes (v8f a) noexcept
    {
        const v8f zero = splat (0.0f);
        v8f v = a * splat (T::kTransformerInputScale);
        v = greaterOf (splat (-1.0f), lesserOf (splat (1.0f), v));
        const v8f magnitude = (v8f) ((v8i) v & 0x7fffffff);
        v8f excess = magnitude - splat (T::kTransformerKnee);
        excess = greaterOf (zero, excess);
        v8f soft = splat (T::kTransformerSoftness) * (excess * excess);
        soft = v < zero ? -soft : soft;
        const v8f u = ((v - soft) * splat (T::kTransformerInverseSpan)) * splat (T::kTransformerOutputScale);
        return ((((splat (T::kHarmonic4) * u + splat (T::kHarmonic3)) * u + splat (T::kHarmonic2)) * u
                   + splat (T::kHarmonic1)) * u) * u;
    }

    /** Appends samples to a capture ring 8 lanes at a time, from the loop that makes them
        (one store where the lanes fit before the ring's end, instead of a copy afterwards). */
    struct CaptureWriter
    {
        T::CaptureRing* ring = nullptr;
        int position = 0;

        inline void begin (T::CaptureRing* r) noexcept
        {
            ring = r;
            if (ring != nullptr)
                position = ring->mWritePosition;
        }

        /** Lanes 0..m-1 of v (m <= 8) come next. */
        inline void put (v8f v, int m) noexcept
        {
            if (ring == nullptr)
                return;

            if (m == kLanes && position <= T::kCaptureRingSize - kLanes)
            {
                store8 (ring->mSamples + position, v);
                position += kLanes;
                position = position == T::kCaptureRingSize ? 0 : position;
                return;
            }

            for (int i = 0; i < m; ++i)
            {
                ring->mSamples[position] = v[i];
                position = position == T::kCaptureRingSize - 1 ? 0 : position + 1;
            }
        }

        inline void end() noexcept
        {
            if (ring != nullptr)
                ring->mWritePosition = position;
        }
    };

    /** Lane-wise a < b ? b : a, the meter's own comparison. */
    inline v8f maxLanes (v8f a, v8f b) noexcept
    {
        return greaterOf (b, a);
    }

    /**
        M peak meters (M <= 4) over a run, chunk by chunk, one lane each: the decay once per
        chunk, then the largest square. One sample at a time, the peak only ever moves to a
        larger square, and never to a NaN square, so the chunk's largest valid square gives the
        same peak in any order; the hold follows the peak, which only rises within a chunk. The
        meters' short recursions run side by side.
    */
    template <int M>
    inline void updateMeters (T::PeakMeter* const (&meters)[M], const float* const (&samples)[M], int count) noexcept
    {
        static_assert (M >= 1 && M <= 4);
        const v8i lane = { 0, 1, 2, 3, 4, 5, 6, 7 };
        v4f peak = {}, hold = {}, decay = {};

        for (int j = 0; j < M; ++j)
        {
            peak[j] = meters[j]->mPeak;
            hold[j] = meters[j]->mHold;
            decay[j] = meters[j]->mBlockDecay;
        }

        for (int start = 0; start < count; start += T::kChunk)
        {
            const int m = (count - start) < T::kChunk ? (count - start) : T::kChunk;
            v4f top = {};

            for (int j = 0; j < M; ++j)
            {
                T::PeakMeter& meter = *meters[j];

                if (m != meter.mBlockLength)
                {
                    meter.mBlockLength = m;
                    meter.mBlockDecay = std::pow (meter.mDecay, (float) (m / 8));
                    decay[j] = meter.mBlockDecay;
                }

                const v8f x = load8 (samples[j] + start);
                const v8f square = x * x;
                v8f v = ((square == square) & (lane < m)) ? square : splat (0.0f);
                v = maxLanes (v, __builtin_shufflevector (v, v, 4, 5, 6, 7, 0, 1, 2, 3));
                v = maxLanes (v, __builtin_shufflevector (v, v, 2, 3, 0, 1, 6, 7, 4, 5));
                v = maxLanes (v, __builtin_shufflevector (v, v, 1, 0, 3, 2, 5, 4, 7, 6));
                top[j] = v[0];
            }

            peak = decay * peak;
            peak = peak < top ? top : peak;
            hold = hold < peak ? peak : hold;
        }

        for (int j = 0; j < M; ++j)
        {
            meters[j]->mPeak = peak[j];
            meters[j]->mHold = hold[j];
        }
    }

    //==============================================================================
    // The chain runs over up to kRun samples at a time. Its steps only feed forward, so each
    // step can cover the whole run before the next one starts; the per-chunk rules (the drive
    // snap, the cross-fade step, the meter decay) are still applied chunk by chunk. Running a
    // step over many samples lets the independent lanes of the gain computation overlap, and
    // the compressor's second stage, a segment behind the first, catches up once per run: at
    // factor 1 a 512-frame host block is one run. (The run's buffers take about 28 kB of stack.)
    constexpr int kRun = 64 * T::kChunk;

    /** The compressor runs its stages over segments of this many samples. */
    constexpr int kSegment = 32;
    static_assert (kRun % kSegment == 0 && kSegment % kLanes == 0);

    /** Storage of one compressor stage's envelope and smoothers over one segment; the gains
        follow from it for many samples at once. */
    template <int N>
    struct EnvelopePass
    {
        alignas (32) float envelopes[N][kSegment];
        alignas (32) float thresholds[N][kSegment];
        alignas (32) float makeups[N][kSegment];
    };

    /**
        The envelope and smoothers of up to four chains (stage and channel) side by side, one
        lane each, sample by sample. Each chain is a short recursion whose every step waits for
        the last; running up to four of them in one vector lets the processor overlap them, and
        the attack/release choice is a select, never a branch. Each lane meets exactly the
        operations the chain would meet on its own, in the same order.
    */
    struct EnvelopeLanes
    {
        static constexpr int kLaneCount = 4;

        v4f e, th, m, a, b, up, down, target, gain;
        const float* detector[kLaneCount];
        float* envelopes[kLaneCount];
        float* thresholds[kLaneCount];
        float* makeups[kLaneCount];

        /** Lane l takes the state and settings of a stage of one channel. */
        inline void load (int l, const T::CompressorStage& stage, const T::CompressorSettings& p) noexcept
        {
            e[l] = stage.mEnvelope;
            th[l] = stage.mThreshold;
            m[l] = stage.mMakeup;
            a[l] = stage.mSmoothing;
            b[l] = stage.mSmoothingComplement;
            up[l] = p.attack;
            down[l] = p.release;
            target[l] = p.threshold;
            gain[l] = p.makeupGain;
        }

        inline void save (int l, T::CompressorStage& stage) const noexcept
        {
            stage.mEnvelope = e[l];
            stage.mThreshold = th[l];
            stage.mMakeup = m[l];
        }

        /** Points lane l at its detector signal and its three outputs. */
        inline void point (int l, const float* d, float* envelope, float* threshold, float* makeup) noexcept
        {
            detector[l] = d;
            envelopes[l] = envelope;
            thresholds[l] = threshold;
            makeups[l] = makeup;
        }

        /** Runs every lane over count samples from where it points; side (offset + i) runs
            beside step i (independent work that fills the recursion's idle cycles). */
        template <typename Side>
        inline void run (int count, Side& side, int offset) noexcept
        {
            const v4f zero = { 0.0f, 0.0f, 0.0f, 0.0f };
            const v4i magnitudeMask = { 0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff };
            v4f env = e, thr = th, mk = m;
            const v4f att = up, rel = down, toThreshold = a * target, toGain = a * gain, keep = b;

            const float* d0 = detector[0];
            const float* d1 = detector[1];
            const float* d2 = detector[2];
            const float* d3 = detector[3];

            for (int i = 0; i < count; ++i)
            {
                const v4f input = { d0[i], d1[i], d2[i], d3[i] };
                const v4f level = (v4f) ((v4i) input & magnitudeMask);
                // Both candidates, then the choice: the comparison runs beside the products.
                const v4f diff = level - env;
                const v4f rising = env + att * diff;
                const v4f falling = env + rel * diff;
                env = diff > zero ? rising : falling;
                thr = keep * thr + toThreshold;
                side (offset + i);

                for (int l = 0; l < kLaneCount; ++l)
                {
                    envelopes[l][i] = env[l];
                    thresholds[l][i] = thr[l];
                    makeups[l][i] = mk[l];
                }

                mk = keep * mk + toGain;
            }

            e = env;
            th = thr;
            m = mk;
        }
    };

    /** The envelope and smoothers of one chain alone: with a single chain to run, a branch
        the processor predicts beats the select of the lanes. */
    inline void runEnvelope (const float* detector, float* envelopes, float* thresholds, float* makeups,
                             T::CompressorStage& stage, const T::CompressorSettings& p, int count) noexcept
    {
        float e = stage.mEnvelope, th = stage.mThreshold, m = stage.mMakeup;
        const float a = stage.mSmoothing, b = stage.mSmoothingComplement;
        const float up = p.attack, down = p.release, target = p.threshold, gain = p.makeupGain;

        for (int i = 0; i < count; ++i)
        {
            const float level = std::fabs (detector[i]);
            const float diff = level - e;
            const float rising = e + up * diff;
            const float falling = e + down * diff;
            e = diff > 0.0f ? rising : falling;
            th = b * th + a * target;
            envelopes[i] = e;
            thresholds[i] = th;
            makeups[i] = m;
            m = b * m + a * gain;
        }

        stage.mEnvelope = e;
        stage.mThreshold = th;
        stage.mMakeup = m;
    }

    /** Lanes past the run compute a harmless unity gain (the pass holds the segment that
        starts at sample `from`). */
    template <int N>
    inline void padPass (EnvelopePass<N>& pass, int from, int count) noexcept
    {
        const int padded = (count + kLanes - 1) & ~(kLanes - 1);

        for (int ch = 0; ch < N; ++ch)
            for (int i = count - from; i < padded - from; ++i)
            {
                pass.envelopes[ch][i] = 0.0f;
                pass.thresholds[ch][i] = 1.0f;
                pass.makeups[ch][i] = 0.0f;
            }
    }

    /** Gains of K groups of 8 samples from their envelopes and thresholds (K groups at once
        keep the long chains of the power function busy side by side). */
    template <int K>
    inline void stageGains (const float* envelopes, const float* thresholds, const T::CompressorSettings& p,
                            v8f (&gain)[K]) noexcept
    {
        v8f ratio[K], r[K];
        v8i above[K];
        v8i any = splat (0.0f) > splat (1.0f);

        for (int k = 0; k < K; ++k)
        {
            const v8f e = load8 (envelopes + k * kLanes);
            const v8f th = load8 (thresholds + k * kLanes);
            above[k] = e > th;
            any |= above[k];
            ratio[k] = e * (splat (1.0f) / th);
            ratio[k] = above[k] ? ratio[k] : splat (1.0f);
            gain[k] = splat (1.0f);
        }

        if (! anyLane (any))
            return;

        powLanes<K> (ratio, p.slopeExponent, r);

        const float kneePlusOne = p.kneeShape + 1.0f;

        for (int k = 0; k < K; ++k)
        {
            v8f g = (splat (kneePlusOne) - splat (p.kneeShape) * r[k]) * r[k];
            g = greaterOf (g, splat (p.floorGain));
            gain[k] = above[k] ? g : gain[k];
        }
    }

    /** The gains of one stage over the samples from..to of a run (from a multiple of 8; the
        envelope pass holds them from its start), applied to the audio. */
    template <int N>
    inline void applyGains (const EnvelopePass<N>& pass, T::CompressorStage* const* stages,
                            const T::CompressorSettings& p, const float (*audio)[kRun],
                            float (*out)[kRun], int from, int to, int count) noexcept
    {
        constexpr int kGroups = 4;
        constexpr int kSpan = kGroups * kLanes;
        const int padded = (to + kLanes - 1) & ~(kLanes - 1);
        const v8f ceiling = splat (p.ceiling);
        const v8f negativeCeiling = splat (-p.ceiling);
        const int span = padded - from;
        alignas (32) float gains[kSegment];

        for (int ch = 0; ch < N; ++ch)
        {
            int i = 0;

            for (; i + kSpan <= span; i += kSpan)
            {
                v8f g[kGroups];
                stageGains<kGroups> (pass.envelopes[ch] + i, pass.thresholds[ch] + i, p, g);
                for (int k = 0; k < kGroups; ++k)
                    store8 (gains + i + k * kLanes, g[k]);
            }

            for (; i < span; i += kLanes)
            {
                v8f g[1];
                stageGains<1> (pass.envelopes[ch] + i, pass.thresholds[ch] + i, p, g);
                store8 (gains + i, g[0]);
            }

            for (i = 0; i < span; i += kLanes)
            {
                v8f o = (load8 (pass.makeups[ch] + i) * load8 (audio[ch] + from + i)) * load8 (gains + i);
                o = greaterOf (negativeCeiling, lesserOf (ceiling, o));
                store8 (out[ch] + from + i, o);
            }

            if (to == count)
                stages[ch]->mLastGain = gains[count - 1 - from];
        }
    }

    /**
        The compressor stages that run (one or two; the second keyed by the first's output) over
        a run, in segments of kSegment samples. With two stages, the first stage's envelope of
        one segment runs beside the second stage's envelope of the segment before, whose key
        the first stage's gains have just produced; so the two recursions overlap. `side` is
        independent work run beside the envelopes: side.begin (k + 1), side (i) beside step i of
        step k, side.end() after it. Every sample still meets the same operations in the same
        order.
    */
    template <int N, typename Side>
    inline void runCompressor (int stageCount, T::CompressorStage* const* const* stages,
                               const T::CompressorSettings* const* settings, EnvelopePass<N>* const* passes,
                               const float (*const* detectors)[kRun], const float (*audio)[kRun],
                               float (*const* outs)[kRun], int count, Side& side) noexcept
    {
        static_assert (2 * N <= EnvelopeLanes::kLaneCount);

        if (N == 1 && count <= kSegment)
        {
            // One segment of one channel: the stages cannot overlap, so each runs alone.
            for (int j = 0; j < stageCount; ++j)
            {
                runEnvelope (detectors[j][0], passes[j]->envelopes[0], passes[j]->thresholds[0],
                             passes[j]->makeups[0], *stages[j][0], *settings[j], count);
                padPass<N> (*passes[j], 0, count);
                applyGains<N> (*passes[j], stages[j], *settings[j], audio, outs[j], 0, count, count);
            }

            return;
        }

        alignas (32) float scratch[3][kSegment];   // outputs of the lanes that sit out
        EnvelopeLanes lanes;

        for (int l = 0; l < EnvelopeLanes::kLaneCount; ++l)
        {
            // A lane without a chain runs on a copy of the first chain's state and input.
            lanes.load (l, *stages[0][0], *settings[0]);
            lanes.point (l, detectors[0][0], scratch[0], scratch[1], scratch[2]);
        }

        for (int j = 0; j < stageCount; ++j)
            for (int ch = 0; ch < N; ++ch)
                lanes.load (j * N + ch, *stages[j][ch], *settings[j]);

        const int segments = (count + kSegment - 1) / kSegment;

        // Step k runs stage 0 over segment k and stage 1 over segment k - 1.
        for (int k = 0; k < segments + stageCount - 1; ++k)
        {
            int length[2] = { 0, 0 };

            for (int j = 0; j < stageCount; ++j)
            {
                const int segment = k - j;
                if (segment < 0 || segment >= segments)
                    continue;

                const int from = segment * kSegment;
                length[j] = (count - from) < kSegment ? (count - from) : kSegment;

                for (int ch = 0; ch < N; ++ch)
                    lanes.point (j * N + ch, detectors[j][ch] + from, passes[j]->envelopes[ch],
                                 passes[j]->thresholds[ch], passes[j]->makeups[ch]);
            }

            const int common = length[0] < length[1] ? length[0] : length[1];
            const int longer = length[0] < length[1] ? length[1] : length[0];

            side.begin (k + 1);

            if (common == longer)
            {
                lanes.run (common, side, 0);
            }
            else
            {
                // Past the shorter stage's samples only the other stage runs: the idle lanes
                // read its input, write to scratch memory and then take their state back.
                const int idle = length[0] < length[1] ? 0 : 1;
                const int busy = 1 - idle;

                if (common > 0)
                    lanes.run (common, side, 0);

                const v4f keptE = lanes.e, keptTh = lanes.th, keptM = lanes.m;

                for (int ch = 0; ch < N; ++ch)
                {
                    const int l = busy * N + ch;
                    lanes.point (l, lanes.detector[l] + common, lanes.envelopes[l] + common,
                                 lanes.thresholds[l] + common, lanes.makeups[l] + common);
                    lanes.point (idle * N + ch, lanes.detector[l], scratch[0], scratch[1], scratch[2]);
                }

                lanes.run (longer - common, side, common);

                for (int ch = 0; ch < N; ++ch)
                {
                    const int l = idle * N + ch;
                    lanes.e[l] = keptE[l];
                    lanes.th[l] = keptTh[l];
                    lanes.m[l] = keptM[l];
                }
            }

            side.end();

            for (int j = 0; j < stageCount; ++j)
            {
                const int segment = k - j;
                if (segment < 0 || segment >= segments)
                    continue;

                const int from = segment * kSegment;
                const int to = from + length[j];

                if (to == count)
                {
                    padPass<N> (*passes[j], from, count);
                    for (int ch = 0; ch < N; ++ch)
                        lanes.save (j * N + ch, *stages[j][ch]);
                }

                applyGains<N> (*passes[j], stages[j], *settings[j], audio, outs[j], from, to, count);
            }
        }
    }

    /** The channels of one sample as f64 lanes: the filter sections of a stereo engine run
        both channels in one vector. */
    typedef double v2d __attribute__ ((vector_size (16)));
    typedef float v2f __attribute__ ((vector_size (8)));

    template <int N> struct ChannelLanes;

    template <> struct ChannelLanes<1>
    {
        using Type = double;
        static Type broadcast (double v) noexcept      { return v; }
        static Type fromFloats (const float* v) noexcept { return (double) v[0]; }
        static void toFloats (Type v, float* out) noexcept { out[0] = (float) v; }
        static Type get (T::SectionHistory* const* h, bool second) noexcept { return second ? h[0]->s2 : h[0]->s1; }
        static void set (T::SectionHistory* const* h, Type s1, Type s2) noexcept
        {
            h[0]->s1 = s1;
            h[0]->s2 = s2;
        }
    };

    template <> struct ChannelLanes<2>
    {
        using Type = v2d;
        static Type broadcast (double v) noexcept      { return v2d { v, v }; }
        static Type fromFloats (const float* v) noexcept { return __builtin_convertvector ((v2f { v[0], v[1] }), v2d); }
        static void toFloats (Type v, float* out) noexcept
        {
            const v2f f = __builtin_convertvector (v, v2f);
            out[0] = f[0];
            out[1] = f[1];
        }
        static Type get (T::SectionHistory* const* h, bool second) noexcept
        {
            return second ? v2d { h[0]->s2, h[1]->s2 } : v2d { h[0]->s1, h[1]->s1 };
        }
        static void set (T::SectionHistory* const* h, Type s1, Type s2) noexcept
        {
            h[0]->s1 = s1[0];
            h[1]->s1 = s1[1];
            h[0]->s2 = s2[0];
            h[1]->s2 = s2[1];
        }
    };

    /** Transposed direct form II: y = b0 x + s1; s1 := b1 x + s2 - a1 y; s2 := b2 x - a2 y,
        with y put into the state updates: s1 := c1 x + s2 - a1 s1 and s2 := c2 x - a2 s1, where
        c1 = b1 - a1 b0 and c2 = b2 - a2 b0. Each state then follows the last one by one product
        and one difference, instead of waiting for the output first (the feedback term last
        keeps the recursion short). */
    template <int N>
    struct SectionLanes
    {
        using V = typename ChannelLanes<N>::Type;
        V b0, c1, c2, a1, a2;
        V s1, s2;
        T::SectionHistory* history[N];

        inline void begin (const T::Section& k, T::SectionHistory* const* h) noexcept
        {
            using L = ChannelLanes<N>;
            b0 = L::broadcast (k.b0);
            c1 = L::broadcast (k.b1 - k.a1 * k.b0);
            c2 = L::broadcast (k.b2 - k.a2 * k.b0);
            a1 = L::broadcast (k.a1);
            a2 = L::broadcast (k.a2);

            for (int ch = 0; ch < N; ++ch)
                history[ch] = h[ch];

            s1 = L::get (history, false);
            s2 = L::get (history, true);
        }

        inline V run (V x, V& h1, V& h2) const noexcept
        {
            const V y = b0 * x + h1;
            const V last = h1;
            h1 = (c1 * x + h2) - a1 * last;
            h2 = c2 * x - a2 * last;
            return y;
        }

        inline void finish (V h1, V h2) noexcept
        {
            ChannelLanes<N>::set (history, h1, h2);
        }
    };

    template <int N>
    inline void runPreFilter (T::EngineState<N>& s, const T::PreFilterBlock& f, float (*a)[kRun], int count) noexcept
    {
        using L = ChannelLanes<N>;
        SectionLanes<N> first, second;
        T::SectionHistory* h[N];

        for (int ch = 0; ch < N; ++ch)
            h[ch] = &s.mChannels[ch].mPreFilter.mSections[0];
        first.begin (f.sections[0], h);

        for (int ch = 0; ch < N; ++ch)
            h[ch] = &s.mChannels[ch].mPreFilter.mSections[1];
        second.begin (f.sections[1], h);

        auto p1 = first.s1, p2 = first.s2, q1 = second.s1, q2 = second.s2;

        for (int i = 0; i < count; ++i)
        {
            float v[N];
            for (int ch = 0; ch < N; ++ch)
                v[ch] = a[ch][i];

            L::toFloats (second.run (first.run (L::fromFloats (v), p1, p2), q1, q2), v);

            for (int ch = 0; ch < N; ++ch)
                a[ch][i] = v[ch];
        }

        first.finish (p1, p2);
        second.finish (q1, q2);
    }

    template <int N>
    inline void runPostFilter (T::EngineState<N>& s, const T::PostFilterBlock& f, float (*a)[kRun], int count) noexcept
    {
        using L = ChannelLanes<N>;
        SectionLanes<N> section;
        T::SectionHistory* h[N];

        for (int ch = 0; ch < N; ++ch)
            h[ch] = &s.mChannels[ch].mPostFilter.mSection;
        section.begin (f.section, h);

        auto p1 = section.s1, p2 = section.s2;

        for (int i = 0; i < count; ++i)
        {
            float v[N];
            for (int ch = 0; ch < N; ++ch)
                v[ch] = a[ch][i];

            L::toFloats (section.run (L::fromFloats (v), p1, p2), v);

            for (int ch = 0; ch < N; ++ch)
                a[ch][i] = v[ch];
        }

        section.finish (p1, p2);
    }

    /** No work beside the compressor's envelopes. */
    struct NoSideWork
    {
        void begin (int) noexcept {}
        void operator() (int) noexcept {}
        void end() noexcept {}
    };

    /**
        The output filter segment by segment, as work beside the compressor's envelopes: while
        they run over one segment, this filters the next one (its short recursion fits in their
        idle cycles), then captures it and forms that segment of the compressor's input. Every
        sample meets the operations of runPostFilter and of the chain's input step.
    */
    template <int N>
    struct PostFilterSide
    {
        using L = ChannelLanes<N>;
        SectionLanes<N> section;
        typename L::Type p1, p2;
        float (*a)[kRun];             ///< shaped harmonics in, filtered harmonics out
        const float (*x)[kRun];       ///< the driven signal
        const float* inverses;
        float (*y)[kRun];             ///< the compressor's input
        T::CaptureRing* rings[N];     ///< null without capture
        int count = 0, from = 0, length = 0;

        inline void prepare (T::EngineState<N>& s, const T::PostFilterBlock& f, float (*harmonics)[kRun],
                             const float (*driven)[kRun], const float* inverse, float (*input)[kRun], int n) noexcept
        {
            T::SectionHistory* h[N];

            for (int ch = 0; ch < N; ++ch)
            {
                h[ch] = &s.mChannels[ch].mPostFilter.mSection;
                rings[ch] = f.capture != 0 ? &s.mChannels[ch].mPostFilter.mCapture : nullptr;
            }

            section.begin (f.section, h);
            p1 = section.s1;
            p2 = section.s2;
            a = harmonics;
            x = driven;
            inverses = inverse;
            y = input;
            count = n;
        }

        /** Segment `segment` comes next (none past the run). */
        inline void begin (int segment) noexcept
        {
            from = segment * kSegment;
            length = (count - from) < kSegment ? (count - from) : kSegment;
            length = length < 0 ? 0 : length;
        }

        /** The whole run, already filtered, comes next. */
        inline void whole() noexcept
        {
            from = 0;
            length = count;
        }

        /** Sample i of the segment through the filter. */
        inline void operator() (int i) noexcept
        {
            if (i >= length)
                return;

            float v[N];
            for (int ch = 0; ch < N; ++ch)
                v[ch] = a[ch][from + i];

            L::toFloats (section.run (L::fromFloats (v), p1, p2), v);

            for (int ch = 0; ch < N; ++ch)
                a[ch][from + i] = v[ch];
        }

        /** The segment's capture and compressor input (and the run's padding after its last). */
        inline void end() noexcept
        {
            if (length <= 0)
                return;

            const int to = from + length;
            const int padded = (to + kLanes - 1) & ~(kLanes - 1);

            for (int ch = 0; ch < N; ++ch)
            {
                CaptureWriter capture;
                capture.begin (rings[ch]);

                for (int i = from; i < padded; i += kLanes)
                {
                    const v8f filtered = load8 (a[ch] + i);
                    capture.put (filtered, (to - i) < kLanes ? (to - i) : kLanes);
                    store8 (y[ch] + i, (load8 (x[ch] + i) + splat (T::kHarmonicMix) * filtered) * load8 (inverses + i));
                }

                capture.end();

                if (to == count)
                    for (int i = count; i < padded; ++i)
                        y[ch][i] = 0.0f;
            }
        }

        inline void finish() noexcept
        {
            section.finish (p1, p2);
        }
    };

    //==============================================================================
    /** The chain over count (1..kRun) samples per channel, in chunks of 8 from the start:
        d is the dry signal, o receives the result; o may be d. */
    template <int N>
    inline void runChain (T::EngineState<N>& s, const T::Coefficients& c, float driveTarget,
                          const float* const* d, float* const* o, int count) noexcept
    {
        alignas (32) float dry[N][kRun];
        alignas (32) float x[N][kRun];
        alignas (32) float y[N][kRun];
        alignas (32) float preOut[N][kRun];
        alignas (32) float postOut[N][kRun];
        // The filter outputs are spent once the compressor's input is formed: the stages'
        // outputs take their place.
        float (*const t)[kRun] = preOut;
        float (*const w)[kRun] = postOut;
        alignas (32) float gains[kRun];
        alignas (32) float inverses[kRun];
        float mixes[kRun / T::kChunk];

        const int chunks = (count + T::kChunk - 1) / T::kChunk;
        const int padded = chunks * T::kChunk;

        // The dry copy is made by the drive loops below, which read the input anyway (a copy
        // of its own costs more than the copy's stores); only a last, partial chunk is copied
        // here, padded with zeros.
        const int whole = count & ~(kLanes - 1);

        for (int ch = 0; ch < N; ++ch)
        {
            for (int i = whole; i < count; ++i)
                dry[ch][i] = d[ch][i];
            for (int i = count; i < padded; ++i)
                dry[ch][i] = 0.0f;
        }

        // The dry group at sample i (a multiple of 8), kept in the dry copy. Handed back through
        // a reference: the compiler may split a lambda into a function of its own, and a vector
        // returned by value would then cross it in registers that depend on the instruction set.
        auto dryLanes = [&] (int ch, int i, v8f& lanes) noexcept
        {
            if (i >= whole)
            {
                lanes = load8 (dry[ch] + i);
                return;
            }

            lanes = load8 (d[ch] + i);
            store8 (dry[ch] + i, lanes);
        };

        // Drive, with its ramp towards a new target, and the gain each sample is divided by
        // afterwards: exactly the one it was driven with.
        if (s.mDriveGain == driveTarget)
        {
            for (int i = 0; i < padded; i += kLanes)
                store8 (inverses + i, splat (s.mInverseDriveGain));

            for (int ch = 0; ch < N; ++ch)
                for (int i = 0; i < padded; i += kLanes)
                {
                    v8f dryGroup;
                    dryLanes (ch, i, dryGroup);
                    const v8f driven = dryGroup * splat (driveTarget);
                    store8 (x[ch] + i, driven);
                    store8 (preOut[ch] + i, driven);
                }
        }
        else
        {
            float g = s.mDriveGain;
            float inverse = s.mInverseDriveGain;

            for (int k = 0; k < chunks; ++k)
            {
                const int start = k * T::kChunk;
                const int m = (count - start) < T::kChunk ? (count - start) : T::kChunk;
                const float g0 = g;

                if (g0 == driveTarget)
                {
                    store8 (gains + start, splat (g0));
                    store8 (inverses + start, splat (inverse));
                    continue;
                }

                for (int i = 0; i < m; ++i)
                {
                    gains[start + i] = g;
                    g = g + (driveTarget - g) * T::kDriveSmoothing;
                }

                for (int i = m; i < T::kChunk; ++i)
                    gains[start + i] = g0;

                // Once the step no longer moves the gain, land on the target.
                if (g == g0)
                    g = driveTarget;

                store8 (inverses + start, splat (1.0f) / load8 (gains + start));
                inverse = 1.0f / g;
            }

            s.mDriveGain = g;
            s.mInverseDriveGain = inverse;

            for (int ch = 0; ch < N; ++ch)
                for (int i = 0; i < padded; i += kLanes)
                {
                    v8f dryGroup;
                    dryLanes (ch, i, dryGroup);
                    const v8f driven = dryGroup * load8 (gains + i);
                    store8 (x[ch] + i, driven);
                    store8 (preOut[ch] + i, driven);
                }
        }

        // Transformer model (the filtered harmonic signal is added to the driven one), inverse
        // drive, and the first stage's envelope.
        T::CompressorStage* first[N];
        T::CompressorStage* second[N];

        for (int ch = 0; ch < N; ++ch)
        {
            first[ch] = &s.mChannels[ch].mStage1;
            second[ch] = &s.mChannels[ch].mStage2;
        }

        const bool firstOn = c.stage1.bypassed == 0 && c.stage1.enabled != 0;
        const bool secondOn = c.stage2.bypassed == 0 && c.stage2.enabled != 0;

        if (c.preFilter.bypassed == 0 && c.preFilter.enabled != 0)
            runPreFilter<N> (s, c.preFilter, preOut, count);

        // A run holds fewer samples than one capture write may take (kCaptureMaxWrite).
        static_assert (kRun <= T::kCaptureMaxWrite);

        for (int ch = 0; ch < N; ++ch)
        {
            CaptureWriter capture;
            capture.begin (c.preFilter.capture != 0 ? &s.mChannels[ch].mPreFilter.mCapture : nullptr);

            for (int i = 0; i < padded; i += kLanes)
            {
                const v8f filtered = load8 (preOut[ch] + i);
                capture.put (filtered, (count - i) < kLanes ? (count - i) : kLanes);
                store8 (postOut[ch] + i, shapeLanes (filtered));
            }

            capture.end();
        }

        // The output filter, its capture and the compressor's input: the filtered harmonic
        // signal is added to the driven one, then the drive is divided out. With the compressor
        // on, only the first segment is made here; each further one is made beside the
        // compressor's envelopes of the segment before.
        const bool postOn = c.postFilter.bypassed == 0 && c.postFilter.enabled != 0;
        const bool postBeside = postOn && (firstOn || secondOn) && ! (N == 1 && count <= kSegment);
        PostFilterSide<N> post;
        post.prepare (s, c.postFilter, postOut, x, inverses, y, count);

        if (postBeside)
        {
            post.begin (0);
            for (int i = 0; i < kSegment; ++i)
                post (i);
            post.end();
        }
        else
        {
            if (postOn)
                runPostFilter<N> (s, c.postFilter, postOut, count);

            post.whole();
            post.end();
        }

        // Compressor: stage 2 works on the compressor's input, keyed by stage 1's output.
        float (*key)[kRun] = y;

        float (*compressed)[kRun] = y;
        EnvelopePass<N> passes[2];
        EnvelopePass<N>* passList[2];
        T::CompressorStage* const* stageList[2];
        const T::CompressorSettings* settingList[2];
        const float (*detectors[2])[kRun];
        float (*outs[2])[kRun];
        int stageCount = 0;

        if (firstOn)
        {
            stageList[stageCount] = first;
            settingList[stageCount] = &c.stage1;
            detectors[stageCount] = y;
            outs[stageCount] = t;
            ++stageCount;
            key = t;
        }

        if (secondOn)
        {
            stageList[stageCount] = second;
            settingList[stageCount] = &c.stage2;
            detectors[stageCount] = key;
            outs[stageCount] = w;
            ++stageCount;
            compressed = w;
        }

        for (int j = 0; j < stageCount; ++j)
            passList[j] = &passes[j];

        // The lists hold stageCount entries; the compressor reads the first whatever the count,
        // so it only runs with one (the post filter runs beside it only then, too).
        if (stageCount > 0)
        {
            if (postBeside)
            {
                runCompressor<N> (stageCount, stageList, settingList, passList, detectors, y, outs, count, post);
                post.finish();
            }
            else
            {
                NoSideWork none;
                runCompressor<N> (stageCount, stageList, settingList, passList, detectors, y, outs, count, none);
            }
        }

        T::PeakMeter* meters[2 * N];
        const float* metered[2 * N];

        for (int ch = 0; ch < N; ++ch)
        {
            meters[2 * ch] = &first[ch]->mMeter;
            metered[2 * ch] = key[ch];
            meters[2 * ch + 1] = &second[ch]->mMeter;
            metered[2 * ch + 1] = compressed[ch];
        }

        updateMeters<2 * N> (meters, metered, count);

        // Bypass cross-fade, one step per chunk.
        float mix = s.mBypassMix;
        const float target = (float) c.bypass;

        for (int k = 0; k < chunks; ++k)
        {
            const float difference = target - mix;
            mix = (float) ((double) mix + (double) difference * T::kBypassSmoothing);
            mixes[k] = mix;
        }

        s.mBypassMix = mix;

        for (int ch = 0; ch < N; ++ch)
        {
            for (int k = 0; k < chunks; ++k)
            {
                const int start = k * T::kChunk;
                const v8f wet = load8 (compressed[ch] + start);
                const v8f result = wet + splat (mixes[k]) * (load8 (dry[ch] + start) - wet);
                store8 (start < whole ? o[ch] + start : w[ch] + start, result);
            }

            for (int i = whole; i < count; ++i)
                o[ch][i] = w[ch][i];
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
                    lo[g] = multiplyAdd (lo[g], early, splat (os.mUpPhases[p0 + g][k]));
                    hi[g] = multiplyAdd (hi[g], late, splat (os.mUpPhases[p0 + g][k + kHalf]));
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
        static_assert (kWindow <= T::kDownHistoryKept, "a window reaches back past the kept history");
        int fill = os.mDownFill;

        // Every factor's window keeps fitting, whatever factor ran before: the run never
        // holds fewer samples than the longest window needs.
        if (fill + kLanes * F > T::kDownHistorySize)
        {
            std::memmove (os.mDownHistory, os.mDownHistory + fill - T::kDownHistoryKept, sizeof (float) * T::kDownHistoryKept);
            fill = T::kDownHistoryKept;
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
                acc[j] = multiplyAdd (acc[j], load8 (base + j * F + i), taps);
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

        // Runs start on multiples of the chunk length, so the chunks fall where they would
        // if the whole block were one run.
        for (int position = 0; position < b.numFrames; position += kRun)
        {
            const int count = (b.numFrames - position) < kRun ? (b.numFrames - position) : kRun;
            const float* d[N];
            float* o[N];

            for (int ch = 0; ch < N; ++ch)
            {
                d[ch] = b.inputs[ch] + position;
                o[ch] = b.outputs[ch] + position;
            }

            runChain<N> (s, c, b.driveGain, d, o, count);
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

            const float* d[N];
            float* o[N];

            for (int ch = 0; ch < N; ++ch)
            {
                d[ch] = up[ch];
                o[ch] = processed[ch];
            }

            runChain<N> (s, c, b.driveGain, d, o, n * F);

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
