#include "shell/panels/KXStringRequestDialog.h"

#include "shell/panels/KXCallOutBox.h"

namespace KXDialogs
{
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
} // namespace KXDialogs

KXStringRequestDialog::KXStringRequestDialog (const KXStringRequest& request) : mCompletion (request.completion)
{
    int y = 8;
    if (request.title.isNotEmpty())
    {
        mTitleLabel.setText (request.title, juce::dontSendNotification);
        mTitleLabel.setJustificationType (juce::Justification::centred);
        mTitleLabel.setBounds (8, 8, 384, 22);
        addAndMakeVisible (mTitleLabel);
        y = 46;
    }

    int labelWidth = 0;
    if (request.label.isNotEmpty())
    {
        mLabel.setText (request.label, juce::dontSendNotification);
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
    for (auto* child : getChildren())
        child->addKeyListener (this);
}

KXStringRequestDialog::~KXStringRequestDialog()
{
    for (auto* child : getChildren())
        child->removeKeyListener (this);
}

KXStringRequestDialog* KXStringRequestDialog::showInCallOutBox (const KXStringRequest& request, juce::Rectangle<int> area, juce::Component* parent)
{
    auto dialog = std::make_unique<KXStringRequestDialog> (request);
    auto* shown = dialog.get();
    KXCallOutBox::launchOwned (std::move (dialog), KXDialogs::shrinkArea (area), parent, false);
    return shown;
}

void KXStringRequestDialog::end (bool cancel)
{
    // The box closes asynchronously: a second key or click before that must not complete again.
    if (mEnded)
        return;
    mEnded = true;
    mCancelled = cancel;
    juce::Component::SafePointer<KXStringRequestDialog> self (this);
    if (mCompletion)
        mCompletion (*this);
    if (self == nullptr)
        return;
    if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
        box->dismiss();
}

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
    if (getParentComponent() != nullptr && mTextField.isShowing())
        mTextField.grabKeyboardFocus();
}
