/*
 * Keeps plug-ins in numbered slots, passes sample rate and block size on to every filled slot,
 * lends out process memory as remote blocks, and fetches meter and capture words for a caller.
 * instantiatePlugIn fills a slot and removePlugIn or the destructor empties it; a slot number
 * stays valid because the list never shrinks. Transfers branch on mRemoteMode: remote mode reads
 * the adapter's areas, native mode sends the plug-in a request packet. Frees gathered during
 * nested updates are carried out when the outermost one ends.
 */
#include "core/model/KXShellPlugInProcessingHost.h"

#include "core/model/IQRAPlugIn.h"
#include "core/model/IQRAPlugInEnvironment.h"
#include "core/model/QRAPacket.h"
#include "core/support/KXCodes.h"
#include "core/support/KXLog.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{
/** Where a capture ring's read-out of kCaptureReadSamples begins, for write position W; -1 when
    W lies outside the ring (the read-out would leave it). */
int64_t captureReadStart (uint32_t writePosition)
{
    // Signed 64-bit arithmetic lets the difference go below zero. For W = 100, 100 - 2048 = -1948,
    // and adding the ring's 2176 gives 228: the read-out runs from 228 to the ring's end and then
    // takes samples 0 to 99. For W = 2100 the start is 52 and nothing wraps.
    int64_t start = int64_t (writePosition) - int64_t (KXShellPlugInProcessingHost::kCaptureReadSamples);
    if (start < 0)
        start += KXShellPlugInProcessingHost::kCaptureRingSamples;
    // The start itself is tested, so a copy never begins past the ring's last sample. Callers must
    // check for -1 before they use the result as an offset.
    return start < int64_t (KXShellPlugInProcessingHost::kCaptureRingSamples) ? start : -1;
}

/** Copies the newest kCaptureReadSamples samples of a ring, oldest first, wrapping at its end. */
void copyCaptureRing (const uint32_t* ring, int64_t start, uint32_t* destination)
{
    // The start must lie in 0 to 2175. With start 228 the first piece is min (2048, 2176 - 228) =
    // 1948 samples and the second is the remaining 100. Two pieces are enough, since a read-out is
    // shorter than the ring and can wrap only once.
    const auto first = std::min<int64_t> (KXShellPlugInProcessingHost::kCaptureReadSamples,
                                          KXShellPlugInProcessingHost::kCaptureRingSamples - start);
    std::memcpy (destination, ring + start, size_t (first) * sizeof (uint32_t));
    // When nothing wraps, the first piece is already 2048 samples and this copies zero bytes.
    std::memcpy (destination + first, ring, size_t (KXShellPlugInProcessingHost::kCaptureReadSamples - first) * sizeof (uint32_t));
}
} // namespace

KXShellPlugInProcessingHost::KXShellPlugInProcessingHost (IQRAPlugInEnvironment* environment)
    : mEnvironment (environment)
{
}

// Plug-ins are disconnected, not deleted, so each one still in a slot must be alive at this point.
// Virtual calls made from here reach this class's own plugInRemoved, not an override in a derived
// class, whose part is already destroyed.
KXShellPlugInProcessingHost::~KXShellPlugInProcessingHost()
{
    for (size_t slot = 0; slot < mSlots.size(); ++slot)
    {
        auto* plugIn = mSlots[slot];
        if (plugIn == nullptr)
            continue;

        // plugInRemoved is called only if the plug-in's own record names the slot being emptied.
        // With a missing or different record the plug-in is still disconnected below, but without
        // that call.
        auto* record = static_cast<const int32_t*> (plugIn->getHostSlotRecord());
        if (record != nullptr && *record >= 0 && size_t (*record) == slot)
        {
            logMessage (4, "PH[%p]: Removing PlugIn %p from Slot %d\n", (void*) this, (void*) plugIn, *record);
            plugInRemoved (*record, plugIn);
        }

        disconnectSlot (slot);
    }
}

// The slot must be filled, because its pointer is used unchecked. The entry is set to null rather
// than erased, so the plug-ins behind it keep their slot numbers and instantiatePlugIn can fill
// the gap. The count falls with it, which keeps mOccupiedCount equal to the number of non-null
// entries.
void KXShellPlugInProcessingHost::disconnectSlot (size_t slot)
{
    auto* plugIn = mSlots[slot];
    plugIn->setProcessingHost (nullptr);
    mSlots[slot] = nullptr;
    --mOccupiedCount;
}

