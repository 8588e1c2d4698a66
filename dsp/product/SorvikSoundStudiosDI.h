/*
  ==============================================================================

    SorvikSoundStudiosDI: one processing instance of the DI product.

  ==============================================================================
*/

#pragma once

#include "core/model/QRAPlugIn.h"
#include "core/parameters/KXEngineHostValues.h"
#include "core/parameters/KXHostValueResolver.h"
#include "dsp/engine/KXCoefficientQueue.h"
#include "dsp/engine/dsp_zk_di.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace KX
{
class KXHostParameterHandoff;
}

/**
    One DI instance: the framework's plug-in instance with the mono or stereo engine and the
    coefficient queue that feeds it.

    Coefficient road: a parameter change makes the values build a 256-byte record, the flusher
    hands it to receiveCoefficientPacket, which pushes it into the queue with its number and
    latency; process pops one record per block (a record of a new latency drops those waiting
    before it) and getEngineLatencySamples tells the block's latency once it ran the newest latency. Master Bypass, Drive and Comp handed over by a host on its audio thread
    (handOverHostParameterValue), and what a host's "AB Blend" handed over makes of them, go
    into the record a block runs with in the order they were handed over, whenever the values
    store them: each queued record carries, for these three, what the values held when they built
    it, the numbers of their newest changes and of their own, and their registers' values; the
    engine takes from a record only what the values changed by themselves (see
    KX::KXEngineHostValues). Meter road:
    getMeterValue polls, the processing host asks
    receiveRequestPacket for the engine's published gain, packetReceived keeps it as the gain
    reduction (1.0 while bypassed or with Comp at 0).

    Lifetimes: the queue is made with the instance and the engine by the first
    prepareToProcess; neither is freed before the instance dies. A later prepareToProcess
    resets the engine in place and releaseProcessing only switches processing off, because
    the flusher thread may be pushing into the queue and the meter poll may be reading the
    engine at that very moment. Both wait (without a lock) for a running block or meter read
    to finish before they touch the engine, and neither runs on the audio thread.

    Threads: process and processContext run on the audio thread and take no lock and allocate
    nothing; receiveCoefficientPacket runs on the flushing thread (the queue's one producer);
    receiveRequestPacket and getMeterValue on the polling thread; prepareToProcess,
    releaseProcessing and resetProcessing on the adapter's threads; restartProcessing on any
    thread (a host may restart processing on its audio thread): it only raises a flag, and the
    next block resets the engine before it runs. The gain reduction is an atomic, written by the
    poll and read by the editor.
*/
class SorvikSoundStudiosDI : public QRAPlugIn
{
public:
    using Coefficients = dsp_zk_di_types::Coefficients;
    using MonoEngine = dsp_zk_di<1>;
    using StereoEngine = dsp_zk_di<2>;
    /** The parameters whose host values the engine takes: Master Bypass, Drive, Comp. */
    static constexpr int kNumHostValueParameters = 3;

    /** A record as the queue carries it: the coefficients and, for each parameter the engine
        takes host values of, the number of the newest change the values held when they built
        it and its registers' values, with what the values held of "AB Blend" then: what a host's
        value of the blend handed over later makes of each (see KX::KXHostValueResolver). */
    struct QueuedCoefficients
    {
        Coefficients coefficients;
        KX::KXHostValueResolver::Parameter parameters[kNumHostValueParameters] {};
        KX::KXHostValueResolver::Blend blend {};
        uint64_t number = 0;  // the how-manyth record pushed (0: none yet)
        uint32_t latency = 0; // the instance's latency with these coefficients
    };

    using Queue = KXCoefficientQueue<QueuedCoefficients, 5>;

    /**
        The algorithm context record a render callback hands to processContext: pointer-sized
        fields in this order (the host's field indices 0 to 5).
    */
    struct ContextRecord
    {
        float* const* inputs;             ///< input channel buffers
        float* const* outputs;            ///< output channel buffers
        const int32_t* bufferLength;      ///< the block length
        const void* clock;                ///< the host's sample clock (not read)
        const Coefficients* coefficients; ///< the newest coefficient block
        void* engine;                     ///< the engine built by initDSPStateInBuffer
    };

