#pragma once

#include <juce_core/juce_core.h>

/** Small steps the value controls and readouts share when they turn values into text and back. */
namespace KXValueText
{
/** v rounded to the nearest multiple of resolution; v itself when the resolution is not a
    positive finite number (no division by zero). */
double roundToResolution (double v, double resolution);

/** The text asks for minus infinity: it holds "inf" (any case) or "∞", and a minus sign. */
bool isMinusInfinity (const juce::String& text);
} // namespace KXValueText