//==============================================================================
int32_t KXShellPlugInProcessingHost::plugInAdded (int32_t, IQRAPlugIn*) { return 0; }
// removePlugIn passes this result on to its caller, while the destructor ignores it. Neither lets
// it keep the plug-in in its slot.
int32_t KXShellPlugInProcessingHost::plugInRemoved (int32_t, IQRAPlugIn*) { return 0; }
// Called by beginUpdate for the outermost update only, and matched by one endBatch when that
// update ends.
void KXShellPlugInProcessingHost::beginBatch() {}
void KXShellPlugInProcessingHost::endBatch() {}
int32_t KXShellPlugInProcessingHost::reservedHostQueryA() { return 0; }
void KXShellPlugInProcessingHost::reservedHostHookA() {}

// Only stores the pointer: the new environment is not told the current sample rate or block size,
// and hears of them at the next change or setBlockSize call.
void KXShellPlugInProcessingHost::setEnvironment (IQRAPlugInEnvironment* environment) { mEnvironment = environment; }
IQRAPlugInEnvironment* KXShellPlugInProcessingHost::getEnvironment() { return mEnvironment; }

void KXShellPlugInProcessingHost::beginUpdate()
{
    // Only the step from 0 to 1 opens a batch; nested updates just raise the count.
    if (mUpdateNesting == 0)
        beginBatch();
    ++mUpdateNesting;
}

void KXShellPlugInProcessingHost::endUpdate()
{
    if (mUpdateNesting == 0)
        return; // an end without a begin must not unbalance the next update

    // After two begins, the first end takes the count from 2 to 1 and returns here; the second
    // reaches 0 and goes on to close the batch and do the frees.
    if (--mUpdateNesting != 0)
        return;

    endBatch();

    // Taken out first: a heap still attached to the list would otherwise append to it while it
    // is walked. freeNow performs the free even for such a heap.
    std::vector<QRADeferredFree> deferred;
    // After the swap the member list is empty, so a free deferred while the loop runs lands there
    // and waits for the end of the next outermost update.
    deferred.swap (mDeferredFrees);
    for (const auto& entry : deferred)
        if (entry.heap != nullptr)
            entry.heap->freeNow (entry.address);
}

bool KXShellPlugInProcessingHost::reservedHostQueryB() { return true; }
void KXShellPlugInProcessingHost::reservedHostHookB() {}
int32_t KXShellPlugInProcessingHost::reservedHostQueryC() { return 0; }

void KXShellPlugInProcessingHost::setSampleRate (const double& sampleRate)
{
    // Setting the same rate again is silent: neither the plug-ins nor the environment are called.
    if (sampleRate == mSampleRate)
        return;

    mSampleRate = sampleRate;
    // The loop works from a copy, so every plug-in gets the same value even if a callback changes
    // mSampleRate meanwhile.
    const double rate = mSampleRate;

    // Callbacks made from this loop must not add a plug-in: appending to mSlots could invalidate
    // the iteration.
    for (auto* plugIn : mSlots)
    {
        if (plugIn == nullptr)
            continue;

        // Each plug-in has the new rate before the environment hears of the change for it.
        plugIn->setSampleRate (rate);
        if (mEnvironment != nullptr)
            mEnvironment->sampleRateChanged (plugIn, rate);
    }
}

int32_t KXShellPlugInProcessingHost::reservedHostQueryD() { return 0; }
const char* KXShellPlugInProcessingHost::getPlatformName() { return "n/a"; }
uint32_t KXShellPlugInProcessingHost::getDefaultInputSlot() { return 0; }
uint32_t KXShellPlugInProcessingHost::getDefaultOutputSlot() { return 0; }

