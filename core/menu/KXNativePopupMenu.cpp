#include "core/menu/KXNativePopupMenu.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace
{
KXNativePopupMenu::Chooser* chooser = nullptr;
std::atomic<void (*)()> whileShowing { nullptr };
void (*takeKeyboard) (juce::Component&) = nullptr;
void (*releaseKeyboard)() = nullptr;

// Often enough that a click's release is seen well within the time after which the menu takes a
// release as the end of a drag (250 ms).
constexpr int kWhileShowingPeriodMs = 5;

// The menus whose system menu shows now (message thread only).
std::vector<const KXNativePopupMenu*>& nativeMenusShowing()
{
    static std::vector<const KXNativePopupMenu*> menus;
    return menus;
}

/** Counts a menu as showing for its lifetime. */
class ScopedShowingNativeMenu
{
public:
    explicit ScopedShowingNativeMenu (const KXNativePopupMenu& menu) : mMenu (menu) { nativeMenusShowing().push_back (&menu); }
    ~ScopedShowingNativeMenu()
    {
        auto& menus = nativeMenusShowing();
        menus.erase (std::remove (menus.begin(), menus.end(), &mMenu), menus.end());
    }
    ScopedShowingNativeMenu (const ScopedShowingNativeMenu&) = delete;
    ScopedShowingNativeMenu& operator= (const ScopedShowingNativeMenu&) = delete;

private:
    const KXNativePopupMenu& mMenu;
};

/** Holds the keyboard for a menu of owner's for its lifetime, as setKeyboardWhileShowing says. */
class ScopedMenuKeyboard
{
public:
    explicit ScopedMenuKeyboard (juce::Component& owner) : mRelease (releaseKeyboard)
    {
        if (takeKeyboard != nullptr)
            takeKeyboard (owner);
    }
    ~ScopedMenuKeyboard()
    {
        if (mRelease != nullptr)
            mRelease();
    }
    ScopedMenuKeyboard (const ScopedMenuKeyboard&) = delete;
    ScopedMenuKeyboard& operator= (const ScopedMenuKeyboard&) = delete;

private:
    void (*const mRelease)();
};

/** Runs the work handed to setWhileShowing for its lifetime. */
class WhileShowingTimer : private juce::Timer
{
public:
    WhileShowingTimer()
    {
        if (whileShowing.load() != nullptr)
            startTimer (kWhileShowingPeriodMs);
    }

    ~WhileShowingTimer() override { stopTimer(); }

private:
    void timerCallback() override
    {
        if (auto* work = whileShowing.load())
            work();
    }
};
} // namespace

void KXNativePopupMenu::setWhileShowing (void (*work)()) { whileShowing.store (work); }

void KXNativePopupMenu::setKeyboardWhileShowing (void (*take) (juce::Component&), void (*release)())
{
    takeKeyboard = take;
    releaseKeyboard = release;
}

bool KXNativePopupMenu::dismissShownWithin (const juce::Component& root)
{
    for (const auto* menu : nativeMenusShowing())
    {
        const auto* owner = menu->getOwner();
        if (owner != nullptr && (owner == &root || root.isParentOf (owner)))
        {
            // One system menu shows at a time (a click anywhere else closes it before it goes
            // on), so this closes that one alone.
            juce::PopupMenu::dismissAllActiveMenus();
            return true;
        }
    }
    return false;
}

void KXNativePopupMenu::setChooser (Chooser* c) { chooser = c; }
KXNativePopupMenu::Chooser* KXNativePopupMenu::getChooser() { return chooser; }

KXNativePopupMenu::ScopedChooser::ScopedChooser (Function function) : mFunction (std::move (function)), mPrevious (getChooser())
{
    setChooser (this);
}

KXNativePopupMenu::ScopedChooser::~ScopedChooser() { setChooser (mPrevious); }

int32_t KXNativePopupMenu::ScopedChooser::choose (const KXNativePopupMenu& menu, int32_t currentId)
{
    return mFunction ? mFunction (menu, currentId) : 0;
}

KXNativePopupMenu::KXNativePopupMenu (juce::Component* owner) : mOwner (owner) {}

KXNativePopupMenu::~KXNativePopupMenu()
{
    clear();
}

void KXNativePopupMenu::appendWithPendingSeparator (Item item)
{
    if (mPendingSeparator && ! mItems.empty())
    {
        Item separator;
        separator.separator = true;
        mItems.push_back (separator);
    }
    mPendingSeparator = false;
    mItems.push_back (std::move (item));
}

void KXNativePopupMenu::addItem (int32_t id, const juce::String& text, bool enabled, bool ticked)
{
    Item item;
    item.id = id;
    item.text = text;
    item.enabled = enabled;
    item.ticked = ticked;
    appendWithPendingSeparator (std::move (item));
}

