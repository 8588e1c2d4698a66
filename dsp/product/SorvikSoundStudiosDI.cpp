#include "dsp/product/SorvikSoundStudiosDI.h"

#include "core/model/QRAAudioBlock.h"
#include "core/model/QRAPacket.h"
#include "core/model/flushers/KXIOConnectionController.h"
#include "core/parameters/IKXParameterValues.h"
#include "core/parameters/KXHostParameterHandoff.h"
#include "core/support/KXCodes.h"
#include "dsp/product/SorvikSoundStudiosDICoefficientBuilder.h"
#include "dsp/product/SorvikSoundStudiosDIParameters.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>

namespace
{
constexpr uint32_t kMonoTypeCode = KXFourCC ("ZKD1");
constexpr uint32_t kStereoTypeCode = KXFourCC ("ZKD2");

constexpr uint32_t kInputCommand = 3;
constexpr uint32_t kOutputCommand = 4;
constexpr uint32_t kPacketCommand = 2;

// The parameters whose host values the engine takes, in the order of a queued record's numbers.
constexpr int32_t kHostValueParameters[SorvikSoundStudiosDI::kNumHostValueParameters] = {
    KX::kSorvikSoundStudiosDIMasterBypass, KX::kSorvikSoundStudiosDIDrive, KX::kSorvikSoundStudiosDIComp
};
constexpr int kBypassSlot = 0;
constexpr int kDriveSlot = 1;
constexpr int kCompSlot = 2;

KX::KXHostParameterHandoff* handoffOf (KX::IKXParameterValues* values)
{
    return values != nullptr ? &values->getHostParameterHandoff() : nullptr;
}
} // namespace

SorvikSoundStudiosDI::SorvikSoundStudiosDI (IQRAPlugInType* type, IQRAPlugInEnvironment* environment, uint32_t ioConfiguration)
    : QRAPlugIn (type, nullptr, environment),
      mIsStereo (ioConfiguration == 2),
      mIOConfiguration (ioConfiguration),
      mQueue (std::make_unique<Queue>()),
      mHostValues (handoffOf (getParameterValues()))
{
    if (mHostValues != nullptr)
        mEngineValues.emplace (*getParameterValues(), *mHostValues, kNumHostValueParameters, kHostValueParameters);
}

SorvikSoundStudiosDI::~SorvikSoundStudiosDI()
{
    // The flusher pushes into the queue and the host asks for meter words until the instance
    // has left them; only then may the members go.
    leaveCollaborators();
    stopEngineUse();
}

//==============================================================================
bool SorvikSoundStudiosDI::isPlugInTypeCode (uint32_t code)
{
    return code == kMonoTypeCode || code == kStereoTypeCode;
}

void SorvikSoundStudiosDI::configureIOConnectionController (KXIOConnectionController* controller)
{
    if (controller == nullptr)
        return;

    controller->setInputCommand (kInputCommand);
    controller->setOutputCommand (kOutputCommand);
    controller->setPacketCommand (kPacketCommand);
}

void SorvikSoundStudiosDI::packetReceived (QRAPacket& packet)
{
    auto* values = getParameterValues();
    const bool compressing = values != nullptr
                          && ! values->isBypassed()
                          && values->getParameterValueById (KX::kSorvikSoundStudiosDICompId) != 0.0;

    if (! compressing)
    {
        mGainReduction.store (1.0f, std::memory_order_relaxed);
        return;
    }

    if (packet.mData == nullptr || packet.mByteLength < sizeof (float))
        return;

    float gain;
    std::memcpy (&gain, packet.mData, sizeof (gain));
    mGainReduction.store (gain, std::memory_order_relaxed);
}

uint32_t SorvikSoundStudiosDI::getMeterPacketWordCount()
{
    return kMeterPacketWords;
}

//==============================================================================
bool SorvikSoundStudiosDI::beginEngineUse() noexcept
{
    // Paired with stopEngineUse: either this sees processing off, or the stopping thread sees
    // this use and waits for endEngineUse.
    mEngineUsers.fetch_add (1, std::memory_order_seq_cst);

    if (mProcessingOn.load (std::memory_order_seq_cst))
        return true;

    mEngineUsers.fetch_sub (1, std::memory_order_release);
    return false;
}

void SorvikSoundStudiosDI::endEngineUse() noexcept
{
    mEngineUsers.fetch_sub (1, std::memory_order_release);
}

void SorvikSoundStudiosDI::stopEngineUse() noexcept
{
    mProcessingOn.store (false, std::memory_order_seq_cst);

    while (mEngineUsers.load (std::memory_order_seq_cst) != 0)
        std::this_thread::yield();
}

