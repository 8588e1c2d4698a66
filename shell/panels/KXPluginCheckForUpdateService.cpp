/*
 * Runs the update check for the process and keeps its answer for the registered client.
 * Registering a client starts the request: the form fields are built on the calling thread, then a
 * worker runs ask with its own copies of configuration and fields. The answer comes back through
 * answerArrived, which stores it before deliverResult applies the optional override file and calls
 * the client. The configuration and the two text sources are shared by the whole process and live
 * outside the service, so they can be set before it exists.
 */
#include "shell/panels/KXPluginCheckForUpdateService.h"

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
    // The environment is read on the first use only; after that setConfig is what changes the
    // value.
    static KXUpdateCheckConfig c = KXUpdateCheckConfig::fromEnvironment();
    return c;
}

juce::String textFrom (KXPluginCheckForUpdateService::TextSource source, const char* fallback)
{
    // A missing source, a null text and an empty text all lead to the fallback.
    const char* t = source != nullptr ? source() : nullptr;
    return juce::String (t != nullptr && *t != 0 ? t : fallback);
}
} // namespace

KXUpdateCheckConfig KXUpdateCheckConfig::fromEnvironment()
{
    KXUpdateCheckConfig c;
    // Only the variable's presence counts, so even an empty value turns the check off.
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

KXPluginCheckForUpdateService::KXPluginCheckForUpdateService() = default;

KXPluginCheckForUpdateService::~KXPluginCheckForUpdateService()
{
    // The worker stops within its stop wait or is left behind; either way it delivers nothing.
    mWorker.reset();
    // Cleared so that getExisting does not return a dangling pointer and a later getInstance makes
    // a new service.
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
    // The comparison keeps a client that leaves late from unregistering the one that replaced it.
    if (instance != nullptr && instance->mClient == client)
        instance->setClient (nullptr);
}

void KXPluginCheckForUpdateService::setClient (IKXPluginCheckForUpdateServiceClient* client)
{
    mClient = client;
    // After a delivery, a newly registered client is called back from inside setClient, so it must
    // be ready for updateCheckFinished before it registers.
    if (mAnswerDelivered.load())
    {
        deliverResult();
        return;
    }
    if (mRequestStarted.load() || client == nullptr)
        return;

    // A copy is taken here, so a later setConfig does not alter a request already under way.
    mConfig = config();
    // Returns before mRequestStarted is set, so a registration after the check has been enabled
    // can still start the request.
    if (! mConfig.enabled)
        return;
    auto fields = buildUpdateCheckFields (client->getProductInfo(), KXUpdateCheckSystemFacts::read(), getUpdateCheckHostNumber(), getFormatTag());
    // Claims the request and tests the old value in one step, so a second worker is not made.
    if (mRequestStarted.exchange (true))
        return;
    // The worker gets its own copies: it may outlive this service.
    mWorker = std::make_unique<KXUpdateCheckThread> (
        [c = mConfig, fields = std::move (fields)] (const std::function<bool()>& shouldStop) {
            return ask (c, c.endpoint, fields, shouldStop, true);
        },
        [this] (const KXUpdateCheckAnswer& answer) { answerArrived (answer); }, mConfig.stopWaitMs);
}

std::optional<KXUpdateCheckAnswer> KXPluginCheckForUpdateService::ask (const KXUpdateCheckConfig& config, const juce::String& endpoint,
                                                                       const KXFormFields& fields, const std::function<bool()>& shouldStop,
                                                                       bool printAnswer)
{
    KXCurlFormPostTransport curl;
    // The local libcurl transport serves only when the configuration names none; it lives until
    // ask returns, which covers the whole post.
    IKXFormPostTransport& road = config.transport != nullptr ? *config.transport : static_cast<IKXFormPostTransport&> (curl);
    const auto result = road.post (endpoint.toStdString(), fields, config.options, shouldStop);
    // Whoever asked to stop has let go of the answer, and perhaps of the library's log too.
    if (shouldStop && shouldStop())
        return std::nullopt;
    if (! result.succeeded())
    {
        // A cancelled post is an expected end and is not logged as an error.
        if (result.failure != KXFormPostResult::Failure::kCancelled)
            logMessage (1, "Error: the update check failed: %s\n", result.error.c_str());
        return std::nullopt;
    }
    // The text goes through printableUpdateText first because it comes from the network. It is
    // printed before parsing, so an answer that fails to parse can still be seen.
    if (printAnswer)
        std::printf ("%s\n", printableUpdateText (result.body).c_str());
    auto answer = parseUpdateCheckAnswer (result.body);
    if (! answer)
        logMessage (1, "Error: the update check's answer is not a JSON object\n");
    return answer;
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
    // The file is read again at each delivery and applied to the stored mAnswer, so the getters
    // the client calls next already reflect it.
    if (mConfig.readOverrideFile)
    {
        const auto file = getOverrideFile();
        // Absent, too large or not a regular file (a pipe would block the editor): no override.
        std::string text;
        // The tests run in order: an unreadable or empty file is passed over silently, and only
        // text that applyUpdateCheckOverride rejects is logged.
        if (readRegularFile (file.getFullPathName().toStdString(), kMaxUpdateAnswerBytes, text) && ! text.empty()
            && ! applyUpdateCheckOverride (mAnswer, text))
            logMessage (1, "Error: %s is not a JSON object; ignored\n", file.getFullPathName().toRawUTF8());
    }
    mClient->updateCheckFinished (*this);
}