void KXNativePopupMenu::addSeparator()
{
    mPendingSeparator = true;
}

void KXNativePopupMenu::addSubMenu (const juce::String& text, KXNativePopupMenu* subMenu, bool enabled, bool ticked)
{
    Item item;
    item.id = -1;
    item.text = text;
    item.enabled = enabled;
    item.ticked = ticked;
    item.subMenu = subMenu;
    appendWithPendingSeparator (std::move (item));
}

void KXNativePopupMenu::setLastItemHelpText (const juce::String& text)
{
    if (! mItems.empty())
        mItems.back().helpText = text;
}

void KXNativePopupMenu::clear()
{
    mItems.clear();
    mItems.shrink_to_fit();
}

juce::PopupMenu KXNativePopupMenu::createNativeMenu() const
{
    juce::PopupMenu menu;
    for (const auto& item : mItems)
    {
        if (item.separator)
            menu.addSeparator();
        else if (item.subMenu != nullptr)
            menu.addSubMenu (item.text, item.subMenu->createNativeMenu(), item.enabled, nullptr, item.ticked);
        else
            menu.addItem (item.id, item.text, item.enabled, item.ticked);
    }
    return menu;
}

int KXNativePopupMenu::indexOfId (int32_t id) const
{
    for (size_t i = 0; i < mItems.size(); ++i)
        if (! mItems[i].separator && mItems[i].id == id)
            return static_cast<int> (i);
    return 0;
}

int KXNativePopupMenu::menuTopFor (int mouseY, int rowHeight, int index)
{
    return mouseY + rowHeight / 2 - (index + 1) * rowHeight;
}

bool KXNativePopupMenu::hasEnabledItem (int32_t id) const
{
    for (const auto& item : mItems)
    {
        if (item.separator || ! item.enabled)
            continue;
        if (item.subMenu != nullptr ? item.subMenu->hasEnabledItem (id) : (item.id == id && id > 0))
            return true;
    }
    return false;
}

int KXNativePopupMenu::measureWidth (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options)
{
    // The toolkit's own measure: a column is as wide as its widest item (never narrower than a
    // row is high), plus the border on both sides. A menu without a look-and-feel of its own
    // and without a parent menu uses the default one.
    auto& lookAndFeel = juce::LookAndFeel::getDefaultLookAndFeel();
    const int rowHeight = options.getStandardItemHeight();
    int widest = rowHeight;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        int width = 80, height = 16;
        lookAndFeel.getIdealPopupMenuItemSizeWithOptions (item.text, item.isSeparator, rowHeight, width, height, options);
        widest = juce::jmax (widest, width);
    }
    return juce::jmax (widest + 2 * lookAndFeel.getPopupMenuBorderSizeWithOptions (options), options.getMinimumWidth());
}

juce::PopupMenu::Options KXNativePopupMenu::getPlacement (const juce::PopupMenu& menu, juce::Point<int> pointer, int32_t currentId) const
{
    const auto options = juce::PopupMenu::Options()
                             .withStandardItemHeight (kRowHeight)
                             .withPreferredPopupDirection (juce::PopupMenu::Options::PopupDirection::downwards)
                             .withParentComponent (nullptr);
    // The toolkit puts the menu's left edge at the target, so the target lies half the menu's
    // width left of the pointer; the width is fixed as measured, so that it cannot differ.
    const int width = measureWidth (menu, options);
    const int top = menuTopFor (pointer.y, kRowHeight, indexOfId (currentId));
    return options.withMinimumWidth (width).withTargetScreenArea ({ pointer.x - width / 2, top, 1, 1 });
}

int32_t KXNativePopupMenu::show (int32_t currentId)
{
    return showAt (juce::Desktop::getInstance().getMousePosition(), currentId);
}

int32_t KXNativePopupMenu::showAt (juce::Point<int> pointer, int32_t currentId)
{
    if (chooser != nullptr)
    {
        const int32_t id = chooser->choose (*this, currentId);
        return hasEnabledItem (id) ? id : 0;
    }

    if (mOwner == nullptr || ! mOwner->isShowing() || mOwner->getPeer() == nullptr)
        return 0;

   #if JUCE_MODAL_LOOPS_PERMITTED
    auto menu = createNativeMenu();
    const WhileShowingTimer whileShowingWork;
    const ScopedShowingNativeMenu shown (*this);
    const ScopedMenuKeyboard keyboard (*mOwner.getComponent());
    const int result = menu.showMenu (getPlacement (menu, pointer, currentId));
    return result > 0 ? result : 0;
   #else
    juce::ignoreUnused (pointer);
    return 0;
   #endif
}
