/*
 * Builds small JUCE component trees without a window and checks the order in which Tab and
 * Shift+Tab visit their text widgets. Collection walks the tree below a root, filters and sorts
 * the widgets, and the next and previous lookups step through that list with wrap-around. The
 * trees are made by Panel, which owns the components it adds.
 */
#include "core/support/KXFocusOrder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <memory>

namespace
{
/** Stands in for the editor's widget base, which the core knows only through the interface. */
class FocusWidget : public juce::Component, public IKXFocusWidget
{
public:
    // Includes JUCE's enabled state, so a disabled widget refuses text even while its own flag is
    // set.
    bool canEnterText() const override { return mTextEntryAllowed && isEnabled(); }
    int32_t getFocusGroup() const override { return mFocusGroup; }
    void setTextEntryAllowed (bool allowed) { mTextEntryAllowed = allowed; }
    void setFocusGroup (int32_t group) { mFocusGroup = group; }

private:
    bool mTextEntryAllowed = true;
    int32_t mFocusGroup = 0;
};

class TabContainer : public juce::Component, public IKXFocusContainer
{
};

// Widgets are plain components here; no window is needed to order them.
struct Panel
{
    // Declared before the owned components, so it is destroyed after them and they can still
    // detach from it.
    TabContainer root;
    std::vector<std::unique_ptr<juce::Component>> owned;

    template <typename T = FocusWidget>
    T* add (juce::Component& parent, int x, int y, int order = 0)
    {
        auto c = std::make_unique<T>();
        c->setBounds (x, y, 10, 10);
        c->setExplicitFocusOrder (order);
        parent.addAndMakeVisible (*c);
        // A JUCE parent keeps plain pointers to its children, so ownership has to live here. After
        // the move the local pointer is empty, which is why the result is read from the vector.
        owned.push_back (std::move (c));
        return static_cast<T*> (owned.back().get());
    }

    std::vector<IKXFocusWidget*> collect (int group = 0)
    {
        std::vector<IKXFocusWidget*> list;
        collectFocusWidgets (&root, group, list);
        return list;
    }
};
} // namespace

TEST (FocusOrder, ColumnsThenRowsAndExplicitOrderFirst)
{
    Panel p;
    auto* a = p.add (p.root, 10, 50);
    auto* b = p.add (p.root, 10, 20);
    auto* c = p.add (p.root, 200, 20);
    // Columns go first: b and a share x 10 and are sorted by y, then comes c at x 200. Sorting by
    // rows would give b, c, a.
    EXPECT_EQ (p.collect(), (std::vector<IKXFocusWidget*> { b, a, c }));

    auto* first = p.add (p.root, 500, 500, 1);
    EXPECT_EQ (p.collect(), (std::vector<IKXFocusWidget*> { first, b, a, c }));
}

TEST (FocusOrder, SkipsHiddenDisabledAndTextlessAndFiltersGroups)
{
    Panel p;
    auto* shown = p.add (p.root, 0, 0);
    auto* hidden = p.add<juce::Component> (p.root, 10, 0);
    // Visible in itself, so leaving it out proves that a hidden parent hides its whole branch.
    p.add (*hidden, 0, 0); // below a hidden component
    hidden->setVisible (false);
    auto* disabled = p.add (p.root, 20, 0);
    disabled->setEnabled (false);
    auto* noText = p.add (p.root, 30, 0);
    noText->setTextEntryAllowed (false);
    auto* grouped = p.add (p.root, 40, 0);
    grouped->setFocusGroup (3);

    // Group 0 asks for widgets of every group, which is why the one in group 3 appears here too.
    EXPECT_EQ (p.collect(), (std::vector<IKXFocusWidget*> { shown, grouped }));
    EXPECT_EQ (p.collect (3), (std::vector<IKXFocusWidget*> { grouped }));
    EXPECT_TRUE (p.collect (4).empty());
}

TEST (FocusOrder, NestedContainersAndTabContainers)
{
    Panel p;
    auto* group = p.add<juce::Component> (p.root, 0, 0);
    auto* inner = p.add (*group, 5, 5);
    auto* after = p.add (p.root, 100, 0);
    auto* tabs = p.add<TabContainer> (p.root, 50, 0);
    p.add (*tabs, 0, 0); // not collected: belongs to the nested tab container
    // A plain component is entered and its widget takes the parent's place in the order, while the
    // nested tab container at x 50 adds nothing between the two.
    EXPECT_EQ (p.collect(), (std::vector<IKXFocusWidget*> { inner, after }));
}

TEST (FocusOrder, NextAndPreviousWrap)
{
    Panel p;
    EXPECT_EQ (getNextFocusWidget (&p.root, nullptr, 0), nullptr);
    EXPECT_EQ (getPreviousFocusWidget (&p.root, nullptr, 0), nullptr);

    auto* a = p.add (p.root, 0, 0);
    // With a single entry, wrapping leads back to the same widget.
    EXPECT_EQ (getNextFocusWidget (&p.root, a, 0), a);
    EXPECT_EQ (getPreviousFocusWidget (&p.root, a, 0), a);

    auto* b = p.add (p.root, 10, 0);
    auto* c = p.add (p.root, 20, 0);
    EXPECT_EQ (getNextFocusWidget (&p.root, a, 0), b);
    EXPECT_EQ (getNextFocusWidget (&p.root, c, 0), a);
    EXPECT_EQ (getPreviousFocusWidget (&p.root, a, 0), c);
    EXPECT_EQ (getPreviousFocusWidget (&p.root, b, 0), a);

    FocusWidget stranger;
    EXPECT_EQ (getNextFocusWidget (&p.root, &stranger, 0), a);
    // Shift+Tab from a widget outside the list starts at the end, as Tab starts at the front.
    EXPECT_EQ (getPreviousFocusWidget (&p.root, &stranger, 0), c);
    EXPECT_EQ (getNextFocusWidget (nullptr, a, 0), nullptr);
}
