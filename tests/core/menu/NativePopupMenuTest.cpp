/*
 * Checks KXNativePopupMenu from its item list, through the juce::PopupMenu built from it, to the
 * id that showing it returns. The list and position tests need no window; describe turns the built
 * menu into one string for them. The tests that show a menu run on the message thread, since JUCE
 * windows belong to it, and either close the real menu from a queued callback or replace it with a
 * ScopedChooser that answers at once.
 */
#include "core/menu/KXNativePopupMenu.h"
#include "support/DisplayPreparation.h"
#include "support/MessageThreadHelpers.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
/** The menu as text: "id:text[ off][ tick]", "--" for a separator, "{...}" for a sub-menu. */
std::string describe (const juce::PopupMenu& menu)
{
    std::string s;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (! s.empty())
            s += " ";
        // A separator has no text or state worth printing, so the rest of the row is skipped; the
        // space before it is already written.
        if (item.isSeparator)
        {
            s += "--";
            continue;
        }
        s += std::to_string (item.itemID) + ":" + item.text.toStdString();
        if (! item.isEnabled)
            s += " off";
        if (item.isTicked)
            s += " tick";
        // The sub-menu is described by the same function, so deeper levels nest their braces.
        if (item.subMenu != nullptr)
            s += " {" + describe (*item.subMenu) + "}";
    }
    return s;
}
} // namespace

TEST (NativePopupMenu, SeparatorsNeverLeadTrailOrRepeat)
{
    KXNativePopupMenu menu (nullptr);
    menu.addSeparator();
    menu.addItem (1, "One", true, false);
    menu.addSeparator();
    menu.addSeparator();
    menu.addItem (2, "Two", false, true);
    menu.addSeparator();
    EXPECT_EQ (describe (menu.createNativeMenu()), "1:One -- 2:Two off tick");
    // One, a separator and Two: the trailing separator is not in the list, just remembered until
    // another item follows.
    EXPECT_EQ (menu.getItems().size(), 3u);

    // The pending mark survives a clear.
    menu.clear();
    EXPECT_TRUE (menu.getItems().empty());
    // The remembered separator is still pending, but nothing stands before this item, so none is
    // put in front.
    menu.addItem (3, "Three", true, false);
    EXPECT_EQ (describe (menu.createNativeMenu()), "3:Three");
}

TEST (NativePopupMenu, SubMenusAndHelpTexts)
{
    KXNativePopupMenu sub (nullptr);
    sub.addItem (10, "Inner", true, true);
    KXNativePopupMenu menu (nullptr);
    menu.setLastItemHelpText ("ignored");
    menu.addItem (1, "One", true, false);
    menu.setLastItemHelpText ("first");
    menu.addSeparator();
    menu.addSubMenu ("More", &sub, true, false);
    EXPECT_EQ (describe (menu.createNativeMenu()), "1:One -- 0:More {10:Inner tick}");
    EXPECT_EQ (menu.getItems()[0].helpText, "first");
    // Index 2 because the separator takes index 1. A sub-menu row keeps -1 in the item list but
    // appears with id 0 in the JUCE menu.
    EXPECT_EQ (menu.getItems()[2].id, -1);
}

TEST (NativePopupMenu, CurrentItemLandsUnderTheMouse)
{
    KXNativePopupMenu menu (nullptr);
    for (int id : { 5, 6, 7 })
        menu.addItem (id, "x", true, false);
    menu.addSeparator();
    menu.addItem (8, "y", true, false);

    EXPECT_EQ (menu.indexOfId (7), 2);
    // Separators count as rows, so 8 sits at index 4 after the one at 3. Ids that are not found
    // fall back to the first row.
    EXPECT_EQ (menu.indexOfId (8), 4);
    EXPECT_EQ (menu.indexOfId (99), 0);
    EXPECT_EQ (menu.indexOfId (0), 0); // a separator carries no id

    // The third row's middle is at the mouse: top = y + h/2 - 3h.
    EXPECT_EQ (KXNativePopupMenu::menuTopFor (500, 20, 2), 450);
    // Half of 17 rounds down to 8, so the top is 500 + 8 - 17 = 491.
    EXPECT_EQ (KXNativePopupMenu::menuTopFor (500, 17, 0), 491);
}

