/*
 * Shows a tabbed panel over the plug-in's interface, with pages for preferences, program
 * information and links from the update service. The constructor looks up the interface's holder,
 * chooses the tabs from what is available at that moment, and attaches the panel to the holder's
 * parent. Tab names double as keys: createTabContent compares them to decide which page to build.
 * While attached, the panel takes its size from the interface component, not from its content, and
 * follows it when the parent is resized.
 */
#include "shell/panels/KXPluginLogoView.h"

#include "core/model/IKXPlugInUI.h"
#include "shell/panels/KXPluginCheckForUpdateService.h"
#include "shell/panels/KXPluginLogoView_About.h"
#include "shell/panels/KXPluginLogoView_Links.h"
#include "shell/panels/KXPluginLogoView_Prefs.h"
#include "shell/view/KXPlugInUIHolder.h"

namespace
{
KXProcessLauncher& launcher()
{
    // A function-local static is built on first use, so it does not depend on the order in which
    // files initialise their globals.
    static KXProcessLauncher l = launchDetachedProcess;
    return l;
}

const juce::String kAbout ("About"), kPreferences ("Preferences"), kUpdate ("Update"), kThanks ("Thanks"),
    kCurrentReleaseNotes ("Current Release Notes"), kTips ("Tips");
} // namespace

// An empty launcher restores the default, so the stored one can always be called.
void KXPluginLogoView::setLauncher (KXProcessLauncher l) { launcher() = l ? std::move (l) : KXProcessLauncher (launchDetachedProcess); }
KXProcessLauncher KXPluginLogoView::getLauncher() { return launcher(); }

KXPluginLogoView::KXPluginLogoView (IKXPlugInUI* plugInUI) : KXPreferencesPanel (true), mPlugInUI (plugInUI)
{
    mUIComponent = dynamic_cast<juce::Component*> (plugInUI);
    if (mUIComponent != nullptr)
        mHolder = mUIComponent->findParentComponentOfClass<KXPlugInUIHolder>();
    if (mHolder != nullptr)
        mHolderParent = mHolder->getParentComponent();

    // The preferences page is offered only when the interface has stored values to work with.
    if (plugInUI != nullptr && plugInUI->getStoredUIValues() != nullptr)
        addTab (kPreferences);
    addTab (kAbout);
    // Passing null registers no client, so opening this panel does not start a request; the tabs
    // reflect whatever answer is already stored.
    auto* service = KXPluginCheckForUpdateService::getInstance (nullptr);
    if (service->isUpdateAvailable())
        addTab (kUpdate);
    if (service->hasThanks())
        addTab (kThanks);
    if (service->hasCurrentReleaseNotes())
        addTab (kCurrentReleaseNotes);
    if (service->hasTipsAndTricks())
        addTab (kTips);

    // The cross is drawn at the same size that placeCloseButton gives the button: a tab height of
    // 28 makes both 20.
    const float s = (float) (getTabHeight() - 8);
    juce::Path cross;
    cross.startNewSubPath (0.0f, 0.0f);
    cross.lineTo (s, s);
    cross.startNewSubPath (0.0f, s);
    cross.lineTo (s, 0.0f);
    mCloseIcon.setPath (cross);
    mCloseIcon.setFill (juce::FillType (juce::Colours::transparentBlack));
    mCloseIcon.setStrokeFill (getColour().contrasting (1.0f));
    mCloseIcon.setStrokeThickness (2.0f);
    mCloseButton.setImages (&mCloseIcon);

    // Matches the 8 pixels that paint uses for the shadow on the right edge, keeping content clear
    // of it.
    setContentRightMargin (8);

    // A parent can only have been found through a holder, so mHolder is valid in this block.
    // Without one the panel is not attached and gets no close button.
    if (mUIComponent != nullptr && mHolderParent != nullptr)
    {
        setBounds (0, mHolder->getY(), std::min (mUIComponent->getWidth(), kWidth), mUIComponent->getHeight());
        mHolderParent->addAndMakeVisible (this);
        // Must follow setBounds, since the position is counted from the panel's width.
        placeCloseButton();
        mCloseButton.addListener (this);
        addAndMakeVisible (mCloseButton);
    }
    setColour (juce::ScrollBar::thumbColourId, juce::Colours::white.withAlpha (0.8f));
}