//==============================================================================
uint64_t KXShellPlugInProcessingHost::allocateRemoteBlock (uint32_t size, const char* name)
{
    // The non-throwing form gives null on failure, which becomes the answer 0. A size of 0 still
    // yields a non-null address, so an empty block is recorded and must be freed like the others.
    std::unique_ptr<uint8_t[]> memory (new (std::nothrow) uint8_t[size]);
    if (memory == nullptr)
    {
        logMessage (1, "PH[%p]: Error: no memory for remote block '%s' of %u bytes\n", (void*) this, name != nullptr ? name : "", size);
        return 0;
    }

    // The address is taken before the memory is moved into the record; the move changes the owner,
    // not the address. Until then the local pointer owns the memory, so it is released if adding
    // the map entry throws.
    const auto address = uint64_t (reinterpret_cast<uintptr_t> (memory.get()));
    auto& block = mRemoteBlocks[address];
    block.size = size;
    block.name = name != nullptr ? name : "";
    block.memory = std::move (memory);
    return address;
}

void KXShellPlugInProcessingHost::freeRemoteBlock (uint64_t address)
{
    // A failed allocation answers 0, so its result can be passed here without a check.
    if (address == 0)
        return;

    // Erasing the record also releases its memory through the unique_ptr, so pointers into the
    // block are dangling afterwards.
    mRemoteBlocks.erase (address);
}

int32_t KXShellPlugInProcessingHost::writeRemoteBlock (uint64_t address, uint32_t offset, uint32_t length, const void* source)
{
    // Only a block's start address is a key. An address inside a block is not found; the position
    // within it belongs in offset.
    const auto found = mRemoteBlocks.find (address);
    if (found == mRemoteBlocks.end())
        return kQRANoHostAvailable;

    // In 64 bits: offset + length must not wrap around to a small number.
    const auto& block = found->second;
    // For example, offset 0xFFFFFFF0 with length 0x20 adds up to 0x100000010 here and is refused,
    // while a 32-bit sum would be 0x10 and pass for a block of 16 bytes or more.
    if (uint64_t (offset) + length > block.size)
        return kQRANotEnoughRemoteMemory;

    // memcpy must not be given a null pointer even for zero bytes, so an empty write skips it and
    // source may then be null.
    if (length > 0)
        std::memcpy (block.memory.get() + offset, source, length);
    return kQRANoError;
}

int32_t KXShellPlugInProcessingHost::readRemoteBlock (uint64_t address, uint32_t offset, uint32_t length, void* destination)
{
    const auto found = mRemoteBlocks.find (address);
    if (found == mRemoteBlocks.end())
        return kQRANoHostAvailable;

    const auto& block = found->second;
    uint64_t count = length;
    if (uint64_t (offset) + length > block.size)
    {
        logMessage (1, "Requested Length extends past remote block; truncating!\n");
        // With a block of 100 bytes, offset 90 and length 20 give a count of 10; offset 120 gives
        // 0, where a plain subtraction would wrap to a huge number. The caller still gets
        // kQRANoError, and the rest of destination keeps its old content.
        count = offset < block.size ? block.size - offset : 0;
    }

    if (count > 0)
        std::memcpy (destination, block.memory.get() + offset, size_t (count));
    return kQRANoError;
}

int32_t KXShellPlugInProcessingHost::readPlugInMemory (IQRAPlugIn* plugIn, void*, int32_t offset, uint32_t length, void* destination)
{
    // A null plug-in gets the same answer as one that exposes no memory.
    auto* memory = plugIn != nullptr ? static_cast<const uint8_t*> (plugIn->getExposedMemory()) : nullptr;
    if (memory == nullptr)
        return kQRAPlugInInstanceNotFound;

    if (length > 0)
        std::memcpy (destination, memory + offset, length);
    return kQRANoError;
}

QRARuntimeArchitecture KXShellPlugInProcessingHost::getRuntimeArchitecture()
{
    return mRemoteMode ? kQRAArchitectureNativeHostRemote : kQRAArchitectureNativeHost;
}

QRARuntimeArchitecture KXShellPlugInProcessingHost::getRuntimeArchitectureAlt()
{
    // Goes through the virtual getter, so an override of that one changes both answers.
    return getRuntimeArchitecture();
}

int32_t KXShellPlugInProcessingHost::reservedHostQueryE() { return 0; }
uint32_t KXShellPlugInProcessingHost::getRemoteByteOrderMarker() { return 0; }
// Answering 0 accepts the plug-in. An override may refuse it with an error code, of which
// kQRANotEnoughRemoteMemory alone does not stop instantiatePlugIn.
int32_t KXShellPlugInProcessingHost::canInstantiatePlugIn (IQRAPlugIn*) { return 0; }

