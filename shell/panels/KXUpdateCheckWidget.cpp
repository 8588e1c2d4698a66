#include "shell/panels/KXUpdateCheckWidget.h"

#include "core/messaging/KXPortableMessage.h"
#include "core/messaging/KXPortableMessageDispatcher.h"
#include "core/support/KXOpenLink.h"
#include "core/support/KXVersion.h"

KXUpdateCheckThread::KXUpdateCheckThread (KXUpdateCheckWidget& widget, KXFormFields fields, KXUpdateCheckConfig config)
    : juce::Thread ("KX Update Check"), mWidget (&widget), mFields (std::move (fields)), mConfig (std::move (config))
{
}

KXUpdateCheckThread::~KXUpdateCheckThread()
{
    signalThreadShouldExit();
    // Never killed: the transport looks at the stop request every few milliseconds.
    waitForThreadToExit (-1);
}

void KXUpdateCheckThread::run()
{
    const auto answer = KXPluginCheckForUpdateService::ask (mConfig, mConfig.endpoint, mFields, [this] { return threadShouldExit(); }, false);
    if (! answer || threadShouldExit())
        return;
    auto message = [widget = mWidget, a = *answer] {
        if (auto* w = widget.getComponent())
            w->answerArrived (a);
    };
    KXPortableMessageDispatcher::getInstance().post (new KXAsyncPortableLambdaMessage<decltype (message)> (std::move (message)));
}

//==============================================================================
KXUpdateCheckWidget::KXUpdateCheckWidget (const char* product)
{
    const auto config = KXPluginCheckForUpdateService::getConfig();
    mFields = buildOlderUpdateCheckFields (juce::String (product != nullptr ? product : ""), juce::String (getFrameworkVersionString()),
                                           getFrameworkBuildNumber(), KXUpdateCheckSystemFacts::read(),
                                           KXPluginCheckForUpdateService::getPlatformName());
    mRequestURL = juce::URL (config.endpoint);
    for (const auto& f : mFields)
        mRequestURL = mRequestURL.withParameter (f.name, f.value);
    if (! config.enabled)
        return;
    mWorker = std::make_unique<KXUpdateCheckThread> (*this, mFields, config);
    mWorker->startThread();
}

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
