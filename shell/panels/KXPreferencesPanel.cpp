/*
 * Keeps a row of tab buttons in step with one content component. A click or the first addTab leads
 * to showTab, which deletes the old content, asks the subclass for the new one, sizes the panel
 * for it and gives the keyboard focus to its first willing child. resized() then places the
 * buttons and the content, using the same tab height and gap as sizeForContent, so the two must
 * change together.
 */
#include "shell/panels/KXPreferencesPanel.h"

#include "widgets/base/KXTypingFocus.h"

namespace
{
/** The first child, depth first, that wants the keyboard focus and is enabled. */
juce::Component* findFocusTarget (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (child->getWantsKeyboardFocus() && child->isEnabled())
            return child;
        if (auto* found = findFocusTarget (*child))
            return found;
    }
    return nullptr;
}
} // namespace

KXPreferencesPanel::KXPreferencesPanel (bool tall) : mTabHeight (tall ? 64 : 28) {}

KXPreferencesPanel::~KXPreferencesPanel() = default;

void KXPreferencesPanel::addTab (const juce::String& name)
{
    // Adding a tab switches to the compact style, whatever the constructor chose.
    mTabHeight = 28;
    mPaddedStyle = false;
    auto* button = mTabButtons.add (new juce::TextButton (name));
    button->setRadioGroupId (1);
    button->setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight | juce::Button::ConnectedOnTop
                               | juce::Button::ConnectedOnBottom);
    button->setClickingTogglesState (true);
    button->addListener (this);
    addAndMakeVisible (button);
    // A tab whose content was null leaves mContent empty, so the next tab added is shown in its
    // place.
    if (mContent != nullptr)
        resized();
    else
        showTab (name);
}

void KXPreferencesPanel::buttonClicked (juce::Button*)
{
    // The clicked button isn't needed: the tabs share one radio group, so the button that is on
    // names the tab to show.
    for (auto* b : mTabButtons)
        if (b->getToggleState())
        {
            showTab (b->getButtonText());
            return;
        }
}

void KXPreferencesPanel::showTab (const juce::String& name)
{
    if (name == mCurrentTab)
        return;
    mCurrentTab = name;
    // Clearing first deletes the old content before the new one is made, so the two never exist
    // together.
    mContent.reset();
    mContent.reset (createTabContent (name));
    if (mContent != nullptr)
    {
        addAndMakeVisible (*mContent);
        mContent->toFront (false);
        sizeForContent (*mContent);
        // Needed even after sizeForContent: if the panel's size didn't change, JUCE makes no
        // resized() call and the new content would stay unplaced.
        resized();
        if (auto* target = findFocusTarget (*mContent))
            KXTypingFocus::grab (*target);
    }
    // Brings the buttons in line when showTab was called from code. No notification, or it would
    // come back through buttonClicked.
    for (auto* b : mTabButtons)
        if (b->getButtonText() == name)
            b->setToggleState (true, juce::dontSendNotification);
}

void KXPreferencesPanel::sizeForContent (juce::Component& content)
{
    // The gap under the tabs only in the padded style, as the layout places the content.
    setSize (content.getWidth(), mTabHeight + (mPaddedStyle ? 5 : 0) + content.getHeight());
}

void KXPreferencesPanel::setContentRightMargin (int margin)
{
    if (margin != mContentRightMargin)
    {
        mContentRightMargin = margin;
        resized();
    }
}

void KXPreferencesPanel::resized()
{
    // Compact tabs start one pixel outside the panel and overlap by two: widths 60 and 70 give x =
    // -1 and x = 57.
    int x = mPaddedStyle ? 0 : -1;
    for (auto* b : mTabButtons)
    {
        auto& lf = getLookAndFeel();
        const int width = std::max (mTabHeight, mPaddedStyle ? lf.getTextButtonFont (*b, mTabHeight).getStringWidth (b->getButtonText()) + 2 * mTabPadding
                                                             : lf.getTextButtonWidthToFitText (*b, mTabHeight));
        b->setBounds (x, 0, width, mTabHeight);
        x += width - (mPaddedStyle ? 0 : 2);
    }
    if (mContent != nullptr)
    {
        const int top = mTabHeight + (mPaddedStyle ? 5 : 0);
        mContent->setBounds (0, top, getWidth() - std::min (getWidth(), mContentRightMargin), std::max (0, getHeight() - top));
    }
}

void KXPreferencesPanel::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xFF808080));
    g.drawHorizontalLine (mTabHeight + (mPaddedStyle ? 2 : 0), 0.0f, (float) getWidth());
}
