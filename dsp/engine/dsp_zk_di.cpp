#include "dsp/engine/dsp_zk_di.h"

#include "dsp/engine/dsp_zk_di_kernels.h"

#if defined(__x86_64__) || defined(__i386__)
 #include <xmmintrin.h>
#endif

namespace
{
    /** Sets flush-to-zero and denormals-are-zero for one block and puts the caller's
        control word back afterwards, whatever else the caller had set in it. */
    class FloatControlScope
    {
    public:
       #if defined(__x86_64__) || defined(__i386__)
        static constexpr unsigned int kFlushToZero = 0x8000;
        static constexpr unsigned int kDenormalsAreZero = 0x0040;

        FloatControlScope() noexcept : mSaved (_mm_getcsr())
        {
            _mm_setcsr (mSaved | kFlushToZero | kDenormalsAreZero);
        }

        ~FloatControlScope() noexcept
        {
            _mm_setcsr (mSaved);
        }

    private:
        unsigned int mSaved;
       #endif
    };

    bool detectAvx2() noexcept
    {
       #if defined(__x86_64__) || defined(__i386__)
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") != 0;
       #else
        return false;
       #endif
    }

    // Decided once when the library loads, so that process() never meets a guarded static.
    const bool gUseAvx2 = detectAvx2();

    template <int N>
    void runKernel (dsp_zk_di_types::EngineState<N>& state, const dsp_zk_di_block& block) noexcept
    {
        if (gUseAvx2)
            dsp_zk_di_kernel_avx2::processBlock (state, block);
        else
            dsp_zk_di_kernel_baseline::processBlock (state, block);
    }
}

template <int N, typename SampleType, typename FilterType>
dsp_zk_di<N, SampleType, FilterType>::dsp_zk_di() noexcept
{
    for (int ch = 0; ch < N; ++ch)
    {
        mState.mChannels[ch].mOversampler.buildSincTable();
        mState.mPublishedGain[ch].store (1.0f, std::memory_order_relaxed);
    }
}

template <int N, typename SampleType, typename FilterType>
void dsp_zk_di<N, SampleType, FilterType>::reset() noexcept
{
    // Every field as the constructor leaves it (the state's own initialisers), but the sinc
    // table and the oversamplers' designs, which a block only ever reads.
    for (int ch = 0; ch < N; ++ch)
    {
        ChannelState& channel = mState.mChannels[ch];

        for (auto& section : channel.mPreFilter.mSections)
            section = SectionHistory {};
        channel.mPreFilter.mCapture.clear();
        channel.mPostFilter.mSection = SectionHistory {};
        channel.mPostFilter.mCapture.clear();
        channel.mStage1 = CompressorStage {};
        channel.mStage2 = CompressorStage {};
        channel.mOversampler.clearHistories();

        mState.mPublishedGain[ch].store (1.0f, std::memory_order_relaxed);
    }

    // EngineState's initialisers (the engine tests compare a reset engine with a new one).
    mState.mDriveGain = 1.0f;
    mState.mInverseDriveGain = 1.0f;
    mState.mBypassMix = 0.0f;
    mState.mFirstBlock = true;
    mState.mAtRest = true;
}

template <int N, typename SampleType, typename FilterType>
void dsp_zk_di<N, SampleType, FilterType>::process (const SampleType* const* inputs, SampleType* const* outputs,
                                                     const Coefficients& c, int numFrames) noexcept
{
    // An empty call (hosts use them to flush parameters) must not move anything, not even
    // the end-of-block bypass snap, or a running cross-fade would jump.
    if (numFrames <= 0)
        return;

    FloatControlScope floatControl;

    // An engine that has heard nothing but digital silence since it started (made or reset)
    // starts again after each such block, so that the first sound finds it as a new engine
    // would, whatever values it ran the silence with: a host plays blocks of silence of its own
    // after its restart for as long as its threads take, and moves the values to where its next
    // export starts meanwhile. A ramp towards them would still be running when the export came,
    // further along the longer the host took. Scanning stops at the first sound.
    bool silentAtRest = mState.mAtRest;
    for (int ch = 0; ch < N && silentAtRest; ++ch)
        for (int i = 0; i < numFrames && silentAtRest; ++i)
            silentAtRest = inputs[ch][i] == 0.0f;

    const int factor = sanitiseFactor (c.oversamplingFactor);
    const float drive = sanitiseDriveGain (c.driveGain);
    const float bypassTarget = (float) c.bypass;

    // The first block starts where the record says, without ramps.
    if (mState.mFirstBlock)
    {
        mState.mDriveGain = drive;
        mState.mInverseDriveGain = 1.0f / drive;
        mState.mBypassMix = bypassTarget;
        mState.mFirstBlock = false;
    }

    // A compressor stage the record switches off forgets what it played: switched on again, it
    // starts as a new engine's does, so that a render never depends on what ran while it was
    // off (a host plays blocks of its own between two exports, after its restart). Its meter
    // goes on reading what passes.
    const auto forget = [] (CompressorStage& stage) noexcept {
        const PeakMeter meter = stage.mMeter;
        stage = CompressorStage {};
        stage.mMeter = meter;
    };
    const bool firstOn = c.stage1.bypassed == 0 && c.stage1.enabled != 0;
    const bool secondOn = c.stage2.bypassed == 0 && c.stage2.enabled != 0;
    for (int ch = 0; ch < N; ++ch)
    {
        if (! firstOn)
            forget (mState.mChannels[ch].mStage1);
        if (! secondOn)
            forget (mState.mChannels[ch].mStage2);
    }

    const float mixAtStart = mState.mBypassMix;

    const dsp_zk_di_block block { inputs, outputs, &c, numFrames, factor, drive };
    runKernel<N> (mState, block);

    for (int ch = 0; ch < N; ++ch)
        mState.mPublishedGain[ch].store (mState.mChannels[ch].mStage2.mLastGain, std::memory_order_relaxed);

    // Once the cross-fade has stopped moving, land exactly on the target.
    if (mState.mBypassMix == mixAtStart)
        mState.mBypassMix = bypassTarget;

    if (silentAtRest)
        reset();
    else
        mState.mAtRest = false;
}

template class dsp_zk_di<1, float, double>;
template class dsp_zk_di<2, float, double>;
