#pragma once

#include <juce_graphics/juce_graphics.h>

/** Drawing pieces shared by the pictures: one light from the upper left, one typeface, soft
    shadows. */
namespace KXArtworkDrawing
{
/** The artwork's typeface at a height, bold or plain, with extra letter spacing. */
juce::Font makeFont (float height, bool bold, float letterSpacing = 0.0f);

/** A soft shadow of a shape, cast down and to the right by the light. */
void drawShadow (juce::Graphics& g, const juce::Path& shape, float radius, juce::Point<float> offset, float alpha);

/** A cross-head screw of radius r, its slots turned by angle (radians). */
void drawScrew (juce::Graphics& g, juce::Point<float> centre, float r, float angle);

/** Fine grain of a powder coat or a cast surface: count tiny dots, half lighter, half darker,
    placed by a fixed seed so every build draws the same picture. */
void drawGrain (juce::Graphics& g, juce::Rectangle<float> area, int seed, int count, float alpha);

/** A filled shape lit from the upper left: base brightened at the top left, darkened at the
    bottom right, by `depth`. */
void fillLit (juce::Graphics& g, const juce::Path& shape, juce::Colour base, float depth);

/** Text with a faint shadow, as printed on a panel. */
void drawPrinted (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                  const juce::Font& font, juce::Colour colour, juce::Justification justification);
} // namespace KXArtworkDrawing
