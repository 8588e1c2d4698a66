/*
 * Lays an overlay over a component being edited, so that it can be selected, moved, resized and
 * nudged by keys. The constructor hooks the overlay into the target as child and listener, and
 * into the top-level component as key listener; detach undoes this. mouseMove finds the edges
 * under the pointer, mouseDown fixes the starting bounds and chooses between resizing, moving and
 * a lasso, mouseDrag carries that choice out and mouseUp settles the selection. An enclosing
 * container, if there is one, clears the other selections and serves as the lasso's source.
 */
#include "shell/view/KXComponentDragger.h"

#include "shell/view/KXEditContainer.h"
#include "widgets/base/KXSelectable.h"

#include <cmath>

namespace
{
constexpr int kEdge = 8;

/** One axis of an edge drag: the low edge (left or top) first, then the high one; a high edge
    dragged past the low one leaves size 0 at the pointer. */
void dragEdges (int delta, bool low, bool high, int& position, int& size)
{
    if (low)
    {
        // With position 100 and size 50, a delta of 20 gives 120 and 30. A delta of 70 gives 170
        // and 0: the position follows the pointer while the size stops at 0.
        const int start = position, startSize = size;
        position = start + delta;
        size = juce::jmax (0, startSize - delta);
    }
    if (high)
    {
        const int end = position + size + delta;
        position = juce::jmin (end, position);
        size = end - position;
    }
}

/** A size kept in proportion, truncated; a component pressed at width or height 0 has no
    ratio to keep (an infinite or undefined size), so that size stays as it is. */
int proportionalSize (float size, int unchanged)
{
    // The range is tested before the cast because converting a float that int cannot hold is
    // undefined in C++. A width of 50 divided by a ratio of 0 is infinite, so unchanged comes
    // back.
    return std::isfinite (size) && size >= 0.0f && size < 1.0e6f ? (int) size : unchanged;
}
} // namespace

KXComponentDragger::KXComponentDragger (juce::Component* target) : mTarget (target)
{
    mTarget->addAndMakeVisible (this, 0);
    mTarget->addComponentListener (this);
    setBounds (mTarget->getLocalBounds());

    mKeySource = mTarget->getTopLevelComponent();
    if (auto* top = mKeySource.getComponent())
        top->addKeyListener (this);

    // The old flags are read before they are overwritten, for detach to restore. Child clicks must
    // be on, as the overlay is itself a child of the target.
    mTarget->getInterceptsMouseClicks (mSavedClicksSelf, mSavedClicksChildren);
    mTarget->setInterceptsMouseClicks (true, true);
    if (auto* selectable = dynamic_cast<KXSelectable*> (mTarget))
        selectable->setEditMode (true);
}

KXComponentDragger::~KXComponentDragger()
{
    detach();
    mLasso.reset();
}

// Can run twice: both pointers are cleared, so a second call finds nothing to undo.
void KXComponentDragger::detach()
{
    if (auto* top = mKeySource.getComponent())
        top->removeKeyListener (this);
    mKeySource = nullptr;
    if (mTarget == nullptr)
        return;
    mTarget->removeComponentListener (this);
    mTarget->setInterceptsMouseClicks (mSavedClicksSelf, mSavedClicksChildren);
    // When the target is being destroyed its derived part is already gone, so this cast gives null
    // and setEditMode is not called.
    if (auto* selectable = dynamic_cast<KXSelectable*> (mTarget))
        selectable->setEditMode (false);
    mTarget = nullptr;
}

void KXComponentDragger::componentBeingDeleted (juce::Component& component)
{
    // Nobody owns an overlay: one whose target goes first must not stay behind as a key
    // listener with a dangling target.
    if (&component == mTarget)
        delete this;
}

//==============================================================================
void KXComponentDragger::setSelected (bool selected)
{
    if (selected == mSelected)
        return;
    mSelected = selected;
    repaint();
}

