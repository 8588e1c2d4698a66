/*
 * Converts numbers to suffixed text and back. formatValue picks the suffix from the magnitude;
 * parseText turns commas into points, lets parseLeadingNumber read the number, then applies the
 * suffix characters.
 */
#include "widgets/controls/KXParameterTextTransformer.h"

#include <charconv>
#include <cmath>
#include <cstdio>

juce::String KXParameterTextTransformer::formatValue (double v, int decimals)
{
    // Developer output: a NaN reaching a readout is a bug upstream.
    if (std::isnan (v))
    {
        std::printf ("NaN\n");
        std::fflush (stdout);
    }

    const double a = std::abs (v);
    if (a >= 1.0e12)
        return juce::String (v, decimals);
    if (a >= 1.0e6)
        return juce::String (v / 1.0e6, decimals) + "M";
    if (a >= 1000.0)
        return juce::String (v / 1000.0, decimals) + "k";
    // Zero is caught here so that it does not reach the "u" range.
    if (a == 0.0 || a >= 0.001)
        return juce::String (v, decimals);
    if (a >= 1.0e-6)
        return juce::String (v * 1000.0, decimals) + "m";
    if (a > 0.0)
        return juce::String (v * 1.0e6, decimals) + "u";
    // Only NaN gets this far, since it fails every comparison above.
    return juce::String (v, decimals);
}

bool KXParameterTextTransformer::parseLeadingNumber (const juce::String& text, double& result)
{
    const std::string s = text.toStdString();
    size_t i = 0;
    while (i < s.size() && std::isspace (static_cast<unsigned char> (s[i])))
        ++i;
    bool negative = false;
    // The sign is consumed by hand because from_chars does not accept a leading "+".
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';

    // from_chars reads the C format whatever the locale; it also reads "inf" and "nan", which
    // are refused below with every other non-finite result.
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        return false;
    double v = 0.0;
    // Text after the number is not an error, so "12 dB" reads as 12.
    const auto [end, ec] = std::from_chars (s.data() + i, s.data() + s.size(), v, std::chars_format::general);
    if (ec != std::errc() || end == s.data() + i || ! std::isfinite (v))
        return false;
    result = negative ? -v : v;
    return true;
}

double KXParameterTextTransformer::parseText (const juce::String& text, bool& ok)
{
    const auto t = text.replace (",", ".");
    double value = 0.0;
    ok = parseLeadingNumber (t, value);
    if (! ok)
        return 0.0;

    // Every character is examined, not just the one after the number: "2 kHz" gives 2000, and a
    // repeated suffix counts again.
    for (int i = t.length(); --i >= 0;)
    {
        switch (t[i])
        {
            case 'K':
            case 'k': value *= 1000.0; break;
            case 'M': value *= 1.0e6; break;
            case 'm': value /= 1000.0; break;
            case 'u': value /= 1.0e6; break;
            default: break;
        }
    }

    // Scaling can overflow a number that parsed as finite, such as "1e308k".
    if (! std::isfinite (value))
    {
        ok = false;
        return 0.0;
    }
    return value;
}
