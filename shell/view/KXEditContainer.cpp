/*
 * Runs the mode in which the controls of a panel are selected, aligned and dumped. setEditMode
 * puts an overlay on each marked component, and later operations find those overlays again by
 * walking the component tree, so no separate list has to be kept in step with it. Whether a
 * control is selected is a flag on its overlay; the lasso works on mSelection instead, and
 * changeListenerCallback copies that set into the flags. Commands arrive through perform, and
 * alignment keys through keyPressed, which listens on the top-level component that
 * parentHierarchyChanged finds.
 */
#include "shell/view/KXEditContainer.h"

#include "shell/view/KXComponentDragger.h"
#include "shell/view/KXDumpableLayout.h"

#include <algorithm>

#include <cstdio>

namespace
{
bool layoutDebugFlag = false;

/** Children before their parent, each child's own subtree first; the child count is read
    before the children are visited. */
void collectInTreeOrder (juce::Component& parent, std::vector<juce::Component*>& out)
{
    // If the container holds A, with children a1 and a2, and then B, the result is a1, a2, A, B.
    // The second loop test keeps the index in range should children disappear during the walk.
    const int count = parent.getNumChildComponents();
    for (int i = 0; i < count && i < parent.getNumChildComponents(); ++i)
    {
        auto* child = parent.getChildComponent (i);
        collectInTreeOrder (*child, out);
        out.push_back (child);
    }
}

std::vector<juce::Component*> treeOf (juce::Component& container)
{
    // The list is complete before the caller acts on it, so adding or deleting overlays while
    // looping over it does not disturb the walk.
    std::vector<juce::Component*> all;
    collectInTreeOrder (container, all);
    return all;
}

void print (const char* format, int a, int b, int c, int d)
{
    std::printf (format, a, b, c, d);
}
} // namespace

KXEditContainer::KXEditContainer (KXDumpableLayout* layout) : mLayout (layout)
{
    mSelection.addChangeListener (this);
}

KXEditContainer::~KXEditContainer()
{
    // Overlays belong to nobody but the mode: leaving it here removes the ones still on
    // components of this container.
    setEditMode (false);
    // The weak reference reads null once the top-level component has been deleted; there is then
    // nothing to unregister from.
    if (auto* top = mKeyTarget.get())
        top->removeKeyListener (this);
    mSelection.removeChangeListener (this);
    mLasso.reset();
}

bool KXEditContainer::getLayoutDebugFlag()
{
    return layoutDebugFlag;
}

//==============================================================================
void KXEditContainer::setEditMode (bool on)
{
    // Without this test, switching on twice would put a second overlay on every editable
    // component.
    if (on == mEditMode)
        return;
    mEditMode = on;

    if (on)
    {
        // The pointer is not kept: the overlay attaches itself to the component, and getDraggers
        // finds it there when it has to be deleted.
        for (auto* c : treeOf (*this))
            if (c->getProperties().contains ("EditableComponent"))
                new KXComponentDragger (c);
    }
    else
    {
        // mSelection holds plain pointers, so it is emptied before the overlays are deleted; a
        // change message delivered afterwards finds no overlay to touch.
        mSelection.deselectAll();
        for (auto* dragger : getDraggers())
            delete dragger;
    }
}

std::vector<KXComponentDragger*> KXEditContainer::getDraggers()
{
    std::vector<KXComponentDragger*> draggers;
    // Overlays are recognised by type. One that went away with its target is no longer in the tree
    // and drops out by itself.
    for (auto* c : treeOf (*this))
        if (auto* dragger = dynamic_cast<KXComponentDragger*> (c))
            draggers.push_back (dragger);
    return draggers;
}

std::vector<KXComponentDragger*> KXEditContainer::getSelectedDraggers()
{
    auto draggers = getDraggers();
    draggers.erase (std::remove_if (draggers.begin(), draggers.end(), [] (auto* d) { return ! d->isSelected(); }), draggers.end());
    return draggers;
}

void KXEditContainer::deselectAllDraggers()
{
    for (auto* dragger : getDraggers())
        dragger->setSelected (false);
}

void KXEditContainer::findLassoItemsInArea (juce::Array<KXComponentDragger*>& results, const juce::Rectangle<int>& area)
{
    std::printf ("===================\n");
    print ("Comp Area = %d, %d; %d, %d\n", area.getX(), area.getY(), area.getWidth(), area.getHeight());
    for (auto* dragger : getDraggers())
    {
        const auto b = dragger->getTargetBounds();
        // Empty rectangles never count as hit. A target at 10, 10 of size 20 x 20 and a lasso area
        // at 25, 25 of size 10 x 10 overlap from 25 to 30 on both axes, which is a hit.
        const bool hit = ! b.isEmpty() && ! area.isEmpty() && b.intersects (area);
        if (hit)
            results.add (dragger);
        std::printf (hit ? "* " : "  ");
        print ("Drag Area = %d, %d; %d, %d\n", b.getX(), b.getY(), b.getWidth(), b.getHeight());
    }
    std::fflush (stdout);
}

void KXEditContainer::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Clearing first makes the flags match the set exactly, so an overlay that has left the lasso
    // loses its mark.
    deselectAllDraggers();
    for (auto* dragger : mSelection)
        dragger->setSelected (true);
}

//==============================================================================
void KXEditContainer::mouseDown (const juce::MouseEvent& e)
{
    if (! mEditMode)
        return;
    if (! e.mods.isShiftDown())
        deselectAllDraggers();
    mLasso = std::make_unique<juce::LassoComponent<KXComponentDragger*>>();
    // The lasso must have a parent before beginLasso; it then asks this object for the overlays
    // through findLassoItemsInArea.
    addAndMakeVisible (*mLasso);
    mLasso->beginLasso (e, this);
}

