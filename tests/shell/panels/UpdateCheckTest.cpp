/*
 * Exercises the update check at three levels: the functions that build fields and parse answers,
 * the service and the older widget on fake transports, and the curl transport against loopback
 * servers. The service, its configuration and the override file are shared by the whole process,
 * so the fixture resets all three after each case, and a case sets its configuration before it
 * creates the service or widget. Creating, configuring and deleting go through onMessageThread,
 * while the request itself runs on a worker. waitForAnswer() and settle() are where the test
 * thread catches up with both.
 */
#include "core/messaging/KXPortableMessageDispatcher.h"
#include "core/support/KXVersion.h"
#include "shell/panels/KXCurlFormPostTransport.h"
#include "shell/panels/KXPluginCheckForUpdateService.h"
#include "shell/panels/KXUpdateCheckWidget.h"
#include "support/Eventually.h"
#include "support/GuiTestHelpers.h"
#include "tests/core/model/LogCapture.h"
#include "tests/shell/panels/LoopbackServers.h"
#include "tests/widgets/controls/ControlTestSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

using namespace KXTest;
using Failure = KXFormPostResult::Failure;

namespace
{
/** Answers every post with a fixed result and records what it was asked. */
struct FakeTransport : IKXFormPostTransport
{
    KXFormPostResult reply;
    // post() runs on a worker while the test thread calls count(), so both take this lock. Tests
    // that read posts directly do so once the request has finished.
    std::mutex mutex;
    std::vector<std::pair<std::string, KXFormFields>> posts;

    explicit FakeTransport (std::string body, Failure failure = Failure::kNone)
    {
        reply.failure = failure;
        // A failure gives status 0 but keeps the body. With "{}" and kHttpStatus the reply
        // therefore holds text that would parse, and a service that looked at the body alone would
        // take it for an answer.
        reply.status = failure == Failure::kNone ? 200 : 0;
        reply.body = std::move (body);
    }

    KXFormPostResult post (const std::string& url, const KXFormFields& fields, const KXFormPostOptions&, const std::function<bool()>&) override
    {
        std::lock_guard<std::mutex> lock (mutex);
        posts.emplace_back (url, fields);
        return reply;
    }

    size_t count()
    {
        std::lock_guard<std::mutex> lock (mutex);
        return posts.size();
    }
};

/** A transport that ignores the stop request: it blocks until the test lets it go, then returns
    its fixed result. What it saw stays with the gate, which outlives it. */
struct StuckTransport : FakeTransport
{
    // One-shot signals between the worker and the test: entered says that post() is running, letGo
    // releases it, and sawStopRequest reports what shouldStop said after the release.
    struct Gate
    {
        std::promise<void> entered;
        std::promise<void> letGo;
        std::promise<bool> sawStopRequest;
    };
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();

    using FakeTransport::FakeTransport;

    KXFormPostResult post (const std::string& url, const KXFormFields& fields, const KXFormPostOptions& options,
                           const std::function<bool()>& shouldStop) override
    {
        auto g = gate;
        // A promise can be set once, so one StuckTransport serves one post; a second would throw
        // std::future_error here.
        g->entered.set_value();
        g->letGo.get_future().wait();
        // Asked after the release, when the test has already destroyed the owner, so it shows
        // whether the stop request can still be read by then. An empty function counts as no
        // request.
        g->sawStopRequest.set_value (shouldStop && shouldStop());
        return FakeTransport::post (url, fields, options, shouldStop);
    }
};

/** A header bar's stand-in: counts the answers and where they arrived. */
struct Client : IKXPluginCheckForUpdateServiceClient
{
    // The service tests find these values again in the fields sent, such as the name in field 1
    // and build 233 in field 6.
    KXProductInfo info { "WQ Tarvel DI", "ZKDI", "Tarvel", "DI", "4.0.69.233", 233 };
    int finished = 0;
    bool onMessageThread = false;
    std::promise<void> answered;

    const KXProductInfo& getProductInfo() override { return info; }
    void updateCheckFinished (KXPluginCheckForUpdateService&) override
    {
        // This flag and the counter are written before set_value(), so a test that has returned
        // from waitForAnswer() reads them without a race. A further answer raises the counter but
        // leaves the promise alone, because setting it twice throws.
        onMessageThread = KXPortableMessageDispatcher::isMessageThread();
        if (finished++ == 0)
            answered.set_value();
    }
    // Can be called once per Client, since a second get_future() on the same promise throws.
    // Returns false after ten seconds without an answer.
    bool waitForAnswer() { return answered.get_future().wait_for (std::chrono::seconds (10)) == std::future_status::ready; }
};

/** Each case starts without a service and with its own configuration, and leaves neither. */
class UpdateCheckThreads : public ::testing::Test
{
protected:
    // The override file lives in the home folder, which the tests point into a build folder that
    // a fresh build has not made yet.
    void SetUp() override
    {
        ASSERT_TRUE (KXPluginCheckForUpdateService::getOverrideFile().getParentDirectory().createDirectory().wasOk());
    }

