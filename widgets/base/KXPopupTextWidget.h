#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class KXWidget;

/**
    The small text box in which a widget's value is typed in place.

    The box lies over its owner widget, in the owner's top-level component, and is modal for
    the editor's input. It runs asynchronously: runModal returns at once and the box deletes
    itself when it closes. Enter commits the text to the owner (KXWidget::setValueFromText);
    Tab commits and moves on to the next (Shift: previous) widget's text entry; Escape,
    Ctrl+'.', a click outside the box and the loss of the keyboard focus otherwise (its window
    losing the keyboard to another window: a click on another of the host's windows) close it
    without a change, so that no key typed afterwards goes elsewhere while the box shows. The
    owner is re-checked before anything is applied: a box whose owner was deleted never
    touches it.
*/
class KXPopupTextWidget : public juce::TextEditor
{
public:
    /** Sizes the box to the owner (width 60..150, height 22..44), centred on the slot's
        text-entry bounds. */
    KXPopupTextWidget (const juce::String& text, KXWidget* owner, int slot);
    ~KXPopupTextWidget() override;

    /** Places the box in the owner's top-level component and opens it; returns at once. False
        (and nothing shown) when the owner is gone or has no top-level component; the box is
        then the caller's to delete. */
    bool runModal();

    bool keyPressed (const juce::KeyPress&) override;
    void returnPressed() override;
    void escapePressed() override;
    void inputAttemptWhenModal() override;
    void focusLost (FocusChangeType) override;

    /** Closes box without a change and forgets its owner; null allowed. */
    static void close (KXPopupTextWidget* box);

    /** True once Enter (or Tab) ended the edit. */
    bool getResult() const { return mResult; }
    int getSlot() const { return mSlot; }
    KXWidget* getOwner() const;

    /** The box's bounds once clamped to its size limits (the centre is kept). */
    static juce::Rectangle<int> clampToLimits (juce::Rectangle<int> bounds);

private:
    void finish (bool commit);

    juce::Component::SafePointer<juce::Component> mOwner;
    KXWidget* mOwnerWidget = nullptr;
    bool mResult = false;
    bool mFinished = false;
    int mSlot = 0;
    juce::String mInitialText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KXPopupTextWidget)
};