//==============================================================================
int32_t KXShellPlugInProcessingHost::instantiatePlugIn (IQRAPlugIn* plugIn)
{
    if (plugIn == nullptr)
        return kQRANoSuchPlugIn;

    const std::string name = plugIn->getName (0);

    int32_t status = TestInstantiatePlugIn (plugIn);
    // kQRANotEnoughRemoteMemory is let through: the plug-in still gets a slot and this host, but
    // plugInAdded is skipped and the code is returned at the end. That answer, or an error from
    // plugInAdded, therefore leaves the plug-in in its slot, and it has to be removed like any
    // other.
    if (status != kQRANoError && status != kQRANotEnoughRemoteMemory)
    {
        logMessage (1, "Error: Instantiate Plugin: TestInstantiatePlugIn returned %d for %s[%p]\n", status, name.c_str(), (void*) plugIn);
        return status;
    }

    // The lowest empty slot is taken first: with {A, null, C} the new plug-in gets slot 1, with
    // {A, B} it is appended as slot 2.
    int32_t slot = -1;
    for (size_t i = 0; i < mSlots.size(); ++i)
    {
        if (mSlots[i] == nullptr)
        {
            slot = int32_t (i);
            mSlots[i] = plugIn;
            ++mOccupiedCount;
            logMessage (4, "PH[%p]: Found Slot %d for PlugIn %p\n", (void*) this, slot, (void*) plugIn);
            break;
        }
    }

    if (slot < 0)
    {
        slot = int32_t (mSlots.size());
        logMessage (4, "PH[%p]: Added Slot %d during instantiation\n", (void*) this, slot);
        mSlots.push_back (plugIn);
        ++mOccupiedCount;
    }

    if (status == kQRANoError)
        status = plugInAdded (slot, plugIn);

    // The plug-in learns of its host last, when its slot is filled and plugInAdded has had its
    // turn.
    plugIn->setProcessingHost (this);
    return status;
}

// instantiatePlugIn asks this before it touches the slots, so a refusal leaves nothing to undo.
int32_t KXShellPlugInProcessingHost::TestInstantiatePlugIn (IQRAPlugIn* plugIn)
{
    if (mSlotLimit >= 0 && mOccupiedCount >= mSlotLimit)
        return kQRANotEnoughSlots;

    return canInstantiatePlugIn (plugIn);
}

int32_t KXShellPlugInProcessingHost::removePlugIn (IQRAPlugIn* plugIn)
{
    if (plugIn == nullptr)
        return kQRANoSuchPlugIn;

    // The first int32 of the plug-in's record is read as its slot number. This class only reads
    // the record and never writes it.
    auto* record = static_cast<const int32_t*> (plugIn->getHostSlotRecord());
    if (record == nullptr)
    {
        // Without a record the slot is found by searching for the pointer. The plug-in is then
        // disconnected without plugInRemoved, and the answer is kQRANoSuchPlugIn whether or not it
        // was found.
        const auto found = std::find (mSlots.begin(), mSlots.end(), plugIn);
        if (found != mSlots.end())
            disconnectSlot (size_t (found - mSlots.begin()));
        return kQRANoSuchPlugIn;
    }

    const int32_t slot = *record;
    // The record must name a slot that really holds this plug-in. If it says 3 while slot 3 holds
    // another one, nothing is disconnected, so a stale number cannot evict a neighbour. The sign
    // is tested first because the cast would turn -1 into a huge index.
    if (slot < 0 || size_t (slot) >= mSlots.size() || mSlots[size_t (slot)] != plugIn)
        return kQRANoSuchPlugIn;

    logMessage (4, "PH[%p]: Removing PlugIn %p from Slot %d\n", (void*) this, (void*) plugIn, slot);
    // plugInRemoved runs while the plug-in is still in its slot and still has its host. Its status
    // is only reported: the slot is emptied even after an error.
    const int32_t status = plugInRemoved (slot, plugIn);
    disconnectSlot (size_t (slot));
    return status;
}

int32_t KXShellPlugInProcessingHost::postWords (uint32_t, IQRAPlugIn*, void*, uint32_t, const uint32_t*)
{
    return kQRANoHostAvailable;
}