    void TearDown() override
    {
        // Some tests also call this between the rounds of a loop, and the framework calls it again
        // at the end, so it has to work without a service: getExisting() is then null and deleting
        // null does nothing.
        onMessageThread ([] {
            delete KXPluginCheckForUpdateService::getExisting();
            KXPluginCheckForUpdateService::setConfig (KXUpdateCheckConfig::fromEnvironment());
            KXPluginCheckForUpdateService::getOverrideFile().deleteFile();
        });
    }

    // Sets what the next service or widget will use. A null transport leaves the choice to the
    // code under test, which is how the loopback tests get a real connection.
    static void configure (std::shared_ptr<IKXFormPostTransport> transport, const std::string& endpoint = kUpdateServiceEndpoint,
                           bool readOverride = false, int stopWaitMs = kUpdateCheckStopWaitMs)
    {
        KXUpdateCheckConfig c;
        c.endpoint = endpoint;
        c.transport = std::move (transport);
        // The loopback servers speak plain http, which the curl transport refuses without this
        // option. The fake transports ignore the options.
        c.options.allowLoopbackHttp = true;
        c.readOverrideFile = readOverride;
        c.stopWaitMs = stopWaitMs;
        onMessageThread ([&] { KXPluginCheckForUpdateService::setConfig (c); });
    }

    /** Waits until the worker ended and whatever it posted has run. */
    static void settle()
    {
        // The order matters: the worker is waited for first, so whatever it posts is already
        // queued when the flush runs the queue. Flushing first could miss an answer posted a
        // moment later. A service must exist, as the pointer is used unchecked.
        onMessageThread ([] { ASSERT_TRUE (KXPluginCheckForUpdateService::getExisting()->waitForWorker (10000)); });
        ASSERT_TRUE (flushMessageThread());
    }
};

// Fixed facts in place of the machine's own, so that the expected fields can be written out: "SE"
// becomes locale, "sv" lang, "sv-SE" displang, and 8, 2400 and 16384 the core count, speed and
// memory.
const KXUpdateCheckSystemFacts kFacts { "Linux", "SE", "sv", "sv-SE", "studio-pc", "alma", 8, 2400, 16384 };

//==============================================================================
TEST (UpdateCheckRequest, FieldsInOrderWithTheirValues)
{
    const KXProductInfo product { "WQ Tarvel DI", "ZKDI", "Tarvel", "DI", "4.0.69.233", 233 };
    const KXFormFields expected {
        { "request", "kxshell_versioncheck" }, { "product", "WQ Tarvel DI" }, { "product_code", "ZKDI" }, { "product_group", "Tarvel" },
        { "product_sgroup", "DI" }, { "version", "4.0.69.233" }, { "build", "233" }, { "os_vers", "Linux" }, { "os_platform", "linux" },
        { "locale", "SE" }, { "lang", "sv" }, { "displang", "sv-SE" }, { "host", "Unknown" }, { "comp", "studio-pc" }, { "un", "alma" },
        { "model", "" }, { "os_prod_vers", "" }, { "cpu_type", "" }, { "num_cores", "8" }, { "cpu_speed", "2400" },
        { "mem_size", "16384" }, { "plugin_platform", "vst3" },
    };
    // The 8 passed here is a host number, not the core count. HostTable expects "Unknown" for it,
    // hence the host field above, while num_cores gets its 8 from kFacts. The comparison covers
    // order as well as values.
    EXPECT_EQ (buildUpdateCheckFields (product, kFacts, 8, "vst3"), expected);

    const KXFormFields older {
        { "request", "versioncheck" }, { "product", "Fennelkit" }, { "version", "4.0.69.233" }, { "build", "233" }, { "64bit", "YES" },
        { "OS", "Linux" }, { "mem", "16384" }, { "cpus", "8" }, { "cpuspeed", "2400" }, { "os_platform", "linux" }, { "plugin_platform", "vst" },
    };
    // The empty product name falls back to "Fennelkit", and the version and build are passed
    // separately because this request takes no KXProductInfo.
    EXPECT_EQ (buildOlderUpdateCheckFields ({}, "4.0.69.233", 233, kFacts, "vst"), older);

    // The body as it goes on the wire.
    EXPECT_EQ (KXCurlFormPostTransport::encodeForm ({ { "product", "WQ Tarvel DI" }, { "x", "a&b=c/ä" }, { "model", "" } }),
               "product=WQ+Tarvel+DI&x=a%26b%3Dc%2F%C3%A4&model=");
}

// Checks the two steps that lead to the host field: a number gives a name, and a JUCE host type
// gives a number. Unlisted numbers must give "Unknown" instead of reading outside the table.
TEST (UpdateCheckRequest, HostTable)
{
    using H = juce::PluginHostType;
    struct Case { int number; const char* name; };
    // Covers 0, a number without a name (8), the highest one named here (44) and those just
    // outside on either side (45 and -1).
    for (const Case c : { Case { 0, "Unknown" }, Case { 1, "Ableton Live 6" }, Case { 8, "Unknown" }, Case { 13, "ProTools" },
                          Case { 32, "Steinberg Nuendo" }, Case { 44, "QRAConsole3d" }, Case { 45, "Unknown" }, Case { -1, "Unknown" } })
        EXPECT_EQ (getUpdateCheckHostName (c.number), juce::String (c.name)) << c.number;

    struct Type { H::HostType type; int number; };
    // Ardour gets 0 just as UnknownHost does, so it would be reported as "Unknown".
    for (const Type t : { Type { H::UnknownHost, 0 }, Type { H::AbletonLive11, 4 }, Type { H::AvidProTools, 13 }, Type { H::Reaper, 20 },
                          Type { H::SteinbergCubase10_5, 28 }, Type { H::SteinbergNuendoGeneric, 32 }, Type { H::SteinbergWavelab7, 35 },
                          Type { H::StudioOne, 39 }, Type { H::Ardour, 0 }, Type { H::WaveBurner, 43 } })
        EXPECT_EQ (getUpdateCheckHostNumberForJuceType (t.type), t.number) << (int) t.type;
}

TEST (UpdateCheckAnswer, ParsingTable)
{
    struct Case
    {
        const char* text;
        bool parses;
        // Filled by position: update available, version, download link, its release notes, current
        // release notes, tips, thanks, beta. So { true, "5" } is an update to version 5 without
        // links. Rows that do not parse leave it unused.
        KXUpdateCheckAnswer expected;
    };
    // 300 arrays inside each other are well-formed JSON but no object, and would take a recursive
    // parser 300 levels deep. The table rows keep raw pointers, so this string and the next two
    // are named locals that outlive them.
    const std::string deep = std::string (300, '[') + std::string (300, ']');
    // 65 digits are over the length that is accepted: the row expects the update to stay
    // announced, with an empty version.
    const std::string longVersion = std::string (R"({"updateAvailable": true, "updateVersion": ")") + std::string (65, '9') + "\"}";
    // An https link with 70 * 1024 = 71680 letters after the host. The row expects the whole
    // answer to be refused, not just the link to be dropped.
    const std::string huge = "{\"thanksURL\": \"https://a.example/" + std::string (70 * 1024, 'x') + "\"}";
    const Case cases[] = {
        { "", false, {} },
        { "<html>Service Unavailable</html>", false, {} },
        { "[1, 2]", false, {} },
        { "\"updateAvailable\"", false, {} },
        { deep.c_str(), false, {} },
        { huge.c_str(), false, {} },
        { "{}", true, {} },
        { R"({"updateAvailable": true, "updateVersion": "4.1.0", "updateURL": "https://a.example/get?v=4.1",
              "updateReleaseNotesURL": "https://a.example/notes", "currentReleaseNotesURL": "https://a.example/cur",
              "tipsAndTricksURL": "https://a.example/tips", "thanksURL": "https://a.example/thanks"})",
          true, { true, "4.1.0", "https://a.example/get?v=4.1", "https://a.example/notes", "https://a.example/cur", "https://a.example/tips",
                  "https://a.example/thanks" } },
        // Without an update only the links of the running version are kept.
        { R"({"updateAvailable": false, "updateVersion": "9", "updateURL": "https://a.example/get", "currentReleaseNotesURL": "https://a.example/cur"})",
          true, { false, "", "", "", "https://a.example/cur" } },
        // Wrong types read as missing; a truthy non-boolean is no update.
        { R"({"updateAvailable": "true", "thanksURL": 7, "tipsAndTricksURL": null})", true, {} },
        { R"({"updateAvailable": 1})", true, {} },
        // Only well-formed https links are taken.
        { R"j({"updateAvailable": true, "updateVersion": "5", "updateURL": "http://a.example/get", "updateReleaseNotesURL": "javascript:alert(1)",
              "currentReleaseNotesURL": "file:///etc/passwd", "thanksURL": "https://a.example/a b"})j",
          true, { true, "5" } },
        // A version that is too long or holds control characters is not shown.
        { R"({"updateAvailable": true, "updateVersion": "4.1\u001b[2J"})", true, { true } },
        { longVersion.c_str(), true, { true } },
        { R"({"isbeta": true})", true, { false, "", "", "", "", "", "", true } },
    };
    for (const auto& c : cases)
    {
        const auto parsed = parseUpdateCheckAnswer (c.text);
        // Stops the table at the first row whose outcome is wrong; the text is printed to identify
        // the row.
        ASSERT_EQ (parsed.has_value(), c.parses) << c.text;
        if (parsed)
            EXPECT_EQ (*parsed, c.expected) << c.text;
    }
}

