#include "shell/panels/KXPluginCheckForUpdateService.h"

#include "core/messaging/KXPortableMessage.h"
#include "core/messaging/KXPortableMessageDispatcher.h"
#include "core/support/KXLog.h"
#include "core/support/KXRegularFile.h"
#include "shell/panels/KXCurlFormPostTransport.h"

#include <cstdio>
#include <cstdlib>

namespace
{
KXPluginCheckForUpdateService* instance = nullptr;
KXPluginCheckForUpdateService::TextSource formatTagSource = nullptr;
KXPluginCheckForUpdateService::TextSource platformNameSource = nullptr;

KXUpdateCheckConfig& config()
{
    static KXUpdateCheckConfig c = KXUpdateCheckConfig::fromEnvironment();
    return c;
}

juce::String textFrom (KXPluginCheckForUpdateService::TextSource source, const char* fallback)
{
    const char* t = source != nullptr ? source() : nullptr;
    return juce::String (t != nullptr && *t != 0 ? t : fallback);
}
} // namespace

KXUpdateCheckConfig KXUpdateCheckConfig::fromEnvironment()
{
    KXUpdateCheckConfig c;
    c.enabled = std::getenv ("KX_NO_UPDATE_CHECK") == nullptr;
    return c;
}

void KXPluginCheckForUpdateService::setConfig (KXUpdateCheckConfig c) { config() = std::move (c); }
KXUpdateCheckConfig KXPluginCheckForUpdateService::getConfig() { return config(); }

void KXPluginCheckForUpdateService::setFormatTagSource (TextSource source) { formatTagSource = source; }
juce::String KXPluginCheckForUpdateService::getFormatTag() { return textFrom (formatTagSource, ""); }
void KXPluginCheckForUpdateService::setPlatformNameSource (TextSource source) { platformNameSource = source; }
juce::String KXPluginCheckForUpdateService::getPlatformName() { return textFrom (platformNameSource, "aax"); }

juce::File KXPluginCheckForUpdateService::getOverrideFile()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("KXPluginUpdateOverride.json");
}

KXPluginCheckForUpdateService::KXPluginCheckForUpdateService()
    : juce::Thread ("KX Update Check"), mAlive (std::make_shared<KXPluginCheckForUpdateService*> (this))
{
}

KXPluginCheckForUpdateService::~KXPluginCheckForUpdateService()
{
    *mAlive = nullptr;
    signalThreadShouldExit();
    // Never killed: the transport looks at the stop request every few milliseconds.
    waitForThreadToExit (-1);
    if (instance == this)
        instance = nullptr;
}

KXPluginCheckForUpdateService* KXPluginCheckForUpdateService::getInstance (IKXPluginCheckForUpdateServiceClient* client)
{
    if (instance == nullptr)
        instance = new KXPluginCheckForUpdateService();
    if (client != nullptr)
        instance->setClient (client);
    return instance;
}

KXPluginCheckForUpdateService* KXPluginCheckForUpdateService::getExisting() { return instance; }

void KXPluginCheckForUpdateService::clearClient (IKXPluginCheckForUpdateServiceClient* client)
{
    if (instance != nullptr && instance->mClient == client)
        instance->setClient (nullptr);
}

void KXPluginCheckForUpdateService::setClient (IKXPluginCheckForUpdateServiceClient* client)
{
    mClient = client;
    if (mAnswerDelivered.load())
    {
        deliverResult();
        return;
    }
    if (mRequestStarted.load() || client == nullptr)
        return;

    mConfig = config();
    if (! mConfig.enabled)
        return;
    mEndpoint = mConfig.endpoint;
    mFields = buildUpdateCheckFields (client->getProductInfo(), KXUpdateCheckSystemFacts::read(), getUpdateCheckHostNumber(), getFormatTag());
    if (! mRequestStarted.exchange (true))
        startThread();
}

std::optional<KXUpdateCheckAnswer> KXPluginCheckForUpdateService::ask (const KXUpdateCheckConfig& config, const juce::String& endpoint,
                                                                       const KXFormFields& fields, const std::function<bool()>& shouldStop,
                                                                       bool printAnswer)
{
    KXCurlFormPostTransport curl;
    IKXFormPostTransport& road = config.transport != nullptr ? *config.transport : static_cast<IKXFormPostTransport&> (curl);
    const auto result = road.post (endpoint.toStdString(), fields, config.options, shouldStop);
    if (! result.succeeded())
    {
        if (result.failure != KXFormPostResult::Failure::kCancelled)
            logMessage (1, "Error: the update check failed: %s", result.error.c_str());
        return std::nullopt;
    }
    if (printAnswer)
        std::printf ("%s\n", printableUpdateText (result.body).c_str());
    auto answer = parseUpdateCheckAnswer (result.body);
    if (! answer)
        logMessage (1, "Error: the update check's answer is not a JSON object");
    return answer;
}

void KXPluginCheckForUpdateService::run()
{
    const auto answer = ask (mConfig, mEndpoint, mFields, [this] { return threadShouldExit(); }, true);
    if (! answer)
        return;

    // The answer travels by value; the service it is for may be gone when it arrives.
    auto alive = mAlive;
    auto message = [alive, a = *answer] {
        if (auto* service = *alive)
            service->answerArrived (a);
    };
    KXPortableMessageDispatcher::getInstance().post (new KXAsyncPortableLambdaMessage<decltype (message)> (std::move (message)));
}

void KXPluginCheckForUpdateService::answerArrived (const KXUpdateCheckAnswer& answer)
{
    mAnswer = answer;
    mAnswerValid = true;
    deliverResult();
}

void KXPluginCheckForUpdateService::deliverResult()
{
    if (mClient == nullptr)
        return;
    mAnswerDelivered.store (true);
    if (mConfig.readOverrideFile)
    {
        const auto file = getOverrideFile();
        // Absent, too large or not a regular file (a pipe would block the editor): no override.
        std::string text;
        if (readRegularFile (file.getFullPathName().toStdString(), kMaxUpdateAnswerBytes, text) && ! text.empty()
            && ! applyUpdateCheckOverride (mAnswer, text))
            logMessage (1, "Error: %s is not a JSON object; ignored", file.getFullPathName().toRawUTF8());
    }
    mClient->updateCheckFinished (*this);
}