juce::Rectangle<int> KXComponentDragger::getTargetBounds() const
{
    return mTarget != nullptr ? mTarget->getBounds() : juce::Rectangle<int>();
}

void KXComponentDragger::setTargetBounds (const juce::Rectangle<int>& r)
{
    mTarget->setBounds (r);
    // The overlay is a child, so its bounds are in the target's own coordinates and start at 0, 0;
    // a plain move of the target needs no update.
    setBounds (mTarget->getLocalBounds());
}

void KXComponentDragger::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    if (wasResized)
        setBounds (mTarget->getLocalBounds());
}

KXEditContainer* KXComponentDragger::findContainer()
{
    if (mContainer == nullptr)
        mContainer = findParentComponentOfClass<KXEditContainer>();
    return mContainer;
}

//==============================================================================
void KXComponentDragger::setEdgesFrom (juce::Point<int> p)
{
    // At width 100, x from 0 to 7 counts as the left edge and 93 to 99 as the right. Below 15
    // pixels both can be set at once.
    mLeftEdge = p.x < kEdge;
    mTopEdge = p.y < kEdge;
    mRightEdge = p.x > getWidth() - kEdge;
    mBottomEdge = p.y > getHeight() - kEdge;
}

juce::MouseCursor::StandardCursorType KXComponentDragger::cursorForEdges (bool left, bool top, bool right, bool bottom)
{
    using C = juce::MouseCursor;
    // The order of the tests matters: once top is ruled out, left without bottom is the plain side
    // and left with bottom the lower corner. The right side repeats this.
    if (left && top)
        return C::TopLeftCornerResizeCursor;
    if (left && ! bottom)
        return C::LeftRightResizeCursor;
    if (left)
        return C::BottomLeftCornerResizeCursor;
    if (right && top)
        return C::TopRightCornerResizeCursor;
    if (right && ! bottom)
        return C::LeftRightResizeCursor;
    if (right)
        return C::BottomRightCornerResizeCursor;
    if (top)
        return C::TopEdgeResizeCursor;
    if (bottom)
        return C::BottomEdgeResizeCursor;
    return C::UpDownLeftRightResizeCursor;
}

void KXComponentDragger::updateMouseCursor()
{
    if (mSelected || mResizing)
        setMouseCursor (cursorForEdges (mLeftEdge, mTopEdge, mRightEdge, mBottomEdge));
}

void KXComponentDragger::mouseMove (const juce::MouseEvent& e)
{
    setEdgesFrom (e.getPosition());
    repaint();
    updateMouseCursor();
}

void KXComponentDragger::mouseEnter (const juce::MouseEvent&)
{
    mHover = true;
}

void KXComponentDragger::mouseExit (const juce::MouseEvent&)
{
    mLeftEdge = mTopEdge = mRightEdge = mBottomEdge = false;
    mHover = false;
    repaint();
    updateMouseCursor();
}

void KXComponentDragger::mouseDown (const juce::MouseEvent& e)
{
    // Drags are worked out from these press-time values and not from the previous event, so
    // rounding and the stop at size 0 do not add up.
    mDragStart = mTarget->getPosition();
    mStartBounds = mTarget->getBounds();
    setEdgesFrom (e.getPosition());
    mResizing = mLeftEdge || mTopEdge || mRightEdge || mBottomEdge;
    // An edge can be dragged on an unselected overlay, but its middle moves the target only once
    // selected; otherwise the drag goes to the lasso.
    mDragging = mSelected || mResizing;
    mAspectRatio = (float) mStartBounds.getWidth() / (float) mStartBounds.getHeight();

    // A press on a selected overlay skips this block and leaves the rest of the selection alone.
    if (! mSelected)
        if (auto* container = findContainer())
        {
            if (! e.mods.isShiftDown())
                container->deselectAllDraggers();
            if (auto* parent = mTarget->getParentComponent())
            {
                // The lasso is a child of the target's parent, since it has to reach beyond this
                // overlay; events are converted to that parent's coordinates to match.
                mLasso = std::make_unique<juce::LassoComponent<KXComponentDragger*>>();
                parent->addAndMakeVisible (*mLasso);
                mLasso->beginLasso (e.getEventRelativeTo (parent), container);
            }
        }

    updateMouseCursor();
}

