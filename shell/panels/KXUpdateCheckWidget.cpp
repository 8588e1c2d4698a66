/*
 * Builds the older, shorter update request in the constructor and, when the service is enabled,
 * has a worker thread send it. The answer comes back through answerArrived on the message thread,
 * which keeps the version, the address and the beta flag. A click then opens the kept address.
 */
#include "shell/panels/KXUpdateCheckWidget.h"

#include "core/support/KXOpenLink.h"
#include "core/support/KXVersion.h"

KXUpdateCheckWidget::KXUpdateCheckWidget (const char* product)
{
    const auto config = KXPluginCheckForUpdateService::getConfig();
    mFields = buildOlderUpdateCheckFields (juce::String (product != nullptr ? product : ""), juce::String (getFrameworkVersionString()),
                                           getFrameworkBuildNumber(), KXUpdateCheckSystemFacts::read(),
                                           KXPluginCheckForUpdateService::getPlatformName());
    mRequestURL = juce::URL (config.endpoint);
    // This address is only kept for getRequestURL: the worker is given the bare endpoint and the
    // fields.
    for (const auto& f : mFields)
        mRequestURL = mRequestURL.withParameter (f.name, f.value);
    if (! config.enabled)
        return;
    // The worker gets its own copies: it may outlive this widget.
    mWorker = std::make_unique<KXUpdateCheckThread> (
        [config, fields = mFields] (const std::function<bool()>& shouldStop) {
            return KXPluginCheckForUpdateService::ask (config, config.endpoint, fields, shouldStop, false);
        },
        [this] (const KXUpdateCheckAnswer& answer) { answerArrived (answer); }, config.stopWaitMs);
}

// Members are destroyed in reverse order, so mUpdateURL and mUpdateVersion would go before
// mWorker; resetting it first drops the handler that captures this while they still exist.
KXUpdateCheckWidget::~KXUpdateCheckWidget() { mWorker.reset(); }

void KXUpdateCheckWidget::answerArrived (const KXUpdateCheckAnswer& answer)
{
    if (answer.updateAvailable)
    {
        mUpdateVersion = answer.updateVersion;
        mHasUpdate = true;
        mUpdateURL = juce::URL (answer.updateURL);
        mHasUpdateURL = answer.updateURL.isNotEmpty();
        repaint();
    }
    if (answer.isBeta)
    {
        mIsBeta = true;
        repaint();
    }
}

void KXUpdateCheckWidget::mouseDown (const juce::MouseEvent&)
{
    if (mHasUpdateURL)
        openLinkInBrowser (mUpdateURL.toString (true).toStdString(), mLauncher);
}
