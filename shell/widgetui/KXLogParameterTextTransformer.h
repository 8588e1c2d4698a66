#pragma once

#include "widgets/controls/KXParameterTextTransformer.h"

/** The generic editor's texts of a logarithmic parameter: linear values shown and typed in dB
    (20 log10). A value of zero or below has no level and reads "-inf". */
class KXLogParameterTextTransformer : public KXParameterTextTransformer
{
public:
    juce::String formatValue (double value, int decimals) override;
    double parseText (const juce::String& text, bool& ok) override;
};
