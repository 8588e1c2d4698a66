#pragma once

#include "widgets/buttons/KXTrackedMultistateButtonWidget.h"
#include "widgets/menus/KXMenuItem.h"

#include <vector>

class KXNativePopupMenu;

/**
    A selector whose states are the items of a list: it shows the selected item's name in a
    small box and sends the item's index (never its value) as the parameter value.

    With click cycling on (the default) a left click steps to the next item like a button and
    the menu opens on a right click or after a press held for a second; with it off every click
    opens the menu. The menu is the system popup menu with every item, the selected one ticked
    and under the pointer; item ids are index + 1.

    The menu is modal: handlers run while it is up, so after it returns the widget checks that
    it still exists before it touches itself. Lists with fewer than two items ignore clicks.
    Message thread only.
*/
class KXPopupMenuWidget : public KXTrackedMultistateButtonWidget
{
public:
    KXPopupMenuWidget();
    ~KXPopupMenuWidget() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    /** Hands the wheel on to the parent; it never changes the selection. */
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;

    /** The list setters keep the state; the number of states follows the list. */
    void setMenuItems (const std::vector<KXMenuItem>& items) override;

    /** One item per name, valued by its index. */
    void setItemNames (const std::vector<std::string>& names) override;

    /** Without names the list is emptied and the number of states is kept. */
    void setMenuItemList (const char* const* names, int count) override;

    /** The selected item's value; 0.0 when the state lies outside the list. */
    double getSelectedItemValue() override;

    /** Appends one item (no repaint). */
    void addItem (double value, std::string name, std::string helpText);

    /** The item's name, with the component name in front while the name is inline; "UNKNOWN"
        for an index outside the list. */
    juce::String getItemDisplayText (int index) const;

    /** The item's name; "UNKNOWN" for an index outside the list. */
    const char* getItemName (int index) const;

    /** Selects the item whose value is nearest (the first of equal distances). */
    void selectItemNearestValue (double value, bool notify);

    void setNameInline (bool nameInline);
    bool isNameInline() const { return mNameInline; }
    void setClickCycles (bool cycles) { mClickCycles = cycles; }
    bool doesClickCycle() const { return mClickCycles; }
    void setGlossy (bool glossy);
    bool isGlossy() const { return mGlossy; }
    bool isMenuOpen() const { return mMenuOpen; }
    bool wasMenuShownThisPress() const { return mMenuShownThisPress; }
    const std::vector<KXMenuItem>& getItems() const { return mItems; }

    /** Index of the item nearest value; -1 for an empty list. */
    int findNearestItem (double value) const;

    /** Milliseconds a held press waits before the menu opens. */
    static constexpr int kLongPressMs = 1000;

protected:
    /** Number of items the menu can show: the list, cut to the number of states. */
    int getNumShownItems() const;

    /** Fills menu with the shown items: ids index + 1, the state ticked; with details, "-"
        makes a separator and help texts are attached. */
    void fillMenu (KXNativePopupMenu& menu, bool details) const;

    /** The three glossy images over the whole widget (caps scaled to the height, the middle
        stretched between them), at the context's current opacity. */
    void drawGlossyBox (juce::Graphics&) const;

    /** Shows the menu and applies a choice; false when the widget died meanwhile. */
    bool runMenu (bool details);

    std::vector<KXMenuItem> mItems;
    bool mMenuOpen = false;
    juce::Image mLeftImage, mMiddleImage, mRightImage;

private:
    enum class Press { none, button, menu };

    bool mGlossy = true;
    bool mNameInline = true;
    bool mClickCycles = true;
    bool mMenuShownThisPress = false;
    Press mPress = Press::none;
    int mStateBeforePress = 0;
};
