/*
 * Works out which widget Tab moves to by walking the component tree afresh on each request, so
 * changes in visibility, enablement or position count at once. Siblings are sorted at each level
 * and the tree is followed depth first, which gives one flat list. The next and previous lookups
 * then step through that list as a ring. Nothing is kept between calls.
 */
#include "core/support/KXFocusOrder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>

namespace
{
constexpr int kUnorderedFocus = 0x3FFFFFFF;

// Both order values are positive, so their difference cannot overflow. Two components without an
// explicit order tie here and are told apart by position. Positions are relative to the parent, so
// the comparison only makes sense between siblings.
int compareFocus (const juce::Component* a, const juce::Component* b)
{
    auto order = [] (const juce::Component* c) {
        const int o = c->getExplicitFocusOrder();
        return o <= 0 ? kUnorderedFocus : o;
    };
    if (const int d = order (a) - order (b); d != 0)
        return d;
    if (const int d = a->getX() - b->getX(); d != 0)
        return d;
    return a->getY() - b->getY();
}
} // namespace

// The root itself is never listed or tested, so a focus container can be passed as the starting
// point. Results are appended, so the caller supplies an empty list for a fresh walk.
void collectFocusWidgets (juce::Component* component, int32_t focusGroup, std::vector<IKXFocusWidget*>& list)
{
    if (component == nullptr || component->getNumChildComponents() == 0)
        return;

    std::vector<juce::Component*> local;
    // Children are taken from last to first, so of two with equal keys the one with the higher
    // child index comes first.
    for (int i = component->getNumChildComponents(); --i >= 0;)
    {
        auto* child = component->getChildComponent (i);
        if (! child->isVisible() || ! child->isEnabled())
            continue;
        // Equal keys go after the element they tie with.
        auto pos = std::upper_bound (local.begin(), local.end(), child,
                                     [] (const juce::Component* a, const juce::Component* b) { return compareFocus (a, b) < 0; });
        local.insert (pos, child);
    }

    for (auto* child : local)
    {
        if (auto* widget = dynamic_cast<IKXFocusWidget*> (child))
            if (widget->canEnterText() && (focusGroup == 0 || widget->getFocusGroup() == focusGroup))
                list.push_back (widget);

        // The widget was added before this step, so it precedes its own descendants. A child that
        // is not listed is still searched.
        if (dynamic_cast<IKXFocusContainer*> (child) == nullptr)
            collectFocusWidgets (child, focusGroup, list);
    }
}

namespace
{
IKXFocusWidget* neighbour (juce::Component* container, IKXFocusWidget* current, int32_t focusGroup, bool forward)
{
    std::vector<IKXFocusWidget*> list;
    collectFocusWidgets (container, focusGroup, list);
    if (list.empty())
        return nullptr;

    const auto it = std::find (list.begin(), list.end(), current);
    // A null current also ends up here, which is how a walk starts without a focused widget.
    if (it == list.end())
        return forward ? list.front() : list.back();

    const auto index = static_cast<size_t> (it - list.begin());
    const size_t n = list.size();
    // Adding n before subtracting keeps the unsigned index from wrapping below zero: with 3
    // widgets, stepping back from 0 gives (0 + 3 - 1) % 3 = 2. A single widget is its own
    // neighbour.
    return list[forward ? (index + 1) % n : (index + n - 1) % n];
}
} // namespace

IKXFocusWidget* getNextFocusWidget (juce::Component* container, IKXFocusWidget* current, int32_t focusGroup)
{
    return neighbour (container, current, focusGroup, true);
}

IKXFocusWidget* getPreviousFocusWidget (juce::Component* container, IKXFocusWidget* current, int32_t focusGroup)
{
    return neighbour (container, current, focusGroup, false);
}