template <typename Engine>
void SorvikSoundStudiosDI::runEngine (Engine& engine, QRAAudioBlock& input, QRAAudioBlock& output, const Coefficients& coefficients) noexcept
{
    constexpr int numChannels = Engine::kNumChannels;

    // A block that does not carry every channel the engine reads and writes is left alone.
    if (input.channels == nullptr || output.channels == nullptr
        || input.channelCount < numChannels || output.channelCount < numChannels)
        return;

    for (int ch = 0; ch < numChannels; ++ch)
        if (input.channels[ch] == nullptr || output.channels[ch] == nullptr)
            return;

    engine.process (input.channels, output.channels, coefficients, input.frameCount);
}

int32_t SorvikSoundStudiosDI::process (QRAAudioBlock& input, QRAAudioBlock& output)
{
    if (! beginEngineUse())
        return 0;

    // The host restarted processing: the engine starts clean here, on the audio thread and
    // before the block, so the reset never overlaps one.
    if (mRestartRequested.load (std::memory_order_relaxed) && mRestartRequested.exchange (false, std::memory_order_acquire))
    {
        if (mIsStereo)
            mStereoEngine->reset();
        else
            mMonoEngine->reset();
    }

    const auto& record = *static_cast<const QueuedCoefficients*> (mQueue->popCoefficients());
    mRanRecord = record.number;
    mRanLatency = record.latency;
    const auto& coefficients = withHostValues (record);

    if (mIsStereo)
        runEngine (*mStereoEngine, input, output, coefficients);
    else
        runEngine (*mMonoEngine, input, output, coefficients);

    endEngineUse();
    return 0;
}

const SorvikSoundStudiosDI::Coefficients& SorvikSoundStudiosDI::withHostValues (const QueuedCoefficients& record) noexcept
{
    if (! mEngineValues)
        return record.coefficients;

    mEngineValues->followRecord (record.number, record.parameters, record.blend);
    mEngineValues->takeHandedOver();
    mRanBlock = true;
    std::optional<double> latest[kNumHostValueParameters];
    bool any = false;
    for (int k = 0; k < kNumHostValueParameters; ++k)
    {
        // A block before the first record was pushed runs the default record, with the host's
        // values all the same.
        const auto value = mEngineValues->value (k);
        if (value && (record.number == 0 || *value != record.parameters[k].value))
        {
            latest[k] = value;
            any = true;
        }
    }
    if (! any)
        return record.coefficients;

    // Made as a build from these values makes them, so that the record the values build once
    // they stored the host's value is this one, bit for bit: nothing jumps when it arrives.
    mHostCoefficients = record.coefficients;
    if (latest[kBypassSlot])
        KX::setBypassCoefficient (mHostCoefficients, *latest[kBypassSlot] != 0.0);
    if (latest[kDriveSlot])
        KX::setDriveCoefficients (mHostCoefficients, *latest[kDriveSlot]);
    if (latest[kCompSlot])
        KX::setCompCoefficients (mHostCoefficients, *latest[kCompSlot], record.coefficients.stage1.sampleRate);
    return mHostCoefficients;
}

int32_t SorvikSoundStudiosDI::getEngineHostValues (int32_t max, int32_t* indices, double* values) noexcept
{
    // A value handed over after the block's last piece (a host's point at the block's end)
    // counts as the next block will run it.
    if (! mEngineValues || ! mRanBlock)
        return 0;
    mEngineValues->takeHandedOver();
    int32_t count = 0;
    for (int k = 0; k < kNumHostValueParameters && count < max; ++k)
    {
        // What the host's blend moved, not a value of the host's own (its lane, or an older word
        // of its controller's the engine runs until the later one's point).
        bool moved = false;
        const auto value = mEngineValues->valueOf (kHostValueParameters[k], &moved);
        if (value && moved && mEngineValues->runsHostValueNotInRecord (k))
        {
            indices[count] = kHostValueParameters[k];
            values[count] = *value;
            ++count;
        }
    }
    return count;
}

bool SorvikSoundStudiosDI::isEngineParameter (int32_t index) noexcept
{
    // What it follows is fixed when it is made: readable from any thread.
    return mEngineValues && mEngineValues->follows (index);
}

std::optional<double> SorvikSoundStudiosDI::getEngineValue (int32_t index, bool* movedByHostBlend) noexcept
{
    if (! mEngineValues)
        return std::nullopt;
    mEngineValues->takeHandedOver();
    return mEngineValues->valueOf (index, movedByHostBlend);
}

int32_t SorvikSoundStudiosDI::processContext (void* context)
{
    const auto* record = static_cast<const ContextRecord*> (context);

    if (record == nullptr || record->engine == nullptr || record->coefficients == nullptr
        || record->bufferLength == nullptr || record->inputs == nullptr || record->outputs == nullptr)
        return 0;

    const int32_t frames = *record->bufferLength;

    if (mIsStereo)
        static_cast<StereoEngine*> (record->engine)->process (record->inputs, record->outputs, *record->coefficients, frames);
    else
        static_cast<MonoEngine*> (record->engine)->process (record->inputs, record->outputs, *record->coefficients, frames);

    return 0;
}

