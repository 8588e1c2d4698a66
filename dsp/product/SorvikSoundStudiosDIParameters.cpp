#include "dsp/product/SorvikSoundStudiosDIParameters.h"

#include "core/parameters/KXParameterFormatters.h"

namespace KX
{
namespace
{
const char* const kEmptyMemberNames[] = { "" };
} // namespace

// clang-format off
const KXParameterDescriptor kSorvikSoundStudiosDIParameterDescriptors[kNumSorvikSoundStudiosDIParameters] = {
    // name,          names,   unit, formatter,             unit formatter,        min,   max,  default, taper,           step, scale, id,                            group, member, aux, automatable, unit type, parser, extra, hidden
    { "Master Bypass", nullptr, "",   kxFormatValueListName, kxFormatValueListName, 0.0,   1.0,  0.0,     kKXTaperStepped, 1.0,  1.0,   kSorvikSoundStudiosDIBypassId, 0,     0,      0,   true,        0,         nullptr, 0.0,  false },
    { "Drive",         nullptr, "dB", kxFormatEngineering,   kxFormatEngineering,   -24.0, 24.0, 0.0,     kKXTaperLinear,  0.01, 1.0,   kSorvikSoundStudiosDIDriveId,  0,     0,      0,   true,        0,         nullptr, 0.0,  false },
    { "Comp",          nullptr, "dB", kxFormatEngineering,   kxFormatEngineering,   0.0,   40.0, 0.0,     kKXTaperLinear,  0.01, 1.0,   kSorvikSoundStudiosDICompId,   0,     0,      0,   true,        0,         nullptr, 0.0,  false },
};
// clang-format on

const KXParameterNameGroup kSorvikSoundStudiosDINameGroups[1] = {
    { "", 1, kEmptyMemberNames },
};

const KXParameterSetAuxEntry kSorvikSoundStudiosDIAuxEntries[1] = {
    { "Comp Input", kSorvikSoundStudiosDICompInputId, { 0, 0, 0, 0 } },
};
} // namespace KX

void kxFormatValueListName (KX::IKXParameterFormatContext*, int32_t, double value, char* buffer, int32_t size)
{
    static const char* const kNames[] = { "On", "Off" };
    constexpr int32_t kStringCopyMode = 3;

    if (buffer == nullptr || size < 1)
        return;

    // Truncation of a value outside the list (or of a NaN) must not index past it.
    const char* name = "";
    if (value > -1.0 && value < 2.0)
        name = kNames[static_cast<int32_t> (value)];

    copyStringTruncated (buffer, name, size, kStringCopyMode);
}