void KXEditContainer::mouseDrag (const juce::MouseEvent& e)
{
    if (mLasso != nullptr)
        mLasso->dragLasso (e);
}

void KXEditContainer::mouseUp (const juce::MouseEvent&)
{
    if (mLasso != nullptr)
    {
        mLasso->endLasso();
        mLasso.reset();
    }
}

void KXEditContainer::parentHierarchyChanged()
{
    // Listening on the top-level component lets the alignment keys work wherever the focus is in
    // the window, as long as nothing below consumes them. The old one is released first, or it
    // would keep a pointer to this container.
    auto* top = getTopLevelComponent();
    if (top == mKeyTarget.get())
        return;
    if (auto* old = mKeyTarget.get())
        old->removeKeyListener (this);
    mKeyTarget = top;
    if (top != nullptr)
        top->addKeyListener (this);
}

bool KXEditContainer::keyPressed (const juce::KeyPress& key)
{
    if (! mEditMode || ! key.getModifiers().isAltDown())
        return false;

    const int code = key.getKeyCode();
    const auto selected = getSelectedDraggers();
    const int count = (int) selected.size();

    // One reference over the selection, then each member placed against it; sizes and the
    // other coordinate stay.
    auto align = [&] (int start, auto reduce, auto place) {
        // The reference is settled over the whole selection before anything moves, so the result
        // does not depend on the order of the overlays.
        int reference = start;
        for (auto* d : selected)
            reference = reduce (reference, d->getTargetBounds());
        for (auto* d : selected)
            d->setTargetBounds (place (reference, d->getTargetBounds()));
    };

    using R = juce::Rectangle<int>;
    // The start values only have to lose against the first member. Tops of 40, 25 and 60 all
    // become 25; with nothing selected no bounds are set, yet the key counts as handled.
    if (code == juce::KeyPress::upKey)
        align (524287, [] (int ref, R b) { return juce::jmin (ref, b.getY()); }, [] (int ref, R b) { return b.withY (ref); });
    else if (code == juce::KeyPress::downKey)
        align (-524287, [] (int ref, R b) { return juce::jmax (ref, b.getBottom()); }, [] (int ref, R b) { return b.withY (ref - b.getHeight()); });
    else if (code == juce::KeyPress::leftKey)
        align (524287, [] (int ref, R b) { return juce::jmin (ref, b.getX()); }, [] (int ref, R b) { return b.withX (ref); });
    else if (code == juce::KeyPress::rightKey)
        align (-524287, [] (int ref, R b) { return juce::jmax (ref, b.getRight()); }, [] (int ref, R b) { return b.withX (ref - b.getWidth()); });
    else if (code == '-' || code == '|')
    {
        // An empty selection would divide by zero below.
        if (count == 0)
            return true;
        // '-' brings the centres to one height, '|' to one x position. With y 10, height 20 and y
        // 40, height 40 the centres are 20 and 60, the mean is 40, and the new tops are 30 and 20.
        const bool vertical = code == '-';
        int sum = 0;
        for (auto* d : selected)
        {
            const auto b = d->getTargetBounds();
            sum += vertical ? b.getY() + b.getHeight() / 2 : b.getX() + b.getWidth() / 2;
        }
        const int reference = sum / count;
        for (auto* d : selected)
        {
            const auto b = d->getTargetBounds();
            d->setTargetBounds (vertical ? b.withY (reference - b.getHeight() / 2) : b.withX (reference - b.getWidth() / 2));
        }
    }
    else
        return false;
    return true;
}

//==============================================================================
juce::ApplicationCommandTarget* KXEditContainer::getNextCommandTarget()
{
    return findFirstTargetParentComponent();
}

void KXEditContainer::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    for (auto id : { kEditModeCommand, kDebugFlagCommand, kDumpLayoutCommand, (juce::CommandID) juce::StandardApplicationCommandIDs::selectAll,
                     (juce::CommandID) juce::StandardApplicationCommandIDs::deselectAll })
        commands.add (id);
}

void KXEditContainer::getCommandInfo (juce::CommandID command, juce::ApplicationCommandInfo& result)
{
    switch (command)
    {
        case kEditModeCommand: result.setActive (true); result.setTicked (mEditMode); break;
        case kDebugFlagCommand: result.setActive (true); result.setTicked (layoutDebugFlag); break;
        case kDumpLayoutCommand: result.setActive (true); break;
        case juce::StandardApplicationCommandIDs::selectAll: result.setActive (mEditMode); break;
        case juce::StandardApplicationCommandIDs::deselectAll: result.setActive (mEditMode && ! getSelectedDraggers().empty()); break;
        default: break;
    }
}

bool KXEditContainer::perform (const InvocationInfo& info)
{
    switch (info.commandID)
    {
        case kEditModeCommand: setEditMode (! mEditMode); return true;
        case kDebugFlagCommand:
            // The flag is shared by all containers of the process, but only the one that ran the
            // command repaints, and only when the flag goes off.
            layoutDebugFlag = ! layoutDebugFlag;
            if (! layoutDebugFlag)
                repaint();
            return true;
        case kDumpLayoutCommand:
            if (mLayout != nullptr)
                mLayout->dumpLayout();
            return true;
        case juce::StandardApplicationCommandIDs::selectAll:
            for (auto* dragger : getDraggers())
                dragger->setSelected (true);
            return true;
        case juce::StandardApplicationCommandIDs::deselectAll: deselectAllDraggers(); return true;
        default: return false;
    }
}
