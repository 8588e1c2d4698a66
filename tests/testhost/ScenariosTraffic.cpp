// Scenarios about ordinary traffic: which threads the plug-in calls the host on, what an idle
// editor costs, many instances at once, an editor held open for input.
#include "Scenario.h"

#include "HostThreads.h"
#include "ProcessStats.h"
#include "RunLoop.h"
#include "XWindows.h"

#include <algorithm>
#include <atomic>
#include <random>
#include <thread>

#include <unistd.h>

namespace KXTestHost
{
using namespace std::chrono_literals;

namespace
{
/** The parameter whose change changes the latency. */
int oversamplingParameter (PluginInstance& instance)
{
    const int index = instance.findParameter ("OS Ratio");
    return index >= 0 ? index : 4;
}

/** Waits (turning the loop, and showing the parameter's value as hosts do) until the count of
    latency notifications passes before. A VST2 effect tells the host in answer to its next call;
    a VST3 effect after the host's call, on the host's UI thread where it has a way there. */
void awaitLatencyNotification (PluginInstance& instance, int parameter, int64_t before, const char* what, Checks& checks, bool required)
{
    const bool arrived = RunLoop::instance().runUntil ([&] {
        instance.showParameter (parameter);
        return instance.latencyNotifications() > before;
    }, 5s);
    line ("  %s: latency now %d samples, notification %s%s", what, instance.latency(), arrived ? "received" : "NOT received in 5 s",
          required ? "" : " (not required: no way to the UI thread here)");
    if (required)
        checks.expect (arrived, text ("%s: no latency notification within 5 s", what));
}

/** Switches OS Ratio between None and 4x three times (from an automation thread, from the
    host's UI, from automation again): each switch changes the latency. */
void changeLatency (PluginInstance& instance, const char* phase, bool& at4x, Checks& checks, bool required)
{
    const int os = oversamplingParameter (instance);
    for (const bool fromUi : { false, true, false })
    {
        at4x = ! at4x;
        const double value = at4x ? 0.5 : 0.0;
        const std::string what = text ("OS Ratio %s from %s, %s", at4x ? "4x" : "None", fromUi ? "the host's UI" : "an automation thread", phase);
        const int64_t before = instance.latencyNotifications();
        if (fromUi)
            instance.setParameterFromUi (os, value);
        else
            step (what, [&] {
                std::thread automation ([&] {
                    nameThisThread ("kxh-automation");
                    instance.automate (os, value);
                });
                automation.join();
            });
        awaitLatencyNotification (instance, os, before, what.c_str(), checks, required);
    }
}
} // namespace

int runHostThreads (const ScenarioArgs& args)
{
    Checks checks;
    auto library = loadLibrary (args);
    auto instance = createInstance (*library);
    instance->openEditor();
    runLoop (1s);
    instance->startAudio();
    runLoop (500ms);
    instance->stateRoundTrip();
    runLoop (300ms);

    line ("  OS Ratio is parameter %d; latency %d samples", oversamplingParameter (*instance), instance->latency());
    bool at4x = false;
    changeLatency (*instance, "editor open", at4x, checks, true);
    instance->stateRoundTrip();
    runLoop (500ms);
    instance->closeEditor (0);
    runLoop (300ms);
    // No editor: a VST3 host context's run loop leads to the UI thread now; without one (Ardour
    // 7.3) a latency comes from the plug-in's own message thread once the host's calls returned
    // (hosts take it on any thread but their process thread, and one whose editor is closed may
    // make no UI-thread call). VST2 answers the host's own calls.
    const bool vst3 = std::string (instance->format()) == "vst3";
    changeLatency (*instance, "editor closed", at4x, checks, true);
    instance->stateRoundTrip();
    runLoop (300ms);
    instance->stopAudio();
    endSession (*library, instance);

    line ("calls to the host:");
    callLog().print ("  ", false);
    const auto isVst3Notice = [] (const CallLog::Entry& e) {
        return e.call.find ("IComponentHandler::restartComponent") == 0 || e.call.find ("IComponentHandler2::setDirty") == 0;
    };
    // The one notice that may come from the plug-in's own thread: a latency alone, where the
    // host offers no way to its UI thread.
    const auto isLatencyFromOwnThread = [vst3] (const CallLog::Entry& e) {
        return vst3 && e.call == "IComponentHandler::restartComponent(kLatencyChanged)" && e.thread.find ("'KX Messages'") != std::string::npos;
    };
    for (const auto& e : callLog().offendingEntries())
        if (! isLatencyFromOwnThread (e))
            checks.fail (text ("%s x%lld on %s: neither the host's UI thread nor inside a host call", e.call.c_str(), (long long) e.count,
                               e.thread.c_str()));
    if (vst3)
        for (const auto& e : callLog().entries())
        {
            if (isVst3Notice (e) && e.insidePluginCall)
                checks.fail (text ("%s x%lld on %s inside the host's call into the plug-in (hosts hold locks around their calls)",
                                   e.call.c_str(), (long long) e.count, e.thread.c_str()));
            if (isVst3Notice (e) && ! e.onUiThread && ! isLatencyFromOwnThread (e))
                checks.fail (text ("%s x%lld on %s, not the host's UI thread", e.call.c_str(), (long long) e.count, e.thread.c_str()));
        }
    return finish (checks);
}

int runIdle (const ScenarioArgs& args)
{
    Checks checks;
    const int seconds = args.seconds > 0 ? args.seconds : 3;
    auto library = loadLibrary (args);
    auto instance = createInstance (*library);
    instance->openEditor();
    runLoop (1s);
    const auto countersBefore = RunLoop::instance().counters();
    const auto timesBefore = threadTimes();
    const auto begin = std::chrono::steady_clock::now();
    step (text ("idle for %d s", seconds), [&] { runLoop (std::chrono::seconds (seconds)); });
    const double wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - begin).count();
    const auto countersAfter = RunLoop::instance().counters();
    const auto timesAfter = threadTimes();

