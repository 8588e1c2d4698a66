#pragma once

#include <cstdint>
#include <vector>

namespace juce { class Component; }
class KXWidget;

/** Appends, in focus order, every widget below component that can take the text entry and
    belongs to focusGroup (0 = any). Order: explicit focus order (none counts as last), then left
    edge, then top edge. Hidden or disabled components are skipped with everything below them;
    a nested KXTabContainer is not descended into. */
void collectFocusWidgets (juce::Component* component, int32_t focusGroup, std::vector<KXWidget*>& list);

/** The widget after current in container's focus list, wrapping; the first one when current is
    not listed; null for an empty list. */
KXWidget* getNextFocusWidget (juce::Component* container, KXWidget* current, int32_t focusGroup);

/** The widget before current, wrapping; the last one when current is not listed; null for an
    empty list. */
KXWidget* getPreviousFocusWidget (juce::Component* container, KXWidget* current, int32_t focusGroup);