TEST (UpdateCheckAnswer, OverrideTable)
{
    // Has no update but holds all three other links, so a row can tell a value that was kept from
    // one that was replaced or cleared.
    const KXUpdateCheckAnswer service { false, "", "", "", "https://a.example/cur", "https://a.example/tips", "https://a.example/thanks" };
    struct Case
    {
        const char* text;
        // False means that the text was rejected as a whole, and the answer must then equal the
        // service's unchanged.
        bool applies;
        KXUpdateCheckAnswer expected;
    };
    const Case cases[] = {
        { "not json", false, service },
        { "[]", false, service },
        { R"({"updateAvailable": true, "updateVersion": "4.2"})", true,
          { true, "4.2", "", "", "https://a.example/cur", "https://a.example/tips", "https://a.example/thanks" } },
        // Empty texts and bad links keep the service's values; thanks cannot be overridden.
        { R"({"updateURL": "", "currentReleaseNotesURL": "http://x.example", "thanksURL": "https://b.example/t", "tipsAndTricksURL": "https://b.example/tips"})",
          true, { false, "", "", "", "https://a.example/cur", "https://b.example/tips", "https://a.example/thanks" } },
        // A present "updateAvailable" replaces the service's whatever it holds.
        { R"({"updateAvailable": "yes"})", true, service },
    };
    for (const auto& c : cases)
    {
        auto answer = service;
        // This row expects no update. Starting from the service's false it would pass even if the
        // override did nothing, so the flag is set first and has to be turned off by the "yes".
        if (std::string (c.text).find ("\"yes\"") != std::string::npos)
            answer.updateAvailable = true;
        EXPECT_EQ (applyUpdateCheckOverride (answer, c.text), c.applies) << c.text;
        EXPECT_EQ (answer, c.expected) << c.text;
    }
    // Escape (0x1b) and delete (0x7f) each become a question mark, while newline and tab stay. The
    // printable rest of the escape sequence, "[2J", is kept.
    EXPECT_EQ (printableUpdateText ("a\x1b[2Jb\n\tc\x7f"), "a?[2Jb\n\tc?");
}

