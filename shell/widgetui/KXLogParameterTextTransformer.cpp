#include "shell/widgetui/KXLogParameterTextTransformer.h"

#include <cmath>

juce::String KXLogParameterTextTransformer::formatValue (double value, int decimals)
{
    // log10 of zero or less is -inf or NaN, and the base would print the number's own text.
    if (! (value > 0.0))
        return "-inf";
    return KXParameterTextTransformer::formatValue (20.0 * std::log10 (value), decimals);
}

double KXLogParameterTextTransformer::parseText (const juce::String& text, bool& ok)
{
    const double decibels = KXParameterTextTransformer::parseText (text, ok);
    if (! ok)
        return 0.0;
    const double value = std::pow (10.0, decibels / 20.0);
    ok = std::isfinite (value);
    return ok ? value : 0.0;
}
