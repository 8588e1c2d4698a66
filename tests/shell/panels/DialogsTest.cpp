/*
 * Checks a dialog that asks for text, a dialog that asks for a button, and the call-out box that
 * carries either on the desktop. The dialogs are first built on their own, so that layout and keys
 * can be tested by direct calls; later they are shown in a box that deletes itself and its dialog.
 * Dialogs and boxes are made and driven on the message thread, while the test's thread waits for
 * what happens in a later message, such as a click or a deletion. Results come back through
 * completion callbacks that write into the test's locals, so those locals have to outlive the
 * dialog.
 */
#include "shell/editors/KXEmbeddedWindow.h"
#include "shell/panels/KXCallOutBox.h"
#include "shell/panels/KXConfirmDialog.h"
#include "shell/panels/KXStringRequestDialog.h"
#include "support/DisplayPreparation.h"
#include "support/GuiTestHelpers.h"
#include "tests/shell/panels/ScopedCompositor.h"
#include "tests/shell/panels/ScopedForeground.h"
#include "widgets/theme/KXTheme.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace KXTest;

namespace
{
using KXTest::displayPrepared;

using namespace std::chrono_literals;

// What a request's completion saw, copied out because the dialog may be deleted soon after. The
// count tells a dialog that never completed (0) from one that completed twice (2).
struct Ending
{
    int completions = 0;
    bool cancelled = false;
    juce::String text;
    // No entry of kCategories has this value, so a completion that never ran cannot pass for a
    // choice.
    double choice = -1.0;
};

// The completion keeps a reference to ending, and the request keeps the pointer to choices: both
// have to stay alive as long as a dialog made from the request can still end.
KXStringRequest nameRequest (Ending& ending, const std::vector<KXMenuItem>* choices = nullptr)
{
    KXStringRequest r;
    r.completion = [&ending] (KXStringRequestDialog& d) {
        ++ending.completions;
        ending.cancelled = d.wasCancelled();
        ending.text = d.getText();
        ending.choice = d.getChoice();
    };
    r.title = "Save Preset As";
    r.label = "Name:";
    r.initialText = "My Preset";
    r.okText = "Save";
    r.cancelText = "Cancel";
    if (choices != nullptr)
    {
        r.choicesLabel = "Category:";
        r.choices = choices;
        // Selects "Bass", the entry at index 1 with the value 1.0; the tests expect 1 as the
        // menu's state and 1.0 as the reported choice.
        r.initialChoice = 1;
    }
    return r;
}

// At namespace scope, so the pointer a request holds stays valid even for a box that closes after
// the code that launched it has returned.
const std::vector<KXMenuItem> kCategories { { "Drums", 0.0, "" }, { "Bass", 1.0, "" }, { "Vocals", 2.0, "" } };
} // namespace

TEST (StringRequestDialog, Geometry)
{
    ASSERT_TRUE (displayPrepared);
    onMessageThread ([] {
        Ending ending;
        KXStringRequestDialog d (nameRequest (ending, &kCategories));
        EXPECT_EQ (d.getTitleLabel().getBounds(), juce::Rectangle<int> (8, 8, 384, 22));
        // Both rows share one label column, as wide as the wider text plus 10. With a text 60 wide
        // the column is 70: the field starts at 78 and is 314 wide, so its right edge stays at 392
        // whatever the font.
        const int labelWidth = juce::jmax (d.getLabel().getFont().getStringWidth ("Name:"), d.getLabel().getFont().getStringWidth ("Category:")) + 10;
        EXPECT_EQ (d.getTextField().getBounds(), juce::Rectangle<int> (labelWidth + 8, 46, 384 - labelWidth, 22));
        EXPECT_EQ (d.getChoiceMenu().getBounds(), juce::Rectangle<int> (labelWidth + 8, 76, 384 - labelWidth, 22));
        EXPECT_EQ (d.getChoiceMenu().getState(), 1);
        EXPECT_TRUE (d.getChoiceMenu().isArrowShown());
        EXPECT_TRUE (d.getChoiceMenu().getTextJustification().testFlags (juce::Justification::left));
        // Buttons on one row; OK at the right edge and the default; Cancel 8 pixels to its left.
        const auto ok = d.getOkButton().getBounds(), cancel = d.getCancelButton().getBounds();
        EXPECT_EQ (ok.getY(), 128);
        EXPECT_EQ (ok.getRight(), 392);
        EXPECT_EQ (ok.getHeight(), 22);
        EXPECT_EQ (cancel.getY(), 128);
        EXPECT_EQ (cancel.getRight(), ok.getX() - 8);
        EXPECT_TRUE (d.getOkButton().getToggleState());
        EXPECT_EQ (d.getWidth(), 400);
        // The button row ends at 128 + 22 = 150, and 8 pixels of margin make 158.
        EXPECT_EQ (d.getHeight(), 158);
        EXPECT_EQ (d.getTextField().getText(), "My Preset");

        // No title, no label, no menu, no buttons: the field alone at the top.
        KXStringRequest bare;
        KXStringRequestDialog plain (bare);
        EXPECT_EQ (plain.getTextField().getBounds(), juce::Rectangle<int> (8, 8, 384, 22));
        EXPECT_FALSE (plain.getOkButton().isVisible());
        EXPECT_FALSE (plain.getChoiceMenu().isVisible());
        // 90 in all: the field ends at 30, which leaves 60 pixels under it even though no button
        // shows.
        EXPECT_EQ (plain.getHeight(), 8 + 30 + 22 + 30);
    });
}

