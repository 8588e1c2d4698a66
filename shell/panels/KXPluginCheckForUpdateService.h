#pragma once

#include "shell/panels/IKXFormPostTransport.h"
#include "shell/panels/IKXPluginCheckForUpdateServiceClient.h"
#include "shell/panels/KXUpdateCheckAnswer.h"
#include "shell/panels/KXUpdateCheckThread.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

/** The update service's address. */
inline constexpr const char* kUpdateServiceEndpoint = "https://updates.kxshell.invalid/kxshell/versioncheck";

/** Where and how the update check asks; the defaults are the shipping ones. */
struct KXUpdateCheckConfig
{
    juce::String endpoint { kUpdateServiceEndpoint };

    /** Null: libcurl (KXCurlFormPostTransport). */
    std::shared_ptr<IKXFormPostTransport> transport;

    KXFormPostOptions options;

    /** Whether "KXPluginUpdateOverride.json" in the home folder is read: in developer builds
        (the KX_DEVELOPER_BUILD option) only. */
    bool readOverrideFile = KX_DEVELOPER_BUILD != 0;

    /** False when the environment variable KX_NO_UPDATE_CHECK is set (test runs): no request is
        ever made. */
    bool enabled = true;

    /** How long the owner of a request waits for its worker to stop (kUpdateCheckStopWaitMs). */
    int stopWaitMs = kUpdateCheckStopWaitMs;

    /** The shipping configuration for this process's environment. */
    static KXUpdateCheckConfig fromEnvironment();
};

/**
    Asks the update service once per process whether a newer version exists, on a worker thread
    named "KX Update Check", and hands the answer to one registered client on the message
    thread.

    The answer is outside input: the worker reads it through the transport (https, verified,
    time-limited, size-limited), checks it, and posts a copy to the message thread, where it is
    stored; the worker owns what it uses (KXUpdateCheckThread). The destructor asks the worker to
    stop and waits for it at most the configured stop wait: the transport gives up within a few
    milliseconds of being asked, so the library's last release never waits on the network, and
    never for ever. An answer that arrives after the service died is dropped.

    A failed check (no network, an HTTP error, no JSON object) shows nothing, tells no client and
    is not repeated in this process. Everything but the worker runs on the message thread.
*/
class KXPluginCheckForUpdateService : public juce::DeletedAtShutdown
{
public:
    /** The service, made on first use (nothing is requested yet); with a client, setClient. */
    static KXPluginCheckForUpdateService* getInstance (IKXPluginCheckForUpdateServiceClient* client);

    /** The service when it exists, else null; makes nothing. */
    static KXPluginCheckForUpdateService* getExisting();

    /** Unregisters client when it is the registered one. */
    static void clearClient (IKXPluginCheckForUpdateServiceClient* client);

    /** Registers client (null: none; the last registration wins). Once an answer was delivered
        the client gets it at once; the first client starts the request. */
    void setClient (IKXPluginCheckForUpdateServiceClient* client);
    IKXPluginCheckForUpdateServiceClient* getClient() const { return mClient; }

    ~KXPluginCheckForUpdateService() override;

    //==============================================================================
    /** @name The answer (message thread) */
    bool isUpdateAvailable() const { return mAnswer.updateAvailable; }
    juce::String getUpdateVersion() const { return mAnswer.updateVersion; }
    juce::URL getUpdateURL() const { return juce::URL (mAnswer.updateURL); }
    juce::URL getUpdateReleaseNotesURL() const { return juce::URL (mAnswer.updateReleaseNotesURL); }
    juce::URL getCurrentReleaseNotesURL() const { return juce::URL (mAnswer.currentReleaseNotesURL); }
    juce::URL getTipsAndTricksURL() const { return juce::URL (mAnswer.tipsAndTricksURL); }
    juce::URL getThanksURL() const { return juce::URL (mAnswer.thanksURL); }
    bool hasCurrentReleaseNotes() const { return mAnswer.currentReleaseNotesURL.isNotEmpty(); }
    bool hasTipsAndTricks() const { return mAnswerValid && mAnswer.tipsAndTricksURL.isNotEmpty(); }
    bool hasThanks() const { return mAnswer.thanksURL.isNotEmpty(); }

    bool wasRequestStarted() const { return mRequestStarted.load(); }
    bool wasAnswerDelivered() const { return mAnswerDelivered.load(); }

    /** Waits until the worker has finished (its answer, if any, is posted by then); false when
        it still runs after timeoutMs. True when no request was started. */
    bool waitForWorker (int timeoutMs) { return mWorker == nullptr || mWorker->waitUntilFinished (timeoutMs); }

    //==============================================================================
    /** @name Configuration (message thread; used by the next request) */
    static void setConfig (KXUpdateCheckConfig config);
    static KXUpdateCheckConfig getConfig();

    /** Where the format tag ("aax", "vst3", "vst2") comes from: the adapters install it. */
    using TextSource = const char* (*)();
    static void setFormatTagSource (TextSource source);
    static juce::String getFormatTag();

    /** Where the older widget's platform name ("aax", "vst") comes from: the adapters install it. */
    static void setPlatformNameSource (TextSource source);
    static juce::String getPlatformName();

    /** One request through config's transport (libcurl when it names none): the checked
        answer, or nothing when the request failed, was stopped or did not answer a JSON object
        (logged, except after a stop request: a stopped request logs and prints nothing).
        printAnswer: the answer's text goes to standard output. */
    static std::optional<KXUpdateCheckAnswer> ask (const KXUpdateCheckConfig& config, const juce::String& endpoint,
                                                   const KXFormFields& fields, const std::function<bool()>& shouldStop,
                                                   bool printAnswer);

    /** The override file's place. */
    static juce::File getOverrideFile();

private:
    KXPluginCheckForUpdateService();
    void answerArrived (const KXUpdateCheckAnswer& answer);
    void deliverResult();

    /** The configuration of the request (its override-file switch is read at delivery). */
    KXUpdateCheckConfig mConfig;

    IKXPluginCheckForUpdateServiceClient* mClient = nullptr;
    std::atomic<bool> mRequestStarted { false };
    std::atomic<bool> mAnswerDelivered { false };
    KXUpdateCheckAnswer mAnswer;
    bool mAnswerValid = false;

    /** The request's worker; its answer reaches answerArrived only while it exists. */
    std::unique_ptr<KXUpdateCheckThread> mWorker;

    JUCE_DECLARE_NON_COPYABLE (KXPluginCheckForUpdateService)
};
