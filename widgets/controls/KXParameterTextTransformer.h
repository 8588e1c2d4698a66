#pragma once

#include <juce_core/juce_core.h>

/**
    Turns parameter values into text and typed text into values, with engineering suffixes
    (u, m, k, M). Every value control and readout owns one; subclasses replace the two operations
    (the generic editor's dB texts, for instance).

    Neither operation depends on the process locale: a host may run with a comma as its decimal
    separator, but our texts always use a point and typed commas are read as points.
*/
class KXParameterTextTransformer
{
public:
    virtual ~KXParameterTextTransformer() = default;

    /** The value with `decimals` decimals, scaled into the suffix range of its magnitude:
        "M" from 10^6, "k" from 1000, none from 0.001 (and for 0), "m" from 10^-6, "u" below;
        from 10^12 up the number is written as it is. */
    virtual juce::String formatValue (double value, int decimals);

    /** The leading number of the text (a comma counts as a decimal point), scaled by every
        suffix character in the text: "k"/"K" x 1000, "M" x 10^6, "m" / 1000, "u" / 10^6.
        ok is false, and the result 0, when the text has no leading number or the result is not
        finite: callers then leave the value alone. */
    virtual double parseText (const juce::String& text, bool& ok);

    /** The leading number of a text in the C locale's format, whitespace skipped, a "+" or "-"
        sign allowed; false when there is none or it is not finite. */
    static bool parseLeadingNumber (const juce::String& text, double& result);
};
