/*
 * Publishes the DI product as a group of two plug-in types and provides the function that creates
 * the group. Index, type code and I/O configuration run in parallel: index 1 is 'ZKD2' with
 * configuration 2. The type objects are made lazily and cached under a lock.
 */
#include "dsp/product/SorvikSoundStudiosDIPlugInTypeGroup.h"

#include "dsp/product/SorvikSoundStudiosDIPlugInType.h"

#include <new>

SorvikSoundStudiosDIPlugInTypeGroup::SorvikSoundStudiosDIPlugInTypeGroup (IQRAPlugInEnvironment* environment)
    : QRAPlugInTypeGroup (environment)
{
    mLogoImageNames.push_back (kLogoImageName);
    mName = kGroupName;
    mShortName = kGroupShortName;
}

SorvikSoundStudiosDIPlugInTypeGroup::~SorvikSoundStudiosDIPlugInTypeGroup()
{
    // Resetting here destroys the types while the group they point to still has its members and
    // base.
    mMonoType.reset();
    mStereoType.reset();
}

int32_t SorvikSoundStudiosDIPlugInTypeGroup::getPlugInTypeCount()
{
    return 2;
}

uint32_t SorvikSoundStudiosDIPlugInTypeGroup::getPlugInTypeCode (int32_t index)
{
    switch (index)
    {
        case 0:  return kMonoTypeCode;
        case 1:  return kStereoTypeCode;
        default: return 0;
    }
}

int32_t SorvikSoundStudiosDIPlugInTypeGroup::getPlugInTypeIndex (uint32_t typeCode)
{
    if (typeCode == kMonoTypeCode)
        return 0;
    if (typeCode == kStereoTypeCode)
        return 1;
    return -1;
}

IQRAPlugInType* SorvikSoundStudiosDIPlugInTypeGroup::getPlugInType (int32_t index)
{
    if (index != 0 && index != 1)
        return nullptr;

    // Held across both the check and the creation. The mutex is not recursive, so the type's
    // constructor must not call getPlugInType on this group.
    const std::lock_guard<std::mutex> lock (mTypeLock);
    auto& slot = index == 0 ? mMonoType : mStereoType;

    // If construction throws, the slot stays empty and a later call tries again.
    if (slot == nullptr)
        slot = std::make_unique<SorvikSoundStudiosDIPlugInType> (this,
                                                                 getEnvironment(),
                                                                 index == 0 ? 1u : 2u,
                                                                 getPlugInTypeCode (index));
    return slot.get();
}

uint32_t SorvikSoundStudiosDIPlugInTypeGroup::getManufacturerCode()
{
    return kManufacturerCode;
}

IQRAPlugInTypeGroup* createPlugInTypeGroup (IQRAPlugInEnvironment* environment)
{
    try
    {
        return new SorvikSoundStudiosDIPlugInTypeGroup (environment);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}