    /** Bytes of one coefficient block. */
    static constexpr uint32_t kCoefficientBlockSize = uint32_t (sizeof (Coefficients));

    /** Words of the meter reply: one f32, the published gain. */
    static constexpr uint32_t kMeterPacketWords = 1;

    /** An instance of type (not owned) in environment for ioConfiguration (2 is stereo, any
        other value runs the mono engine); no processing host yet. */
    SorvikSoundStudiosDI (IQRAPlugInType* type, IQRAPlugInEnvironment* environment, uint32_t ioConfiguration);

    /** Leaves the environment, host and group first, then frees the engine and the queue. */
    ~SorvikSoundStudiosDI() override;

    //==============================================================================
    /** True for 'ZKD1' and 'ZKD2'. */
    bool isPlugInTypeCode (uint32_t code) override;

    /** Input command 3, output command 4, packet command 2. */
    void configureIOConnectionController (KXIOConnectionController* controller) override;

    /** Keeps the reply's first f32 as the gain reduction, or 1.0 while bypassed or with Comp
        at 0. A reply without data leaves the value as it was. */
    void packetReceived (QRAPacket& packet) override;

    /** kMeterPacketWords: with none the base would never poll the meter. */
    uint32_t getMeterPacketWordCount() override;

    /**
        Runs the engine of the layout on one block with the next record from the queue, with the
        host's values of Master Bypass, Drive and Comp handed over after it was built, and
        answers 0. Until prepareToProcess (and after releaseProcessing), and for blocks with
        fewer channels than the engine's or without channel arrays, the output is not touched.
    */
    int32_t process (QRAAudioBlock& input, QRAAudioBlock& output) override;

    /** The host values the next block runs with as the last block's record stands (see
        IQRAPlugIn::getEngineHostValues): Drive and Comp where the host's blend moved them and the
        values have not stored that yet. */
    int32_t getEngineHostValues (int32_t max, int32_t* indices, double* values) noexcept override;

    /** Master Bypass, Drive, Comp and "AB Blend": the parameters whose host values the engine
        takes itself. */
    bool isEngineParameter (int32_t index) noexcept override;

    /** Master Bypass, Drive, Comp and "AB Blend" as the engine runs them (see
        KX::KXEngineHostValues); nothing for the other parameters. */
    std::optional<double> getEngineValue (int32_t index, bool* movedByHostBlend = nullptr) noexcept override;

    /** Runs the engine in the record (see ContextRecord) when its engine, coefficient, length
        and channel fields are set; answers 0. */
    int32_t processContext (void* context) override;

    /** Builds the engine of the layout in buffer when size is at least getDSPStateSize of the
        layout; answers 0. */
    int32_t initDSPStateInBuffer (void* buffer, uint32_t size) override;

    /** Makes the engine on first call and resets it in place afterwards; drops waiting
        records so that the next block runs the newest one. Answers 0. */
    int32_t prepareToProcess() override;

    /** Switches processing off (process leaves the output alone, meter requests go
        unanswered) until the next prepareToProcess; memory stays until the instance dies.
        Answers 0. */
    int32_t releaseProcessing() override;

    /** Drops waiting records; callable from any thread. */
    void resetProcessing() override;

    /** Asks for a clean start: the next block resets the engine (dsp_zk_di::reset) on the
        audio thread before it runs, so that it renders as a new instance's first block with
        the same values; values, registers, undo and state stay. Any thread: an atomic flag
        only, no lock, no allocation, never beside a block. The AAX algorithm's engine (built
        in host memory) is started clean by the host's reset through initDSPStateInBuffer. */
    void restartProcessing() override;

    /** Pushes a packet of exactly kCoefficientBlockSize bytes into the queue, with the numbers
        of the values' newest changes and the latency the coefficients run with (the flush calls
        it under the parameter lock); any other packet is ignored. Coefficients of another
        latency than the ones pushed before drop the records still waiting: the next block runs
        them, so that a record of the latency written off the audio thread (see
        getEngineLatencySamples) is never more than the block in progress ahead of the
        engine. */
    void receiveCoefficientPacket (QRAPacket& packet) override;

