#include "core/support/KXFocusOrder.h"
#include "widgets/KXTabContainer.h"
#include "widgets/KXWidget.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Widgets are plain components here; no window is needed to order them.
struct Panel
{
    KXTabContainer root;
    std::vector<std::unique_ptr<juce::Component>> owned;

    template <typename T = KXWidget>
    T* add (juce::Component& parent, int x, int y, int order = 0)
    {
        auto c = std::make_unique<T>();
        c->setBounds (x, y, 10, 10);
        c->setExplicitFocusOrder (order);
        parent.addAndMakeVisible (*c);
        owned.push_back (std::move (c));
        return static_cast<T*> (owned.back().get());
    }

    std::vector<KXWidget*> collect (int group = 0)
    {
        std::vector<KXWidget*> list;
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
    EXPECT_EQ (p.collect(), (std::vector<KXWidget*> { b, a, c }));

    auto* first = p.add (p.root, 500, 500, 1);
    EXPECT_EQ (p.collect(), (std::vector<KXWidget*> { first, b, a, c }));
}

TEST (FocusOrder, SkipsHiddenDisabledAndTextlessAndFiltersGroups)
{
    Panel p;
    auto* shown = p.add (p.root, 0, 0);
    auto* hidden = p.add<juce::Component> (p.root, 10, 0);
    p.add (*hidden, 0, 0); // below a hidden component
    hidden->setVisible (false);
    auto* disabled = p.add (p.root, 20, 0);
    disabled->setEnabled (false);
    auto* noText = p.add (p.root, 30, 0);
    noText->setTextEntryAllowed (false);
    auto* grouped = p.add (p.root, 40, 0);
    grouped->setFocusGroup (3);

    EXPECT_EQ (p.collect(), (std::vector<KXWidget*> { shown, grouped }));
    EXPECT_EQ (p.collect (3), (std::vector<KXWidget*> { grouped }));
    EXPECT_TRUE (p.collect (4).empty());
}

TEST (FocusOrder, NestedContainersAndTabContainers)
{
    Panel p;
    auto* group = p.add<juce::Component> (p.root, 0, 0);
    auto* inner = p.add (*group, 5, 5);
    auto* after = p.add (p.root, 100, 0);
    auto* tabs = p.add<KXTabContainer> (p.root, 50, 0);
    p.add (*tabs, 0, 0); // not collected: belongs to the nested tab container
    EXPECT_EQ (p.collect(), (std::vector<KXWidget*> { inner, after }));
}

TEST (FocusOrder, NextAndPreviousWrap)
{
    Panel p;
    EXPECT_EQ (getNextFocusWidget (&p.root, nullptr, 0), nullptr);

    auto* a = p.add (p.root, 0, 0);
    EXPECT_EQ (getNextFocusWidget (&p.root, a, 0), a);
    EXPECT_EQ (getPreviousFocusWidget (&p.root, a, 0), a);

    auto* b = p.add (p.root, 10, 0);
    auto* c = p.add (p.root, 20, 0);
    EXPECT_EQ (getNextFocusWidget (&p.root, a, 0), b);
    EXPECT_EQ (getNextFocusWidget (&p.root, c, 0), a);
    EXPECT_EQ (getPreviousFocusWidget (&p.root, a, 0), c);
    EXPECT_EQ (getPreviousFocusWidget (&p.root, b, 0), a);

    KXWidget stranger;
    EXPECT_EQ (getNextFocusWidget (&p.root, &stranger, 0), a);
    EXPECT_EQ (getPreviousFocusWidget (&p.root, &stranger, 0), c);
    EXPECT_EQ (getNextFocusWidget (nullptr, a, 0), nullptr);
}