TEST (StringRequestDialog, KeysEndTheDialogOnce)
{
    onMessageThread ([] {
        struct Case
        {
            juce::KeyPress key;
            bool consumed, cancelled;
        };
        // The full stop appears with and without ctrl: alone it is text for the field and must be
        // passed on, with ctrl it cancels like escape.
        const Case cases[] = {
            { juce::KeyPress (juce::KeyPress::returnKey), true, false },
            { juce::KeyPress (juce::KeyPress::escapeKey), true, true },
            { juce::KeyPress ('.', juce::ModifierKeys::ctrlModifier, 0), true, true },
            { juce::KeyPress ('.'), false, false },
            { juce::KeyPress ('a'), false, false },
        };
        for (const auto& c : cases)
        {
            Ending ending;
            KXStringRequestDialog d (nameRequest (ending, &kCategories));
            // Differs from the initial "My Preset", so the completion is shown to report the
            // field's text at the end, on a cancel too.
            d.getTextField().setText ("Typed");
            EXPECT_EQ (d.keyPressed (c.key, &d.getTextField()), c.consumed) << c.key.getTextDescription();
            EXPECT_EQ (ending.completions, c.consumed ? 1 : 0);
            if (! c.consumed)
                continue;
            EXPECT_EQ (ending.cancelled, c.cancelled);
            EXPECT_EQ (ending.text, "Typed");
            EXPECT_DOUBLE_EQ (ending.choice, 1.0);
            // The box closes later: a second key must not complete again.
            d.keyPressed (juce::KeyPress (juce::KeyPress::returnKey), &d);
            EXPECT_EQ (ending.completions, 1);
        }
    });

    // The buttons end it too (a click is delivered as a message).
    Ending viaButton;
    // Lives outside the lambda because the click is handled only after the lambda has returned. It
    // is declared after viaButton, so the dialog goes first and its completion never refers to a
    // dead Ending.
    std::unique_ptr<KXStringRequestDialog> d;
    onMessageThread ([&] {
        d = std::make_unique<KXStringRequestDialog> (nameRequest (viaButton));
        d->getCancelButton().triggerClick();
    });
    EXPECT_TRUE (waitOnMessageThread ([&] { return viaButton.completions == 1; }));
    EXPECT_TRUE (viaButton.cancelled);
    onMessageThread ([&] { d.reset(); });
}

