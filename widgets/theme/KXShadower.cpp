/*
 * Fades a strip across its shorter side, with mEdge choosing which end of the fade is dark.
 */
#include "widgets/theme/KXShadower.h"

KXShadower::KXShadower (int edge) : mEdge (edge)
{
    setAlwaysOnTop (true);
    setBufferedToImage (true);
    setInterceptsMouseClicks (false, false);
}

void KXShadower::paint (juce::Graphics& g)
{
    const auto r = getLocalBounds().toFloat();
    juce::Point<float> start, end;
    // A square takes the other branch, so 20 x 20 fades vertically, just as 200 x 8 does.
    if (r.getWidth() < r.getHeight())
    {
        start = { r.getX(), r.getY() };
        end = { r.getRight(), r.getY() };
    }
    else
    {
        start = { r.getX(), r.getY() };
        end = { r.getX(), r.getBottom() };
    }
    if (mEdge != 0)
        std::swap (start, end);

    g.setGradientFill (juce::ColourGradient (juce::Colour::fromFloatRGBA (0.0f, 0.0f, 0.0f, 0.4f), start,
                                             juce::Colour::fromFloatRGBA (0.0f, 0.0f, 0.0f, 0.0f), end, false));
    g.fillAll();
}