    /** Audio thread, after process: the latency of the record the last block ran, when no record
        of another latency was pushed after it (records of the same latency may wait behind it: the
        engine runs that latency all the same); else -1. A record the block took before its
        producer was done pushing it counts as pushed. */
    int32_t getEngineLatencySamples() noexcept override;

    /** Test seam: called by receiveCoefficientPacket on the producer's thread once the record is
        in the queue (and the records waiting before it dropped), before the producer is done, so
        that a test can run blocks right there. Set it while no other thread pushes; null: none. */
    void setPushHook (std::function<void()> hook) { mPushHook = std::move (hook); }

    /** A meter request (code 0x1000000) receives the engine's published gain, the smaller of
        the two channels' in stereo; nothing while processing is off. Other codes are
        ignored. */
    void receiveRequestPacket (QRAPacket& packet) override;

    /** Polls the meters, then answers the gain reduction for meters 1 and 3 and 1.0 for every
        other meter. */
    float getMeterValue (int32_t meter) override;

    //==============================================================================
    /** The type's I/O configuration. */
    virtual uint32_t getTypeIndex();

    /** Whether the instance runs the stereo engine. */
    virtual bool isStereo();

    /** The gain reduction the last meter poll kept (linear; 1.0 = none). */
    float getGainReduction() const { return mGainReduction.load (std::memory_order_relaxed); }

    /** Bytes of one coefficient block for variant 0 (mono) or 1 (stereo); 0 otherwise. */
    static uint32_t getCoefficientBlockSize (int32_t variant);

    /** Bytes of the engine of variant 0 (mono) or 1 (stereo); 0 otherwise. */
    static uint32_t getDSPStateSize (int32_t variant);

private:
    /** Claims the engine for one block or one meter read; false while processing is off. */
    bool beginEngineUse() noexcept;
    void endEngineUse() noexcept;

    /** Switches processing off and waits until no block or meter read uses the engine. */
    void stopEngineUse() noexcept;

    /** The record a block runs with: record's coefficients, or a copy in mHostCoefficients with
        the values the engine runs where they differ from record's (mEngineValues). Audio
        thread. */
    const Coefficients& withHostValues (const QueuedCoefficients& record) noexcept;

    template <typename Engine>
    static void runEngine (Engine& engine, QRAAudioBlock& input, QRAAudioBlock& output, const Coefficients& coefficients) noexcept;

    const bool mIsStereo;
    const uint32_t mIOConfiguration;
    std::unique_ptr<MonoEngine> mMonoEngine;
    std::unique_ptr<StereoEngine> mStereoEngine;
    const std::unique_ptr<Queue> mQueue;
    KX::KXHostParameterHandoff* const mHostValues; // the values' own, null without values
    Coefficients mHostCoefficients;                // audio thread only
    // Master Bypass, Drive and Comp as the engine runs them: the host's points in their order and
    // the values' own changes (audio thread only; empty without values).
    std::optional<KX::KXEngineHostValues> mEngineValues;
    bool mRanBlock = false; // audio thread: a block ran since processing was prepared
    std::atomic<float> mGainReduction { 1.0f };

    std::atomic<bool> mProcessingOn { false };
    std::atomic<bool> mRestartRequested { false }; // restartProcessing -> the next block
    std::atomic<int32_t> mEngineUsers { 0 };

    uint64_t mPushedRecords = 0;                  // the producer's (under the parameter lock)
    uint32_t mPushedLatency = 0;                  // the producer's: the newest record's latency
    std::atomic<uint64_t> mLatencyFrom { 0 };     // the number of the first record pushed with the newest latency
    uint64_t mRanRecord = 0;                      // audio thread: the record the last block ran
    uint32_t mRanLatency = 0;                     // audio thread: its latency
    std::function<void()> mPushHook;              // tests only
};
