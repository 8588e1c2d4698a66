#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace KXTest
{
/** A mouse event on c at `at` (c's own coordinates) with `button` held (noModifiers: none held,
    as when a button is let go). */
inline juce::MouseEvent clickOn (juce::Component& c, juce::ModifierKeys::Flags button, juce::Point<float> at)
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys (button), 0.0f, 0.0f, 0.0f,
                             0.0f, 0.0f, &c, &c, juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 1, false);
}

/** The user presses a button and lets it go (message thread): its click runs before this
    returns. */
inline void press (juce::Component& button)
{
    button.mouseDown (clickOn (button, juce::ModifierKeys::leftButtonModifier, { 5.0f, 5.0f }));
    button.mouseUp (clickOn (button, juce::ModifierKeys::noModifiers, { 5.0f, 5.0f }));
}
} // namespace KXTest
