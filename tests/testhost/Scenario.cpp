/*
 * Holds the table of scenarios a plug-in test host can run, and the steps for starting and ending
 * one. loadLibrary and createInstance end the process with code 2 instead of returning null, so
 * the code after them can use the result unchecked. endSession destroys the instances, unloads the
 * library and only then counts what is left in the process-wide RunLoop, an order that decides
 * what the count means. finish turns the collected checks into a printed result and a code of 0 or
 * 1, which keeps a failed check apart from a library that could not be started.
 */
#include "Scenario.h"

#include "RunLoop.h"

#include <cstdlib>

namespace KXTestHost
{
// Hands out the one table by reference. It is built on the first call and lives until the process
// ends its statics, so references and pointers to its rows stay good between calls. The rows are
// const and the vector never grows after it is built.
const std::vector<Scenario>& scenarios()
{
    // A row gives the name, the plug-in formats separated by spaces, the expected outcome in
    // words, a number, a flag and the function to run. The order of the fields is that of
    // Scenario's members, so a field added there in the middle shifts the values here. The outcome
    // text carries exact figures (bounds in frames, window sizes, latencies) that are plain words
    // to this table: changing one here changes no check, so text and scenario function have to be
    // edited together. "hold" is the only row with 0 and false; the others have a number above 0
    // and true.
    static const std::vector<Scenario> table {
        { "exit-with-editor", "vst3 vst2", "exit(0) from the UI thread with an editor open ends the process with code 0", 25, true,
          runExitWithEditor },
        { "module-exit-attached", "vst3",
          "one of two views removed, the instance ended and ModuleExit + dlclose called with the other view attached: every step "
          "bounded, no crash, no run-loop registration left after ModuleExit",
          25, true, runModuleExitAttached },
        { "close-other-thread", "vst2",
          "effEditClose, and effClose with the editor open, on a thread other than the UI thread: each within 1 s, no hang, no crash",
          45, true, runCloseOtherThread },
        { "window-destroyed-first", "vst3 vst2",
          "the host's window destroyed before removed/effEditClose: the close and the unload survive (no X error reaches Xlib's "
          "default handler), the process ends with code 0",
          25, true, runWindowDestroyedFirst },
        { "two-views", "vst3",
          "two views of one instance, closed in the order asked: the other view keeps its window, no run-loop registration left after "
          "both are removed or after ModuleExit, none changed from inside a run-loop callback",
          25, true, runTwoViews },
        { "host-threads", "vst3 vst2",
          "editor, audio, state round trips and latency changes of OS Ratio with the editor open and closed: every call to the host "
          "comes on the host's UI thread or inside a host call on its own thread (a VST3 latency notice alone from the plug-in's own "
          "message thread where the host offers it no way to the UI thread), no VST3 notice comes inside a host call other than a "
          "run-loop callback, and "
          "each latency change is notified",
          40, true, runHostThreads },
        { "idle", "vst3 vst2", "an idle editor in the editorhost-like loop runs without a hang (counts are informational)", 30, true,
          runIdle },
        { "playing-at-rest", "vst3 vst2",
          "instances playing audio with nothing changing and no editor (a session at rest, the transport stopped): the plug-in's "
          "threads together wake under 15 times a second per instance, none at a rate of its own for the blocks",
          40, true, runPlayingAtRest },
        { "soak", "vst3 vst2",
          "instances with audio, automation, state, sample-rate and editor traffic end without a hang or a crash", 50, true,
          runSoak },
        { "load-unload", "vst3 vst2",
          "load, instance, editor open and close, unload, round after round: no hang, no crash, no registration left, no descriptor "
          "leaked",
          50, true, runLoadUnload },
        { "browser-escape", "vst3 vst2",
          "the preset browser opened by a click on the readout shows beneath it what lay there outside its panel; after Escape the "
          "editor's pixels under it are back within 1.5 s without a pointer move",
          30, true, runBrowserEscape },
        { "browser-cancel", "vst3 vst2",
          "the same, closed by a click on Cancel: the pixels under the browser are back within 1.5 s with the pointer resting there",
          30, true, runBrowserCancel },
        { "oversampling-menu", "vst3 vst2",
          "in a host window holding the X input focus, the O/S menu opened by a click closes on Escape and on a click outside "
          "without a change, stays open while the pointer moves over it, and a click on 4x sets OS Ratio to 4x with the latency "
          "notice on the host's UI thread",
          45, true, runOversamplingMenu },
        { "zoom-menu", "vst3 vst2",
          "in a host window holding the X input focus, 150 % from the zoom menu makes the host's window 927 x 581 with the editor "
          "filling it, and 100 % makes it 618 x 414 again, no black edge either time",
          45, true, runZoomMenu },
        { "ctrl-click-knob", "vst3 vst2",
          "Ctrl+click on Drive, 12 and Enter set Drive to 12, and another Enter leaves it at 12 (one text box)", 40, true,
          runCtrlClickKnob },
        { "close-text-entry", "vst3 vst2",
          "Ctrl+click on Drive and 34 typed without Enter, then the editor closed: the close leaves no window of the plug-in's "
          "mapped, Drive keeps its value, and the reopened editor shows no value entry and takes no typed value",
          45, true, runCloseTextEntry },
        { "close-popups", "vst3 vst2",
          "the editor closed with the preset browser up, then with a tooltip up (and in VST2 from another thread with the O/S menu "
          "up): each close takes every window of the plug-in's away before it returns, changes nothing, and the reopened editor "
          "shows none of them",
          60, true, runClosePopups },
        { "hide-host-window", "vst3 vst2",
          "Ctrl+click on Drive and 34 typed without Enter, then the host hides its window without closing the editor (as GTK "
          "hosts do when the user closes the plug-in window) and shows it again: no window of the plug-in's stays mapped, Drive "
          "keeps its value, the editor shown again shows no value entry and takes no typed value; the same hide with the preset "
          "browser up takes the browser away",
          60, true, runHideHostWindow },
        { "locked-state-load", "vst3",
          "as Ardour 7.3 loads a preset, the host holds a lock of its own around setState that its restartComponent takes too: a "
          "state whose O/S differs, loaded with our editor closed and open, returns, the restart with kLatencyChanged comes after it "
          "and the host's latency equals the plug-in's; nothing calls IComponentHandler inside a host call",
          40, true, runLockedStateLoad },
        { "process-automation", "vst3",
          "as Ardour 7.3 plays automation (set up real-time, the values only as points in process's parameter changes: at each "
          "block's start, at each event and at its end; no setParamNormalized), on an instance per render: a Drive step from -24 "
          "to +24 dB inside a block, played in real time and exported twice, renders the same three times, equals the -24 dB "
          "reference (Drive set from the host's UI) bit for bit before the step and leaves it within 8 frames of it, and a second "
          "after it is within 1e-6 of the +24 dB reference; points at 0, 256, 768 and 1024 in one block's queue render the same "
          "twice and each change lands on its frame; getParamNormalized answers each lane's last value after it, and each value carried by a call of 0 "
          "samples (with buses and without); none of it comes back as beginEdit, performEdit, endEdit, setDirty or "
          "restartComponent with kParamValuesChanged, nor does a lane that moves in every block, exported",
          45, true, runProcessAutomation },
        { "hidden-editor-idle", "vst3 vst2",
          "an editor at rest paints nothing; while the host hides its window (as GTK hosts do) the plug-in keeps only the window "
          "the host's window took in, and neither paints nor polls the pointer or keyboard over a second in which the host automates "
          "Drive, and shown again the knob shows the new "
          "value by the first paint and a tick, and the tooltip's tick runs again; an editor closed while hidden opens again, "
          "paints and ticks",
          45, true, runHiddenEditorIdle },
        { "host-picture", "vst3 vst2",
          "the host keeps its own picture of the plug-in from what it is told; after 4x from the O/S menu, Factory Default, Undo, "
          "Redo, A/B switches, the blend pane, the host's own automation, a preset from the browser, a session load and the "
          "next-preset arrow, done with real clicks while audio runs, the host's values and latency equal the plug-in's (4x then "
          "Factory Default leaves the host at latency 0), each change came as one notice (VST3 one restartComponent; VST2 one "
          "audioMasterAutomate per changed value, one audioMasterIOChanged per latency change) on the host's UI thread, none on "
          "the audio thread, nothing of the host's own automation sent back, and after the session load Undo is disabled and "
          "changes nothing",
          150, true, runHostPicture },
        { "state-load", "vst2",
          "the host sets Drive and Comp, saves the state, sets them apart and loads the state back while the editor is open and "
          "audio runs: the load comes as one audioMasterUpdateDisplay before any value, and as one audioMasterAutomate per changed "
          "value only to a host that reads nothing then (with --vst2-update-display reread none, and no step in the host's undo "
          "history); the host's values equal the plug-in's after it; Factory Default from the command menu then comes as "
          "audioMasterAutomate for each host",
          60, true, runStateLoad },
        { "values-between-blocks", "vst2",
          "as Ardour 7.3 plays a VST2 plug-in with its windows closed (setParameter on the audio thread right before a block, or "
          "from another thread between blocks, and nothing else between blocks; initialDelay read after every block; "
          "audioMasterIOChanged answered 0 and ignored), OS Ratio 16x, None, 16x, None, 2x, in real time and back to back: the "
          "engine runs each at 64, 0, 64, 0, 64 samples (where an impulse comes out), and the initialDelay read after each "
          "block equals the engine's latency but for the blocks "
          "right at the engine's change. Drive automated as Ardour 7.3 cuts its cycle at an event, each render on an instance of "
          "its own (blocks of 1024 at 48 kHz, the block holding the step played as parts of 384 and 640 frames with setParameter "
          "right before the second): a step from -24 to +24 dB exported three times and played in real time renders the same "
          "four times, equals the -24 dB reference (Drive set from the host's UI) bit for bit before the step, leaves it within 8 "
          "frames of it and a second after it is within 1e-6 of the +24 dB reference; Drive set before every block, rising from "
          "-24 to +24 dB, renders the same in three exports and leaves the -24 dB reference within 8 frames of its first change. "
          "No call to the host outside its own calls",
          60, true, runValuesBetweenBlocks },
        { "focus-clicks", "vst3 vst2",
          "under a window manager, with the host's window holding the X input focus: after a drag on Drive, a click on Undo, "
          "clicks on B and A, a wheel turn on Drive, a double-click on the header and the O/S menu opened by a click and closed by Escape, "
          "each of which reached the editor, the focus is on the host's window, and a space tapped with the mouse where it rests "
          "reaches the host's window",
          60, true, runFocusClicks },
        { "focus-typed-value", "vst3 vst2",
          "under a window manager, with the host's window holding the X input focus: a Ctrl+click or a right-click on Drive "
          "moves the focus into the editor's value entry, values typed one after the other with the pointer on Drive or off the "
          "editor arrive, and after Enter, Escape, a click on the header or on the host window's title bar (which closes the "
          "entry) the focus is on the host's window again; a space tapped with the mouse over the editor reaches the host's "
          "window, and nothing typed in the entry did",
          60, true, runFocusTypedValue },
        { "focus-boxes", "vst3 vst2",
          "under a window manager, with the host's window holding the X input focus: the preset browser opened by a click and "
          "the name dialog of Save Parameters As opened from the command menu each take the focus into their own window while "
          "the user types in them, and after Escape closes them the focus is on the host's window they were opened from, and a "
          "space tapped with the mouse over the editor reaches that window alone",
          60, true, runFocusBoxes },
        { "focus-two-editors", "vst3 vst2",
          "under a window manager, two instances' editors in host windows of their own: while the user types a value in B's "
          "value entry, A's host window is hidden and then A's editor closed, and the focus stays in B's entry after each; the "
          "rest of the value and Enter set B's Drive, leave A's alone and give the focus back to B's host window, where a space "
          "tapped with the mouse over B's editor arrives and nothing typed before did",
          60, true, runFocusTwoEditors },
        { "focus-no-holder", "vst2",
          "with no window manager, the only editor opened with no window from the host (effEditOpen with a null pointer), "
          "on a top-level window of its own: a value typed after a Ctrl+click on Drive arrives, after Enter the focus is on "
          "the host's window focused before, and a space reaches that window alone",
          60, true, runFocusNoHolder },
        { "focus-from-another-editor", "vst2",
          "under a window manager, such an editor beside one in its host's window: a value typed in the one of its own window "
          "(a click there activates that window), then in the other right after it, arrive; after Enter in the second the focus is on its host's "
          "window, and a space with the mouse over it reaches that window alone",
          60, true, runFocusFromAnotherEditor },
        { "focus-across-editors", "vst3 vst2",
          "under a window manager, the host's main window and two editors in host windows of their own (two instances of the "
          "library, or with --other one of each format): with a value entry open in A and half a value typed, a Ctrl+click "
          "on B's Comp opens B's entry on B's Comp, and the 7 typed there and Return set B's Comp alone (A's Drive and Comp keep "
          "their values); afterwards the focus is on the host window that had it before the typing, which gets a space tapped "
          "with the mouse over B's editor and over A's, and nothing typed before; then A's entry takes the focus and its digits "
          "twice, right after and after a click on the main window, each time giving the focus back to the window that had it",
          60, true, runFocusAcrossEditors },
        { "host-keys", "vst2",
          "under a window manager, with the host's window holding the X input focus, keys handed over as Ardour 7.3 hands over "
          "what the user types into its plug-in window with the keyboard switch on (effEditKeyDown/Up from another thread than "
          "the one that idles the editor, a character or a virtual key, no modifier bits): with the blend pane open (A and B "
          "set, then Blend clicked) Escape is used and closes it; with nothing open a letter and Escape are not used. The focus "
          "stays on the host's window",
          60, true, runHostKeys },
        { "restart-render", "vst3 vst2",
          "Comp 20 and OS Ratio 4x from the host's UI, a 110 Hz sine at -12 dBFS with Drive automated from -12 to +18 dB inside a "
          "block, rendered back to back as Ardour 7.3 exports; then Ardour 7.3's restart after an export on the audio thread (VST3 "
          "setProcessing (false), setActive (false), setActive (true), setProcessing (true); VST2 effMainsChanged 0 then 1), "
          "blocks of silence as a stopped Ardour runs them (3 at the render's last Drive, 2 at its first) and the same render "
          "again: the second equals the first bit for bit",
          60, true, runRestartRender },
        { "blend-automation", "vst3 vst2",
          "the A/B registers set by clicks in the editor (A: Drive -24 dB, Comp 0; B: Drive +24 dB, Comp 20 dB) and the state "
          "loaded into an instance per render, AB Blend automated as Ardour 7.3 exports it (VST3: set up real-time, each call "
          "marked offline, the blend as points in process's parameter changes; VST2: setParameter on the audio thread right "
          "before the part of the block that starts at the event), blocks of 1024 at 48 kHz back to back: a step from 0 to 1 "
          "inside a block exported three times renders the same three times, equals the AB Blend 0 reference bit for bit before "
          "the step, leaves it within 8 frames of it and a second after it is within 1e-6 of the AB Blend 1 reference. VST3: a "
          "Drive point 256 frames after the Blend point in the same block is the Drive the render follows from its frame on and "
          "the Drive the plug-in answers afterwards. A value the host hands over (AB Blend, Drive) is what getParamNormalized / "
          "getParameter answers right after",
          90, true, runBlendAutomation },
        { "blend-picture", "vst3 vst2",
          "the A/B registers set by clicks in the editor (A: Drive -24 dB, Comp 0; B: Drive +24 dB, Comp 20 dB), the state "
          "loaded, AB Blend automated to 1 and then to 0 while blocks of 1024 at 48 kHz play in real time (VST3: a point in "
          "process's parameter changes; VST2: setParameter on the audio thread before the block): the host's Drive and Comp "
          "equal the plug-in's, B's then A's, after each, and the host's own AB Blend is never sent back. VST2: no "
          "audioMasterUpdateDisplay on the audio thread; a host that reads nothing hears of Drive within a block of the "
          "point; with --vst2-update-display reread no audioMasterAutomate, no step in the host's undo history, and the "
          "picture follows from the host's next call on its UI thread (its form showing AB Blend's text)",
          60, true, runBlendPicture },
        { "blend-echo", "vst2",
          "the registers as for blend-picture; a host that sets back each audioMasterAutomate with setParameter before its "
          "next block (as MusE 4.1) while AB Blend ramps from 0 to 1 over 8 to 13 blocks of 1024 at 48 kHz in real time: "
          "afterwards the plug-in runs B's Drive and Comp and the host's picture holds them",
          90, true, runBlendEcho },
        { "hold", "vst3 vst2", "the editor stayed open in a focused top-level window until it was closed", 0, false, runHold },
    };
    // The same object on each call, in the order written above, so a listing made from it keeps
    // that order.
    return table;
}

// Gives the caller sole ownership of a loaded library, and never a null pointer: a failed load
// ends the process here.
std::unique_ptr<PluginLibrary> loadLibrary (const ScenarioArgs& args)
{
    // The format, path and options go to the loader as they came from the arguments; the only
    // check made here is on the result.
    auto library = PluginLibrary::load (args.format, args.path, args.options);
    if (library == nullptr)
    {
        // Printed with the same "result:" prefix as the lines of finish, so whoever reads the
        // output finds an outcome on this path too.
        line ("result: cannot load %s", args.path.c_str());
        // Code 2, where finish gives 0 or 1: nothing was tested, so this must not look like a
        // failed check. std::exit runs the exit handlers and the destructors of statics but does
        // not unwind the stack, so local objects of the callers are not destroyed.
        std::exit (2);
    }
    // Reached only with a library loaded; the exit above happens before this call is made.
    Watchdog::reportExit();
    return library;
}

// Works like loadLibrary: the caller owns the instance and need not test it for null. The library
// must stay loaded for as long as the instance lives, which is why endSession destroys instances
// first.
std::unique_ptr<PluginInstance> createInstance (PluginLibrary& library)
{
    auto instance = library.createInstance();
    if (instance == nullptr)
    {
        // Tells this case apart from a failed load, as both end with code 2.
        line ("result: cannot make an instance");
        // The library is still loaded at this point and is not unloaded explicitly; the caller's
        // library object is not destroyed by std::exit if it is a local.
        std::exit (2);
    }
    return instance;
}

// Ends everything in a fixed order and returns how many plug-in registrations, descriptors and
// timers together, outlived the unload; 0 means the plug-in tidied up after itself. Instances that
// are not in the vector must be gone already, since their code is unloaded here as well.
int endSession (PluginLibrary& library, std::vector<std::unique_ptr<PluginInstance>>& instances)
{
    // Each pointer is set to null in place, so instances go in the order they were made, the first
    // one first. The vector keeps its size and holds null pointers afterwards; an entry that is
    // null already is simply passed over.
    for (auto& instance : instances)
        instance = nullptr; // closes it
    // Has to follow the loop above, because destroying an instance runs the plug-in's own code.
    // After this line, no pointer into the library may be called.
    library.unload();
    // Counted after the unload, so a plug-in that unregisters as late as its module's exit is not
    // blamed. One descriptor and two timers still registered make 3; the host's own descriptors
    // and timers are not in the sum.
    const int left = RunLoop::instance().eventRegistrations() + RunLoop::instance().timerRegistrations();
    if (left > 0)
        printRegistrations ("after the unload");
    // The entries left point at handlers whose code may be gone. Dropping them before the loop
    // turns again keeps a later turn from calling into the unloaded library, and no release is
    // made for the same reason. It comes after the printing, which still needs the entries.
    RunLoop::instance().abandonRegistrations();
    // The count from before the entries were dropped; asking the loop again now would give 0.
    return left;
}

// The same ending for a session with one instance. The caller's pointer is null afterwards, as the
// instance has moved into the local vector.
int endSession (PluginLibrary& library, std::unique_ptr<PluginInstance>& instance)
{
    std::vector<std::unique_ptr<PluginInstance>> instances;
    // The move leaves the vector as sole owner, so the call below really destroys the instance
    // before it unloads. A reference kept elsewhere would break that order.
    instances.push_back (std::move (instance));
    return endSession (library, instances);
}

// Lets time pass on the UI thread with the loop turning, so the plug-in's timers, descriptors and
// posted work are served meanwhile. A plain sleep of the same length would leave the editor
// frozen.
void runLoop (std::chrono::milliseconds duration) { RunLoop::instance().runFor (duration); }

// Prints one line per plug-in registration under a heading that says at which moment they were
// read, and returns their number so that a caller can check it without asking the loop a second
// time.
int printRegistrations (const char* when)
{
    // A snapshot of texts, built under the loop's lock. The handlers appear only as addresses and
    // are not called, so this works after the unload too.
    const auto registrations = RunLoop::instance().describeRegistrations();
    // Printed for 0 registrations as well, so the output shows that the count was taken.
    line ("  run-loop registrations %s: %zu", when, registrations.size());
    for (const auto& r : registrations)
        line ("    %s", r.c_str());
    // The number of entries in the snapshot, so it agrees with the lines printed even if the loop
    // has changed since.
    return (int) registrations.size();
}

// Reports the outcome and returns 0 when the checks passed and 1 when they did not. It only reads
// the checks, so it has to come after the last one was made: a check that fails later would not be
// in the result.
int finish (const Checks& checks)
{
    if (checks.passed())
    {
        line ("result: passed");
        return 0;
    }
    // The number in brackets is the count of failures listed below it, so two failures print as
    // "FAILED (2)" followed by two lines.
    line ("result: FAILED (%zu)", checks.failures().size());
    for (const auto& f : checks.failures())
        line ("  - %s", f.c_str());
    // Returned and not passed to std::exit, so the caller's local objects are still destroyed in
    // the usual way.
    return 1;
}
} // namespace KXTestHost
