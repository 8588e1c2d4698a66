/*
 * Turns a list of texts and addresses into a column of clickable labels, built once in the
 * constructor, and supplies the update pane's two lines from what the update service reports at
 * that moment.
 */
#include "shell/panels/KXPluginLogoView_Links.h"

#include "shell/panels/KXPluginCheckForUpdateService.h"
#include "shell/panels/KXPluginLogoView.h"

KXPluginLogoView_Links::KXPluginLogoView_Links (KXPluginLogoView& logoView, const std::vector<KXLogoViewLinkItem>& items)
    : mLogoView (logoView)
{
    // This may already call resized(), which does nothing while mWidgets is empty.
    setSize (logoView.getContentWidth(), logoView.getContentHeight());
    auto r = getLocalBounds().withTrimmedTop (8).withTrimmedBottom (8);
    for (const auto& item : items)
    {
        auto label = std::make_unique<KXLabelWidget>();
        label->setName (item.text);
        label->setTextAlignment (1, 1);
        label->setLinkURL (item.target.toString (true).toStdString());
        label->setLinkLauncher (logoView.getLauncher());
        // Rows start at y = 8, 38, 68 and so on. removeFromTop gives no more than is left, so rows
        // past the pane's end get no height.
        label->setBounds (r.removeFromTop (22));
        r.removeFromTop (8);
        addAndMakeVisible (*label);
        mWidgets.push_back (std::move (label));
    }
}

void KXPluginLogoView_Links::resized()
{
    // Just the width follows the pane; the rows keep their place and height.
    for (auto& w : mWidgets)
        w->setBounds (w->getX(), w->getY(), getWidth(), w->getHeight());
}

namespace
{
std::vector<KXLogoViewLinkItem> updateItems()
{
    auto* service = KXPluginCheckForUpdateService::getInstance (nullptr);
    return { { "Download Update Installer for v." + service->getUpdateVersion(), service->getUpdateURL() },
             { "Open Release Notes in Browser", service->getUpdateReleaseNotesURL() } };
}
} // namespace

KXPluginLogoView_Update::KXPluginLogoView_Update (KXPluginLogoView& logoView) : KXPluginLogoView_Links (logoView, updateItems()) {}
