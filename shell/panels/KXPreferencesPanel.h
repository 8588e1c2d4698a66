#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A small tabbed container: a row of connected tab buttons over the content of the shown tab,
    which is made on demand (createTabContent) and deleted when another tab is shown.
    Message thread.
*/
class KXPreferencesPanel : public juce::Component, public juce::Button::Listener
{
public:
    /** tall: a 64-pixel tab row until the first tab is added (then 28). */
    explicit KXPreferencesPanel (bool tall = false);
    ~KXPreferencesPanel() override;

    /** The content of a tab; null: none. */
    virtual juce::Component* createTabContent (const juce::String& name) = 0;

    /** Adds a tab button; the first tab added is shown. */
    void addTab (const juce::String& name);

    /** Shows a tab (the same tab again changes nothing); an empty name shows nothing. */
    void showTab (const juce::String& name);
    juce::String getCurrentTab() const { return mCurrentTab; }

    void setContentRightMargin (int margin);

    juce::Component* getContent() const { return mContent.get(); }
    int getTabHeight() const { return mTabHeight; }
    int getNumTabs() const { return mTabButtons.size(); }
    juce::TextButton* getTabButton (int index) const { return mTabButtons[index]; }

    void buttonClicked (juce::Button*) override;
    void resized() override;
    void paint (juce::Graphics&) override;

protected:
    /** Sizes the panel for a new content: its width, and its height below the tabs. */
    virtual void sizeForContent (juce::Component& content);

private:
    juce::String mCurrentTab;
    std::unique_ptr<juce::Component> mContent;
    juce::OwnedArray<juce::TextButton> mTabButtons;
    int mTabHeight;
    int mTabPadding = 2;
    int mContentRightMargin = 0;
    bool mPaddedStyle = true;
};
