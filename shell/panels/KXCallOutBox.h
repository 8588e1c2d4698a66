#pragma once

#include "widgets/theme/KXColorSource.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/**
    The editor's call-out box: a floating panel with an arrow pointing at the control that
    opened it, modal over the editor, in the theme's colours. It closes when the process loses
    the foreground it had, and, when asked, on a click outside.

    On the desktop the box is a see-through window round its rounded panel. With no compositing
    manager to blend it, such a window shows whatever the server had there (black, stripes), so
    the box is then an opaque window whose margin shows the screen as it was when it opened.

    The box belongs to its modal callback, which the modal component manager deletes when the
    box's modal state ends (dismissed, hidden, or a click outside); the box and, for launchOwned,
    its content die with it. Message thread only.
*/
class KXCallOutBox : public juce::CallOutBox, public KXColorSource
{
public:
    KXCallOutBox (juce::Component& content, juce::Rectangle<int> area, juce::Component* parent);

    /** Shows content (the caller keeps it) pointing at area inside parent (null: on the
        desktop). */
    static KXCallOutBox* launch (juce::Component& content, juce::Rectangle<int> area, juce::Component* parent, bool dismissOnOutsideClick);

    /** The same, and the box deletes content when it closes. */
    static KXCallOutBox* launchOwned (std::unique_ptr<juce::Component> content, juce::Rectangle<int> area, juce::Component* parent,
                                      bool dismissOnOutsideClick);

    /** Closes any call-out box at once, where dismiss() would close it at the next message: it
        leaves its modal state and its window is hidden now; what owns it (its modal callback)
        deletes it afterwards. For an editor that closes: the host may destroy its windows, and
        the user moves on to other windows, as soon as the close returns. */
    static void closeNow (juce::CallOutBox& box);

    /** With outside-click dismissal the box closes; otherwise the modal components come to the
        front and the box stays. */
    void inputAttemptWhenModal() override;
    void paint (juce::Graphics&) override;

    /** Theme colour 2. */
    juce::Colour getColour() const override;

    juce::Component* getContent() const { return mContent; }

    /** Whether the box, on the desktop with nothing to composite its window, is an opaque
        window that paints its margin round the panel from the screen as it was when it opened. */
    bool paintsBackdrop() const { return mBackdrop.isValid(); }

    /** The area the arrow was launched to point at (in the parent's coordinates, or on the
        screen without a parent). */
    juce::Rectangle<int> getTargetArea() const { return mTargetArea; }
    bool dismissesOnOutsideClick() const { return mDismissOnOutsideClick; }

    /** How the boxes ask whether this process is in the foreground (tests replace it; null
        restores juce::Process::isForegroundProcess). */
    using ForegroundQuery = bool (*)();
    static void setForegroundQuery (ForegroundQuery query);

    /** Milliseconds between the foreground checks. */
    static constexpr int kForegroundCheckMs = 200;

private:
    static KXCallOutBox* launchWith (std::unique_ptr<juce::Component> owned, juce::Component& content, juce::Rectangle<int> area,
                                     juce::Component* parent, bool dismissOnOutsideClick);

    /** Before the box's window is shown: when nothing composites it, takes what the screen
        shows where it will be and makes the window opaque. */
    void takeBackdrop();

    juce::Component* mContent = nullptr;
    juce::Image mBackdrop;
    juce::Rectangle<int> mBackdropArea; // on the screen, in logical pixels
    juce::Rectangle<int> mTargetArea;
    bool mDismissOnOutsideClick = false;
};

/** A box's modal callback: owns the box (and the content of an owned launch) and checks the
    foreground on a timer. */
class KXCallOutBoxCallback : public juce::ModalComponentManager::Callback, private juce::Timer
{
public:
    KXCallOutBoxCallback (std::unique_ptr<juce::Component> ownedContent, juce::Component& content, juce::Rectangle<int> area,
                          juce::Component* parent);

    void modalStateFinished (int) override {}

    KXCallOutBox& getBox() { return mBox; }
    void startChecking() { startTimer (KXCallOutBox::kForegroundCheckMs); }

private:
    void timerCallback() override;

    // Declared first so that it dies last, after the box that shows it.
    std::unique_ptr<juce::Component> mOwnedContent;
    KXCallOutBox mBox;
    bool mWasInForeground = false;
};
