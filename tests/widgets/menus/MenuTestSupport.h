#pragma once

#include "core/menu/KXNativePopupMenu.h"
#include "support/ComponentPictures.h"
#include "tests/widgets/controls/ControlTestSupport.h"

#include <string>
#include <vector>

namespace KXTest
{
/** Scripts the menus a test opens: records each menu as text ("id:text[ tick]", "--" for a
    separator, help texts in brackets) and answers with the next scripted id (0 when the
    script has run out). */
struct ScriptedMenus
{
    std::vector<int32_t> answers;
    std::vector<std::string> shown;
    std::vector<int32_t> currentIds;
    std::function<void()> whileOpen;

    KXNativePopupMenu::ScopedChooser chooser { [this] (const KXNativePopupMenu& menu, int32_t current) {
        std::string s;
        for (const auto& item : menu.getItems())
        {
            if (! s.empty())
                s += " ";
            if (item.separator)
            {
                s += "--";
                continue;
            }
            s += std::to_string (item.id) + ":" + item.text.toStdString();
            if (item.ticked)
                s += " tick";
            if (item.helpText.isNotEmpty())
                s += " [" + item.helpText.toStdString() + "]";
        }
        shown.push_back (s);
        currentIds.push_back (current);
        if (whileOpen)
            whileOpen();
        if (answers.empty())
            return 0;
        const int32_t id = answers.front();
        answers.erase (answers.begin());
        return id;
    } };
};

/** A mouse event on c at pos whose button has been held for heldMs. */
inline juce::MouseEvent heldMouseAt (juce::Component& c, juce::Point<int> pos, int heldMs,
                                     juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    const auto down = juce::Time (1'000'000);
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos.toFloat(), mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c,
                             down + juce::RelativeTime::milliseconds (heldMs), pos.toFloat(), down, 1, false);
}

/** Number of pixels for which pred holds. */
template <typename Pred>
int countPixels (const juce::Image& image, Pred pred)
{
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (pred (image.getPixelAt (x, y)))
                ++n;
    return n;
}
} // namespace KXTest
