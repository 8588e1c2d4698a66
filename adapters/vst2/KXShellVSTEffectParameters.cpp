// The VST2 effect's parameter conversions and texts, and the host extensions for them.
#include "adapters/vst2/KXShellVSTEffectBase.h"

#include "adapters/common/KXParameterValueText.h"
#include "adapters/vst2/KXVST2Text.h"
#include "core/model/IQRAPlugIn.h"

#include <cstdio>
#include <string>

namespace
{
constexpr VstIntPtr kCockosAnswer = 0xBEEF;

// The Cockos host extension selectors answered by vendorSpecific.
constexpr VstInt32 kVendorFormatDisplay = 7;
constexpr VstInt32 kVendorIsStepped = 8;
constexpr VstInt32 kVendorParseText = 27;

const char* const kNoPlugIn = "<no-plugin>";

// A VST2 host gives a value text 8 bytes.
// VST2 hosts have always been shown two decimals of a parameter without value names, in at
// most 7 bytes: projects and automation lanes read those texts back.
const KX::KXValueTextRules kValueTextRules { KXVST2::kVstMaxParamStrLen, "<out-of-range>", "%.2f", 7 };
} // namespace

float KXShellVSTEffectBase::normalizedToParameterValue (VstInt32 index, float normalized)
{
    if (mPlugIn == nullptr)
        return 0.0f;
    return static_cast<float> (mPlugIn->normalizedToParameterValue (index, normalized));
}

float KXShellVSTEffectBase::parameterValueToNormalized (VstInt32 index, float value)
{
    if (mPlugIn == nullptr)
        return 0.0f;
    return static_cast<float> (mPlugIn->parameterValueToNormalized (index, value));
}

VstInt32 KXShellVSTEffectBase::mapParameterIndex (uint32_t parameterId)
{
    if (mUsesDirectIndices)
        return static_cast<VstInt32> (parameterId);
    if (mPlugIn == nullptr)
        return -1;
    return mPlugIn->findParameterIndex (toParameterId (parameterId));
}

uint32_t KXShellVSTEffectBase::toParameterId (uint32_t parameterId)
{
    return parameterId;
}

bool KXShellVSTEffectBase::beginParameterEdit (uint32_t parameterId)
{
    const VstInt32 index = mapParameterIndex (parameterId);
    if (! isParameterIndex (index))
        return false;
    mEdits.post ({ KXHostEditQueue::Kind::Begin, index, 0.0 });
    return true;
}

bool KXShellVSTEffectBase::endParameterEdit (uint32_t parameterId)
{
    const VstInt32 index = mapParameterIndex (parameterId);
    if (! isParameterIndex (index))
        return false;
    mEdits.post ({ KXHostEditQueue::Kind::End, index, 0.0 });
    return true;
}

void KXShellVSTEffectBase::tellHostOfEdits()
{
    // A gesture's begin and end wait with its values: a host with a lane in Touch takes a value
    // as part of the gesture only between the two. A host reads getParameter when it hears of a
    // value: of a drag's values that waited together only the one getParameter still answers is
    // told (as for every value told, bit for bit), the later ones having replaced the others.
    mEdits.drain ([this] (const KXHostEditQueue::Edit& edit) {
        switch (edit.kind)
        {
            case KXHostEditQueue::Kind::Begin: beginEdit (edit.index); break;
            case KXHostEditQueue::Kind::Value:
                // Posted as the float the host hears: the comparison is bit for bit.
                if (getParameter (edit.index) == edit.value)
                    automateHost (edit.index, static_cast<float> (edit.value));
                break;
            case KXHostEditQueue::Kind::End: endEdit (edit.index); break;
        }
    });
}

void KXShellVSTEffectBase::getProgramName (char* name)
{
    char text[32];
    std::snprintf (text, sizeof (text), "Program %d", static_cast<int> (getProgram()));
    KX::copyVST2Text (name, text, KXVST2::kVstMaxProgNameLen);
}

void KXShellVSTEffectBase::setProgramName (const char*) {}