    line ("onFDIsSet calls in %.1f s: %lld (%.0f per second)", wall, (long long) (countersAfter.fdCallbacks - countersBefore.fdCallbacks),
          (double) (countersAfter.fdCallbacks - countersBefore.fdCallbacks) / wall);
    for (const auto& [fd, n] : countersAfter.fdCallbacksPerDescriptor)
    {
        const auto it = countersBefore.fdCallbacksPerDescriptor.find (fd);
        line ("  fd %d: %lld", fd, (long long) (n - (it != countersBefore.fdCallbacksPerDescriptor.end() ? it->second : 0)));
    }
    line ("onTimer calls: %lld", (long long) (countersAfter.timerCallbacks - countersBefore.timerCallbacks));
    line ("processor time per thread over the idle time (%% of one core; informational):");
    std::vector<std::pair<double, std::string>> rows;
    for (const auto& [tid, after] : timesAfter)
    {
        const auto it = timesBefore.find (tid);
        const double used = after.seconds - (it != timesBefore.end() ? it->second.seconds : 0.0);
        rows.emplace_back (used, text ("tid %d (%s)%s", (int) tid, after.name.c_str(), tid == getpid() ? ", the host's UI thread" : ""));
    }
    std::sort (rows.rbegin(), rows.rend());
    for (const auto& [used, who] : rows)
        line ("  %5.1f %%  %s", 100.0 * used / wall, who.c_str());

    instance->closeEditor (0);
    runLoop (200ms);
    endSession (*library, instance);
    return finish (checks);
}

// A session at rest plays audio for hours with nothing changing: the plug-in's threads are to
// sleep through it but for a watchdog (every 100 ms in both formats). Each instance gets blocks
// from an audio thread of its own, as in a host whose tracks run apart; a tick that runs for the
// blocks at a rate of its own shows as hundreds of wake-ups a second.
int runPlayingAtRest (const ScenarioArgs& args)
{
    Checks checks;
    constexpr double kLimitPerInstance = 15.0;
    const int seconds = args.seconds > 0 ? args.seconds : 3;
    const int count = std::max (args.instances, 1);
    auto library = loadLibrary (args);
    std::vector<std::unique_ptr<PluginInstance>> instances;
    for (int i = 0; i < count; ++i)
        instances.push_back (createInstance (*library));
    for (auto& instance : instances)
        instance->startAudio();
    step ("settle for 1 s", [] { std::this_thread::sleep_for (1s); });

    // Threads of the host: this one (the UI thread) and those it named kxh-*.
    const auto isHostThread = [] (pid_t tid, const ThreadTime& t) { return tid == getpid() || t.name.rfind ("kxh-", 0) == 0; };
    const auto before = threadTimes();
    const auto begin = std::chrono::steady_clock::now();
    step (text ("play for %d s with nothing changing", seconds), [&] { std::this_thread::sleep_for (std::chrono::seconds (seconds)); });
    const double wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - begin).count();
    const auto after = threadTimes();

    line ("the plug-in's threads over %.1f s with %d instances playing (wake-ups per second, %% of one core):", wall, count);
    double wakeups = 0.0;
    for (const auto& [tid, t] : after)
    {
        if (isHostThread (tid, t))
            continue;
        const auto it = before.find (tid);
        const bool known = it != before.end();
        const double perSecond = (double) (t.sleeps - (known ? it->second.sleeps : 0)) / wall;
        const double used = t.seconds - (known ? it->second.seconds : 0.0);
        wakeups += perSecond;
        line ("  tid %d (%s): %.1f/s, %.2f %%", (int) tid, t.name.c_str(), perSecond, 100.0 * used / wall);
    }
    line ("together: %.1f wake-ups a second, %.1f per instance", wakeups, wakeups / count);
    checks.expect (wakeups / count < kLimitPerInstance,
                   text ("the plug-in's threads woke %.1f times a second per instance with nothing changing (limit %.0f)", wakeups / count,
                         kLimitPerInstance));

    for (auto& instance : instances)
        instance->stopAudio();
    endSession (*library, instances);
    return finish (checks);
}