void KXComponentDragger::mouseDrag (const juce::MouseEvent& e)
{
    if (mDragging && mResizing)
    {
        mProportional = e.mods.isShiftDown();
        const int dx = e.getDistanceFromDragStartX(), dy = e.getDistanceFromDragStartY();
        int x = mStartBounds.getX(), width = mStartBounds.getWidth();
        int y = mStartBounds.getY(), height = mStartBounds.getHeight();
        dragEdges (dx, mLeftEdge, mRightEdge, x, width);
        dragEdges (dy, mTopEdge, mBottomEdge, y, height);
        juce::Rectangle<int> r (x, y, width, height);
        if (mProportional)
        {
            // Pressed at 100 x 50 the ratio is 2: pulling the bottom edge down by 10 gives height
            // 60 and so width 120. With a side edge or a corner the width leads and the height
            // follows.
            if (! mLeftEdge && ! mRightEdge)
                r.setWidth (proportionalSize ((float) r.getHeight() * mAspectRatio, r.getWidth()));
            else
                r.setHeight (proportionalSize ((float) r.getWidth() / mAspectRatio, r.getHeight()));
        }
        setTargetBounds (r);
    }
    else if (mDragging)
    {
        mTarget->setTopLeftPosition (mDragStart + e.getOffsetFromDragStart());
    }
    else if (mLasso != nullptr)
    {
        if (auto* parent = mTarget->getParentComponent())
            mLasso->dragLasso (e.getEventRelativeTo (parent));
    }
}

void KXComponentDragger::mouseUp (const juce::MouseEvent& e)
{
    // Shift toggles this overlay; a plain release leaves it selected, after a drag as well as
    // after a click.
    setSelected (e.mods.isShiftDown() ? ! mSelected : true);
    if (mLasso != nullptr)
    {
        mLasso->endLasso();
        mLasso.reset();
    }
}

//==============================================================================
void KXComponentDragger::paint (juce::Graphics& g)
{
    const auto r = getLocalBounds();
    if (mHover)
    {
        g.setColour (juce::Colours::white.withAlpha (0.2f));
        g.fillRect (r);
    }
    if (mSelected)
    {
        g.setColour (juce::Colour (0, 255, 0));
        g.drawRect (r, 1);
    }

    g.setColour (juce::Colour (255, 0, 0));
    const auto x = (float) r.getX(), y = (float) r.getY(), w = (float) r.getWidth(), h = (float) r.getHeight();
    if (mLeftEdge)
        g.drawLine (x, y, x, y + h, 3.0f);
    if (mTopEdge)
        g.drawLine (x, y, x + w, y, 3.0f);
    if (mRightEdge)
        g.drawLine (x + w, y, x + w, y + h, 3.0f);
    if (mBottomEdge)
        g.drawLine (x, y + h, x + w, y + h, 3.0f);
}

bool KXComponentDragger::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (! mSelected || mTarget == nullptr)
        return false;

    const auto mods = key.getModifiers();
    // Alt makes the step 0, so the arrows leave the target in place; Shift with the right arrow
    // takes x from 40 to 50.
    const int step = mods.isAltDown() ? 0 : (mods.isShiftDown() ? 10 : 1);
    auto p = mTarget->getPosition();
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::upKey)
        p.y -= step;
    else if (code == juce::KeyPress::downKey)
        p.y += step;
    else if (code == juce::KeyPress::leftKey)
        p.x -= step;
    else if (code == juce::KeyPress::rightKey)
        p.x += step;
    mTarget->setTopLeftPosition (p);
    // The other selected overlays and the container hear the key too.
    return false;
}