TEST (ConfirmDialog, ThreeButtonsAndKeys)
{
    onMessageThread ([] {
        int completions = 0;
        int pressed = 0;
        KXConfirmation c;
        // Reduces the three queries to one number, with 0 for a completion that no button
        // explains.
        c.completion = [&] (KXConfirmDialog& d) {
            ++completions;
            pressed = d.wasFirstPressed() ? 1 : (d.wasSecondPressed() ? 2 : (d.wasThirdPressed() ? 3 : 0));
        };
        c.title = "Delete Preset";
        // 27 characters 40 times, 1080 in all: far more than a field 66 pixels high can show at
        // once.
        c.message = juce::String::repeatedString ("Really delete this preset? ", 40);
        c.firstText = "Delete";
        c.secondText = "Cancel";
        c.thirdText = "Delete All";
        KXConfirmDialog d (c);
        EXPECT_EQ (d.getMessageField().getBounds(), juce::Rectangle<int> (8, 46, 384, 66));
        EXPECT_TRUE (d.getMessageField().isReadOnly());
        EXPECT_TRUE (d.getMessageField().isMultiLine());
        const auto first = d.getButton (1).getBounds(), second = d.getButton (2).getBounds(), third = d.getButton (3).getBounds();
        EXPECT_EQ (first.getY(), 142);
        EXPECT_EQ (first.getRight(), 392);
        EXPECT_EQ (second.getRight(), first.getX() - 8);
        // The third button stands apart by 16 pixels, twice the gap between the other two.
        EXPECT_EQ (third.getRight(), second.getX() - 16);
        EXPECT_TRUE (d.getButton (1).getToggleState());
        // A long message never changes the size.
        EXPECT_EQ (d.getBounds(), juce::Rectangle<int> (0, 0, 400, 172));

        for (auto [key, expected] : { std::pair { juce::KeyPress (juce::KeyPress::returnKey), 1 }, { juce::KeyPress (juce::KeyPress::escapeKey), 2 },
                                      { juce::KeyPress ('.', juce::ModifierKeys::ctrlModifier, 0), 2 } })
        {
            completions = 0;
            KXConfirmDialog one (c);
            EXPECT_TRUE (one.keyPressed (key, &one));
            // Asked after the dialog has ended: a key it has no use for is still reported as not
            // consumed.
            EXPECT_FALSE (one.keyPressed (juce::KeyPress ('x'), &one));
            // A late return key after a cancel would show twice: completions would be 2 and
            // pressed would turn from 2 to 1.
            one.keyPressed (juce::KeyPress (juce::KeyPress::returnKey), &one);
            EXPECT_EQ (completions, 1);
            EXPECT_EQ (pressed, expected);
        }

        KXConfirmation twoButtons;
        twoButtons.firstText = "OK";
        twoButtons.secondText = "Cancel";
        KXConfirmDialog small (twoButtons);
        // 134, which is 38 less than the titled dialog's 172: without a title the content moves up
        // from 46 to 8.
        EXPECT_EQ (small.getHeight(), 8 + 96 + 30);
    });
}

TEST (CallOutBox, DialogsEndTheirBoxAndTheBoxDeletesWhatItOwns)
{
    ScopedForeground foreground (true);
    Ending ending;
    // Safe pointers turn null when their component is deleted, which is how the test sees a
    // deletion it does not carry out itself.
    juce::Component::SafePointer<KXStringRequestDialog> dialog;
    juce::Component::SafePointer<KXCallOutBox> box;
    onMessageThread ([&] {
        dialog = KXStringRequestDialog::showInCallOutBox (nameRequest (ending), { 100, 100, 40, 20 }, nullptr);
        ASSERT_NE (dialog, nullptr);
        box = dialog->findParentComponentOfClass<KXCallOutBox>();
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (box->getContent(), dialog.getComponent());
        EXPECT_FALSE (box->dismissesOnOutsideClick());
        EXPECT_TRUE (box->isCurrentlyModal());
        EXPECT_TRUE (box->isAlwaysOnTop());
        EXPECT_EQ (box->getColour(), KXTheme::getInstance().getColour (2));

        // A click outside does not close it.
        box->inputAttemptWhenModal();
    });
    // Sleeps on the test's thread, leaving the message thread free to carry out a dismissal, had
    // the outside click posted one.
    std::this_thread::sleep_for (100ms);
    onMessageThread ([&] {
        EXPECT_NE (box, nullptr);
        dialog->keyPressed (juce::KeyPress (juce::KeyPress::returnKey), dialog.getComponent());
    });
    EXPECT_TRUE (waitOnMessageThread ([&] { return dialog == nullptr && box == nullptr; }));
    EXPECT_EQ (ending.completions, 1);
    EXPECT_FALSE (ending.cancelled);

    // A confirmation hides its box before its completion runs; the box goes afterwards.
    bool boxVisibleInCompletion = true;
    juce::Component::SafePointer<KXConfirmDialog> confirm;
    onMessageThread ([&] {
        KXConfirmation c;
        c.firstText = "OK";
        // The dialog still has to be inside its box at this point, since the box is looked up
        // through its parents. The flag starts as true, so a completion that never runs fails the
        // check as well.
        c.completion = [&] (KXConfirmDialog& d) { boxVisibleInCompletion = d.findParentComponentOfClass<juce::CallOutBox>()->isVisible(); };
        confirm = KXConfirmDialog::showInCallOutBox (c, { 10, 10, 30, 30 }, nullptr);
        confirm->getButton (1).triggerClick();
    });
    EXPECT_TRUE (waitOnMessageThread ([&] { return confirm == nullptr; }));
    EXPECT_FALSE (boxVisibleInCompletion);

    // The caller's own content survives its box.
    juce::Component kept;
    kept.setSize (50, 20);
    // The same input attempt that left the dialog's box open closes this one.
    onMessageThread ([&] { box = KXCallOutBox::launch (kept, { 10, 10, 20, 20 }, nullptr, true); box->inputAttemptWhenModal(); });
    EXPECT_TRUE (waitOnMessageThread ([&] { return box == nullptr; }));
    onMessageThread ([&] { EXPECT_EQ (kept.getParentComponent(), nullptr); });
}

