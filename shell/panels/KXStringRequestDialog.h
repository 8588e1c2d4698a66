#pragma once

#include "shell/view/KXActionTextButton.h"
#include "widgets/menus/KXFlatPopupMenuWidget.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class KXStringRequestDialog;

/** What a string request asks; an empty text leaves its part out. */
struct KXStringRequest
{
    /** Called once, when the dialog ends by OK or Cancel (not when its box is closed). */
    std::function<void (KXStringRequestDialog&)> completion;
    juce::String title;
    juce::String label;
    juce::String initialText;
    juce::String okText;
    juce::String cancelText;
    juce::String choicesLabel;

    /** The choice menu's items; no menu when null or empty. */
    const std::vector<KXMenuItem>* choices = nullptr;
    uint32_t initialChoice = 0;
};

/**
    Asks for a line of text, and optionally a choice from a menu, in a 400-pixel-wide panel.
    Return confirms and Escape (or Ctrl with '.') cancels, with or without buttons. The
    completion reads the text, the choice and whether it was cancelled.
*/
class KXStringRequestDialog : public juce::Component, public juce::KeyListener
{
public:
    explicit KXStringRequestDialog (const KXStringRequest& request);
    ~KXStringRequestDialog() override;

    /** Shows a dialog in a call-out box (no outside-click dismissal) pointing at area, shrunk by
        8 pixels left and right and 4 top and bottom. */
    static KXStringRequestDialog* showInCallOutBox (const KXStringRequest& request, juce::Rectangle<int> area, juce::Component* parent);

    juce::String getText() const { return mTextField.getText(); }
    double getChoice() { return mChoiceMenu.getParameterValue (0); }
    bool wasCancelled() const { return mCancelled; }

    /** Ends as the OK (false) or Cancel (true) button would; only the first end counts. */
    void end (bool cancel);

    bool keyPressed (const juce::KeyPress&, juce::Component*) override;
    bool keyPressed (const juce::KeyPress& key) override { return keyPressed (key, this); }
    void parentHierarchyChanged() override;

    juce::Label& getTitleLabel() { return mTitleLabel; }
    juce::Label& getLabel() { return mLabel; }
    juce::TextEditor& getTextField() { return mTextField; }
    KXFlatPopupMenuWidget& getChoiceMenu() { return mChoiceMenu; }
    KXActionTextButton& getOkButton() { return mOkButton; }
    KXActionTextButton& getCancelButton() { return mCancelButton; }

private:
    std::function<void (KXStringRequestDialog&)> mCompletion;
    juce::Label mTitleLabel, mLabel, mChoicesLabel;
    juce::TextEditor mTextField;
    KXFlatPopupMenuWidget mChoiceMenu;
    KXActionTextButton mOkButton, mCancelButton;
    bool mCancelled = false;
    bool mEnded = false;
};

/** Shared by the dialogs: where a dialog's call-out box points, and the key that cancels. */
namespace KXDialogs
{
/** area shrunk by 8 pixels left and right and 4 top and bottom, never below zero. */
juce::Rectangle<int> shrinkArea (juce::Rectangle<int> area);

/** Escape, or Ctrl with '.'. */
bool isCancelKey (const juce::KeyPress& key);

/** Puts a button of text at height 22, at most maxWidth wide, with its right edge at right;
    answers its width. */
int placeButton (juce::TextButton& button, const juce::String& text, int right, int y, int maxWidth);

/** Shows a non-empty title centred on the dialog's top line; answers the top of the next row
    (46 with a title, 8 without). */
int placeTitle (juce::Component& dialog, juce::Label& titleLabel, const juce::String& title);

/** Registers (or removes) listener on every child of dialog. */
void listenToChildKeys (juce::Component& dialog, juce::KeyListener* listener, bool listen);

/** Shows dialog in an owned call-out box (no outside-click dismissal) pointing at area, shrunk
    as shrinkArea does; answers the dialog. */
template <typename Dialog>
Dialog* showInOwnedBox (std::unique_ptr<Dialog> dialog, juce::Rectangle<int> area, juce::Component* parent);
} // namespace KXDialogs

namespace KXDialogs
{
/** The box launch behind showInOwnedBox. */
void launchInOwnedBox (std::unique_ptr<juce::Component> dialog, juce::Rectangle<int> area, juce::Component* parent);

template <typename Dialog>
Dialog* showInOwnedBox (std::unique_ptr<Dialog> dialog, juce::Rectangle<int> area, juce::Component* parent)
{
    auto* shown = dialog.get();
    launchInOwnedBox (std::move (dialog), area, parent);
    return shown;
}
} // namespace KXDialogs
