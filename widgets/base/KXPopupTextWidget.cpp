/*
 * A text box laid over a widget to type a value into. runModal() shows it and registers it with
 * the owner as its open entry; Enter and Tab commit, while Escape, a click elsewhere or lost focus
 * cancel. These paths meet in finish(), which acts once and ends the modal state, after which the
 * box is deleted.
 */
#include "widgets/base/KXPopupTextWidget.h"

#include "widgets/base/KXTypingFocus.h"
#include "widgets/base/KXWidget.h"

namespace
{
constexpr int kMinWidth = 60, kMaxWidth = 150, kMinHeight = 22, kMaxHeight = 44;
} // namespace

KXPopupTextWidget::KXPopupTextWidget (const juce::String& text, KXWidget* owner, int slot)
    : mOwner (owner), mOwnerWidget (owner), mSlot (slot), mInitialText (text)
{
    setSelectAllWhenFocused (true);
    if (owner != nullptr)
    {
        // An owner of 200 x 16 gets a box of 150 x 22, centred on the place where the slot's text
        // is.
        const int w = juce::jlimit (kMinWidth, kMaxWidth, owner->getWidth());
        const int h = juce::jlimit (kMinHeight, kMaxHeight, owner->getHeight());
        setBounds (juce::Rectangle<int> (w, h).withCentre (owner->getTextEntryBounds (slot).getCentre()));
    }
}

KXPopupTextWidget::~KXPopupTextWidget()
{
    // The owner may have opened another box since, and that one must stay registered.
    if (auto* owner = getOwner(); owner != nullptr && owner->getOpenTextEntry() == this)
        owner->setOpenTextEntry (nullptr);
}

KXWidget* KXPopupTextWidget::getOwner() const
{
    return mOwner != nullptr ? mOwnerWidget : nullptr;
}

juce::Rectangle<int> KXPopupTextWidget::clampToLimits (juce::Rectangle<int> bounds)
{
    return bounds.withSizeKeepingCentre (juce::jlimit (kMinWidth, kMaxWidth, bounds.getWidth()),
                                         juce::jlimit (kMinHeight, kMaxHeight, bounds.getHeight()));
}

bool KXPopupTextWidget::runModal()
{
    auto* owner = getOwner();
    if (owner == nullptr)
        return false;
    auto* top = owner->getTopLevelComponent();

    // The bounds are relative to the owner until here; they are shifted into the top-level
    // component's coordinates and then moved inside it, so the box is not cut off at an edge.
    auto r = clampToLimits (getBounds());
    if (top != owner)
        r += top->getLocalPoint (owner, juce::Point<int>());
    r = r.constrainedWithin (top->getLocalBounds());
    setBounds (r);
    // The font grows with the box: 24 pixels of height give a size of 15.
    setFont (juce::Font ((float) r.getHeight() / 24.0f * 15.0f));

    top->addAndMakeVisible (this);
    setText (mInitialText, false);
    // Modal loops are not run inside a host: the box is modal for input only and deletes
    // itself once dismissed; every path that applies something re-checks the owner first.
    enterModalState (false, nullptr, true);
    if (isShowing())
        KXTypingFocus::grab (*this);
    selectAll();
    owner->setOpenTextEntry (this);
    return true;
}

void KXPopupTextWidget::finish (bool commit)
{
    if (mFinished)
        return;
    // Set before anything else is called, because removing the box below can take its focus away,
    // and focusLost() would then cancel an edit already finished.
    mFinished = true;
    mResult = commit;

    auto* owner = getOwner();
    if (owner != nullptr && owner->getOpenTextEntry() == this)
        owner->setOpenTextEntry (nullptr);
    if (commit && owner != nullptr)
        owner->setValueFromText (*this, mSlot);

    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);
    exitModalState (0);
}

void KXPopupTextWidget::returnPressed()
{
    juce::TextEditor::returnPressed();
    finish (true);
}

void KXPopupTextWidget::escapePressed()
{
    juce::TextEditor::escapePressed();
    finish (false);
}

void KXPopupTextWidget::inputAttemptWhenModal()
{
    // A click elsewhere in the editor ends the edit without a change.
    escapePressed();
}

void KXPopupTextWidget::focusLost (FocusChangeType cause)
{
    juce::TextEditor::focusLost (cause);
    // Not through Enter, Tab, Escape or a click in the editor, which finish it first: the
    // keyboard went elsewhere (the window lost it to another window).
    if (! mFinished)
        escapePressed();
}

bool KXPopupTextWidget::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == '.' && key.getModifiers().isCommandDown())
    {
        escapePressed();
        return true;
    }
    if (key.isKeyCode (juce::KeyPress::tabKey))
    {
        const bool forward = ! key.getModifiers().isShiftDown();
        returnPressed();
        // The owner is looked up again after the commit, which runs the owner's own code.
        if (auto* owner = getOwner())
            owner->moveTextEntryFocus (forward);
        return true;
    }
    return juce::TextEditor::keyPressed (key);
}

// Lets an owner drop its box without hearing from it again. The owner is told first and both
// pointers are cleared next, so the cancel that follows finds no owner to call.
void KXPopupTextWidget::close (KXPopupTextWidget* box)
{
    if (box == nullptr)
        return;
    if (auto* owner = box->getOwner(); owner != nullptr && owner->getOpenTextEntry() == box)
        owner->setOpenTextEntry (nullptr);
    box->mOwner = nullptr;
    box->mOwnerWidget = nullptr;
    box->escapePressed();
}