TEST (CallOutBox, LosingTheForegroundClosesWithoutCompleting)
{
    {
        ScopedForeground foreground (true);
        Ending ending;
        juce::Component::SafePointer<KXStringRequestDialog> dialog;
        onMessageThread ([&] { dialog = KXStringRequestDialog::showInCallOutBox (nameRequest (ending), { 100, 100, 40, 20 }, nullptr); });
        // Only a box that has seen the foreground closes on losing it, so the loss must not be
        // staged before that.
        ASSERT_TRUE (ScopedForeground::awaitForegroundSeen());
        inForeground = false;
        const auto lost = std::chrono::steady_clock::now();
        EXPECT_TRUE (waitOnMessageThread ([&] { return dialog == nullptr; }, 2s));
        // The wait allows 2 s but the close must take less than 1 s, so a slow close is told apart
        // from none.
        EXPECT_LT (std::chrono::steady_clock::now() - lost, 1s);
        EXPECT_EQ (ending.completions, 0);
    }
    {
        // Never seen in the foreground (an embedded editor may never get focus): the box stays.
        ScopedForeground foreground (false);
        Ending ending;
        juce::Component::SafePointer<KXStringRequestDialog> dialog;
        onMessageThread ([&] { dialog = KXStringRequestDialog::showInCallOutBox (nameRequest (ending), { 100, 100, 40, 20 }, nullptr); });
        std::this_thread::sleep_for (500ms);
        onMessageThread ([&] {
            ASSERT_NE (dialog, nullptr);
            // Ends the dialog as cancelled, which also takes the box away before ending goes out
            // of scope.
            dialog->end (true);
        });
        EXPECT_TRUE (waitOnMessageThread ([&] { return dialog == nullptr; }));
        EXPECT_EQ (ending.completions, 1);
        EXPECT_TRUE (ending.cancelled);
    }
}

// A box on the desktop is a see-through window round its rounded panel. With nothing to
// composite it (no compositing manager owns the screen's selection), its margin would show what
// the server had there: it is then an opaque window that paints the screen beneath it instead.
TEST (CallOutBox, WithoutACompositorTheBoxIsOpaqueAndItsMarginShowsWhatLayBeneath)
{
    ASSERT_TRUE (displayPrepared);
    const auto red = juce::Colours::red;
    struct Plain : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::red); }
    };
    std::unique_ptr<Plain> beneath;
    onMessageThread ([&] {
        beneath = std::make_unique<Plain>();
        beneath->setOpaque (true);
        beneath->setBounds (200, 200, 300, 300);
        beneath->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        beneath->setVisible (true);
    });
    // On the screen, painted.
    ASSERT_TRUE (waitOnMessageThread ([&] {
        // One pixel, 50 in from the window's corner at (200, 200). Polled, because a window shown
        // now is painted only later.
        const auto shot = KXEmbeddedWindow::captureUncomposited ({ 250, 250, 1, 1 });
        return shot.isValid() && shot.getPixelAt (0, 0) == red;
    }, 3s));

    for (const bool composited : { false, true })
    {
        // Held for one pass of the loop only; the first pass runs without it.
        auto compositor = composited ? std::make_unique<ScopedCompositor>() : nullptr;
        ASSERT_TRUE (! composited || compositor->owns());
        juce::Component content;
        content.setSize (100, 60);
        juce::Component::SafePointer<KXCallOutBox> box;
        onMessageThread ([&] {
            box = KXCallOutBox::launch (content, { 300, 300, 1, 1 }, nullptr, true);
            ASSERT_NE (box, nullptr);
            ASSERT_TRUE (box->getScreenBounds().reduced (-1).intersects (beneath->getScreenBounds()));
            EXPECT_EQ (box->isOpaque(), ! composited) << composited;
            EXPECT_EQ (box->paintsBackdrop(), ! composited) << composited;
            // The corner lies outside the rounded panel.
            const auto corner = box->createComponentSnapshot ({ 0, 0, 3, 3 }).getPixelAt (1, 1);
            if (composited)
                EXPECT_EQ (corner.getAlpha(), 0);
            else
                EXPECT_EQ (corner, red);
            box->dismiss();
        });
        // The box holds content, a local of this pass, so it has to be gone before the pass ends.
        EXPECT_TRUE (waitOnMessageThread ([&] { return box == nullptr; }));
    }
    onMessageThread ([&] { beneath.reset(); });
}
