/*
 * Translates one parameter of a plug-in instance into the SDK's ParameterInfo, passing its texts
 * through a UTF-8 to UTF-16 copier that other code can call too.
 */
#include "adapters/vst3/KXVstParameter.h"

#include "core/model/IQRAPlugIn.h"

#include <juce_core/juce_core.h>

#include <cmath>

void kxCopyUTF8ToUTF16 (const char* text, Steinberg::Vst::TChar* destination, int32_t capacity)
{
    if (destination == nullptr || capacity < 1)
        return;

    // JUCE cuts at whole characters, so a surrogate pair is never split.
    static_assert (sizeof (Steinberg::Vst::TChar) == sizeof (juce::CharPointer_UTF16::CharType));
    // copyToUTF16 takes its limit in bytes, terminator included, so 128 units become 256 bytes. A
    // null text is written as an empty string.
    juce::String::fromUTF8 (text != nullptr ? text : "")
        .copyToUTF16 (reinterpret_cast<juce::CharPointer_UTF16::CharType*> (destination),
                      static_cast<size_t> (capacity) * sizeof (Steinberg::Vst::TChar));
}

KXVstParameter::KXVstParameter (IQRAPlugIn* plugIn, uint32_t index, bool hostIdsAreIndices)
    : mPlugIn (plugIn),
      mIndex (index),
      mParameterId (plugIn->getParameterId (static_cast<int32_t> (index))),
      mHostIdsAreIndices (hostIdsAreIndices)
{
    const auto i = static_cast<int32_t> (index);

    info.id = mHostIdsAreIndices ? mIndex : mParameterId;
    kxCopyUTF8ToUTF16 (plugIn->getParameterName (i), info.title, 128);

    char shortName[5] = {};
    plugIn->copyParameterName (i, shortName, 5);
    kxCopyUTF8ToUTF16 (shortName, info.shortTitle, 128);
    info.units[0] = 0;

    info.stepCount = 0;
    if (plugIn->getParameterTaper (i) == kKXTaperStepped)
    {
        // A stepped range of 0 to 3 gives a step count of 3, which means four values. The bounds
        // are checked before the cast because converting a NaN or an out-of-range double to an
        // integer is undefined; such a range keeps 0, which VST 3 reads as continuous.
        const double steps = plugIn->getParameterMax (i) - plugIn->getParameterMin (i);
        if (std::isfinite (steps) && steps > 0.0 && steps < 2147483647.0)
            info.stepCount = static_cast<Steinberg::int32> (steps);
    }

    info.defaultNormalizedValue = plugIn->parameterValueToNormalized (i, plugIn->getParameterDefault (i));
    info.unitId = Steinberg::Vst::kRootUnitId;

    info.flags = 0;
    if (plugIn->isParameterAutomatable (i))
        info.flags |= Steinberg::Vst::ParameterInfo::kCanAutomate;
    if (plugIn->getParameterValueNames (i) != nullptr)
        info.flags |= Steinberg::Vst::ParameterInfo::kIsList;
    if (plugIn->isParameterHidden (i))
        info.flags |= Steinberg::Vst::ParameterInfo::kIsHidden;
    // Tests the plug-in's own id, not info.id, so bypass is still found when the host's ids are
    // indices.
    if (mParameterId == kBypassParameterId)
        info.flags |= Steinberg::Vst::ParameterInfo::kIsBypass;

    valueNormalized = info.defaultNormalizedValue;
}
