#pragma once

#include "tests/widgets/base/RecordingController.h"
#include "widgets/base/KXWidget.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <string>

namespace KXTest
{
constexpr int kDriveId = 0x64726976; // 'driv'

/** A mouse event on c at pos, pressed at down, with modifiers and the button flags in mods. */
inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<int> pos, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier,
                                 juce::Point<int> down = { -1, -1 }, bool dragged = false, int clicks = 1)
{
    if (down.x < 0)
        down = pos;
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos.toFloat(), mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c,
                             juce::Time(), down.toFloat(), juce::Time(), clicks, dragged);
}

inline juce::ModifierKeys withButton (int modifierFlags)
{
    return juce::ModifierKeys (modifierFlags | juce::ModifierKeys::leftButtonModifier);
}

inline long countOf (const std::vector<std::string>& log, const std::string& line)
{
    return std::count (log.begin(), log.end(), line);
}

/** Sets the process-wide wheel policy for one test and puts the old one back. */
struct ScopedWheelPolicy
{
    int old;
    explicit ScopedWheelPolicy (int policy) : old (KXWidget::getDefaultWheelPolicy()) { KXWidget::setDefaultWheelPolicy (policy); }
    ~ScopedWheelPolicy() { KXWidget::setDefaultWheelPolicy (old); }
};

/** Pixel probe: the colour at (x, y) of an image. */
inline juce::Colour pixel (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y); }
} // namespace KXTest
