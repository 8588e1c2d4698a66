/*
 * Lays out a prompt for one line of text from top to bottom, carrying y past each part that is
 * present, and ends it once at most. Buttons and keys all lead to end, which records the outcome,
 * runs the completion and then dismisses the surrounding call-out box. The KXDialogs helpers hold
 * the placement, key and launch rules and keep no state of their own.
 */
#include "shell/panels/KXStringRequestDialog.h"

#include "shell/panels/KXCallOutBox.h"
#include "widgets/base/KXTypingFocus.h"

namespace KXDialogs
{
// Half the size caps the inset, so a small area shrinks to its middle instead of going negative:
// 10 by 6 gives dx 5 and dy 3, leaving 0 by 0, while 100 by 30 leaves 84 by 22.
juce::Rectangle<int> shrinkArea (juce::Rectangle<int> area)
{
    const int dx = juce::jmin (8, area.getWidth() / 2), dy = juce::jmin (4, area.getHeight() / 2);
    return area.reduced (dx, dy);
}

bool isCancelKey (const juce::KeyPress& key)
{
    return key.isKeyCode (juce::KeyPress::escapeKey) || (key.getKeyCode() == '.' && key.getModifiers().isCtrlDown());
}

int placeButton (juce::TextButton& button, const juce::String& text, int right, int y, int maxWidth)
{
    button.setButtonText (text);
    button.changeWidthToFitText (22);
    const int w = juce::jmin (button.getWidth(), maxWidth);
    button.setBounds (right - w, y, w, 22);
    return w;
}
int placeTitle (juce::Component& dialog, juce::Label& titleLabel, const juce::String& title)
{
    if (title.isEmpty())
        return 8;
    titleLabel.setText (title, juce::dontSendNotification);
    titleLabel.setJustificationType (juce::Justification::centred);
    titleLabel.setBounds (8, 8, 384, 22);
    dialog.addAndMakeVisible (titleLabel);
    return 46;
}

void listenToChildKeys (juce::Component& dialog, juce::KeyListener* listener, bool listen)
{
    for (auto* child : dialog.getChildren())
    {
        if (listen)
            child->addKeyListener (listener);
        else
            child->removeKeyListener (listener);
    }
}

// The box takes ownership, so the raw pointer showInOwnedBox hands back is good only while the box
// keeps the dialog.
void launchInOwnedBox (std::unique_ptr<juce::Component> dialog, juce::Rectangle<int> area, juce::Component* parent)
{
    KXCallOutBox::launchOwned (std::move (dialog), shrinkArea (area), parent, false);
}
} // namespace KXDialogs

KXStringRequestDialog::KXStringRequestDialog (const KXStringRequest& request) : mCompletion (request.completion)
{
    int y = KXDialogs::placeTitle (*this, mTitleLabel, request.title);

    // The wider of the two labels sets one column for both rows. A text 60 pixels wide gives 70,
    // so the field starts at 78, is 314 wide and ends at 392, 8 short of the panel's edge.
    int labelWidth = 0;
    if (request.label.isNotEmpty())
    {
        mLabel.setText (request.label, juce::dontSendNotification);
        // An attached label joins its owner's parent and follows its position, so it is not added
        // to the dialog separately.
        mLabel.attachToComponent (&mTextField, true);
        labelWidth = mLabel.getFont().getStringWidth (request.label) + 10;
    }
    const bool hasChoices = request.choices != nullptr && ! request.choices->empty();
    if (request.choicesLabel.isNotEmpty())
    {
        mChoicesLabel.setText (request.choicesLabel, juce::dontSendNotification);
        mChoicesLabel.attachToComponent (&mChoiceMenu, true);
        labelWidth = juce::jmax (labelWidth, mChoicesLabel.getFont().getStringWidth (request.choicesLabel) + 10);
    }

    mTextField.setText (request.initialText, false);
    mTextField.setSelectAllWhenFocused (true);
    mTextField.setBounds (labelWidth + 8, y, 384 - labelWidth, 22);
    addAndMakeVisible (mTextField);
    y += 30;

    if (hasChoices)
    {
        mChoiceMenu.setMenuItems (*request.choices);
        mChoiceMenu.setParameterValue ((double) request.initialChoice, 0, true);
        mChoiceMenu.setHorizontalTextAlignment (0);
        mChoiceMenu.setAlwaysShowArrow (true);
        mChoiceMenu.setBounds (labelWidth + 8, y, 384 - labelWidth, 22);
        addAndMakeVisible (mChoiceMenu);
        y += 30;
    }
    y += 22;

    // Buttons fill the row from the right. An OK button 60 wide spans 332 to 392 and leaves 324;
    // the 8-pixel gap makes that 316, and Cancel's right edge lands on 324.
    int remaining = 384;
    if (request.okText.isNotEmpty())
    {
        remaining -= KXDialogs::placeButton (mOkButton, request.okText, 392, y, remaining);
        mOkButton.setToggleState (true, juce::dontSendNotification);
        mOkButton.setAction ([this] { end (false); });
        addAndMakeVisible (mOkButton);
    }
    remaining -= juce::jmin (remaining, 8);
    if (request.cancelText.isNotEmpty())
    {
        KXDialogs::placeButton (mCancelButton, request.cancelText, remaining + 8, y, remaining);
        mCancelButton.setAction ([this] { end (true); });
        addAndMakeVisible (mCancelButton);
    }

    setSize (400, y + 30);
    // Must come after the last child is added, since only the children present now are given the
    // listener.
    KXDialogs::listenToChildKeys (*this, this, true);
}

// Runs while the child members still exist; they are destroyed after this body.
KXStringRequestDialog::~KXStringRequestDialog() { KXDialogs::listenToChildKeys (*this, this, false); }

KXStringRequestDialog* KXStringRequestDialog::showInCallOutBox (const KXStringRequest& request, juce::Rectangle<int> area, juce::Component* parent)
{
    return KXDialogs::showInOwnedBox (std::make_unique<KXStringRequestDialog> (request), area, parent);
}

void KXStringRequestDialog::end (bool cancel)
{
    // The box closes asynchronously: a second key or click before that must not complete again.
    if (mEnded)
        return;
    // Set before the completion runs, so a call to end from inside it returns at once.
    mEnded = true;
    mCancelled = cancel;
    // The completion may delete this dialog, so no member is touched afterwards unless the pointer
    // still holds.
    juce::Component::SafePointer<KXStringRequestDialog> self (this);
    if (mCompletion)
        mCompletion (*this);
    if (self == nullptr)
        return;
    if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
        box->dismiss();
}

// As a listener on the focused child, this sees a key before the child does. Answering false lets
// ordinary typing go on to the text field.
bool KXStringRequestDialog::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (key.isKeyCode (juce::KeyPress::returnKey))
    {
        end (false);
        return true;
    }
    if (KXDialogs::isCancelKey (key))
    {
        end (true);
        return true;
    }
    return false;
}

void KXStringRequestDialog::parentHierarchyChanged()
{
    // Also called on removal from a parent, and possibly before the box is on screen; focus is
    // taken only once the field is really showing.
    if (getParentComponent() != nullptr && mTextField.isShowing())
        KXTypingFocus::grab (mTextField);
}
