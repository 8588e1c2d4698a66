/*
 * Rounds values to a display step and recognises typed minus infinity.
 */
#include "widgets/controls/KXValueText.h"

#include <cmath>

double KXValueText::roundToResolution (double v, double resolution)
{
    // Written as a negated comparison so that NaN is caught too.
    if (! (resolution > 0.0) || ! std::isfinite (resolution))
        return v;
    // 0.4 at resolution 0.25 gives 0.5.
    return std::round (v / resolution) * resolution;
}

bool KXValueText::isMinusInfinity (const juce::String& text)
{
    const bool infinite = text.containsIgnoreCase ("inf") || text.contains (juce::CharPointer_UTF8 ("\xe2\x88\x9e"));
    return infinite && text.containsChar ('-');
}
