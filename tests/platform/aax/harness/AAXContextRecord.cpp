/*
 * Builds the memory that a component's callbacks run on, from the fields the component declared.
 * The constructor makes all allocations and points each slot at a member or an owned block;
 * afterwards the setters and callbacks change only the values behind those pointers. Because slots
 * point into the object itself, the pointers are good only while the record lives, and the buffers
 * must not be resized.
 */
#include "tests/platform/aax/harness/AAXContextRecord.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace KXTest
{
using Kind = AAX_CComponentDescriptor::FieldKind;

// The blocks come from aligned array new, so they must go back through the matching aligned
// delete; the default deleter would not pass the alignment.
void AAXContextRecord::AlignedFree::operator() (uint8_t* p) const
{
    ::operator delete[] (p, std::align_val_t (kPrivateDataAlignment));
}

AAXContextRecord::AAXContextRecord (const AAX_CComponentDescriptor& component, int32_t inputChannels,
                                    int32_t outputChannels, int32_t maxFrames)
    : mFields (component.GetFields()), mSlots (static_cast<size_t> (component.GetFieldSlotCount()), nullptr),
      mMaxFrames (std::max (maxFrames, 0))
{
    const auto frames = static_cast<size_t> (mMaxFrames);
    mInputs.assign (static_cast<size_t> (std::max (inputChannels, 0)), std::vector<float> (frames, 0.0f));
    mOutputs.assign (static_cast<size_t> (std::max (outputChannels, 0)), std::vector<float> (frames, 0.0f));
    // Channel pointers are collected after the buffers have their final size, since resizing could
    // move the samples.
    for (auto& c : mInputs)
        mInputPointers.push_back (c.data());
    for (auto& c : mOutputs)
        mOutputPointers.push_back (c.data());

    // Meter taps first, so that their vectors never move once a slot points at them.
    for (const auto& f : mFields)
        if (f.kind == Kind::meters)
            mMeters.resize (mMeters.size() + f.meterIds.size(), 0.0f);
    // Running offset into the shared tap array: with two meter fields of 2 and 1 ids, the first
    // slot points at tap 0 and the second at tap 2.
    size_t tap = 0;
    for (size_t i = 0; i < mMeters.size(); ++i)
        mMeterTaps.push_back (&mMeters[i]);

    for (const auto& f : mFields)
    {
        auto& s = mSlots[static_cast<size_t> (f.index)];
        switch (f.kind)
        {
            case Kind::audioIn:      s = mInputPointers.data(); break;
            case Kind::audioOut:     s = mOutputPointers.data(); break;
            case Kind::bufferLength: s = &mFrames; break;
            case Kind::clock:        s = &mClock; break;
            case Kind::sideChainIn:  s = &mSideChannel; break;
            case Kind::meters:       s = mMeterTaps.data() + tap; tap += f.meterIds.size(); break;
            case Kind::dataInPort:
            case Kind::privateData:
            {
                // Rounds up to whole 64-byte units: 56 becomes 64, 128 stays 128.
                const size_t rounded = (f.size + kPrivateDataAlignment - 1) / kPrivateDataAlignment * kPrivateDataAlignment;
                Block block (new (std::align_val_t (kPrivateDataAlignment)) uint8_t[rounded]);
                std::memset (block.get(), 0, rounded);
                s = block.get();
                // Moving the block keeps its address, so the slot stays valid. The declared size
                // is stored, so fieldSize answers 56, not the rounded 64.
                mBlocks.emplace_back (f.index, std::make_pair (std::move (block), f.size));
                break;
            }
        }
    }
}

AAXContextRecord::~AAXContextRecord() = default;

void* AAXContextRecord::slot (AAX_CFieldIndex field) const
{
    // Null means either an index out of range or a field that was not declared.
    return field >= 0 && field < slotCount() ? mSlots[static_cast<size_t> (field)] : nullptr;
}

float* AAXContextRecord::input (int32_t channel)
{
    return channel >= 0 && channel < inputChannels() ? mInputPointers[static_cast<size_t> (channel)] : nullptr;
}

float* AAXContextRecord::output (int32_t channel)
{
    return channel >= 0 && channel < outputChannels() ? mOutputPointers[static_cast<size_t> (channel)] : nullptr;
}

void AAXContextRecord::setFrames (int32_t frames)
{
    // The channel buffers hold only mMaxFrames samples: with a maximum of 512, 600 becomes 512 and
    // -1 becomes 0.
    mFrames = std::clamp (frames, 0, mMaxFrames);
}

void* AAXContextRecord::fieldData (AAX_CFieldIndex field) const
{
    for (const auto& [index, block] : mBlocks)
        if (index == field)
            return block.first.get();
    return nullptr;
}

uint32_t AAXContextRecord::fieldSize (AAX_CFieldIndex field) const
{
    for (const auto& [index, block] : mBlocks)
        if (index == field)
            return block.second;
    return 0;
}

float AAXContextRecord::meter (size_t i) const
{
    return i < mMeters.size() ? mMeters[i] : 0.0f;
}
} // namespace KXTest