int runSoak (const ScenarioArgs& args)
{
    Checks checks;
    const int rounds = args.rounds > 0 ? args.rounds : 20;
    const auto limit = std::chrono::seconds (args.seconds > 0 ? args.seconds : 10);
    auto library = loadLibrary (args);
    std::vector<std::unique_ptr<PluginInstance>> instances;
    for (int i = 0; i < std::max (args.instances, 1); ++i)
        instances.push_back (createInstance (*library));
    const int drive = std::max (instances[0]->findParameter ("Drive"), 0);
    const int comp = std::max (instances[0]->findParameter ("Comp"), 0);
    const int os = oversamplingParameter (*instances[0]);
    for (auto& instance : instances)
        instance->startAudio();

    std::atomic<bool> stop { false };
    std::atomic<int64_t> automations { 0 };
    std::thread automation ([&] {
        nameThisThread ("kxh-automation");
        std::mt19937 random (1234);
        std::uniform_real_distribution<double> value (0.0, 1.0);
        for (int n = 0; ! stop.load(); ++n)
        {
            for (auto& instance : instances)
            {
                instance->automate (drive, value (random));
                instance->automate (comp, value (random));
                if (n % 50 == 0)
                    instance->automate (os, (double) (n / 50 % 3) * 0.25);
                automations += 2;
            }
            std::this_thread::sleep_for (2ms);
        }
    });

    setStepLines (false);
    const auto begin = std::chrono::steady_clock::now();
    int round = 0;
    for (; round < rounds && std::chrono::steady_clock::now() - begin < limit; ++round)
    {
        for (auto& instance : instances)
            instance->stateRoundTrip();
        if (round % 5 == 4)
            instances[(size_t) (round / 5) % instances.size()]->restartAudio (round % 2 == 0 ? 44100.0 : 48000.0);
        auto& shown = *instances[(size_t) round % instances.size()];
        const int editor = shown.openEditor();
        runLoop (150ms);
        shown.closeEditor (editor);
        runLoop (20ms);
        line ("round %d: states saved and loaded, editor of instance %zu opened and closed%s", round + 1, (size_t) round % instances.size(),
              round % 5 == 4 ? ", audio of one instance restarted at another sample rate" : "");
    }
    setStepLines (true);
    stop = true;
    automation.join();
    line ("  %d rounds, %lld automation changes", round, (long long) automations.load());
    endSession (*library, instances);
    line ("  calls to the host on a thread that is neither the UI thread nor inside a host call (informational here):");
    callLog().print ("    ", true);
    return finish (checks);
}

int runHold (const ScenarioArgs& args)
{
    Checks checks;
    auto library = loadLibrary (args);
    auto instance = createInstance (*library);
    const int editor = instance->openEditor();
    HostWindow* window = instance->editorWindow (editor);
    runLoop (300ms);
    int width = 0, height = 0;
    window->size (width, height);
    line ("window: 0x%lx", (unsigned long) window->id());
    printRegistrations ("with the editor open");
    line ("  %d x %d, %s the input focus", width, height, window->hasFocus() ? "holding" : "NOT holding");
    if (args.seconds > 0)
        runLoop (std::chrono::seconds (args.seconds));
    else
        while (! window->closeRequested())
            runLoop (100ms);
    instance->closeEditor (editor);
    runLoop (200ms);
    endSession (*library, instance);
    return finish (checks);
}
} // namespace KXTestHost
