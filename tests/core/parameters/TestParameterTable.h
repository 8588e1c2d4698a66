#pragma once

// A small product table for the parameter tests: a bypass switch, a linear gain, a
// logarithmic frequency, a 1000-log mix, a power curve and a list whose names run out before
// its range does.

#include "core/parameters/KXParameterFormatters.h"
#include "core/parameters/KXParameterSet.h"
#include "core/support/KXCodes.h"

#include <limits>

namespace KXTest
{
inline constexpr double kInf = std::numeric_limits<double>::infinity();
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

inline constexpr uint32_t kBypassId = KXFourCC ("mbyp");
inline constexpr uint32_t kGainId = KXFourCC ("gain");
inline constexpr uint32_t kFreqId = KXFourCC ("freq");
inline constexpr uint32_t kMixId = KXFourCC ("mix ");
inline constexpr uint32_t kCurveId = KXFourCC ("curv");
inline constexpr uint32_t kModeId = KXFourCC ("mode");
inline constexpr uint32_t kBlendId = KXFourCC ("abBl");
inline constexpr uint32_t kOversamplingId = KXFourCC ("sOSe");

enum Index
{
    kBypass = 0,
    kGain,
    kFreq,
    kMix,
    kCurve,
    kMode,
    kNumProductRows,
    kBlend = kNumProductRows,
    kOversampling,
};

inline const char* const kBypassNames[] = { "Off", "On", nullptr };
inline const char* const kModeNames[] = { "Clean", "Warm", nullptr }; // range 0..3, two names

inline const char* const kBandMembers[] = { "Low", "High" };
inline const char* const kEmptyMember[] = { "" };

// Group 0 is the plain one; group 1 names prefix and member; group 2 only a prefix.
inline const KXParameterNameGroup kNameGroups[] = {
    { "", 1, kEmptyMember },
    { "Band", 2, kBandMembers },
    { "Out", 1, kEmptyMember },
};

// clang-format off
inline const KXParameterDescriptor kRows[] = {
    // name, names, unit, formatter, unit formatter, min, max, default, taper, step, scale, id, group, member, aux, automatable, unit type, parser, extra, hidden
    { "Bypass", kBypassNames, "",   nullptr,             nullptr,                     0.0,  1.0,     0.0,    kKXTaperStepped,         1.0,  1.0, kBypassId, 0, 0, 0, true,  0, nullptr,            0.0, false },
    { "Gain",   nullptr,      "dB", kxFormatEngineering, kxFormatEngineeringWithUnit, -24.0, 24.0,   0.0,    kKXTaperLinear,          0.01, 1.0, kGainId,   1, 0, 0, true,  0, kxParseEngineering, 0.0, false },
    { "Freq",   nullptr,      "Hz", nullptr,             kxFormatEngineeringWithUnit, 20.0, 20000.0, 1000.0, kKXTaperLogarithmic,     0.01, 1.0, kFreqId,   2, 0, 0, true,  0, nullptr,            0.0, false },
    { "Mix",    nullptr,      "%",  nullptr,             nullptr,                     0.0,  1.0,     1.0,    kKXTaperLogarithmic1000, 0.01, 1.0, kMixId,    0, 0, 0, true,  0, nullptr,            0.0, false },
    { "Curve",  nullptr,      "",   nullptr,             nullptr,                     0.0,  10.0,    2.0,    kKXTaperPower,           0.01, 1.0, kCurveId,  0, 0, 0, false, 0, nullptr,            0.0, true  },
    { "Mode",   kModeNames,   "",   nullptr,             nullptr,                     0.0,  3.0,     0.0,    kKXTaperStepped,         1.0,  1.0, kModeId,   0, 0, 0, true,  0, nullptr,            0.0, false },
};
// clang-format on

inline const KXParameterSetAuxEntry kAuxEntries[] = {
    { "Side Input", KXFourCC ("sin "), { 1, 2, 3, 4 } },
};

inline constexpr uint32_t kFamilyCode = KXFourCC ("Tfam");
inline constexpr uint32_t kPluginCode = KXFourCC ("Tplg");

/** The test product's set: the rows above with a chosen oversampling maximum, built the way a
    plug-in type builds it. */
class TestParameterSet : public KX::KXParameterSet
{
public:
    explicit TestParameterSet (uint32_t maxOversamplingExponent = 4,
                               const KXParameterDescriptor* rows = kRows,
                               int32_t numRows = kNumProductRows)
        : KXParameterSet (rows, numRows, kNameGroups, 3, kAuxEntries, 1, 0, 0)
    {
        mMaxOversamplingExponent = maxOversamplingExponent;
        setPluginFamilyCode (kFamilyCode);
        setPluginCode (kPluginCode);
    }
};
} // namespace KXTest
