#pragma once

#include "core/presets/library/KXProcessLauncher.h"
#include "shell/panels/KXPreferencesPanel.h"
#include "widgets/theme/KXColorSource.h"

#include <functional>

class IKXPlugInUI;

/**
    The panel the header's logo opens: a dark view, at most 500 pixels wide, laid over the left
    of the plug-in UI, with tabs for the preferences (when the UI has any), About, and what the
    update check supplied (Update, Thanks, Current Release Notes, Tips), and a close button.
    The update tabs show the service's state when the view is made. Message thread.
*/
class KXPluginLogoView : public KXPreferencesPanel, public KXColorSource
{
public:
    static constexpr int kWidth = 500;

    explicit KXPluginLogoView (IKXPlugInUI* plugInUI);
    ~KXPluginLogoView() override;

    /** The header's close action; without one a click on close deletes the view. */
    void setCloseHandler (std::function<void()> handler) { mCloseHandler = std::move (handler); }

    /** The panel without its shadow: the width the header keeps free at the left of the UI. */
    int getPanelWidth() const { return getWidth() - 10; }

    juce::Component* createTabContent (const juce::String& name) override;

    /** 0xFF555555. */
    juce::Colour getColour() const override { return juce::Colour (0xFF555555); }

    void buttonClicked (juce::Button*) override;
    void parentSizeChanged() override;
    void paint (juce::Graphics&) override;

    IKXPlugInUI* getPlugInUI() const { return mPlugInUI; }
    juce::DrawableButton& getCloseButton() { return mCloseButton; }

    /** The size of a tab's content: 500 wide, the UI's height below the tabs. */
    int getContentWidth() const { return kWidth; }
    int getContentHeight() const;

    /** How links and the bundle folder are opened (xdg-open by default); tests replace it. */
    static void setLauncher (KXProcessLauncher launcher);
    static KXProcessLauncher getLauncher();

protected:
    /** Placed over a UI, the view keeps the UI's height and at most 500 pixels of its width. */
    void sizeForContent (juce::Component& content) override;

private:
    void placeCloseButton();

    IKXPlugInUI* mPlugInUI;
    juce::Component* mHolder = nullptr;
    juce::Component* mHolderParent = nullptr;
    juce::Component* mUIComponent = nullptr;
    juce::DrawablePath mCloseIcon;
    juce::DrawableButton mCloseButton { "closebutton", juce::DrawableButton::ImageFitted };
    std::function<void()> mCloseHandler;
};
