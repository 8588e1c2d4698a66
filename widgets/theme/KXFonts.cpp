#include "widgets/theme/KXFonts.h"

juce::String KXFonts::resolveTypefaceName (const juce::String& designName)
{
    // Both design faces are geometric or grotesque sans-serifs; DejaVu Sans is the only
    // sans-serif the setup installs.
    juce::ignoreUnused (designName);
    return kSansSerif;
}

juce::Font KXFonts::makeFont (const juce::String& designName, float height, int styleFlags)
{
    return juce::Font (resolveTypefaceName (designName), height, styleFlags);
}
