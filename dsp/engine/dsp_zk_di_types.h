/*
  ==============================================================================

    dsp_zk_di_types: the coefficient record and the state of the DI engine.

    The 256-byte coefficient record travels unchanged from the parameter side to
    the audio side (coefficient packets, the native coefficient queue and the AAX
    coefficient port), so its layout is fixed byte for byte and checked below.
    The mono and the stereo engine share every type declared here, which is why
    they live outside the engine template: dsp_zk_di<1>::Coefficients and
    dsp_zk_di<2>::Coefficients are one and the same type.

    The state records are plain aggregates: no virtual functions, no owned memory,
    trivially destructible, so an engine can be built inside a block of memory
    that a host hands over. Nothing in them asks for more than 8-byte alignment
    (the kernels read them with unaligned loads), so any block a host allocates
    will do.

  ==============================================================================
*/

#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>

/**
    Records and per-channel state shared by every dsp_zk_di engine.
*/
struct dsp_zk_di_types
{
    //==============================================================================
    /** One second-order section, H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2). */
    struct Section
    {
        double b0 = 1.0;
        double b1 = -1.6486659;
        double b2 = 0.665542006;
        double a1 = -1.6486659;
        double a2 = 0.665542006;
    };

    /** The transformer's input filter: two cascaded sections (88 bytes). */
    struct PreFilterBlock
    {
        uint8_t bypassed = 1;   ///< the filter runs only when this is 0 and enabled is not 0
        uint8_t enabled = 1;
        uint8_t capture = 1;    ///< not 0: the filter's output is copied into a capture ring
        uint8_t reserved = 0;
        float gain = 1.0f;      ///< always 1.0; the engine does not read it
        Section sections[2];
    };

    /** The transformer's output filter: one section (48 bytes). */
    struct PostFilterBlock
    {
        uint8_t bypassed = 1;
        uint8_t enabled = 1;
        uint8_t capture = 1;
        uint8_t reserved = 0;
        float gain = 1.0f;
        Section section;
    };

    /** Settings of one compressor stage (52 bytes). */
    struct CompressorSettings
    {
        uint8_t bypassed = 0;          ///< the stage runs only when this is 0 and enabled is not 0
        uint8_t enabled = 1;
        uint8_t stageIndex = 1;        ///< 0 for the first stage, 1 for the second; not read by the engine
        uint8_t reserved = 1;
        float ceiling = 10.0f;         ///< output clamp, linear
        float threshold = 1.0f;        ///< linear threshold, at most 1.0
        float inverseThreshold = 1.0f;
        float makeupGain = 1.0f;
        float ratio = 2.0f;
        float inverseRatio = 0.5f;
        float slopeExponent = -0.5f;   ///< 1 / ratio - 1
        float kneeShape = -0.5f;
        float attack = 0.0625f;        ///< one-pole coefficient while the envelope rises
        float release = 0.00625f;      ///< one-pole coefficient while the envelope falls
        float floorGain = 0.0f;        ///< the smallest gain the stage applies
        float sampleRate = 44100.0f;   ///< rate the record was computed for; not read by the engine
    };

    /**
        Everything the engine needs for one block (256 bytes, little-endian,
        natural alignment). A default-constructed record is the one every new
        queue slot and every new coefficient packet starts with: unity drive,
        no bypass, no oversampling, both filters bypassed, both compressor stages
        running with threshold 1.0 and ratio 2.
    */
    struct Coefficients
    {
        float driveGain = 1.0f;           ///< linear drive gain
        float inverseDriveGain = 1.0f;    ///< 1 / driveGain
        uint32_t bypass = 0;              ///< 1 while Master Bypass is on
        uint32_t oversamplingFactor = 1;  ///< 1, 2, 4, 8 or 16
        PreFilterBlock preFilter;
        PostFilterBlock postFilter;
        CompressorSettings stage1;
        CompressorSettings stage2;
    };

    //==============================================================================
    static constexpr int kCaptureRingSize = 2176;      ///< slots of one capture ring
    static constexpr int kCaptureMaxWrite = 2048;      ///< most samples one write stores
    static constexpr int kSincTableSize = 513;
    static constexpr int kUpRingSize = 66;
    static constexpr int kInterpolatorTaps = 64;
    static constexpr int kMaxFactor = 16;
    static constexpr int kMaxDecimatorHalfLength = 32 * kMaxFactor;          ///< N = 32 F
    static constexpr int kMaxDecimatorLength = 2 * kMaxDecimatorHalfLength + 1;
    static constexpr int kSubBlock = 8;                ///< base-rate samples per oversampled sub-block
    static constexpr int kChunk = 8;                   ///< processing-rate samples per chain chunk
    /** Capacity of the decimator's history: the longest window plus room for many
        sub-blocks, so that the history is moved down only now and then. */
    static constexpr int kDownHistorySize = 4096;
    /** High-rate samples the decimator keeps before the next sub-block: as far back as the
        longest window (factor 16) reaches from its newest sample, so any factor's window fits. */
    static constexpr int kDownHistoryKept = 2 * kMaxDecimatorHalfLength;

