/*
 * Moves data between the algorithm's DSP state field and buffers the effect owns. Initialisation
 * finds the effect; each timer wake-up then asks its current instance where the capture, analysis
 * and counter fields lie, and an offset of -1 skips that transfer. Captures come first, then meter
 * words, then the counter write.
 */
#include "adapters/aax/KXShell_DirectData.h"

#include "adapters/aax/KXShell_EffectParameters.h"
#include "core/model/IQRAPlugIn.h"
#include "platform/aax/AAX_IPrivateDataAccess.h"

#include <new>

AAX_CEffectDirectData* KXShell_DirectData::Create()
{
    return new (std::nothrow) KXShell_DirectData();
}

KXShell_DirectData::KXShell_DirectData() = default;
KXShell_DirectData::~KXShell_DirectData() = default;

AAX_Result KXShell_DirectData::Initialize_PrivateDataAccess()
{
    // The cast gives null for parameters of another type; initialisation still succeeds, and
    // wake-ups then do nothing.
    mEffect = dynamic_cast<KXShell_EffectParameters*> (GetEffectParameters());
    return AAX_SUCCESS;
}

AAX_Result KXShell_DirectData::TimerWakeup_PrivateDataAccess (AAX_IPrivateDataAccess* access)
{
    // Fetched on each wake-up, because EffectInit can replace the instance.
    IQRAPlugIn* plugIn = mEffect != nullptr ? mEffect->getPlugIn() : nullptr;
    if (plugIn == nullptr || access == nullptr)
        return AAX_SUCCESS;

    AAX_Result status = AAX_SUCCESS;
    const int32_t channels = mEffect->getInputChannelCount();
    uint8_t* buffers = mEffect->getCaptureBuffers();

    if (buffers != nullptr)
    {
        if (! plugIn->hasPerChannelCapture())
        {
            const int32_t offset = plugIn->getCaptureFieldIndex (0);
            const int32_t size = plugIn->getCaptureFieldSize (0);
            // The buffers hold the capture channels the effect made; a larger block would not fit.
            const int64_t room = static_cast<int64_t> (mEffect->getCaptureChannels()) * KXEffectParameters::kCaptureBytesPerChannel;
            // Requiring a size of at least 1 also keeps a negative one from turning huge in the
            // unsigned cast.
            if (offset != -1 && size >= 1 && size <= room)
                status = access->ReadPortDirect (KXShell_EffectParameters::kDSPStateField, static_cast<uint32_t> (offset),
                                                 static_cast<uint32_t> (size), buffers);
        }
        else
        {
            // Both limits apply, so each channel read has its own slot: channel 2 starts at 2 *
            // kCaptureBytesPerChannel.
            for (int32_t c = 0; c < channels && c < mEffect->getCaptureChannels(); ++c)
            {
                const int32_t offset = plugIn->getCaptureFieldIndex (c);
                if (offset != -1)
                    status = access->ReadPortDirect (KXShell_EffectParameters::kDSPStateField, static_cast<uint32_t> (offset),
                                                     KXEffectParameters::kCaptureBytesPerChannel,
                                                     buffers + static_cast<size_t> (c) * KXEffectParameters::kCaptureBytesPerChannel);
            }
        }
    }

    auto& meterWords = mEffect->getMeterWords();
    // Without meter words the wake-up ends here, so the counter is not written either.
    if (meterWords.empty())
        return status;

    // A meter word takes four bytes, so 8 words make a 32-byte read.
    const int32_t analysis = plugIn->getAnalysisFieldIndex();
    if (analysis != -1)
        status = access->ReadPortDirect (KXShell_EffectParameters::kDSPStateField, static_cast<uint32_t> (analysis),
                                         static_cast<uint32_t> (4 * meterWords.size()), meterWords.data());

    const int32_t counter = plugIn->getCounterFieldIndex();
    if (counter != -1)
    {
        // Incremented before the write, so the first value sent is 1; being unsigned, it wraps to
        // 0.
        ++mRequestCounter;
        return access->WritePortDirect (KXShell_EffectParameters::kDSPStateField, static_cast<uint32_t> (counter), 4, &mRequestCounter);
    }
    return status;
}
