#include "shell/panels/KXCallOutBox.h"

#include "shell/editors/KXEmbeddedWindow.h"
#include "shell/editors/KXTooltipWindow.h"
#include "widgets/base/KXTypingFocus.h"
#include "widgets/colour/KXColorPicker.h"
#include "widgets/theme/KXTheme.h"

namespace
{
bool processIsInForeground() { return juce::Process::isForegroundProcess(); }

KXCallOutBox::ForegroundQuery foregroundQuery = processIsInForeground;

// The widget library's colour picker opens in the editor's themed box, closed by a click
// outside. Set when this library is loaded, before any swatch can be clicked.
const bool colourPickerUsesThemedBox = [] {
    KXColorPicker::setBoxLauncher ([] (juce::Component& content, juce::Rectangle<int> area, juce::Component* parent) -> juce::CallOutBox* {
        return KXCallOutBox::launch (content, area, parent, true);
    });
    return true;
}();
} // namespace

void KXCallOutBox::setForegroundQuery (ForegroundQuery query) { foregroundQuery = query != nullptr ? query : processIsInForeground; }

KXCallOutBox::KXCallOutBox (juce::Component& content, juce::Rectangle<int> area, juce::Component* parent)
    : juce::CallOutBox (content, area, parent), mTargetArea (area)
{
}

KXCallOutBox* KXCallOutBox::launch (juce::Component& content, juce::Rectangle<int> area, juce::Component* parent, bool dismissOnOutsideClick)
{
    return launchWith (nullptr, content, area, parent, dismissOnOutsideClick);
}

KXCallOutBox* KXCallOutBox::launchOwned (std::unique_ptr<juce::Component> content, juce::Rectangle<int> area, juce::Component* parent,
                                         bool dismissOnOutsideClick)
{
    if (content == nullptr)
        return nullptr;
    auto& shown = *content;
    return launchWith (std::move (content), shown, area, parent, dismissOnOutsideClick);
}

KXCallOutBox* KXCallOutBox::launchWith (std::unique_ptr<juce::Component> owned, juce::Component& content, juce::Rectangle<int> area,
                                        juce::Component* parent, bool dismissOnOutsideClick)
{
    auto* callback = new KXCallOutBoxCallback (std::move (owned), content, area, parent);
    auto& box = callback->getBox();
    box.mContent = &content;
    box.mDismissOnOutsideClick = dismissOnOutsideClick;
    box.takeBackdrop();
    box.setAlwaysOnTop (true);
    // A box on the desktop is a window of its own: a mouse that comes into it from outside
    // wakes the tooltips as one that comes into an editor does.
    KXTooltipWindow::wakeOnMouseEnter (box);
    box.toFront (true);
    // The modal component manager owns the callback from here on.
    box.enterModalState (true, callback, false);
    // A box the user types in (the preset browser's filter, a name) takes the keyboard while it
    // is open; the field gives it back when it closes. Any other box leaves it with the host.
    if (auto* field = KXTypingFocus::findField (content))
        KXTypingFocus::grab (*field);
    callback->startChecking();
    return &box;
}

void KXCallOutBox::closeNow (juce::CallOutBox& box)
{
    // What the box's own dismissal does when its message arrives.
    box.exitModalState (0);
    box.setVisible (false);
}

void KXCallOutBox::inputAttemptWhenModal()
{
    if (mDismissOnOutsideClick)
        juce::CallOutBox::inputAttemptWhenModal();
    else
        juce::ModalComponentManager::getInstance()->bringModalComponentsToFront (true);
}

void KXCallOutBox::takeBackdrop()
{
    if (! isOnDesktop() || isVisible())
        return;
    mBackdropArea = getScreenBounds();
    const auto physical = juce::Desktop::getInstance().getDisplays().logicalToPhysical (mBackdropArea);
    mBackdrop = KXEmbeddedWindow::captureUncomposited (physical);
    if (mBackdrop.isValid())
        setOpaque (true); // JUCE makes the window again, without an alpha channel
}

void KXCallOutBox::paint (juce::Graphics& g)
{
    if (mBackdrop.isValid())
        g.drawImage (mBackdrop, (mBackdropArea - getScreenPosition()).toFloat());
    setColour (juce::Label::textColourId, getContrastColour());
    juce::CallOutBox::paint (g);
}

juce::Colour KXCallOutBox::getColour() const { return KXTheme::getInstance().getColour (2); }

//==============================================================================
KXCallOutBoxCallback::KXCallOutBoxCallback (std::unique_ptr<juce::Component> ownedContent, juce::Component& content,
                                            juce::Rectangle<int> area, juce::Component* parent)
    : mOwnedContent (std::move (ownedContent)), mBox (content, area, parent)
{
}

void KXCallOutBoxCallback::timerCallback()
{
    // On Linux the process counts as in the foreground only once one of its windows had the
    // keyboard focus; an editor embedded in a host window may never get it. So a box closes
    // when the foreground it had is lost, not because it was never seen.
    const bool inForeground = foregroundQuery();
    if (inForeground)
        mWasInForeground = true;
    else if (mWasInForeground)
        mBox.dismiss();
}
