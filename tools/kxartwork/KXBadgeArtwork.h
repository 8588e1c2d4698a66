#pragma once

#include <juce_graphics/juce_graphics.h>

/** Small pictures of the editor: the framework's and the studio's logos, the square graphic
    buttons and the help switch. All on a transparent ground. */

/** The framework's mark alone (no lettering), light for dark grounds, size x size. */
juce::Image drawFrameworkMark (int size);

/** The studio's wide logo, light on transparent, width x height. */
juce::Image drawStudioLogo (int width, int height);

/** A square push button, size x size: off, pressed, or lit in a colour (a lamp behind the cap). */
enum class KXButtonLook { off, pressed, lit };
juce::Image drawSquareButton (int size, KXButtonLook look, juce::Colour lamp);

/** The help switch: a question mark in a ring, lit when on. */
juce::Image drawHelpButton (int size, bool on);
