// Scenarios about lifetimes: quitting, closing, unloading, windows that go first.
#include "Scenario.h"

#include "HostThreads.h"
#include "ProcessStats.h"
#include "RunLoop.h"
#include "XWindows.h"

#include <atomic>
#include <cstdlib>
#include <functional>
#include <thread>

namespace KXTestHost
{
using namespace std::chrono_literals;

namespace
{
/** Runs fn on a thread of the host's other than the UI thread, while the UI thread keeps
    turning its loop (a host's UI does not freeze while another thread closes something). */
void onOtherThread (const char* threadName, const std::function<void()>& fn)
{
    std::atomic<bool> done { false };
    std::thread worker ([&] {
        nameThisThread (threadName);
        fn();
        done = true;
    });
    RunLoop::instance().runUntil ([&] { return done.load(); }, 60s);
    worker.join();
}

/** Drops the instance and unloads the library with the loop turning after each: anything of
    the plug-in's still registered or running then runs in code that went away. */
void dropAndUnload (PluginLibrary& library, std::unique_ptr<PluginInstance>& instance)
{
    step ("drop the instance", [&] { instance.reset(); });
    runLoop (300ms);
    library.unload();
    runLoop (300ms);
}
} // namespace

int runExitWithEditor (const ScenarioArgs& args)
{
    auto library = loadLibrary (args);
    auto instance = createInstance (*library);
    instance->openEditor();
    runLoop (1s);
    line ("step: exit(0) from the UI thread with the editor open");
    // The watchdog names the step if exit() never returns to the system.
    static Watchdog::Step* exiting = new Watchdog::Step ("exit(0) with the editor open", 10s);
    (void) exiting;
    Watchdog::expectExit();
    std::exit (0);
}

namespace
{
/** What the host lets go of at exit(): set after the load, released by a handler registered
    before it, so that it runs after the library's own static destructors, as a static of
    editorhost's does. */
std::function<void()>& releasedAtExit()
{
    static auto* held = new std::function<void()>;
    return *held;
}

void releaseAtExit()
{
    if (! releasedAtExit())
        return;
    line ("step: exit() releases the attached view, the component and the controller");
    releasedAtExit()();
    line ("  released");
}
} // namespace

int runModuleExitAttached (const ScenarioArgs& args)
{
    Checks checks;
    if (args.releaseAfterUnload && args.quit)
        std::atexit (releaseAtExit);
    auto library = loadLibrary (args);
    auto instance = createInstance (*library);
    const int baseline = printRegistrations ("before the views");
    const int first = instance->openEditor();
    instance->openEditor();
    runLoop (1s);
    printRegistrations ("with two views attached");
    // editorhost closing the second window: that view goes, then the instance and the module,
    // the other view still attached.
    instance->removeEditor (first);
    instance->releaseEditor (first);
    runLoop (500ms);
    printRegistrations ("with one view attached");
    // Steinberg's editorhost keeps the other view (and through it the instance) in a static of
    // its own, which lets go of it at exit(), after the module was unloaded.
    std::function<void()> lateRelease;
    if (args.releaseAfterUnload)
        lateRelease = instance->keepForLateRelease();
    else
        instance->abandonEditors();
    step ("terminate and release the instance (a view still attached)", [&] { instance.reset(); });
    library->unload();
    const bool mapped = library->stillMapped();
    line ("  the library is %s", mapped ? "still mapped" : "unmapped");
    const int left = printRegistrations ("after ModuleExit and dlclose");
    checks.expect (left <= baseline,
                   text ("%d run-loop registration(s) left after ModuleExit: the host would call or release them in unloaded code",
                         left - baseline));
    // Their code is gone: the host must never call them again.
    RunLoop::instance().abandonRegistrations();
    if (lateRelease)
    {
        checks.expect (mapped, "the library was unmapped while a view and the instance of it were still held");
        if (args.quit)
            releasedAtExit() = std::move (lateRelease);
        else
        {
            step ("release the attached view, the component and the controller after the unload", lateRelease);
            checks.expect (printRegistrations ("after the late release") <= baseline, "the late release registered with the run loop");
        }
    }
    if (args.quit)
    {
        line ("step: exit(%d) right after the unload", checks.passed() ? 0 : 1);
        static Watchdog::Step* exiting = new Watchdog::Step ("exit() after ModuleExit with a view attached", 10s);
        (void) exiting;
        const int code = finish (checks);
        Watchdog::expectExit();
        std::exit (code);
    }
    // A host that goes on: anything of the plug-in's still running now runs in unmapped code.
    runLoop (1s);
    return finish (checks);
}

int runCloseOtherThread (const ScenarioArgs& args)
{
    Checks checks;
    auto library = loadLibrary (args);
    auto instance = createInstance (*library);
    instance->openEditor();
    runLoop (500ms);
    onOtherThread ("kxh-closer", [&] {
        boundedStep (checks, "effEditClose on another thread", 1s, [&] { instance->closeEditor (0); }, 14s);
    });
    instance->closeEditor (0); // the UI thread drops its window
    runLoop (300ms);
    instance->openEditor();
    runLoop (500ms);
    onOtherThread ("kxh-closer", [&] {
        boundedStep (checks, "effClose with the editor open, on another thread", 1s, [&] { instance->close (false); }, 14s);
    });
    dropAndUnload (*library, instance);
    return finish (checks);
}

int runWindowDestroyedFirst (const ScenarioArgs& args)
{
    Checks checks;
    auto library = loadLibrary (args);
    auto instance = createInstance (*library);
    const int editor = instance->openEditor();
    runLoop (1s);
    step ("XDestroyWindow on the host's window, XSync", [&] { instance->editorWindow (editor)->destroy(); });
    runLoop (500ms);
    instance->removeEditor (editor);
    runLoop (500ms);
    instance->releaseEditor (editor);
    runLoop (500ms);
    step ("close the instance", [&] { instance->close(); });
    dropAndUnload (*library, instance);
    line ("  the process is still here");
    return finish (checks);
}

int runTwoViews (const ScenarioArgs& args)
{
    Checks checks;
    auto library = loadLibrary (args);
    auto instance = createInstance (*library);
    const int baseline = printRegistrations ("before the views");
    const auto changesBefore = RunLoop::instance().counters().changesInsideCallbacks;
    const int a = instance->openEditor();
    const int b = instance->openEditor();
    runLoop (1s);
    printRegistrations ("with two views attached");
    const int firstClosed = args.closeSecondFirst ? b : a;
    const int stillOpen = args.closeSecondFirst ? a : b;
    line ("step: close the %s view first", args.closeSecondFirst ? "second" : "first");
    instance->closeEditor (firstClosed);
    runLoop (500ms);
    printRegistrations ("with one view attached");
    checks.expect (instance->editorWindow (stillOpen)->childCount() > 0, "the view still open lost its window");
    instance->closeEditor (stillOpen);
    runLoop (500ms);
    const int left = printRegistrations ("after both views were removed");
    checks.expect (left == baseline, text ("%d run-loop registration(s) left after both views were removed", left - baseline));
    const auto changes = RunLoop::instance().counters().changesInsideCallbacks - changesBefore;
    line ("  registrations changed from inside a run-loop callback: %lld", (long long) changes);
    checks.expect (changes == 0, text ("%lld run-loop registration change(s) from inside a callback, while the host iterates its list",
                                       (long long) changes));
    const int total = endSession (*library, instance);
    checks.expect (total == 0, text ("%d run-loop registration(s) left after ModuleExit", total));
    return finish (checks);
}

int runLoadUnload (const ScenarioArgs& args)
{
    Checks checks;
    const int rounds = args.rounds > 0 ? args.rounds : 20;
    std::map<int, std::string> afterFirst;
    setStepLines (false);
    for (int round = 1; round <= rounds; ++round)
    {
        bool mapped = false;
        {
            auto library = loadLibrary (args);
            auto instance = createInstance (*library);
            instance->openEditor();
            runLoop (100ms);
            instance->closeEditor (0);
            runLoop (50ms);
            const int left = endSession (*library, instance);
            mapped = library->stillMapped();
            checks.expect (left == 0, text ("round %d: %d run-loop registration(s) left after the unload", round, left));
        }
        const auto descriptors = openDescriptors();
        line ("round %d: loaded, editor opened and closed, unloaded (%s); %zu descriptors open", round,
              mapped ? "the library stays mapped" : "unmapped", descriptors.size());
        if (round == 1)
            afterFirst = descriptors;
        else if (round == rounds)
        {
            for (const auto& [fd, target] : descriptors)
                if (afterFirst.count (fd) == 0)
                    line ("  fd %d -> %s (opened since round 1)", fd, target.c_str());
            checks.expect (descriptors.size() <= afterFirst.size(),
                           text ("%zu file descriptor(s) more after round %d than after round 1", descriptors.size() - afterFirst.size(), rounds));
        }
    }
    setStepLines (true);
    return finish (checks);
}
} // namespace KXTestHost
