#pragma once

#include "core/support/KXCodes.h"

#include <cstdint>

/** The product's parameters as the tests address them: by row (the VST2 index and the
    parameter set's order) and by id, and the codes of its two plug-in types. */
namespace KXTest::Product
{
inline constexpr int32_t kBypassIndex = 0;
inline constexpr int32_t kDriveIndex = 1;
inline constexpr int32_t kCompIndex = 2;
inline constexpr int32_t kBlendIndex = 3;
/** After Master Bypass, Drive, Comp and AB Blend. */
inline constexpr int32_t kOversamplingIndex = 4;

inline constexpr uint32_t kBypassId = KXFourCC ("mbyp");
inline constexpr uint32_t kDriveId = KXFourCC ("driv");
inline constexpr uint32_t kCompId = KXFourCC ("thrs");
inline constexpr uint32_t kBlendId = KXFourCC ("abBl");
inline constexpr uint32_t kOversamplingId = KXFourCC ("sOSe");

/** The mono and stereo types' codes. */
inline constexpr uint32_t kMonoCode = KXFourCC ("ZKD1");
inline constexpr uint32_t kStereoCode = KXFourCC ("ZKD2");
} // namespace KXTest::Product
