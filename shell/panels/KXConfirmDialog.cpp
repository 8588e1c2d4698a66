/*
 * Lays out a question in its constructor and reports one outcome through a completion callback.
 * Button actions and keys all lead to end, which records the button, hides the call-out box and
 * then runs the completion with the dialog itself, so the callback can read which button ended it.
 * Child key listening is switched on last in the constructor and off again in the destructor.
 */
#include "shell/panels/KXConfirmDialog.h"

#include "shell/panels/KXStringRequestDialog.h"

KXConfirmDialog::KXConfirmDialog (const KXConfirmation& confirmation) : mCompletion (confirmation.completion)
{
    const int y = KXDialogs::placeTitle (*this, mTitleLabel, confirmation.title);
    if (confirmation.message.isNotEmpty())
    {
        mMessageField.setMultiLine (true, true);
        mMessageField.setReadOnly (true);
        mMessageField.setCaretVisible (false);
        mMessageField.setText (confirmation.message, false);
        mMessageField.setBounds (8, y, 384, 66);
        addAndMakeVisible (mMessageField);
    }

    // The offset is the same with or without a message: 66 pixels for the field and 30 below it.
    // With y = 40 the buttons sit at 136 and the dialog is 166 high.
    const int buttonY = y + 96;
    int remaining = 384;
    if (confirmation.firstText.isNotEmpty())
    {
        remaining -= KXDialogs::placeButton (mFirstButton, confirmation.firstText, 392, buttonY, remaining);
        mFirstButton.setToggleState (true, juce::dontSendNotification);
        mFirstButton.setAction ([this] { end (1); });
        addAndMakeVisible (mFirstButton);
    }
    // If the first button takes 80, remaining goes from 384 to 304 and then 296, so the second is
    // placed against 304, 8 short of the first. jmin keeps the gap from taking the value below
    // zero.
    remaining -= juce::jmin (remaining, 8);
    if (confirmation.secondText.isNotEmpty())
    {
        remaining -= KXDialogs::placeButton (mSecondButton, confirmation.secondText, remaining + 8, buttonY, remaining);
        mSecondButton.setAction ([this] { end (2); });
        addAndMakeVisible (mSecondButton);
    }
    if (confirmation.thirdText.isNotEmpty())
    {
        const int r = remaining - juce::jmin (remaining, 16);
        KXDialogs::placeButton (mThirdButton, confirmation.thirdText, r + 8, buttonY, r);
        mThirdButton.setAction ([this] { end (3); });
        addAndMakeVisible (mThirdButton);
    }

    setSize (400, buttonY + 30);
    KXDialogs::listenToChildKeys (*this, this, true);
}

KXConfirmDialog::~KXConfirmDialog() { KXDialogs::listenToChildKeys (*this, this, false); }

KXConfirmDialog* KXConfirmDialog::showInCallOutBox (const KXConfirmation& confirmation, juce::Rectangle<int> area, juce::Component* parent)
{
    return KXDialogs::showInOwnedBox (std::make_unique<KXConfirmDialog> (confirmation), area, parent);
}

KXActionTextButton& KXConfirmDialog::getButton (int index)
{
    // Any index other than 1 or 2 yields the third button.
    return index == 1 ? mFirstButton : (index == 2 ? mSecondButton : mThirdButton);
}

void KXConfirmDialog::end (int button)
{
    if (mEnded)
        return;
    // Set before the box is hidden and the completion runs, so a call to end from inside either
    // returns at once.
    mEnded = true;
    mFirstPressed = button == 1;
    mSecondPressed = button == 2;
    mThirdPressed = button == 3;
    // Hiding the box ends its modal state; the box, its callback and this dialog are deleted
    // afterwards by the modal component manager, so the completion still sees the dialog.
    if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
        box->setVisible (false);
    if (mCompletion)
        mCompletion (*this);
}

bool KXConfirmDialog::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (key.isKeyCode (juce::KeyPress::returnKey))
    {
        end (1);
        return true;
    }
    if (KXDialogs::isCancelKey (key))
    {
        end (2);
        return true;
    }
    return false;
}