KXPluginLogoView::~KXPluginLogoView() { mCloseButton.removeListener (this); }

int KXPluginLogoView::getContentHeight() const
{
    // An interface 400 high with tabs of 28 leaves 372; with no interface the difference is
    // negative and becomes 0.
    return std::max (0, (mUIComponent != nullptr ? mUIComponent->getHeight() : 0) - getTabHeight());
}

void KXPluginLogoView::placeCloseButton()
{
    const int s = getTabHeight() - 8;
    // With a tab height of 28 the button is 20 square, 4 from the top and from the bottom of the
    // tab row, and ends 16 before the right edge.
    mCloseButton.setBounds (getWidth() - s - 16, 4, s, s);
}

juce::Component* KXPluginLogoView::createTabContent (const juce::String& name)
{
    auto* service = KXPluginCheckForUpdateService::getInstance (nullptr);
    const auto links = [this] (const juce::String& title, const juce::URL& url) -> juce::Component* {
        // Builds a page with a single link, so the title "Special Thanks" reads "Open Special
        // Thanks in Browser...".
        return new KXPluginLogoView_Links (*this, { { "Open " + title + " in Browser...", url } });
    };
    if (name == kAbout)
        return new KXPluginLogoView_About (*this);
    if (name == kPreferences)
        return new KXPluginLogoView_Prefs (*this);
    if (name == kUpdate)
        return new KXPluginLogoView_Update (*this);
    if (name == kCurrentReleaseNotes)
        return links ("Current Release Notes", service->getCurrentReleaseNotesURL());
    if (name == kTips)
        return links ("Tips and Tricks", service->getTipsAndTricksURL());
    if (name == kThanks)
        return links ("Special Thanks", service->getThanksURL());
    // A name that matches no tab yields no content.
    return nullptr;
}

void KXPluginLogoView::buttonClicked (juce::Button* button)
{
    if (button != &mCloseButton)
    {
        KXPreferencesPanel::buttonClicked (button);
        return;
    }
    // Either branch may destroy this object, so nothing may touch a member afterwards.
    if (mCloseHandler)
        mCloseHandler(); // the header deletes the view
    else
        delete this;
}

void KXPluginLogoView::sizeForContent (juce::Component& content)
{
    // A panel that is not attached has no interface to follow and leaves its size to the base
    // class.
    if (mUIComponent == nullptr || mHolderParent == nullptr)
        KXPreferencesPanel::sizeForContent (content);
    else
        setSize (std::min (mUIComponent->getWidth(), kWidth), mUIComponent->getHeight());
}

void KXPluginLogoView::parentSizeChanged()
{
    if (mUIComponent == nullptr || mHolderParent == nullptr)
        return;
    setSize (std::min (mUIComponent->getWidth(), kWidth), mUIComponent->getHeight());
    placeCloseButton();
    // Rebuild the shown tab at the new size.
    const auto current = getCurrentTab();
    // The current name was copied beforehand, so the second call can still ask for the same tab
    // after this one has switched away from it.
    showTab ({});
    showTab (current);
}

void KXPluginLogoView::paint (juce::Graphics& g)
{
    // At a width of 400 the body covers 0 to 392 and the shadow fades from half black to clear
    // over the last 8. A panel narrower than 8 is all shadow, so the body's width does not go
    // negative.
    const int shadow = std::min (getWidth(), 8);
    const auto body = getLocalBounds().withTrimmedRight (shadow);
    g.setColour (getColour());
    g.fillRect (body);
    g.drawVerticalLine (body.getRight(), 0.0f, (float) getHeight());
    const juce::Rectangle<float> strip ((float) body.getRight(), 0.0f, (float) shadow, (float) getHeight());
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.5f), strip.getX(), 0.0f, juce::Colours::black.withAlpha (0.0f),
                                             strip.getRight(), 0.0f, false));
    g.fillRect (strip);
    g.setColour (juce::Colours::black);
    g.drawHorizontalLine (getTabHeight(), 0.0f, (float) body.getRight());
}
