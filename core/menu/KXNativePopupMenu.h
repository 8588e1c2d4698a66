#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <vector>

/**
    A popup menu built as a plain list of items and shown as the system's popup menu, placed so
    that the current item sits under the mouse pointer; show returns the chosen item's id.

    Separators are only marked as wanted: the next item added brings one when the menu already
    has items, so separators never lead or trail a menu and repeated marks give one line.
    Sub-menus are not owned; the caller keeps them alive while the menu is shown.

    Message thread only.
*/
class KXNativePopupMenu
{
public:
    struct Item
    {
        /** Returned when the item is chosen; -1 for a sub-menu entry; none for a separator. */
        int32_t id = 0;
        juce::String text;
        juce::String helpText;
        bool enabled = true;
        bool ticked = false;
        bool separator = false;
        KXNativePopupMenu* subMenu = nullptr;
    };

    /** owner: the component whose window the menu belongs to (null allowed: show gives 0). */
    explicit KXNativePopupMenu (juce::Component* owner);
    ~KXNativePopupMenu();

    void addItem (int32_t id, const juce::String& text, bool enabled, bool ticked);
    void addSeparator();
    void addSubMenu (const juce::String& text, KXNativePopupMenu* subMenu, bool enabled, bool ticked);

    /** Replaces the help text of the last item; nothing without items. */
    void setLastItemHelpText (const juce::String& text);

    /** Removes every item; a pending separator stays pending. */
    void clear();

    const std::vector<Item>& getItems() const { return mItems; }

    /** Shows the menu (modal) and returns the chosen id; 0 when it is dismissed, a greyed item
        or a sub-menu entry is picked, or the owner is not on screen. */
    int32_t show (int32_t currentId);

    /** The system menu built from the items, sub-menus included. */
    juce::PopupMenu createNativeMenu() const;

    /** Position of the first item with the id; 0 when none has it. */
    int indexOfId (int32_t id) const;

    /** Top of a menu with rows of rowHeight whose row index has its middle at mouseY. */
    static int menuTopFor (int mouseY, int rowHeight, int index);

    /** Height of one row. */
    static constexpr int kRowHeight = 20;

private:
    void appendWithPendingSeparator (Item item);

    std::vector<Item> mItems;
    bool mPendingSeparator = false;
    juce::Component::SafePointer<juce::Component> mOwner;

    JUCE_DECLARE_NON_COPYABLE (KXNativePopupMenu)
};