int32_t KXShellPlugInProcessingHost::postRequestWords (uint32_t channel, IQRAPlugIn* plugIn, void* slotRecord, uint32_t wordCount, const uint32_t* words)
{
    // Requests take the same path as postWords, so overriding postWords redirects both;
    // postCommandWords stands apart.
    return postWords (channel, plugIn, slotRecord, wordCount, words);
}

int32_t KXShellPlugInProcessingHost::postCommandWords (uint32_t, IQRAPlugIn*, void*, uint32_t, const uint32_t*)
{
    return kQRANoHostAvailable;
}

int32_t KXShellPlugInProcessingHost::transferWords (IQRAPlugIn* plugIn, void*, uint32_t, uint32_t wordCount, uint32_t* words)
{
    if (mRemoteMode)
    {
        if (mRemoteWordArea != nullptr && wordCount > 0)
            std::memcpy (words, mRemoteWordArea, size_t (wordCount) * sizeof (uint32_t));
        // The same code comes back whether or not words were copied, so callers cannot use it to
        // tell if words was filled.
        return kQRANoHostAvailable;
    }

    if (plugIn != nullptr)
    {
        QRAPacket request (16, 1);
        request.makeRequest (QRAPacket::kRequestMeterWords, words);
        plugIn->receiveRequestPacket (request);
    }

    return kQRANoHostAvailable;
}

int32_t KXShellPlugInProcessingHost::reservedHostTransfer (uint32_t, IQRAPlugIn*, void*, uint32_t, const uint32_t*)
{
    return kQRANoHostAvailable;
}

int32_t KXShellPlugInProcessingHost::readAnalysisData (IQRAPlugIn*, void*, void*)
{
    return kQRANoHostAvailable;
}

//==============================================================================
int32_t KXShellPlugInProcessingHost::readCaptureBuffers (IQRAPlugIn* plugIn, void*, uint32_t* buffer)
{
    // On entry buffer[0] holds the number of channels wanted; the samples are written from
    // buffer[2] on. A null argument also answers kQRANoError, with nothing read.
    if (plugIn == nullptr || buffer == nullptr)
        return kQRANoError;

    if (mRemoteMode)
        readRemoteCapture (plugIn, buffer);
    else
        readNativeCapture (plugIn, buffer);

    return kQRANoError;
}

void KXShellPlugInProcessingHost::readRemoteCapture (IQRAPlugIn* plugIn, uint32_t* buffer)
{
    if (mCaptureArea == nullptr)
        return;

    // Kept in a local because buffer[0] is overwritten with the answer further down, in the
    // per-channel form while the loop is still counting against it.
    const uint32_t requested = buffer[0];
    const uint64_t areaWords = mCaptureAreaSize / sizeof (uint32_t);

    if (! plugIn->hasPerChannelCapture())
    {
        // A request for more than 16 channels is dropped whole rather than cut to 16, and the
        // buffer stays as it was. At least one word must be there before the write position is
        // read.
        if (requested < 1 || requested > kMaxSharedCaptureChannels || areaWords < 1)
            return;

        // Only channels whose whole ring lies inside the area are answered.
        const uint64_t fitting = (areaWords - 1) / kCaptureRingSamples;
        // One word is the shared write position, the rest are rings of 2176 words. An area of 4353
        // words holds (4353 - 1) / 2176 = 2 rings, so a request for 8 channels is answered with 2.
        const auto channels = uint32_t (std::min<uint64_t> (requested, fitting));
        const int64_t start = captureReadStart (mCaptureArea[0]);
        if (channels == 0 || start < 0)
            return;

        buffer[0] = channels;
        buffer[1] = kCaptureReadSamples;
        for (uint32_t c = 0; c < channels; ++c)
            copyCaptureRing (mCaptureArea + 1 + uint64_t (c) * kCaptureRingSamples, start, buffer + 2 + uint64_t (c) * kCaptureReadSamples);
        return;
    }

    constexpr uint64_t blockWords = kCaptureChannelBlockBytes / sizeof (uint32_t);
    // A block is 8708 bytes or 2177 words: one write position and 2176 samples. An area of 4354
    // words holds two, and a partial block at the end is not counted.
    const uint64_t fitting = areaWords / blockWords;

    for (uint64_t c = 0; c < requested && c < fitting; ++c)
    {
        const uint32_t* block = mCaptureArea + c * blockWords;
        const int64_t start = captureReadStart (block[0]);
        // Each channel has its own write position, so a bad one skips only that channel. Its part
        // of the buffer is left as it was, and later channels keep their places at 2 + c * 2048.
        if (start < 0)
            continue;

        buffer[0] = 1;
        buffer[1] = kCaptureReadSamples;
        copyCaptureRing (block + 1, start, buffer + 2 + c * kCaptureReadSamples);
    }
}

