#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>
#include <vector>

/** Parameter values given to kxhost as text, read by the hosted plug-in itself.

    JUCE's hosting answers a text that the plug-in refuses with its own reading of the text as a
    normalised number ("1x" becomes 1.0, "abc" 0.0), so a text goes to the plug-in's own reader
    instead: the VST 3 edit controller's getParamValueByString, asked directly when the component
    is the controller. A separate controller is JUCE's alone; then JUCE's answer counts as the
    plug-in's where it differs from JUCE's own reading of the text, or where the plug-in shows the
    value as the text given. A plug-in that reads a number beyond the parameter's range as the end
    of the range is caught too: a value read at either end must be no number past that end. A
    VST 2 plug-in reads no texts here (JUCE's VST 2 hosting asks it for none); its values are
    given normalised ("@0.5").

    Used on the message thread, like the plug-in it reads for; it must not outlive the plug-in.
*/
class KXHostParameterText
{
public:
    explicit KXHostParameterText (juce::AudioPluginInstance& plugin);

    /** What became of a text. */
    enum class Outcome
    {
        read,       ///< the plug-in read it as value
        refused,    ///< the plug-in does not read it
        outOfRange, ///< a number beyond the parameter's range, which the plug-in would pin to the end
        unreadable  ///< the plug-in cannot be asked to read texts
    };

    struct Result
    {
        Outcome outcome = Outcome::refused;
        float value = 0.0f; ///< normalised, for Outcome::read
    };

    /** The normalised value of a text as the plug-in reads it for the parameter. */
    Result read (juce::AudioProcessorParameter& parameter, const juce::String& text) const;

    /** A value describeValues names: the plug-in's text of it with the parameter's unit, and the
        normalised value it shows. */
    struct ListedValue
    {
        juce::String text;
        float value = 0.0f;
    };

    /** The values describeValues names, in its order: each one of a choice, the two ends of a
        number. */
    static std::vector<ListedValue> listedValues (juce::AudioProcessorParameter& parameter);

    /** The values the parameter takes, in the plug-in's own texts: each one for a choice
        ("None, 2x, 4x, 8x, 16x"), the two ends with the unit for a number ("-24 dB to +24 dB"). */
    static juce::String describeValues (juce::AudioProcessorParameter& parameter);

    /** The plug-in's text of a normalised value with the parameter's unit, once. */
    static juce::String textWithUnit (juce::AudioProcessorParameter& parameter, float value);

private:
    juce::AudioPluginInstance& mPlugin;
};
