/*
  ==============================================================================

    SorvikSoundStudiosDIParameterSet: the DI product's parameter set.

  ==============================================================================
*/

#pragma once

#include "core/parameters/KXParameterSet.h"

namespace KX
{
/**
    The parameter set of each DI plug-in type: Master Bypass, Drive and Comp, then
    the built-in "AB Blend" and "OS Ratio" (None, 2x, 4x, 8x, 16x).

    The plug-in type builds the runtime table by setting its codes
    (setPluginFamilyCode, setPluginCode) before it asks for values.
*/
class SorvikSoundStudiosDIParameterSet : public KXParameterSet
{
public:
    /** The product's tables, with oversampling up to exponent 4. */
    SorvikSoundStudiosDIParameterSet();
    ~SorvikSoundStudiosDIParameterSet() override;

    /** The product's values (a SorvikSoundStudiosDIParameterValues) at 44100 Hz, owned by
        the caller. */
    IKXParameterValues* createParameterValues() override;

    /** The product answers true to the second, third and fourth options. */
    bool isSecondOption() override;
    bool isThirdOption() override;

    /** The values' starting sample rate. */
    static constexpr double kDefaultSampleRate = 44100.0;

    /** The largest oversampling exponent (factor 16). */
    static constexpr uint32_t kMaxOversamplingExponent = 4;
};
} // namespace KX