void KXShellPlugInProcessingHost::readNativeCapture (IQRAPlugIn* plugIn, uint32_t* buffer)
{
    const uint64_t channels = buffer[0];
    // Two channels need 2 * 2048 * 4 + 8 = 16392 bytes; the samples start after the first 8. The
    // product is formed in 64 bits because channels is already that wide.
    const uint64_t captureBytes = channels * kCaptureReadSamples * sizeof (float) + 8;

    try
    {
        // The buffer is a member so that a repeated read-out of the same or a smaller size needs
        // no new allocation.
        mCaptureBuffer.resize (size_t (captureBytes), 0);
    }
    catch (const std::exception&)
    {
        // On failure the plug-in is not asked and the caller's buffer is left unchanged.
        logMessage (1, "PH[%p]: Error: no memory for a capture of %u channels\n", (void*) this, buffer[0]);
        return;
    }

    QRAPacket request (16, 1);
    request.makeRequest (QRAPacket::kRequestCaptureData, mCaptureBuffer.data());
    // The samples are copied out right after this call, so the plug-in has to fill the buffer
    // before it returns.
    plugIn->receiveRequestPacket (request);

    // The capture buffer holds kCaptureReadSamples per channel: a larger samples-per-channel
    // word must not read past it.
    const uint64_t available = (mCaptureBuffer.size() - 8) / sizeof (float);
    // buffer[1] is the caller's samples per channel. With 2 channels, 4096 of them would make 8192
    // samples, but only 4096 are available, so 4096 are copied; with 1024 the count is 2048.
    const uint64_t count = std::min<uint64_t> (channels * buffer[1], available);
    if (count > 0)
        std::memcpy (buffer + 2, mCaptureBuffer.data() + 8, size_t (count) * sizeof (float));
}

//==============================================================================
int32_t KXShellPlugInProcessingHost::reservedHostQueryF() { return 0; }
int32_t KXShellPlugInProcessingHost::reservedHostQueryG() { return 0; }
// The reserved answers are not uniformly zero: H and S answer -1, while B, Q and R answer true.
int32_t KXShellPlugInProcessingHost::reservedHostQueryH() { return -1; }
int32_t KXShellPlugInProcessingHost::reservedHostQueryI() { return 0; }

int32_t KXShellPlugInProcessingHost::getPlugInCount()
{
    // Counts filled slots, not list entries: {A, null, C} answers 2.
    return mOccupiedCount;
}

void* KXShellPlugInProcessingHost::getSlotRecord (int32_t slot)
{
    // A slot number out of range and an emptied slot both give null; the plug-in's own answer may
    // be null as well.
    if (slot < 0 || size_t (slot) >= mSlots.size() || mSlots[size_t (slot)] == nullptr)
        return nullptr;

    return mSlots[size_t (slot)]->getHostSlotRecord();
}

IQRAPlugIn* KXShellPlugInProcessingHost::getPlugInInSlot (int32_t slot)
{
    if (slot < 0 || slot >= mOccupiedCount || size_t (slot) >= mSlots.size())
        return nullptr;

    return mSlots[size_t (slot)];
}

void KXShellPlugInProcessingHost::reservedHostHookC() {}
void KXShellPlugInProcessingHost::reservedHostHookD() {}
void KXShellPlugInProcessingHost::reservedHostHookE() {}
void KXShellPlugInProcessingHost::reservedHostHookF() {}
bool KXShellPlugInProcessingHost::reservedHostQueryJ() { return false; }
int32_t KXShellPlugInProcessingHost::reservedHostQueryK() { return 0; }

double KXShellPlugInProcessingHost::getSampleRate()
{
    return mSampleRate;
}