void KXShellVSTEffectBase::getParameterLabel (VstInt32 index, char* label)
{
    if (mPlugIn == nullptr)
    {
        KX::copyVST2Text (label, kNoPlugIn, KXVST2::kVstMaxParamStrLen);
        return;
    }

    char unit[KXVST2::kVstMaxParamStrLen + 1] = {};
    mPlugIn->copyParameterUnit (index, unit, KXVST2::kVstMaxParamStrLen);
    KX::copyVST2Text (label, unit, KXVST2::kVstMaxParamStrLen);
}

void KXShellVSTEffectBase::getParameterDisplay (VstInt32 index, char* text)
{
    formatParameterDisplay (index, getParameter (index), text);
}

void KXShellVSTEffectBase::getParameterName (VstInt32 index, char* text)
{
    const char* name = mPlugIn != nullptr ? mPlugIn->getParameterName (index) : kNoPlugIn;
    const std::string shortName = KX::shortenParameterName (name != nullptr ? name : "");
    KX::copyVST2Text (text, shortName.c_str(), KXVST2::kVstMaxParamStrLen);
}

bool KXShellVSTEffectBase::canParameterBeAutomated (VstInt32 index)
{
    return mPlugIn != nullptr && mPlugIn->isParameterAutomatable (index);
}

bool KXShellVSTEffectBase::string2parameter (VstInt32 index, const char* text)
{
    float normalized = 0.0f;
    if (parseParameterText (index, text, normalized))
        setParameter (index, normalized);
    return true;
}

bool KXShellVSTEffectBase::getParameterProperties (VstInt32 index, KXVST2::VstParameterProperties* properties)
{
    if (mPlugIn == nullptr || properties == nullptr)
        return false;

    properties->flags = 0;
    char label[KXVST2::kVstMaxLabelLen + 1] = {};
    mPlugIn->copyParameterName (index, label, KXVST2::kVstMaxLabelLen);
    KX::copyVST2Text (properties->label, label, sizeof (properties->label));
    properties->flags |= KXVST2::kVstParameterCanRamp;
    return true;
}

void KXShellVSTEffectBase::formatParameterDisplay (VstInt32 index, float normalized, char* text)
{
    if (text == nullptr)
        return;

    if (mPlugIn == nullptr)
    {
        KX::copyVST2Text (text, kNoPlugIn, KXVST2::kVstMaxParamStrLen);
        return;
    }

    const float plain = normalizedToParameterValue (index, normalized);
    const std::string shown = KX::formatParameterValueText (*mPlugIn, index, plain, kValueTextRules);
    KX::copyVST2Text (text, shown.c_str(), KXVST2::kVstMaxParamStrLen);
}

bool KXShellVSTEffectBase::parseParameterText (VstInt32 index, const char* text, float& normalized)
{
    if (text == nullptr || mPlugIn == nullptr)
        return false;

    const auto plain = KX::parseParameterValueText (*mPlugIn, index, text, kValueTextRules);
    if (! plain.has_value())
        return false;

    normalized = parameterValueToNormalized (index, static_cast<float> (*plain));
    return true;
}

VstIntPtr KXShellVSTEffectBase::vendorSpecific (VstInt32 selector, VstIntPtr value, void* ptr, float opt)
{
    const auto index = static_cast<VstInt32> (value);

    if (selector == kVendorFormatDisplay && ptr != nullptr)
    {
        formatParameterDisplay (index, opt, static_cast<char*> (ptr));
        return kCockosAnswer;
    }

    if (selector == kVendorIsStepped && mPlugIn != nullptr)
        return mPlugIn->getParameterTaper (index) == 2 ? kCockosAnswer : 0;

    if (selector == kVendorParseText && ptr != nullptr)
    {
        auto* text = static_cast<char*> (ptr);
        float normalized = 0.0f;
        parseParameterText (index, text, normalized);

        char number[64];
        std::snprintf (number, sizeof (number), "%f", static_cast<double> (normalized));
        KX::copyVST2Text (text, number, KXVST2::kVstMaxParamStrLen);
        return kCockosAnswer;
    }

    return 0;
}
