#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>
#include <vector>

class KXComponentDragger;
class KXDumpableLayout;

/**
    The first base of every plug-in UI: the component that hosts the layout edit mode, a
    developer facility for arranging an editor's controls. While the mode is on, every
    component below the container that carries the property "EditableComponent" is covered by
    a KXComponentDragger: controls are selected with a lasso or by clicking, moved by mouse or
    arrow keys, resized by their edges, aligned with Alt and an arrow, '-' or '|' key, and the
    layout is printed as a table to standard output.

    The mode is switched and served through the process-wide command manager's commands (the
    container is a command target): 'edUI' switches it, 'dbgR' flips the layout debug flag,
    'dbDL' prints the layout, and Select All / Deselect All act on the overlays.

    Tree order: every walk visits, for each child in child order, first that child's own
    descendants by the same rule and then the child itself.

    The destructor leaves the mode, so no overlay outlives its container; a subclass that
    deletes the controls itself leaves the mode before it does.
*/
class KXEditContainer : public juce::Component,
                        public juce::ApplicationCommandTarget,
                        public juce::LassoSource<KXComponentDragger*>,
                        public juce::ChangeListener,
                        public juce::KeyListener
{
public:
    /** layout is what the layout dump prints (not owned). */
    explicit KXEditContainer (KXDumpableLayout* layout);
    ~KXEditContainer() override;

    /** The command ids. */
    static constexpr juce::CommandID kEditModeCommand = 0x65645549;   // 'edUI'
    static constexpr juce::CommandID kDebugFlagCommand = 0x64626752;  // 'dbgR'
    static constexpr juce::CommandID kDumpLayoutCommand = 0x6462444C; // 'dbDL'

    bool isEditMode() const { return mEditMode; }
    KXDumpableLayout* getLayout() const { return mLayout; }

    /** On: an overlay on every editable component present now; off: every overlay deleted. */
    void setEditMode (bool on);

    /** Every overlay of the tree whose selected flag is set, in tree order. */
    std::vector<KXComponentDragger*> getSelectedDraggers();

    /** Every overlay of the tree, in tree order. */
    std::vector<KXComponentDragger*> getDraggers();

    void deselectAllDraggers();

    juce::SelectedItemSet<KXComponentDragger*>& getLassoSelection() override { return mSelection; }
    void findLassoItemsInArea (juce::Array<KXComponentDragger*>& results, const juce::Rectangle<int>& area) override;

    /** The process-wide layout debug flag ('dbgR'). */
    static bool getLayoutDebugFlag();

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void parentHierarchyChanged() override;

    /** Alignment of the selection with Alt held; see the table in the source. */
    bool keyPressed (const juce::KeyPress&) override;
    bool keyPressed (const juce::KeyPress& key, juce::Component*) override { return keyPressed (key); }
    using juce::Component::keyStateChanged;
    bool keyStateChanged (bool, juce::Component*) override { return false; }

    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID command, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo& info) override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    bool mEditMode = false;
    KXDumpableLayout* mLayout;
    juce::SelectedItemSet<KXComponentDragger*> mSelection;
    std::unique_ptr<juce::LassoComponent<KXComponentDragger*>> mLasso;
    juce::WeakReference<juce::Component> mKeyTarget;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KXEditContainer)
};
