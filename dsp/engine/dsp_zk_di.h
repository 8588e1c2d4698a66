/*
  ==============================================================================

    dsp_zk_di: the DI box's audio engine.

    Drive into a transformer model, back out by the inverse drive, two peak
    compressor stages and a cross-fade with the dry signal for Master Bypass, run
    at the host rate or oversampled 2, 4, 8 or 16 times (polyphase windowed-sinc
    interpolation up, a linear-phase windowed-sinc FIR down; 64 base-rate samples
    of latency while oversampling).

    The engine is a plain state object: no virtual functions, no allocation after
    construction, trivially destructible. It may be built in place in memory that
    a host provides (sizeof gives the size to ask for).

  ==============================================================================
*/

#pragma once

#include "dsp/engine/dsp_zk_di_types.h"

/**
    The product's audio engine for N channels (1 mono, 2 stereo).

    Only the host's audio thread may call process(); getPublishedGain() may be
    called from any thread.
*/
template <int N, typename SampleType = float, typename FilterType = double>
class dsp_zk_di : public dsp_zk_di_types
{
public:
    static_assert (N == 1 || N == 2, "the engine runs mono or stereo");
    static_assert (std::is_same_v<SampleType, float> && std::is_same_v<FilterType, double>,
                   "the engine processes f32 samples with f64 filter sections");

    static constexpr int kNumChannels = N;

    /** Builds the sinc tables and the initial state; the filters are designed by the first block. */
    dsp_zk_di() noexcept;

    dsp_zk_di (const dsp_zk_di&) = delete;
    dsp_zk_di& operator= (const dsp_zk_di&) = delete;

    /**
        Processes one block of numFrames samples per channel: input channel ch into
        output channel ch. An output buffer may be its input buffer.

        The caller's floating-point control state is kept: flush-to-zero and
        denormals-are-zero are set for the call only.

        Out-of-range values are read safely: an oversampling factor other than
        1, 2, 4, 8 or 16 runs as 1, and a drive gain that is not a positive
        finite number runs as 1. A frame count of 0 or less changes nothing.

        Until the first block that is not digital silence in every channel, the
        engine starts again (reset) after each block: the first sound finds it as a
        new engine, whatever records the silence ran with (no drive ramp or
        cross-fade towards values set meanwhile is under way). While it does, a
        block costs a reset more.
    */
    void process (const SampleType* const* inputs, SampleType* const* outputs,
                  const Coefficients& coefficients, int numFrames) noexcept;

    /**
        Starts the engine again as a new engine starts: every channel's filter histories,
        capture rings, compressor stages, meters and oversampler histories are cleared, the
        drive and the bypass mix go back to their initial values and the next block is a first
        block again (it starts at its record's drive and bypass, without ramps). The sinc table
        and the filters designed so far stay (see Oversampler::clearHistories): whatever
        follows renders bit for bit as it does on a new engine. Allocates nothing, takes no
        lock and costs about what clearing the state's memory costs.

        Only the thread that calls process() may call it, never during a block. The published
        gains are stored as atomics, so a meter read on another thread meanwhile is no race.
    */
    void reset() noexcept;

    /** The second compressor stage's latest gain of one channel (linear; 1.0 = no reduction). */
    float getPublishedGain (int channel) const noexcept
    {
        return mState.mPublishedGain[channel].load (std::memory_order_relaxed);
    }

    /** The smoothed drive gain and its inverse. */
    float getDriveGain() const noexcept          { return mState.mDriveGain; }
    float getInverseDriveGain() const noexcept   { return mState.mInverseDriveGain; }

    /** The bypass cross-fade position: 0 processed, 1 dry. */
    float getBypassMix() const noexcept          { return mState.mBypassMix; }

    /** Read access to one channel's state (filters, stages, meters, capture rings). */
    const ChannelState& getChannelState (int channel) const noexcept { return mState.mChannels[channel]; }

    /** The factor a coefficient record is run with (see process()). */
    static int sanitiseFactor (uint32_t factor) noexcept
    {
        return (factor == 1 || factor == 2 || factor == 4 || factor == 8 || factor == 16) ? (int) factor : 1;
    }

    /** The drive gain a coefficient record is run with (see process()). */
    static float sanitiseDriveGain (float gain) noexcept
    {
        // Written so that NaN fails the test as well.
        return (gain > 0.0f && gain <= 3.4028235e38f) ? gain : 1.0f;
    }

private:
    EngineState<N> mState;
};

extern template class dsp_zk_di<1, float, double>;
extern template class dsp_zk_di<2, float, double>;

static_assert (std::is_trivially_destructible_v<dsp_zk_di<1>>);
static_assert (std::is_trivially_destructible_v<dsp_zk_di<2>>);
static_assert (std::is_same_v<dsp_zk_di<1>::Coefficients, dsp_zk_di<2>::Coefficients>);