    /** Transposed-direct-form-II history of one section. */
    struct SectionHistory
    {
        double s1 = 0.0;
        double s2 = 0.0;
    };

    /** A ring that keeps the latest filter output for inspection. */
    struct CaptureRing
    {
        int32_t mWritePosition = 0;
        float mSamples[kCaptureRingSize] = {};

        /** Back to a new ring's state: empty, written from slot 0. */
        void clear() noexcept;
    };

    struct PreFilterState
    {
        SectionHistory mSections[2];
        CaptureRing mCapture;   ///< capture ring A
    };

    struct PostFilterState
    {
        SectionHistory mSection;
        CaptureRing mCapture;   ///< capture ring B
    };

    /** Peak meter of one compressor stage (square-law peak with a slow decay). */
    struct PeakMeter
    {
        float mPeak = 0.0f;
        float mHold = 0.0f;
        float mDecay = 0.999f;
        float mBlockDecay = 0.999f;
        int32_t mBlockLength = 8;
    };

    /** Running state of one compressor stage. */
    struct CompressorStage
    {
        float mMakeup = 1.0f;
        float mThreshold = 1.0f;
        float mEnvelope = 0.0f;
        float mLastGain = 1.0f;
        float mSmoothing = 1.0f / 64.0f;
        float mSmoothingComplement = 63.0f / 64.0f;
        PeakMeter mMeter;
    };

    /** One entry of the windowed-sinc table: the value and the step to the next entry. */
    struct SincEntry
    {
        float value = 0.0f;
        float delta = 0.0f;
    };

    /**
        Polyphase interpolator and windowed-sinc decimator of one channel.

        The interpolator keeps its input history in a ring of 66 samples. The
        decimator keeps its high-rate history as a straight run of samples
        (mDownHistory[0 .. mDownFill)), newest last, so that every window it
        sums is contiguous; when the run nears the end of the buffer the newest
        kDownHistoryKept samples are moved back to the front.

        Both histories outlive a change of the factor (only the filters are
        designed anew): the run always holds at least the longest window any
        factor reads, which is what a ring of 1057 high-rate samples would hold,
        starting as silence.
    */
    struct Oversampler
    {
        int32_t mUpPosition = 0;
        float mUpRing[kUpRingSize] = {};
        int32_t mDownFill = kDownHistoryKept;
        float mDownHistory[kDownHistorySize] = {};
        SincEntry mSincTable[kSincTableSize];
        float mDownTaps[kMaxDecimatorHalfLength + 1] = {};   ///< tap 0 and one half; taps mirror around tap 0
        float mDownKernel[kMaxDecimatorLength + 7] = {}; ///< all 2 N + 1 taps, oldest sample first
        float mUpPhases[kMaxFactor][kInterpolatorTaps] = {};
        int32_t mDownFactor = -1;
        int32_t mUpFactor = -1;

        /** Fills the windowed-sinc table (cut-off at 0.93 of the base-rate Nyquist frequency). */
        void buildSincTable() noexcept;

        /** Designs the F interpolation phases when F differs from the last design. */
        void designInterpolator (int factor) noexcept;

        /** Designs the decimation filter when F differs from the last design. */
        void designDecimator (int factor) noexcept;

        /** Designs one phase of 64 coefficients for the fraction f (0..1), unity gain at DC. */
        void designPhase (float fraction, float* coefficients) const noexcept;

        /** Empties both histories as a new oversampler's are. The sinc table and the designed
            filters stay: a design depends on the table and the factor only, and a block reads
            only the phases and taps its factor designed, so a later block runs as a new
            oversampler's would. */
        void clearHistories() noexcept;
    };

    /** Everything one channel owns. */
    struct ChannelState
    {
        PreFilterState mPreFilter;
        PostFilterState mPostFilter;
        CompressorStage mStage1;
        CompressorStage mStage2;
        Oversampler mOversampler;
    };

    /** The whole state of an engine of N channels. */
    template <int N>
    struct EngineState
    {
        ChannelState mChannels[N];
        float mDriveGain = 1.0f;          ///< smoothed drive
        float mInverseDriveGain = 1.0f;   ///< its inverse
        float mBypassMix = 0.0f;          ///< 0 processed, 1 dry
        std::atomic<float> mPublishedGain[N]; ///< second stage's latest gain, read by the meter request
        bool mFirstBlock = true;
        bool mAtRest = true;              ///< nothing but digital silence came since the start
    };

    //==============================================================================
    // Transformer model constants.
    static constexpr float kTransformerKnee = 0.9f;
    static constexpr float kTransformerInverseSpan = 1.0526316f;
    static constexpr float kTransformerSoftness = 4.999999f;
    static constexpr float kTransformerInputScale = 0.125f;
    static constexpr float kTransformerOutputScale = 8.0f;
    static constexpr float kHarmonic1 = -0.000111775f;
    static constexpr float kHarmonic2 = 0.00002283892f;
    static constexpr float kHarmonic3 = 0.000175021f;
    static constexpr float kHarmonic4 = -0.0000505964f;
    static constexpr float kHarmonicMix = 2.0f;