int32_t KXShellPlugInProcessingHost::reservedHostQueryL() { return 0; }
int32_t KXShellPlugInProcessingHost::reservedHostQueryM() { return 0; }
int32_t KXShellPlugInProcessingHost::reservedHostQueryN() { return 0; }
int32_t KXShellPlugInProcessingHost::reservedHostQueryO() { return 0; }
bool KXShellPlugInProcessingHost::reservedHostQueryP() { return false; }
bool KXShellPlugInProcessingHost::reservedHostQueryQ() { return true; }
bool KXShellPlugInProcessingHost::reservedHostQueryR() { return true; }
double KXShellPlugInProcessingHost::reservedHostValueA() { return 0.0; }
double KXShellPlugInProcessingHost::reservedHostValueB() { return 0.0; }
double KXShellPlugInProcessingHost::reservedHostValueC() { return 0.0; }
double KXShellPlugInProcessingHost::reservedHostValueD() { return 0.0; }
double KXShellPlugInProcessingHost::reservedHostValueE() { return 0.0; }
double KXShellPlugInProcessingHost::reservedHostValueF() { return 0.0; }

//==============================================================================
void KXShellPlugInProcessingHost::setBlockSize (int32_t blockSize)
{
    // The value is stored as given, even when negative; only the scratch size and the value sent
    // to the plug-ins are raised to 0.
    mBlockSize = blockSize;

    // The buffers are remade here, outside processing, so that the getters never allocate and
    // never hand out a buffer shorter than a block.
    const int32_t scratchSize = std::max (blockSize, 0);
    if (scratchSize != mScratchBufferSize)
    {
        // The old buffers go first, so old and new never take up memory together. The recorded
        // size is 0 until both new ones exist.
        mScratchBufferA.reset();
        mScratchBufferB.reset();
        mScratchBufferSize = 0;

        if (scratchSize > 0)
        {
            mScratchBufferA.reset (new (std::nothrow) float[size_t (scratchSize)]());
            mScratchBufferB.reset (new (std::nothrow) float[size_t (scratchSize)]());
            if (mScratchBufferA != nullptr && mScratchBufferB != nullptr)
            {
                mScratchBufferSize = scratchSize;
            }
            else
            {
                logMessage (1, "PH[%p]: Error: no memory for scratch buffers of %d samples\n", (void*) this, scratchSize);
                // The buffers exist as a pair or not at all. As the size stays 0 after a failure,
                // the next call with the same block size tries again, and until then both getters
                // answer null.
                mScratchBufferA.reset();
                mScratchBufferB.reset();
            }
        }
    }

    // Unlike setSampleRate, this tells the plug-ins even when the size is unchanged.
    for (auto* plugIn : mSlots)
    {
        if (plugIn == nullptr)
            continue;

        // For a block size of -1 the plug-in gets 0, since the cast to unsigned would otherwise
        // make it huge, while the environment below gets the -1 itself.
        plugIn->setBlockSize (uint32_t (std::max (blockSize, 0)));
        if (mEnvironment != nullptr)
            mEnvironment->blockSizeChanged (plugIn, blockSize);
    }
}

float* KXShellPlugInProcessingHost::getScratchBufferA() { return mScratchBufferA.get(); }
float* KXShellPlugInProcessingHost::getScratchBufferB() { return mScratchBufferB.get(); }
int32_t KXShellPlugInProcessingHost::reservedHostQueryS() { return -1; }
void KXShellPlugInProcessingHost::clearHostFlag() { mHostFlag = 0; }
void KXShellPlugInProcessingHost::setHostFlag() { mHostFlag = 1; }
uint8_t KXShellPlugInProcessingHost::getHostFlag() { return mHostFlag; }
uint32_t KXShellPlugInProcessingHost::getHostStatus() { return mHostStatus; }

void KXShellPlugInProcessingHost::printState (FILE* file)
{
    if (file != nullptr)
        std::fputs ("Not Implemented\n", file);
}

void KXShellPlugInProcessingHost::reservedHostHookG() {}
const char* KXShellPlugInProcessingHost::getClassName() { return "KXShellPlugInProcessingHost"; }
int32_t KXShellPlugInProcessingHost::reservedHostQueryT() { return 0; }
void KXShellPlugInProcessingHost::reservedHostHookH() {}
void KXShellPlugInProcessingHost::reservedHostHookI() {}
void KXShellPlugInProcessingHost::reservedHostHookJ() {}