//==============================================================================
TEST_F (UpdateCheckThreads, OneRequestPerProcessAndTheLastClientGetsTheAnswerOnTheMessageThread)
{
    auto transport = std::make_shared<FakeTransport> (R"({"updateAvailable": true, "updateVersion": "4.1", "updateURL": "https://a.example/get",
        "thanksURL": "https://a.example/thanks"})");
    configure (transport);
    Client first, second;
    // Both calls share one message-thread call, so no answer can be delivered between them and the
    // second client has surely replaced the first.
    onMessageThread ([&] {
        KXPluginCheckForUpdateService::getInstance (&first);
        // A second editor before the answer: no second request, and it becomes the client.
        KXPluginCheckForUpdateService::getInstance (&second);
    });
    ASSERT_TRUE (second.waitForAnswer());
    // With the worker ended and the queue run, a wrong second answer would have been counted by
    // now, and posts can be read below without its lock.
    settle();
    EXPECT_EQ (first.finished, 0);
    EXPECT_EQ (second.finished, 1);
    EXPECT_TRUE (second.onMessageThread);
    ASSERT_EQ (transport->count(), 1u);
    EXPECT_EQ (transport->posts[0].first, kUpdateServiceEndpoint);
    const auto& fields = transport->posts[0].second;
    ASSERT_EQ (fields.size(), 22u);
    EXPECT_EQ (fields[0], (KXFormField { "request", "kxshell_versioncheck" }));
    EXPECT_EQ (fields[1], (KXFormField { "product", "WQ Tarvel DI" }));
    EXPECT_EQ (fields[6], (KXFormField { "build", "233" }));

    onMessageThread ([&] {
        auto* service = KXPluginCheckForUpdateService::getExisting();
        EXPECT_TRUE (service->isUpdateAvailable());
        EXPECT_EQ (service->getUpdateVersion(), "4.1");
        EXPECT_EQ (service->getUpdateURL().toString (true), "https://a.example/get");
        EXPECT_TRUE (service->hasThanks());
        EXPECT_FALSE (service->hasTipsAndTricks());
        EXPECT_FALSE (service->hasCurrentReleaseNotes());
        // After a delivery a later client is answered at once, without a new request.
        KXPluginCheckForUpdateService::getInstance (&first);
        // Checked within the same message-thread call: the client was called from inside
        // getInstance(), not by a message posted for later.
        EXPECT_EQ (first.finished, 1);
        KXPluginCheckForUpdateService::clearClient (&second); // not the client: nothing changes
        EXPECT_EQ (service->getClient(), &first);
        KXPluginCheckForUpdateService::clearClient (&first);
        EXPECT_EQ (service->getClient(), nullptr);
    });
    EXPECT_EQ (transport->count(), 1u);
}

TEST_F (UpdateCheckThreads, FailuresAndInvalidAnswersTellNobody)
{
    // One capture spans the three rounds and is read after the last, so the one-entry-per-line
    // check covers all their messages together.
    LogCapture log;
    for (auto transport : { std::make_shared<FakeTransport> ("this is not JSON"), std::make_shared<FakeTransport> ("", Failure::kConnect),
                            std::make_shared<FakeTransport> ("{}", Failure::kHttpStatus) })
    {
        configure (transport);
        Client client;
        // The rounds differ in where they fail: a successful post with text that is no JSON, a
        // connection failure, and an HTTP failure whose body "{}" would parse.
        onMessageThread ([&] { KXPluginCheckForUpdateService::getInstance (&client); });
        settle();
        onMessageThread ([&] {
            auto* service = KXPluginCheckForUpdateService::getExisting();
            EXPECT_EQ (client.finished, 0);
            EXPECT_FALSE (service->isUpdateAvailable());
            EXPECT_FALSE (service->hasThanks() || service->hasTipsAndTricks() || service->hasCurrentReleaseNotes());
            EXPECT_TRUE (service->getUpdateVersion().isEmpty());
            // Never repeated in this process.
            KXPluginCheckForUpdateService::getInstance (&client);
            // Asking again after a failure must neither count as a delivery nor call the client.
            EXPECT_FALSE (service->wasAnswerDelivered());
        });
        // Gives a wrongly started second request the time to reach the transport before the count
        // is checked.
        settle();
        EXPECT_EQ (transport->count(), 1u);
        // Deletes the service before this round's client goes out of scope, and lets the next
        // round start a request of its own, since one service makes a single request.
        TearDown();
    }
    // Each failure is one entry of the log, on a line of its own.
    const auto logged = log.take();
    EXPECT_NE (logged.find ("Error: the update check's answer is not a JSON object\n"), std::string::npos) << logged;
    EXPECT_NE (logged.find ("Error: the update check failed: "), std::string::npos) << logged;
    EXPECT_TRUE (LogCapture::isOneStampedEntryPerLine (logged));
}

