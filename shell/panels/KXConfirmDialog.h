#pragma once

#include "shell/view/KXActionTextButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class KXConfirmDialog;

/** What a confirmation asks; an empty text leaves its part out. */
struct KXConfirmation
{
    /** Called once, when a button, Return or Escape ends the dialog. */
    std::function<void (KXConfirmDialog&)> completion;
    juce::String title;
    juce::String message;
    juce::String firstText;
    juce::String secondText;
    juce::String thirdText;
};

/**
    A question with up to three buttons, right to left: the first (the default, also Return),
    the second (also Escape or Ctrl with '.') and the third, set apart. A long message wraps in
    a fixed field and never changes the dialog's size.
*/
class KXConfirmDialog : public juce::Component, public juce::KeyListener
{
public:
    explicit KXConfirmDialog (const KXConfirmation& confirmation);
    ~KXConfirmDialog() override;

    /** Shows a dialog in a call-out box (no outside-click dismissal) pointing at area, shrunk as
        the string request's. */
    static KXConfirmDialog* showInCallOutBox (const KXConfirmation& confirmation, juce::Rectangle<int> area, juce::Component* parent);

    bool wasFirstPressed() const { return mFirstPressed; }
    bool wasSecondPressed() const { return mSecondPressed; }
    bool wasThirdPressed() const { return mThirdPressed; }

    /** Ends as button 1, 2 or 3 would; only the first end counts. */
    void end (int button);

    bool keyPressed (const juce::KeyPress&, juce::Component*) override;
    bool keyPressed (const juce::KeyPress& key) override { return keyPressed (key, this); }

    juce::TextEditor& getMessageField() { return mMessageField; }
    KXActionTextButton& getButton (int index);

private:
    std::function<void (KXConfirmDialog&)> mCompletion;
    juce::Label mTitleLabel;
    juce::TextEditor mMessageField;
    KXActionTextButton mFirstButton, mSecondButton, mThirdButton;
    bool mFirstPressed = false, mSecondPressed = false, mThirdPressed = false;
    bool mEnded = false;
};
