// The VST2 effect's state: the chunk it writes and reads, and what the host hears of a loaded one.
#include "adapters/vst2/KXShellVSTEffectBase.h"

#include "adapters/common/KXVST2Chunk.h"
#include "core/model/IQRAPlugIn.h"
#include "core/presets/KXGenericPreset.h"
#include "core/presets/KXGenericPresetStream.h"
#include "core/presets/MemoryStream.h"
#include "core/support/KXRefuseOnException.h"
#include "shell/editors/vst2/KXShellVSTEffectEditor.h"

uint32_t KXShellVSTEffectBase::computeChunkSize()
{
    uint32_t presetLength = 0;

    if (mPlugIn != nullptr)
    {
        KXGenericPreset preset;
        mPlugIn->getCurrentPreset (preset, true);
        MemoryStream stream (128);
        if (writeGenericPreset (preset, stream))
            presetLength = stream.getSize();
    }

    return static_cast<uint32_t> (KX::getVST2ChunkSize (mNumParameters, presetLength));
}

bool KXShellVSTEffectBase::hasPresetTrailer()
{
    return true;
}

void KXShellVSTEffectBase::allocateChunk (uint32_t size)
{
    if (size == mChunkSize && mChunkBuffer.size() == size)
        return;

    mChunkBuffer.assign (size, 0);
    mChunkSize = size;
}

void KXShellVSTEffectBase::freeChunk()
{
    mChunkBuffer.clear();
    mChunkBuffer.shrink_to_fit();
    mChunkSize = 0;
}

VstInt32 KXShellVSTEffectBase::getChunk (void** data, bool)
{
    if (data == nullptr)
        return 0;

    // Values the host set before it asked belong in the block.
    const std::lock_guard<std::recursive_mutex> lock (mInstanceLock);
    applyHostValues();
    publishInstanceValues();

    // The block is written in one pass (the preset serialised once); the vector keeps its
    // allocation while the size stays the same.
    const size_t size = KX::writeVST2Chunk (mChunkBuffer, mPlugIn, mManufacturerCode, mTypeCode, mNumParameters,
                                            [this] (int32_t index) { return static_cast<double> (getParameter (index)); });
    mChunkSize = static_cast<uint32_t> (size);
    *data = mChunkBuffer.data();
    return static_cast<VstInt32> (size);
}

VstInt32 KXShellVSTEffectBase::setChunk (void* data, VstInt32 byteSize, bool isPreset)
{
    return KX::refuseOnException ("KXShellVSTEffectBase::setChunk", VstInt32 (0),
                                  [&] { return readChunk (data, byteSize, isPreset); });
}

VstInt32 KXShellVSTEffectBase::readChunk (void* data, VstInt32 byteSize, bool isPreset)
{
    if (data == nullptr || byteSize <= 0)
        return 0;

    KX::KXVST2ChunkData chunk;
    if (! KX::parseVST2Chunk (data, static_cast<size_t> (byteSize), chunk))
    {
        logMessage (1, "Error: VST2 chunk of %d bytes refused: not a chunk of this plug-in or shorter than it claims\n",
                    static_cast<int> (byteSize));
        return 0;
    }

    {
        // Values the host set before the chunk must not land on top of it later.
        const std::lock_guard<std::recursive_mutex> lock (mInstanceLock);
        applyHostValues();

        if (mPlugIn != nullptr)
        {
            const auto source =
                KX::applyVST2Chunk (chunk, *mPlugIn, ! isPreset, [this] (int32_t index, uint32_t parameterId, double plain) {
                    mPlugIn->setParameterValue (index, plain, false);
                    notifyEditorParameterChanged (parameterId);
                });
            if (source == KX::KXVST2ChunkSource::kNothing)
            {
                logMessage (1, "Error: VST2 chunk of %d bytes holds nothing this instance takes; the state is left as it was\n",
                            static_cast<int> (byteSize));
                return 0;
            }
        }

        updateSampleRate();
        publishInstanceValues();
    }
    // The host restores its own undo with a session or a preset of its own: the chunk is no
    // step of ours to undo.
    if (mPlugIn != nullptr)
        mPlugIn->clearUndoHistory();
    tellHostOfLoadedValues();
    reportLatencyChange();
    return 1;
}

void KXShellVSTEffectBase::notifyEditorParameterChanged (uint32_t parameterId)
{
    if (mShellEditor != nullptr)
        mShellEditor->notifyParameterChanged (mapParameterIndex (parameterId));
}

void KXShellVSTEffectBase::reloadEditorPlugInUI()
{
    if (mShellEditor != nullptr)
        mShellEditor->reloadPlugInUI();
}