TEST_F (UpdateCheckThreads, AClientGoneBeforeTheAnswerIsNotCalledNorALaterOne)
{
    auto transport = std::make_shared<FakeTransport> (R"({"updateAvailable": true, "updateVersion": "4.1"})");
    configure (transport);
    Client early, late;
    // The editor closes in the same message-thread call that opened it: before any answer.
    onMessageThread ([&] {
        KXPluginCheckForUpdateService::getInstance (&early);
        KXPluginCheckForUpdateService::clearClient (&early);
    });
    settle();
    onMessageThread ([&] {
        auto* service = KXPluginCheckForUpdateService::getExisting();
        EXPECT_TRUE (service->isUpdateAvailable()); // kept
        // The answer is there but was delivered to nobody, so this client gets no call. That
        // differs from the test above, where a client that comes after a delivery is answered at
        // once.
        KXPluginCheckForUpdateService::getInstance (&late);
    });
    EXPECT_EQ (early.finished, 0);
    EXPECT_EQ (late.finished, 0);
    EXPECT_EQ (transport->count(), 1u);
}

TEST_F (UpdateCheckThreads, TheOverrideFileOffersAnUpdateTheServiceDidNotAnnounce)
{
    // The same file is present in both rounds and only the readOverride setting differs. With it
    // the update is offered as 9.9; without it the service's own "no update" stands, with an empty
    // version.
    for (const bool read : { true, false })
    {
        configure (std::make_shared<FakeTransport> (R"({"updateAvailable": false, "thanksURL": "https://a.example/thanks"})"),
                   kUpdateServiceEndpoint, read);
        onMessageThread ([] {
            ASSERT_TRUE (KXPluginCheckForUpdateService::getOverrideFile().replaceWithText (
                R"({"updateAvailable": true, "updateVersion": "9.9", "updateURL": "", "thanksURL": "https://b.example/t"})"));
        });
        Client client;
        onMessageThread ([&] { KXPluginCheckForUpdateService::getInstance (&client); });
        ASSERT_TRUE (client.waitForAnswer());
        onMessageThread ([&] {
            auto* service = KXPluginCheckForUpdateService::getExisting();
            EXPECT_EQ (service->isUpdateAvailable(), read);
            EXPECT_EQ (service->getUpdateVersion(), read ? "9.9" : "");
            // The service's link is expected in both rounds, although the file names another one
            // for thanks.
            EXPECT_EQ (service->getThanksURL().toString (true), "https://a.example/thanks");
        });
        TearDown();
    }
}

// A named pipe where the override file belongs: nobody writes to it, and the editor must not
// wait for anybody to.
TEST_F (UpdateCheckThreads, AnOverrideThatIsNoRegularFileIsNotRead)
{
    configure (std::make_shared<FakeTransport> (R"({"updateAvailable": false})"), kUpdateServiceEndpoint, true);
    const auto pipe = KXPluginCheckForUpdateService::getOverrideFile().getFullPathName().toStdString();
    ::unlink (pipe.c_str());
    // mkfifo() fails if the path exists, so anything left there is unlinked first. Opening such a
    // pipe for plain reading would block until somebody opens it for writing.
    ASSERT_EQ (::mkfifo (pipe.c_str(), 0600), 0);

    Client client;
    onMessageThread ([&] { KXPluginCheckForUpdateService::getInstance (&client); });
    // Kept in a variable instead of asserted here: an early return would destroy the client while
    // a blocked reader could still go on to call it.
    const bool answered = client.waitForAnswer();
    if (! answered)
    {
        // A reader blocked in open() is let go by the first writer; the client then hears its
        // answer before it goes.
        const int writer = ::open (pipe.c_str(), O_WRONLY | O_NONBLOCK);
        // Opening for writing with O_NONBLOCK fails at once when nobody has the pipe open for
        // reading, so this way out cannot hang itself; the result is then -1 and there is nothing
        // to close.
        if (writer >= 0)
            ::close (writer);
        // An empty call, made to wait until the message thread has got past the released read.
        onMessageThread ([] {});
    }
    ASSERT_TRUE (answered);
    onMessageThread ([&] { EXPECT_FALSE (KXPluginCheckForUpdateService::getExisting()->isUpdateAvailable()); });
}

TEST_F (UpdateCheckThreads, SwitchedOffMakesNoRequest)
{
    auto transport = std::make_shared<FakeTransport> ("{}");
    // Built by hand because configure() has no parameter for enabled.
    KXUpdateCheckConfig c;
    c.transport = transport;
    c.enabled = false;
    onMessageThread ([&] { KXPluginCheckForUpdateService::setConfig (c); });
    Client client;
    onMessageThread ([&] {
        KXPluginCheckForUpdateService::getInstance (&client);
        // Asked straight after getInstance(), in the same call, so it tells whether a request was
        // begun at all and not whether one has finished.
        EXPECT_FALSE (KXPluginCheckForUpdateService::getExisting()->wasRequestStarted());
    });
    EXPECT_EQ (transport->count(), 0u);
}

//==============================================================================
TEST_F (UpdateCheckThreads, LoopbackServerGetsTheFormAndTheAnswerReachesTheClient)
{
    LoopbackHttpServer server (LoopbackHttpServer::Mode::kAnswer,
                               LoopbackHttpServer::okResponse (R"({"updateAvailable": true, "updateVersion": "4.1", "tipsAndTricksURL": "https://a.example/tips"})"));
    ASSERT_GT (server.getPort(), 0);
    // The null transport sends this request through a real connection; getUrl() adds the default
    // path "/check" that is compared below.
    configure (nullptr, server.getUrl());
    Client client;
    onMessageThread ([&] { KXPluginCheckForUpdateService::getInstance (&client); });
    ASSERT_TRUE (client.waitForAnswer());
    EXPECT_TRUE (client.onMessageThread);

    const auto requests = server.getRequests();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].method, "POST");
    EXPECT_EQ (requests[0].path, "/check");
    EXPECT_EQ (requests[0].contentType, "application/x-www-form-urlencoded");
    const auto sent = decodeForm (requests[0].body);
    // Built from this machine's real facts with the same functions the service relies on, so the
    // test checks how the form travels and not particular values. The values themselves are
    // covered by FieldsInOrderWithTheirValues.
    const auto expected = buildUpdateCheckFields (client.info, KXUpdateCheckSystemFacts::read(), getUpdateCheckHostNumber(),
                                                  KXPluginCheckForUpdateService::getFormatTag());
    // Must stop the test on a mismatch, because the loop indexes both lists with one counter.
    ASSERT_EQ (sent.size(), expected.size());
    for (size_t i = 0; i < sent.size(); ++i)
    {
        EXPECT_EQ (sent[i].first, expected[i].name);
        EXPECT_EQ (sent[i].second, expected[i].value) << expected[i].name;
    }
    onMessageThread ([] {
        auto* service = KXPluginCheckForUpdateService::getExisting();
        EXPECT_EQ (service->getUpdateVersion(), "4.1");
        EXPECT_TRUE (service->hasTipsAndTricks());
    });
}

TEST_F (UpdateCheckThreads, AStallingServerEndsWithinTheTimeoutAndAClosingEditorDoesNotWait)
{
    // One stalling server takes all three posts of this test, so its request count tells which of
    // them has arrived: 1, then 2, then 3.
    LoopbackHttpServer server (LoopbackHttpServer::Mode::kStall, {});
    KXCurlFormPostTransport transport;
    KXFormPostOptions options;
    options.allowLoopbackHttp = true;
    options.totalTimeoutMs = 300;
    const auto start = std::chrono::steady_clock::now();
    // The empty stop function leaves the 300 ms limit as the way out. The 5 seconds allowed below
    // are slack for a busy machine.
    const auto result = transport.post (server.getUrl(), { { "request", "x" } }, options, {});
    EXPECT_EQ (result.failure, Failure::kTimeout) << result.error;
    EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::seconds (5));

    // A stop request ends a post that would otherwise wait for the whole limit.
    options.totalTimeoutMs = 600000;
    // Atomic because the test thread sets it while the posting thread polls it.
    std::atomic<bool> stop { false };
    auto pending = std::async (std::launch::async, [&] { return transport.post (server.getUrl(), {}, options, [&] { return stop.load(); }); });
    // Waits for the second recorded request, so the stop meets a post that is already hanging and
    // not one that has yet to start.
    while (server.getRequests().size() < 2)
        std::this_thread::yield();
    stop = true;
    // Five seconds against a limit of ten minutes: finishing in time can only come from the stop.
    // The future comes from std::async, so its destructor would also wait for the post.
    ASSERT_EQ (pending.wait_for (std::chrono::seconds (5)), std::future_status::ready);
    EXPECT_EQ (pending.get().failure, Failure::kCancelled);

    // The service gone while its request hangs: its destructor returns at once and nothing is
    // delivered later.
    KXUpdateCheckConfig c;
    c.endpoint = server.getUrl();
    // Carries over the ten-minute limit, so a quick end of the service cannot be put down to a
    // timeout.
    c.options = options;
    onMessageThread ([&] { KXPluginCheckForUpdateService::setConfig (c); });
    Client client;
    onMessageThread ([&] { KXPluginCheckForUpdateService::getInstance (&client); });
    // The third request is the service's own; deleting the service before it arrived would not
    // test a hanging request.
    while (server.getRequests().size() < 3)
        std::this_thread::yield();
    onMessageThread ([&] {
        const auto before = std::chrono::steady_clock::now();
        // Deleted on the message thread, where a closing editor would be held up, and timed there.
        delete KXPluginCheckForUpdateService::getExisting();
        EXPECT_LT (std::chrono::steady_clock::now() - before, std::chrono::seconds (2));
        EXPECT_EQ (KXPluginCheckForUpdateService::getExisting(), nullptr);
    });
    // Runs anything the worker may have posted before the client's count is read and the client
    // goes away.
    ASSERT_TRUE (flushMessageThread());
    EXPECT_EQ (client.finished, 0);
}

TEST (UpdateCheckTransport, RefusesSelfSignedCertificatesPlainAddressesAndDowngradingRedirects)
{
    KXCurlFormPostTransport transport;
    KXFormPostOptions options;
    options.connectTimeoutMs = 5000;
    options.totalTimeoutMs = 10000;

    SelfSignedTlsServer tls;
    ASSERT_TRUE (tls.isReady());
    auto result = transport.post (tls.getUrl(), { { "request", "x" } }, options, {});
    // The failure must be the certificate one in particular; a general connection failure would
    // not show that the certificate was checked.
    EXPECT_EQ (result.failure, Failure::kCertificate) << result.error;
    EXPECT_TRUE (result.body.empty());

    // Plain http is refused before any connection, loopback included unless allowed.
    for (const char* url : { "http://127.0.0.1:1/check", "ftp://127.0.0.1/", "https://", "https://a b.example/", "http://127.0.0.1.example.com/" })
        EXPECT_EQ (transport.post (url, {}, options, {}).failure, Failure::kRefusedAddress) << url;
    options.allowLoopbackHttp = true;
    EXPECT_EQ (transport.post ("http://127.0.0.1.example.com/", {}, options, {}).failure, Failure::kRefusedAddress);

    // A redirect never goes to plain http.
    LoopbackHttpServer target (LoopbackHttpServer::Mode::kAnswer, LoopbackHttpServer::okResponse ("{}"));
    // The target is a loopback address that a direct post could now use, so the refusal comes from
    // the redirect. Its empty request list shows that the redirect was not followed.
    LoopbackHttpServer redirecting (LoopbackHttpServer::Mode::kAnswer,
                                    "HTTP/1.1 302 Found\r\nLocation: " + target.getUrl() + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    result = transport.post (redirecting.getUrl(), {}, options, {});
    EXPECT_EQ (result.failure, Failure::kRedirect) << result.error;
    EXPECT_TRUE (target.getRequests().empty());

    // An answer over the size limit and an HTTP error are failures.
    LoopbackHttpServer big (LoopbackHttpServer::Mode::kAnswer, LoopbackHttpServer::okResponse (std::string (2000, ' ')));
    // Half of the 2000 blanks that the server sends as its body.
    options.maxResponseBytes = 1000;
    EXPECT_EQ (transport.post (big.getUrl(), {}, options, {}).failure, Failure::kTooLarge);
    // The body "{}" would parse as an answer, so the status alone has to make this a failure, and
    // the 404 must reach the caller.
    LoopbackHttpServer missing (LoopbackHttpServer::Mode::kAnswer, "HTTP/1.1 404 Not Found\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}");
    result = transport.post (missing.getUrl(), {}, options, {});
    EXPECT_EQ (result.failure, Failure::kHttpStatus);
    EXPECT_EQ (result.status, 404);
}

//==============================================================================
TEST_F (UpdateCheckThreads, OlderWidgetAsksWithTheRealVersionAndOpensTheDownload)
{
    auto transport = std::make_shared<FakeTransport> (R"({"updateAvailable": true, "updateVersion": "4.1", "updateURL": "https://a.example/get", "isbeta": true})");
    configure (transport);
    std::unique_ptr<KXUpdateCheckWidget> widget;
    onMessageThread ([&] { widget = std::make_unique<KXUpdateCheckWidget> ("Tarvel"); });
    // The widget starts its request when it is made and has no client to call, so its state is
    // polled, on the message thread where it lives.
    ASSERT_TRUE (waitOnMessageThread ([&] { return widget->hasUpdate(); }, std::chrono::seconds (10)));
    ASSERT_EQ (transport->count(), 1u);
    const auto& fields = transport->posts[0].second;
    // The older request has an order of its own: product, version and build are fields 1 to 3,
    // where the service's request has the build at 6.
    EXPECT_EQ (fields[1], (KXFormField { "product", "Tarvel" }));
    EXPECT_EQ (fields[2], (KXFormField { "version", getFrameworkVersionString() }));
    EXPECT_EQ (fields[3], (KXFormField { "build", std::to_string (getFrameworkBuildNumber()) }));
    onMessageThread ([&] {
        EXPECT_TRUE (widget->hasUpdateURL());
        EXPECT_TRUE (widget->isBeta());
        EXPECT_EQ (widget->getUpdateVersion(), "4.1");
        EXPECT_EQ (widget->getRequestURL().getParameterNames()[0], "request");
        std::vector<std::string> launched;
        // Replaces the launcher so that no browser opens; it records the command and reports
        // success.
        widget->setLinkLauncher ([&] (const std::vector<std::string>& args) { launched = args; return true; });
        widget->mouseDown (mouseAt (*widget, { 1, 1 }));
        EXPECT_EQ (launched, (std::vector<std::string> { "xdg-open", "https://a.example/get" }));
        // The launcher refers to the local variable launched, so the widget goes before this call
        // returns, and on the message thread.
        widget.reset();
    });
}

TEST_F (UpdateCheckThreads, OlderWidgetDeletedWhileItsRequestHangsDoesNotWait)
{
    LoopbackHttpServer server (LoopbackHttpServer::Mode::kStall, {});
    configure (nullptr, server.getUrl());
    std::unique_ptr<KXUpdateCheckWidget> widget;
    // A null product name gives "Fennelkit" in the request, as the empty name does in the field
    // test.
    onMessageThread ([&] { widget = std::make_unique<KXUpdateCheckWidget> (nullptr); });
    // Lets the request reach the server first, so that the widget is deleted while its worker
    // waits for a reply that does not come.
    while (server.getRequests().empty())
        std::this_thread::yield();
    EXPECT_EQ (decodeForm (server.getRequests()[0].body)[1], (std::pair<std::string, std::string> { "product", "Fennelkit" }));
    onMessageThread ([&] {
        const auto before = std::chrono::steady_clock::now();
        widget.reset();
        EXPECT_LT (std::chrono::steady_clock::now() - before, std::chrono::seconds (2));
    });
}

// A transport that never looks at the stop request must not hang an editor's close or the
// library's last release (where the service is deleted): the owner waits a bounded time, goes on,
// and the worker it left behind finishes later without touching the owner, posting or logging.
TEST_F (UpdateCheckThreads, AWorkerThatIgnoresTheStopIsLeftBehindAndItsLateResultReachesNobody)
{
    // Also appears as "100 ms" in the log message expected below, so the two change together.
    constexpr int kStopWaitMs = 100;
    // Shared by all four rounds without a reset: a single late call in any of them leaves its
    // count above 0.
    Client client;
    std::unique_ptr<KXUpdateCheckWidget> widget;
    struct Owner
    {
        const char* name;
        std::function<void()> make, destroy;
    };
    // Two owners times two outcomes make four rounds, each with a transport of its own because a
    // gate works once.
    const Owner owners[] = {
        { "the service", [&] { KXPluginCheckForUpdateService::getInstance (&client); }, [] { delete KXPluginCheckForUpdateService::getExisting(); } },
        { "the older widget", [&] { widget = std::make_unique<KXUpdateCheckWidget> ("Tarvel"); }, [&] { widget.reset(); } },
    };
    struct Outcome
    {
        const char* body;
        Failure failure;
    };
    const Outcome outcomes[] = {
        { R"({"updateAvailable": true, "updateVersion": "4.1", "updateURL": "https://a.example/get", "isbeta": true})", Failure::kNone },
        { "", Failure::kTimeout },
    };
    for (const auto& owner : owners)
        for (const auto& outcome : outcomes)
        {
            SCOPED_TRACE (std::string (owner.name) + ", " + (outcome.failure == Failure::kNone ? "an answer" : "a failure"));
            LogCapture log;
            auto transport = std::make_shared<StuckTransport> (outcome.body, outcome.failure);
            const auto gate = transport->gate;
            // Tells when the last share of the transport is gone without being a share itself.
            const std::weak_ptr<StuckTransport> heldByTheWorker = transport;
            configure (transport, kUpdateServiceEndpoint, false, kStopWaitMs);
            transport.reset();
            onMessageThread (owner.make);
            // Destroying the owner before the worker is inside post() would not meet a worker that
            // is stuck.
            ASSERT_EQ (gate->entered.get_future().wait_for (std::chrono::seconds (10)), std::future_status::ready);

            // The 20 seconds are a guard against a hang, far above the 100 ms that the owner may
            // wait, and make a blocked destructor a failed test.
            ASSERT_TRUE (returnsWithin ([&] { runOnMessageThread (owner.destroy, std::chrono::seconds (60)); }, std::chrono::seconds (20), owner.name));
            EXPECT_EQ (KXPluginCheckForUpdateService::getExisting(), nullptr);
            // Empties the capture, so that the check at the end of the round sees just what was
            // logged after the owner went.
            const auto logged = log.take();
            EXPECT_NE (logged.find ("Error: the update check's worker did not stop within 100 ms"), std::string::npos) << logged;
            EXPECT_TRUE (LogCapture::isOneStampedEntryPerLine (logged));

            // Only the worker holds the transport now; it lets go of it as its last step.
            onMessageThread ([] { KXPluginCheckForUpdateService::setConfig (KXUpdateCheckConfig::fromEnvironment()); });
            // The test and the configuration have given up their shares, so a living transport
            // proves that the worker was left running.
            EXPECT_FALSE (heldByTheWorker.expired());
            gate->letGo.set_value();
            auto sawStopRequest = gate->sawStopRequest.get_future();
            ASSERT_EQ (sawStopRequest.wait_for (std::chrono::seconds (10)), std::future_status::ready);
            // The owner no longer exists at this point, so the stop request has to be kept
            // somewhere that the worker can still read.
            EXPECT_TRUE (sawStopRequest.get());
            // Waiting for the last share to go also means that any posting by the worker is behind
            // it, which the flush below depends on.
            ASSERT_TRUE (eventually ([&] { return heldByTheWorker.expired(); }, std::chrono::seconds (10)));

            // Whatever it might have posted has run by now: nothing reached the client, nothing
            // reached the freed owner (the address sanitizer build would stop here), and the
            // failure of a stopped request is not logged.
            ASSERT_TRUE (flushMessageThread());
            EXPECT_EQ (client.finished, 0);
            EXPECT_EQ (log.take(), "");
        }
}
} // namespace
