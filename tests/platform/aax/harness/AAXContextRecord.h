#pragma once

#include "platform/aax/AAX_CComponentDescriptor.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace KXTest
{
/** One algorithm instance's context record, allocated by the host from a component's fields:
    an array of pointer-sized slots, one per field index (undeclared slots null), each pointing
    at storage the record owns:

    - audio in / out: an array of channel pointers (float*), maxFrames samples per channel;
    - buffer length: an i32; clock: an i64; side-chain in: an i32 channel index (0);
    - data-in port: packetSize bytes, zero until a packet arrives;
    - private data: size bytes, aligned to kPrivateDataAlignment so that an engine (with SIMD
      members) can be built in place;
    - meters: an array of float* taps, one per meter id.
*/
class AAXContextRecord
{
public:
    static constexpr size_t kPrivateDataAlignment = 64;

    AAXContextRecord (const AAX_CComponentDescriptor& component, int32_t inputChannels, int32_t outputChannels,
                      int32_t maxFrames);
    ~AAXContextRecord();
    AAXContextRecord (const AAXContextRecord&) = delete;
    AAXContextRecord& operator= (const AAXContextRecord&) = delete;

    /** The record as the callbacks take it. */
    void* record() noexcept { return mSlots.data(); }
    int32_t slotCount() const noexcept { return static_cast<int32_t> (mSlots.size()); }
    void* slot (AAX_CFieldIndex field) const;

    float* input (int32_t channel);
    float* output (int32_t channel);
    int32_t inputChannels() const noexcept { return static_cast<int32_t> (mInputs.size()); }
    int32_t outputChannels() const noexcept { return static_cast<int32_t> (mOutputs.size()); }
    int32_t maxFrames() const noexcept { return mMaxFrames; }

    /** Sets the block length (clamped to 0..maxFrames) and the clock. */
    void setFrames (int32_t frames);
    void setClock (int64_t clock) noexcept { mClock = clock; }

    /** Storage of a data-in port or private-data field (null for other fields) and its size. */
    void* fieldData (AAX_CFieldIndex field) const;
    uint32_t fieldSize (AAX_CFieldIndex field) const;
    const std::vector<AAX_CComponentDescriptor::Field>& fields() const noexcept { return mFields; }

    /** Meter tap i (0 past the end). */
    float meter (size_t i) const;

private:
    struct AlignedFree { void operator() (uint8_t* p) const; };
    using Block = std::unique_ptr<uint8_t[], AlignedFree>;

    std::vector<AAX_CComponentDescriptor::Field> mFields;
    std::vector<void*> mSlots;
    int32_t mMaxFrames;
    std::vector<std::vector<float>> mInputs, mOutputs;
    std::vector<float*> mInputPointers, mOutputPointers;
    int32_t mFrames = 0;
    int64_t mClock = 0;
    int32_t mSideChannel = 0;
    std::vector<float> mMeters;
    std::vector<float*> mMeterTaps;
    std::vector<std::pair<AAX_CFieldIndex, std::pair<Block, uint32_t>>> mBlocks;
};
} // namespace KXTest