namespace
{
/** Where the open menu's window is on the screen; empty when no menu is open. */
juce::Rectangle<int> openMenuBounds()
{
    auto& desktop = juce::Desktop::getInstance();
    // JUCE puts an open menu in a desktop component named "menu"; one that is hidden is passed
    // over.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c->getName() == "menu" && c->isVisible())
            return c->getScreenBounds();
    return {};
}
} // namespace

TEST (NativePopupMenu, OpensCentredOnThePointer)
{
    ASSERT_TRUE (KXTest::displayPrepared);
    ASSERT_TRUE (KXTest::runOnMessageThread (
        [] {
            juce::Component owner;
            owner.setBounds (100, 100, 200, 100);
            owner.addToDesktop (0);
            owner.setVisible (true);
            KXNativePopupMenu menu (&owner);
            menu.addItem (1, "Short", true, false);
            menu.addItem (2, "A much longer second item than the first", true, false);
            menu.addSeparator();
            menu.addItem (3, "Third", true, true);

            const juce::Point<int> pointer (600, 400);
            std::map<int, juce::Rectangle<int>> shown;
            for (const int current : { 1, 2 })
            {
                // Looked at from inside the menu's modal loop, then closed.
                juce::MessageManager::callAsync ([&shown, current] {
                    // This callback is queued before showAt but runs inside its modal loop,
                    // because the enclosing lambda occupies the message thread until then.
                    // Capturing shown by reference works since showAt returns after the dismissal,
                    // without which it would wait for a click.
                    shown[current] = openMenuBounds();
                    juce::PopupMenu::dismissAllActiveMenus();
                });
                EXPECT_EQ (menu.showAt (pointer, current), 0);
                const auto& r = shown[current];
                ASSERT_GT (r.getWidth(), 150) << current; // wide enough that a left edge at the pointer would show
                EXPECT_NEAR (r.getCentreX(), pointer.x, 1) << r.toString();
            }
            // The current row follows the pointer: the second row's menu opens a row higher.
            EXPECT_EQ (shown[1].getY() - shown[2].getY(), KXNativePopupMenu::kRowHeight);
            EXPECT_EQ (shown[1].getWidth(), shown[2].getWidth());
        },
        std::chrono::seconds (20)));
}

TEST (NativePopupMenu, OwnerOffScreenShowsNothing)
{
    ASSERT_TRUE (KXTest::runOnMessageThread ([] {
        KXNativePopupMenu orphan (nullptr);
        orphan.addItem (1, "One", true, false);
        EXPECT_EQ (orphan.show (1), 0);

        juce::Component hidden;
        KXNativePopupMenu menu (&hidden);
        menu.addItem (1, "One", true, false);
        EXPECT_EQ (menu.show (1), 0);
    }));
}

TEST (NativePopupMenu, ChooserPicksWithoutAWindow)
{
    ASSERT_TRUE (KXTest::runOnMessageThread ([] {
        KXNativePopupMenu sub (nullptr);
        sub.addItem (20, "Inner", true, false);
        sub.addItem (21, "Greyed inner", false, false);
        KXNativePopupMenu menu (nullptr);
        menu.addItem (1, "One", true, false);
        menu.addItem (2, "Greyed", false, true);
        menu.addSubMenu ("More", &sub, true, false);

        int32_t seenCurrent = -1;
        const KXNativePopupMenu* seenMenu = nullptr;
        int32_t answer = 0;
        {
            // Captures answer by reference, so the loop can change what the chooser picks without
            // installing it again.
            KXNativePopupMenu::ScopedChooser chooser ([&] (const KXNativePopupMenu& m, int32_t current) {
                seenMenu = &m;
                seenCurrent = current;
                return answer;
            });
            EXPECT_EQ (KXNativePopupMenu::getChooser(), &chooser);
            // Only ids of enabled items come back; anything else is a dismissal.
            for (auto [id, expected] : { std::pair { 1, 1 }, { 20, 20 }, { 2, 0 }, { 21, 0 }, { 7, 0 }, { -1, 0 }, { 0, 0 } })
            {
                // 20 is found inside the sub-menu; 2 and 21 are greyed, 7 is in neither menu, -1
                // is the id kept for a sub-menu row, and 0 is the dismissal itself.
                answer = id;
                EXPECT_EQ (menu.show (2), expected) << id;
            }
            EXPECT_EQ (seenMenu, &menu);
            EXPECT_EQ (seenCurrent, 2);
        }
        EXPECT_EQ (KXNativePopupMenu::getChooser(), nullptr);
        EXPECT_EQ (menu.show (1), 0); // the real menu again, and no owner on screen
    }));
}
