#include "tools/kxhost/KXHostParameterText.h"

#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <cmath>
#include <cstdlib>

namespace
{
/** More steps than this are a number to describe by its range, not a list of choices. */
constexpr int kMaxListedChoices = 32;

/** Whether the parameter's values are described one by one rather than by the ends of a range. */
bool isChoice (juce::AudioProcessorParameter& parameter)
{
    const int steps = parameter.getNumSteps();
    return parameter.isDiscrete() && steps >= 2 && steps <= kMaxListedChoices;
}

/** The component of a VST 3 plug-in; nothing for any other plug-in. */
Steinberg::Vst::IComponent* componentOf (juce::AudioPluginInstance& plugin)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        Steinberg::Vst::IComponent* component = nullptr;
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
    } visitor;
    plugin.getExtensions (visitor);
    return visitor.component;
}

/** The number a text starts with and what follows it (a unit, say). */
struct LeadingNumber
{
    double value = 0.0;
    juce::String rest;
};

std::optional<LeadingNumber> leadingNumber (const juce::String& text)
{
    const std::string trimmed = text.trim().toStdString();
    char* end = nullptr;
    const double value = std::strtod (trimmed.c_str(), &end);
    if (end == nullptr || end == trimmed.c_str() || ! std::isfinite (value))
        return std::nullopt;
    return LeadingNumber { value, juce::String (juce::CharPointer_UTF8 (end)).trim() };
}

/** The factor of a prefix of a unit ("1k", "20 kHz", "5 ms"), or 0 for none known. */
double prefixFactor (juce::juce_wchar prefix)
{
    switch (prefix)
    {
        case 'k':
        case 'K': return 1.0e3;
        case 'M': return 1.0e6;
        case 'm': return 1.0e-3;
        case 'u':
        case 0xb5: return 1.0e-6;
        default: return 0.0;
    }
}

/** Whether a text the plug-in read as an end of the range (normalised 0 or 1) is a number past
    that end in the plug-in's own terms: a number with no unit, with the unit of the ends' texts,
    or with a prefix to either. A text that is no such number cannot be told and counts as in
    range. */
bool isPastEnd (juce::AudioProcessorParameter& parameter, const juce::String& text, double normalised)
{
    const auto given = leadingNumber (text);
    const auto end = leadingNumber (parameter.getText (static_cast<float> (normalised), 128));
    const auto other = leadingNumber (parameter.getText (normalised == 0.0 ? 1.0f : 0.0f, 128));
    if (! given || ! end || ! other)
        return false;

    const juce::String label = parameter.getLabel().trim();
    const auto isUnit = [&] (const juce::String& rest) {
        return rest.isEmpty() || rest.equalsIgnoreCase (end->rest) || rest.equalsIgnoreCase (label);
    };
    double number = given->value;
    if (! isUnit (given->rest))
    {
        const double factor = prefixFactor (given->rest[0]);
        if (factor == 0.0 || ! isUnit (given->rest.substring (1).trim()))
            return false;
        number *= factor;
    }
    return end->value >= other->value ? number > end->value : number < end->value;
}

/** Whether the plug-in shows a normalised value as the text given: the same text (its unit may
    be left out), or the same number with no unit or the plug-in's. */
bool showsAs (juce::AudioProcessorParameter& parameter, double normalised, const juce::String& text)
{
    const juce::String given = text.trim();
    const juce::String shown = parameter.getText (static_cast<float> (normalised), 128).trim();
    if (given == shown || given == KXHostParameterText::textWithUnit (parameter, static_cast<float> (normalised)))
        return true;
    const auto number = leadingNumber (given);
    const auto shownNumber = leadingNumber (shown);
    return number && shownNumber && number->value == shownNumber->value
           && (number->rest.isEmpty() || number->rest == shownNumber->rest || number->rest == parameter.getLabel().trim());
}

