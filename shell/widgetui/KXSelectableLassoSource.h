#pragma once

#include "widgets/base/KXSelectable.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The lasso of a widget panel: finds the selectable widgets a lasso rectangle touches, keeps
    the selection, and marks every selectable widget of the panel as selected or not whenever
    the selection changes.

    The widgets are the descendants of the given component (children, grandchildren and
    deeper) that are KXSelectable and carry the edit-mode mark (the component property
    "EditableComponent" that the widget factory sets). Message thread.
*/
class KXSelectableLassoSource : public juce::LassoSource<KXSelectable*>,
                                public juce::ChangeListener
{
public:
    /** owner is the component whose descendants are selected; onChanged (may be empty) runs
        after every selection change has been applied to the widgets. */
    KXSelectableLassoSource (juce::Component& owner, std::function<void()> onChanged);
    ~KXSelectableLassoSource() override;

    void findLassoItemsInArea (juce::Array<KXSelectable*>& itemsFound, const juce::Rectangle<int>& area) override;
    juce::SelectedItemSet<KXSelectable*>& getLassoSelection() override { return mSelection; }
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** Whether a component takes part in lasso selection. */
    static bool isSelectable (juce::Component& component);

private:
    template <typename Visit>
    void forEachSelectable (juce::Component& parent, Visit&& visit);

    juce::Component& mOwner;
    std::function<void()> mOnChanged;
    juce::SelectedItemSet<KXSelectable*> mSelection;
};
