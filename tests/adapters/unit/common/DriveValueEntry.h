#pragma once

namespace juce
{
class String;
}
class KXShell_ViewComponent;

/** The value entry of the product's Drive knob in a format's editor, as a user leaves it: opened
    (a Ctrl+click) with text typed and no Enter. Declared apart from the widget headers, which do
    not survive the X11 headers that window tests include. Message thread only. */
namespace KXTest::DriveValueEntry
{
/** Opens the entry in the view's panel and types text into it; false when the panel has no
    Drive knob or the entry did not open. */
bool openAndType (KXShell_ViewComponent& view, const juce::String& text);

/** Whether a value entry is open in the window that holds the view, or still modal anywhere. */
bool isOpen (KXShell_ViewComponent& view);
} // namespace KXTest::DriveValueEntry