int32_t SorvikSoundStudiosDI::initDSPStateInBuffer (void* buffer, uint32_t size)
{
    if (buffer == nullptr || size < getDSPStateSize (mIsStereo ? 1 : 0))
        return 0;

    if (mIsStereo)
        std::construct_at (static_cast<StereoEngine*> (buffer));
    else
        std::construct_at (static_cast<MonoEngine*> (buffer));

    return 0;
}

//==============================================================================
int32_t SorvikSoundStudiosDI::prepareToProcess()
{
    stopEngineUse();

    // Allocated once; later calls start the engine afresh in the same memory, so a meter read
    // or a block never meets freed memory.
    if (mIsStereo)
    {
        if (mStereoEngine == nullptr)
            mStereoEngine = std::make_unique<StereoEngine>();
        else
            std::construct_at (mStereoEngine.get());
    }
    else
    {
        if (mMonoEngine == nullptr)
            mMonoEngine = std::make_unique<MonoEngine>();
        else
            std::construct_at (mMonoEngine.get());
    }

    mQueue->discardPending();
    mProcessingOn.store (true, std::memory_order_seq_cst);
    return 0;
}

int32_t SorvikSoundStudiosDI::releaseProcessing()
{
    stopEngineUse();
    return 0;
}

void SorvikSoundStudiosDI::resetProcessing()
{
    mQueue->discardPending();
}

void SorvikSoundStudiosDI::restartProcessing()
{
    mRestartRequested.store (true, std::memory_order_release);
}

void SorvikSoundStudiosDI::receiveCoefficientPacket (QRAPacket& packet)
{
    if (packet.mData == nullptr || packet.mByteLength != uint64_t (kCoefficientBlockSize))
        return;

    QueuedCoefficients record;
    std::memcpy (&record.coefficients, packet.mData, sizeof (record.coefficients));
    if (mHostValues != nullptr)
    {
        // Under the parameter lock (the flush holds it): these are what the coefficients were
        // built from.
        auto& values = *getParameterValues();
        for (int k = 0; k < kNumHostValueParameters; ++k)
            record.parameters[k] = KX::KXHostValueResolver::parameterNow (values, *mHostValues, kHostValueParameters[k]);
        record.blend = KX::KXHostValueResolver::blendNow (values, *mHostValues);
    }
    record.number = ++mPushedRecords;
    record.latency = getLatencySamples();
    mQueue->pushCoefficients (&record);
    const bool newLatency = record.latency != mPushedLatency;
    if (newLatency)
    {
        // The parameter side writes a host's record of the latency as soon as it pushed this:
        // the engine runs it from the next block on, not after the records waiting before it.
        mQueue->discardPending();
        mPushedLatency = record.latency;
    }
    if (mPushHook)
        mPushHook();
    // The block in progress may have taken this record already: published after the push, the
    // number is never newer than what a block can run.
    if (newLatency)
        mLatencyFrom.store (record.number, std::memory_order_release);
}

int32_t SorvikSoundStudiosDI::getEngineLatencySamples() noexcept
{
    // A record pushed after the one the block ran, of the same latency, changes nothing a host's
    // record of the latency holds: the block ran that latency, whether the newer one waits or its
    // producer is still on its way to publishing its number (a loaded machine may keep it there
    // for blocks). Only a record of another latency pushed after it makes the block's latency old
    // news: the next block runs that one.
    if (mRanRecord == 0 || mRanRecord < mLatencyFrom.load (std::memory_order_acquire))
        return -1;
    return static_cast<int32_t> (mRanLatency);
}

void SorvikSoundStudiosDI::receiveRequestPacket (QRAPacket& packet)
{
    if (packet.getRequestCode() != QRAPacket::kRequestMeterWords)
        return;

    void* answer = packet.getRequestBuffer();
    if (answer == nullptr || ! beginEngineUse())
        return;

    const float gain = mIsStereo ? std::min (mStereoEngine->getPublishedGain (0), mStereoEngine->getPublishedGain (1))
                                 : mMonoEngine->getPublishedGain (0);
    endEngineUse();

    std::memcpy (answer, &gain, sizeof (gain));
}

float SorvikSoundStudiosDI::getMeterValue (int32_t meter)
{
    pollMeters();
    return (meter == 1 || meter == 3) ? mGainReduction.load (std::memory_order_relaxed) : 1.0f;
}

//==============================================================================
uint32_t SorvikSoundStudiosDI::getTypeIndex()
{
    return mIOConfiguration;
}

bool SorvikSoundStudiosDI::isStereo()
{
    return mIsStereo;
}

uint32_t SorvikSoundStudiosDI::getCoefficientBlockSize (int32_t variant)
{
    return (variant == 0 || variant == 1) ? kCoefficientBlockSize : 0;
}

uint32_t SorvikSoundStudiosDI::getDSPStateSize (int32_t variant)
{
    switch (variant)
    {
        case 0:  return uint32_t (sizeof (MonoEngine));
        case 1:  return uint32_t (sizeof (StereoEngine));
        default: return 0;
    }
}