    static constexpr float kDriveSmoothing = 0.0007299781f;   ///< per processing-rate sample
    static constexpr double kBypassSmoothing = 0.01;          ///< per chunk
};

//==============================================================================
// The coefficient record is a wire format: every size and offset is fixed.
static_assert (std::is_standard_layout_v<dsp_zk_di_types::Coefficients>);
static_assert (std::is_trivially_copyable_v<dsp_zk_di_types::Coefficients>);

static_assert (sizeof (dsp_zk_di_types::Section) == 40);
static_assert (offsetof (dsp_zk_di_types::Section, b0) == 0);
static_assert (offsetof (dsp_zk_di_types::Section, b1) == 8);
static_assert (offsetof (dsp_zk_di_types::Section, b2) == 16);
static_assert (offsetof (dsp_zk_di_types::Section, a1) == 24);
static_assert (offsetof (dsp_zk_di_types::Section, a2) == 32);

static_assert (sizeof (dsp_zk_di_types::PreFilterBlock) == 88);
static_assert (offsetof (dsp_zk_di_types::PreFilterBlock, bypassed) == 0);
static_assert (offsetof (dsp_zk_di_types::PreFilterBlock, enabled) == 1);
static_assert (offsetof (dsp_zk_di_types::PreFilterBlock, capture) == 2);
static_assert (offsetof (dsp_zk_di_types::PreFilterBlock, reserved) == 3);
static_assert (offsetof (dsp_zk_di_types::PreFilterBlock, gain) == 4);
static_assert (offsetof (dsp_zk_di_types::PreFilterBlock, sections) == 8);

static_assert (sizeof (dsp_zk_di_types::PostFilterBlock) == 48);
static_assert (offsetof (dsp_zk_di_types::PostFilterBlock, bypassed) == 0);
static_assert (offsetof (dsp_zk_di_types::PostFilterBlock, enabled) == 1);
static_assert (offsetof (dsp_zk_di_types::PostFilterBlock, capture) == 2);
static_assert (offsetof (dsp_zk_di_types::PostFilterBlock, reserved) == 3);
static_assert (offsetof (dsp_zk_di_types::PostFilterBlock, gain) == 4);
static_assert (offsetof (dsp_zk_di_types::PostFilterBlock, section) == 8);

static_assert (sizeof (dsp_zk_di_types::CompressorSettings) == 52);
static_assert (offsetof (dsp_zk_di_types::CompressorSettings, bypassed) == 0);
static_assert (offsetof (dsp_zk_di_types::CompressorSettings, enabled) == 1);
static_assert (offsetof (dsp_zk_di_types::CompressorSettings, stageIndex) == 2);
static_assert (offsetof (dsp_zk_di_types::CompressorSettings, reserved) == 3);
static_assert (offsetof (dsp_zk_di_types::CompressorSettings, ceiling) == 4);
static_assert (offsetof (dsp_zk_di_types::CompressorSettings, threshold) == 8);
static_assert (offsetof (dsp_zk_di_types::CompressorSettings, inverseThreshold) == 12);
static_assert (offsetof (dsp_zk_di_types::CompressorSettings, makeupGain) == 16);
static_assert (offsetof (dsp_zk_di_types::CompressorSettings, ratio) == 20);
static_assert (offsetof (dsp_zk_di_types::CompressorSettings, inverseRatio) == 24);
static_assert (offsetof (dsp_zk_di_types::CompressorSettings, slopeExponent) == 28);
static_assert (offsetof (dsp_zk_di_types::CompressorSettings, kneeShape) == 32);
static_assert (offsetof (dsp_zk_di_types::CompressorSettings, attack) == 36);
static_assert (offsetof (dsp_zk_di_types::CompressorSettings, release) == 40);
static_assert (offsetof (dsp_zk_di_types::CompressorSettings, floorGain) == 44);
static_assert (offsetof (dsp_zk_di_types::CompressorSettings, sampleRate) == 48);

static_assert (sizeof (dsp_zk_di_types::Coefficients) == 256);
static_assert (alignof (dsp_zk_di_types::Coefficients) == 8);
static_assert (offsetof (dsp_zk_di_types::Coefficients, driveGain) == 0);
static_assert (offsetof (dsp_zk_di_types::Coefficients, inverseDriveGain) == 4);
static_assert (offsetof (dsp_zk_di_types::Coefficients, bypass) == 8);
static_assert (offsetof (dsp_zk_di_types::Coefficients, oversamplingFactor) == 12);
static_assert (offsetof (dsp_zk_di_types::Coefficients, preFilter) == 16);
static_assert (offsetof (dsp_zk_di_types::Coefficients, postFilter) == 104);
static_assert (offsetof (dsp_zk_di_types::Coefficients, stage1) == 152);
static_assert (offsetof (dsp_zk_di_types::Coefficients, stage2) == 204);

static_assert (alignof (dsp_zk_di_types::EngineState<2>) <= 8);
