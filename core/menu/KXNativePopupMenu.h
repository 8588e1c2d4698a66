#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <vector>

/**
    A popup menu built as a plain list of items and shown as the system's popup menu, placed so
    that the current item sits under the mouse pointer and the menu is centred on it
    horizontally; show returns the chosen item's id.

    Separators are only marked as wanted: the next item added brings one when the menu already
    has items, so separators never lead or trail a menu and repeated marks give one line.
    Sub-menus are not owned; the caller keeps them alive while the menu is shown.

    The menu runs JUCE's modal loop (the build permits modal loops): show returns only after
    the user's choice, and any event handler may run meanwhile. Callers therefore re-check the
    component they act for through a SafePointer before touching it afterwards.

    Message thread only.
*/
class KXNativePopupMenu
{
public:
    /** Makes the choice in place of the user; installed process-wide, so that tests can script
        menus without a window. */
    class Chooser
    {
    public:
        virtual ~Chooser() = default;

        /** The id picked from menu, shown at currentId; 0 dismisses it. */
        virtual int32_t choose (const KXNativePopupMenu& menu, int32_t currentId) = 0;
    };

    /** A chooser calling a function, installed for its lifetime (the previous one comes back). */
    class ScopedChooser : public Chooser
    {
    public:
        using Function = std::function<int32_t (const KXNativePopupMenu&, int32_t currentId)>;
        explicit ScopedChooser (Function function);
        ~ScopedChooser() override;
        int32_t choose (const KXNativePopupMenu& menu, int32_t currentId) override;

    private:
        Function mFunction;
        Chooser* mPrevious;
        JUCE_DECLARE_NON_COPYABLE (ScopedChooser)
    };

    /** null puts the system menu back. */
    static void setChooser (Chooser* chooser);
    static Chooser* getChooser();

    /** Work run on the message thread every few milliseconds while a system menu shows (null:
        none). The editor shell hands JUCE the X events its connection has read ahead: the menu's
        own loop waits for the descriptor alone, so the release of the click that opened the
        menu would wait there for the next input, and the menu, still seeing the button down,
        would take that input's release as the end of a drag and pick the row under the pointer. */
    static void setWhileShowing (void (*work)());

    /** How a system menu gets the keys while it shows (null: it does not). take is called with
        the menu's owner right before the menu shows, release right after it closed. The editor
        shell leaves the keyboard focus with the host, so that a click does not take the host's
        shortcuts; a menu still answers Escape and the arrows, as a desktop's menus do, by
        holding the keyboard for as long as it is open. */
    static void setKeyboardWhileShowing (void (*take) (juce::Component& owner), void (*release)());

    /** Dismisses the system menu showing now when one of the menus showing belongs to root (its
        owner is root or lies inside it): its show returns 0, as for a dismissal by the user.
        True when there was such a menu. For an editor that closes, which may come while its
        menu's loop runs (the close is then a call that loop dispatches). Message thread only. */
    static bool dismissShownWithin (const juce::Component& root);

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
        or a sub-menu entry is picked, or the owner is not on screen. With a chooser installed
        the chooser picks instead, on screen or not; an id it gives that names no enabled item
        counts as dismissal. */
    int32_t show (int32_t currentId);

    /** show for a pointer at a given point of the screen. */
    int32_t showAt (juce::Point<int> pointer, int32_t currentId);

    /** How menu (this menu's system menu) is shown for a pointer at a point of the screen: its
        horizontal middle at the pointer, and the middle of the current item's row at the
        pointer's height. */
    juce::PopupMenu::Options getPlacement (const juce::PopupMenu& menu, juce::Point<int> pointer, int32_t currentId) const;

    /** The width of menu, in one column, as the toolkit lays it out with options. */
    static int measureWidth (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options);

    /** Whether id names an enabled item here or in a sub-menu. */
    bool hasEnabledItem (int32_t id) const;

    /** The owner given at construction (null once it is deleted). */
    juce::Component* getOwner() const { return mOwner.getComponent(); }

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
