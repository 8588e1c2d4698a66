#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class KXEditContainer;

/**
    The layout edit mode's overlay on one editable component (the target): a transparent child
    of the target, behind its other children, that shows the selection and hover marks and turns
    mouse and key input into moves and resizes of the target.

    A press on a selected overlay drags its target; a press within 8 pixels of an edge resizes it
    by that edge (Shift keeps the proportions of the press); a press on an unselected overlay
    starts a lasso in the target's parent. The arrow keys move every selected target by 1 pixel,
    10 with Shift; with Alt they move nothing and the container aligns the selection instead.

    While it exists the target takes clicks itself (and, for a KXSelectable, over its whole
    area); the destructor puts the target's click flags back. An overlay whose target is
    deleted first removes itself with it.
*/
class KXComponentDragger : public juce::Component, public juce::ComponentListener, public juce::KeyListener
{
public:
    /** Attaches the overlay to target, which must have a parent. */
    explicit KXComponentDragger (juce::Component* target);
    ~KXComponentDragger() override;

    bool isSelected() const { return mSelected; }
    void setSelected (bool selected);

    /** The target's bounds in its parent. */
    juce::Rectangle<int> getTargetBounds() const;
    void setTargetBounds (const juce::Rectangle<int>& r);

    /** The resize cursor of the edges under the pointer (only while selected or resizing). */
    void updateMouseCursor();

    juce::Component* getTarget() const { return mTarget; }
    bool isHovered() const { return mHover; }
    bool isResizing() const { return mResizing; }
    bool isOnLeftEdge() const { return mLeftEdge; }
    bool isOnTopEdge() const { return mTopEdge; }
    bool isOnRightEdge() const { return mRightEdge; }
    bool isOnBottomEdge() const { return mBottomEdge; }
    juce::LassoComponent<KXComponentDragger*>* getLasso() const { return mLasso.get(); }

    /** The cursor for a set of edge flags (the table of updateMouseCursor). */
    static juce::MouseCursor::StandardCursorType cursorForEdges (bool left, bool top, bool right, bool bottom);

    //==============================================================================
    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void componentBeingDeleted (juce::Component&) override;

    using juce::Component::keyPressed;
    using juce::Component::keyStateChanged;
    bool keyPressed (const juce::KeyPress&, juce::Component* origin) override;
    bool keyStateChanged (bool, juce::Component*) override { return false; }

private:
    void setEdgesFrom (juce::Point<int> position);
    KXEditContainer* findContainer();
    void detach();

    juce::Point<int> mDragStart;
    juce::Rectangle<int> mStartBounds;
    juce::Component* mTarget;
    std::unique_ptr<juce::LassoComponent<KXComponentDragger*>> mLasso;
    KXEditContainer* mContainer = nullptr;
    bool mLeftEdge = false, mTopEdge = false, mRightEdge = false, mBottomEdge = false;
    bool mResizing = false;
    bool mHover = false;
    bool mDragging = false;
    bool mProportional = false;
    float mAspectRatio = 1.0f;
    bool mSelected = false;
    bool mSavedClicksSelf = false, mSavedClicksChildren = false;
    juce::Component::SafePointer<juce::Component> mKeySource;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KXComponentDragger)
};
