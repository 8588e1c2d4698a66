#pragma once

#include <cstdint>
#include <vector>

namespace juce { class Component; }

/** What the focus walk needs of a component that can take the text entry. The editor's widget
    base implements it; the core sees widgets only through it, so it links nothing of the
    editor. */
class IKXFocusWidget
{
public:
    virtual ~IKXFocusWidget() = default;

    /** The widget allows its value to be typed and is enabled. */
    virtual bool canEnterText() const = 0;

    /** The focus group the Tab walk stays in; 0 is no particular group. */
    virtual int32_t getFocusGroup() const = 0;
};

/** Marks a container whose widgets pass the text entry between each other with Tab; the walk
    does not descend into a nested one. */
class IKXFocusContainer
{
public:
    virtual ~IKXFocusContainer() = default;
};

/** Appends, in focus order, every widget below component that can take the text entry and
    belongs to focusGroup (0 = any). Order: explicit focus order (none counts as last), then left
    edge, then top edge. Hidden or disabled components are skipped with everything below them;
    a nested focus container is not descended into. Only components that implement
    IKXFocusWidget are listed. */
void collectFocusWidgets (juce::Component* component, int32_t focusGroup, std::vector<IKXFocusWidget*>& list);

/** The widget after current in container's focus list, wrapping; the first one when current is
    not listed; null for an empty list. */
IKXFocusWidget* getNextFocusWidget (juce::Component* container, IKXFocusWidget* current, int32_t focusGroup);

/** The widget before current, wrapping; the last one when current is not listed; null for an
    empty list. */
IKXFocusWidget* getPreviousFocusWidget (juce::Component* container, IKXFocusWidget* current, int32_t focusGroup);
