#pragma once

#include <juce_graphics/juce_graphics.h>

/** What the layout edit mode needs of a component it can select and move. */
class KXSelectable
{
public:
    virtual ~KXSelectable() = default;

    /** A second selection state; no widget has one. */
    virtual bool isSecondarySelected() const { return false; }

    virtual bool isSelected() const { return mSelected; }

    /** Stores the flag; a change calls selectionChanged. */
    virtual void setSelected (bool selected)
    {
        if (selected == mSelected)
            return;
        mSelected = selected;
        selectionChanged();
    }

    virtual void toggleSelected() { setSelected (! isSelected()); }

    /** While on, hit tests take clicks over the whole area. */
    virtual void setEditMode (bool on) { mEditMode = on; }
    bool isInEditMode() const { return mEditMode; }

    /** The component's bounds in its parent. */
    virtual juce::Rectangle<int> getSelectionBounds() const = 0;

protected:
    /** The selected flag changed (a component repaints). */
    virtual void selectionChanged() {}

private:
    bool mSelected = false;
    bool mEditMode = false;
};
