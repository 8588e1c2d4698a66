/*
  ==============================================================================

    SorvikSoundStudiosDIPlugInTypeGroup: the DI product as a type group, and
    the library's product entry createPlugInTypeGroup.

  ==============================================================================
*/

#pragma once

#include "core/model/QRAPlugInTypeGroup.h"
#include "core/support/KXCodes.h"

#include <cstdint>
#include <memory>
#include <mutex>

class SorvikSoundStudiosDIPlugInType;

/**
    The DI product: two plug-in types, mono ('ZKD1', index 0) and stereo ('ZKD2', index 1),
    made by the maker 'KXQ '.

    Each type is created the first time it is asked for and kept (and owned) by the group
    until the group dies, so every caller of getPlugInType (i) gets the same object. The first
    creation may come from any thread; a lock of the group's own makes sure that two threads
    asking at once still get one type.
*/
class SorvikSoundStudiosDIPlugInTypeGroup : public QRAPlugInTypeGroup
{
public:
    static constexpr uint32_t kMonoTypeCode = KXFourCC ("ZKD1");
    static constexpr uint32_t kStereoTypeCode = KXFourCC ("ZKD2");
    static constexpr uint32_t kManufacturerCode = KXFourCC ("KXQ ");

    static constexpr const char* kLogoImageName = "PellarootStudiosOfficalLogoWEBbiginvert.webp";
    static constexpr const char* kGroupName = "WQ SorvikSoundStudios DI";
    static constexpr const char* kGroupShortName = "zkdi";

    /** The group for environment (not owned); the group is not registered with it. */
    explicit SorvikSoundStudiosDIPlugInTypeGroup (IQRAPlugInEnvironment* environment);

    /** Deletes both types. Instances must have gone before. */
    ~SorvikSoundStudiosDIPlugInTypeGroup() override;

    /** 2. */
    int32_t getPlugInTypeCount() override;

    /** 'ZKD1' for 0, 'ZKD2' for 1, else 0. */
    uint32_t getPlugInTypeCode (int32_t index) override;

    /** 0 for 'ZKD1', 1 for 'ZKD2', else -1. */
    int32_t getPlugInTypeIndex (uint32_t typeCode) override;

    /** The mono type (I/O configuration 1) for 0, the stereo type (2) for 1, created on first
        use; null for any other index. */
    IQRAPlugInType* getPlugInType (int32_t index) override;

    /** 'KXQ '. */
    uint32_t getManufacturerCode() override;

private:
    std::mutex mTypeLock;
    std::unique_ptr<SorvikSoundStudiosDIPlugInType> mMonoType;
    std::unique_ptr<SorvikSoundStudiosDIPlugInType> mStereoType;
};

/** The product entry of the library: a new DI type group for environment (owned by the
    caller), null only when it cannot be allocated. */
IQRAPlugInTypeGroup* createPlugInTypeGroup (IQRAPlugInEnvironment* environment);
