/*
  ==============================================================================

    SorvikSoundStudiosDIParameters: the DI product's static parameter tables.

    Three rows (Master Bypass, Drive, Comp), one plain name group and the
    "Comp Input" auxiliary entry whose presence makes an instance poll its
    meters. The parameter set appends the built-in "AB Blend" and "OS Ratio"
    rows after these.

  ==============================================================================
*/

#pragma once

#include "core/parameters/KXParameterDescriptor.h"
#include "core/parameters/KXParameterNameGroup.h"
#include "core/parameters/KXParameterSetAuxEntry.h"
#include "core/support/KXCodes.h"

namespace KX
{
/** Row indices of the product's parameters in its set. */
enum SorvikSoundStudiosDIParameterIndex : int32_t
{
    kSorvikSoundStudiosDIMasterBypass = 0,
    kSorvikSoundStudiosDIDrive = 1,
    kSorvikSoundStudiosDIComp = 2,
    kNumSorvikSoundStudiosDIParameters = 3
};

inline constexpr uint32_t kSorvikSoundStudiosDIBypassId = KXFourCC ("mbyp");
inline constexpr uint32_t kSorvikSoundStudiosDIDriveId = KXFourCC ("driv");
inline constexpr uint32_t kSorvikSoundStudiosDICompId = KXFourCC ("thrs");
inline constexpr uint32_t kSorvikSoundStudiosDICompInputId = KXFourCC ("cin ");

/** The product's rows, in index order. */
extern const KXParameterDescriptor kSorvikSoundStudiosDIParameterDescriptors[kNumSorvikSoundStudiosDIParameters];

/** The one name group: an empty prefix with one empty member name. */
extern const KXParameterNameGroup kSorvikSoundStudiosDINameGroups[1];

/** The one auxiliary entry, "Comp Input" ('cin '). */
extern const KXParameterSetAuxEntry kSorvikSoundStudiosDIAuxEntries[1];
} // namespace KX

/**
    Formats a switch value as its name: the value truncated to an integer indexes
    ("On", "Off"), so Master Bypass reads "On" while processing (0) and "Off" when
    bypassed (1). A value that names no entry (outside 0..1, or not a number)
    writes an empty text. Nothing is written when size is below 1.
*/
void kxFormatValueListName (KX::IKXParameterFormatContext* context,
                            int32_t index,
                            double value,
                            char* buffer,
                            int32_t size);
