/*
 * Binds the product's descriptor, name group and auxiliary tables to the shared parameter set, and
 * creates the values object that works on them.
 */
#include "dsp/product/SorvikSoundStudiosDIParameterSet.h"

#include "dsp/product/SorvikSoundStudiosDIParameterValues.h"
#include "dsp/product/SorvikSoundStudiosDIParameters.h"

#include <new>

namespace KX
{
SorvikSoundStudiosDIParameterSet::SorvikSoundStudiosDIParameterSet()
    : KXParameterSet (kSorvikSoundStudiosDIParameterDescriptors,
                      kNumSorvikSoundStudiosDIParameters,
                      kSorvikSoundStudiosDINameGroups,
                      1,
                      kSorvikSoundStudiosDIAuxEntries,
                      1,
                      0,
                      0)
{
    mMaxOversamplingExponent = kMaxOversamplingExponent;
    // The fourth option is set through a field, whereas the second and third are answered by
    // overrides.
    mFourthOption = true;
}

SorvikSoundStudiosDIParameterSet::~SorvikSoundStudiosDIParameterSet() = default;

IKXParameterValues* SorvikSoundStudiosDIParameterSet::createParameterValues()
{
    // Yields null instead of throwing when the object's memory cannot be allocated, so the caller
    // must check the result.
    return new (std::nothrow) SorvikSoundStudiosDIParameterValues (this, kDefaultSampleRate);
}

bool SorvikSoundStudiosDIParameterSet::isSecondOption()
{
    return true;
}

bool SorvikSoundStudiosDIParameterSet::isThirdOption()
{
    return true;
}
} // namespace KX
