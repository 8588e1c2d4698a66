/*
 * Connects a lasso to the selectable widgets below one component. The lasso asks
 * findLassoItemsInArea for hits and changes mSelection, whose change message then makes
 * changeListenerCallback mark the widgets.
 */
#include "shell/widgetui/KXSelectableLassoSource.h"

#include <utility>

KXSelectableLassoSource::KXSelectableLassoSource (juce::Component& owner, std::function<void()> onChanged)
    : mOwner (owner), mOnChanged (std::move (onChanged))
{
    mSelection.addChangeListener (this);
}

KXSelectableLassoSource::~KXSelectableLassoSource()
{
    mSelection.removeChangeListener (this);
}

bool KXSelectableLassoSource::isSelectable (juce::Component& component)
{
    return (bool) component.getProperties().getWithDefault ("EditableComponent", false);
}

template <typename Visit>
void KXSelectableLassoSource::forEachSelectable (juce::Component& parent, Visit&& visit)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* selectable = dynamic_cast<KXSelectable*> (child); selectable != nullptr && isSelectable (*child))
            visit (*selectable);
        // The search goes on below a selectable child too, so nested widgets are found.
        forEachSelectable (*child, visit);
    }
}

void KXSelectableLassoSource::findLassoItemsInArea (juce::Array<KXSelectable*>& itemsFound, const juce::Rectangle<int>& area)
{
    // A lasso without width or height finds nothing.
    if (area.isEmpty())
        return;
    forEachSelectable (mOwner, [&] (KXSelectable& s) {
        const auto bounds = s.getSelectionBounds();
        if (! bounds.isEmpty() && bounds.intersects (area))
            itemsFound.add (&s);
    });
}

void KXSelectableLassoSource::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Visiting all selectable widgets also clears those just dropped. The selection's pointers are
    // only compared, never followed.
    forEachSelectable (mOwner, [this] (KXSelectable& s) { s.setSelected (mSelection.isSelected (&s)); });
    if (mOnChanged)
        mOnChanged();
}