/** The plug-in's own reading through its edit controller (getParamValueByString). */
std::optional<double> readByController (Steinberg::Vst::IEditController& controller, Steinberg::Vst::ParamID id,
                                        const juce::String& text)
{
    // A text longer than the SDK's string would reach the plug-in cut short.
    Steinberg::Vst::String128 buffer {};
    if (text.copyToUTF16 (nullptr, 0) > sizeof (buffer))
        return std::nullopt;
    text.copyToUTF16 (reinterpret_cast<juce::CharPointer_UTF16::CharType*> (buffer), sizeof (buffer));

    Steinberg::Vst::ParamValue value = 0.0;
    if (controller.getParamValueByString (id, buffer, value) != Steinberg::kResultOk || ! std::isfinite (value)
        || value < 0.0 || value > 1.0)
        return std::nullopt;
    return value;
}

/** The plug-in's reading through JUCE, for a controller out of reach. JUCE answers with the
    plug-in's reading or, when the plug-in refuses the text, with its own reading of the text as
    a normalised number. An answer unlike JUCE's own reading is the plug-in's; one like it counts
    only when the plug-in shows that value as the text given. */
std::optional<double> readThroughJuce (juce::AudioProcessorParameter& parameter, const juce::String& text)
{
    const float answer = parameter.getValueForText (text);
    // JUCE 7.0.5's AudioPluginInstance::Parameter::getValueForText for a parameter that is no
    // boolean, as no VST 3 parameter is in JUCE's hosting.
    const float jucesOwn = text.retainCharacters ("-0123456789.").getFloatValue();
    if (! std::isfinite (answer) || answer < 0.0f || answer > 1.0f)
        return std::nullopt;
    if (answer != jucesOwn || showsAs (parameter, answer, text))
        return answer;
    return std::nullopt;
}
} // namespace

KXHostParameterText::KXHostParameterText (juce::AudioPluginInstance& plugin) : mPlugin (plugin) {}

KXHostParameterText::Result KXHostParameterText::read (juce::AudioProcessorParameter& parameter, const juce::String& text) const
{
    Steinberg::Vst::IComponent* const component = componentOf (mPlugin);
    if (component == nullptr)
        return { Outcome::unreadable };

    // A single-component plug-in is its controller too, the one JUCE's hosting talks to; a
    // separate controller is JUCE's alone.
    const Steinberg::FUnknownPtr<Steinberg::Vst::IEditController> controller (component);
    const auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&parameter);
    const juce::String id = hosted != nullptr ? hosted->getParameterID() : juce::String();
    const auto value = controller != nullptr && id.isNotEmpty() && id.containsOnly ("0123456789")
                           ? readByController (*controller, static_cast<Steinberg::Vst::ParamID> (id.getLargeIntValue()), text)
                           : readThroughJuce (parameter, text);
    if (! value)
        return { Outcome::refused };
    if ((*value == 0.0 || *value == 1.0) && isPastEnd (parameter, text, *value))
        return { Outcome::outOfRange };
    return { Outcome::read, static_cast<float> (*value) };
}

juce::String KXHostParameterText::textWithUnit (juce::AudioProcessorParameter& parameter, float value)
{
    juce::String text = parameter.getText (value, 128).trim();
    const juce::String label = parameter.getLabel().trim();
    if (label.isNotEmpty() && ! text.endsWith (label))
        text << " " << label;
    return text;
}

std::vector<KXHostParameterText::ListedValue> KXHostParameterText::listedValues (juce::AudioProcessorParameter& parameter)
{
    std::vector<ListedValue> listed;
    if (isChoice (parameter))
    {
        const int steps = parameter.getNumSteps();
        for (int i = 0; i < steps; ++i)
        {
            const float value = static_cast<float> (i) / static_cast<float> (steps - 1);
            listed.push_back ({ textWithUnit (parameter, value), value });
        }
        return listed;
    }
    for (const float end : { 0.0f, 1.0f })
        listed.push_back ({ textWithUnit (parameter, end), end });
    return listed;
}

juce::String KXHostParameterText::describeValues (juce::AudioProcessorParameter& parameter)
{
    juce::StringArray texts;
    for (const auto& listed : listedValues (parameter))
        texts.add (listed.text);
    return texts.joinIntoString (isChoice (parameter) ? ", " : " to ");
}
