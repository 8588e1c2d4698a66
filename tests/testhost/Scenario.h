#pragma once

#include "Output.h"
#include "Plugin.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace KXTestHost
{
/** What the command line asked for. */
struct ScenarioArgs
{
    std::string scenario;
    std::string format; // "vst3" or "vst2"
    std::string path;
    HostOptions options;
    int seconds = -1; // scenario default when negative
    int rounds = -1;
    int instances = 4;
    bool closeSecondFirst = false;
    bool quit = false;
    bool releaseAfterUnload = false; // module-exit-attached: the attached view and the instance go after the unload
    bool readableLoop = false; // select for reading only, not editorhost's reading and writing
    bool oneInstance = false; // process-automation: every render on one instance
    std::string shotFolder; // editor and browser scenarios: where pictures of the screen go; none when empty
    std::string otherPath; // focus-across-editors: the other format's library, for the second editor; none when empty
};

/** One scenario: what it drives, which formats it applies to, what it checks. */
struct Scenario
{
    const char* name;
    const char* formats; // "vst3 vst2" or one of them
    const char* checks; // the final line's "checked: ..."
    int runLimitSeconds; // the child's watchdog; 0: none (runs until killed)
    bool ownProcess; // runs in a child of the command, which reports how it ended
    int (*run) (const ScenarioArgs&); // 0 passed, 1 failed
};

const std::vector<Scenario>& scenarios();

// Scenario bodies (ScenariosLifetime.cpp, ScenariosTraffic.cpp, ScenariosEditor.cpp).
int runExitWithEditor (const ScenarioArgs&);
int runModuleExitAttached (const ScenarioArgs&);
int runCloseOtherThread (const ScenarioArgs&);
int runWindowDestroyedFirst (const ScenarioArgs&);
int runTwoViews (const ScenarioArgs&);
int runLoadUnload (const ScenarioArgs&);
int runHostThreads (const ScenarioArgs&);
int runIdle (const ScenarioArgs&);
int runPlayingAtRest (const ScenarioArgs&);
int runSoak (const ScenarioArgs&);
int runHold (const ScenarioArgs&);
int runBrowserEscape (const ScenarioArgs&); // ScenariosBrowser.cpp
int runBrowserCancel (const ScenarioArgs&);
// ScenariosEditor.cpp: a user's clicks and keys in the editor, through XTest.
int runOversamplingMenu (const ScenarioArgs&);
int runZoomMenu (const ScenarioArgs&);
int runCtrlClickKnob (const ScenarioArgs&);
int runCloseTextEntry (const ScenarioArgs&);
int runClosePopups (const ScenarioArgs&);
int runHideHostWindow (const ScenarioArgs&);
int runHiddenEditorIdle (const ScenarioArgs&);
int runFocusClicks (const ScenarioArgs&); // ScenariosFocus.cpp
int runFocusTypedValue (const ScenarioArgs&);
int runHostKeys (const ScenarioArgs&);
int runFocusBoxes (const ScenarioArgs&);
int runFocusTwoEditors (const ScenarioArgs&);
int runFocusNoHolder (const ScenarioArgs&);
int runFocusFromAnotherEditor (const ScenarioArgs&);
int runFocusAcrossEditors (const ScenarioArgs&);
int runHostPicture (const ScenarioArgs&); // ScenariosHostPicture.cpp
int runStateLoad (const ScenarioArgs&);
int runLockedStateLoad (const ScenarioArgs&);
int runProcessAutomation (const ScenarioArgs&); // ScenariosAutomation.cpp
int runValuesBetweenBlocks (const ScenarioArgs&); // ScenariosRender.cpp
int runRestartRender (const ScenarioArgs&); // ScenariosRestart.cpp
int runBlendAutomation (const ScenarioArgs&); // ScenariosBlend.cpp
int runBlendPicture (const ScenarioArgs&);    // ScenariosBlend.cpp
int runBlendEcho (const ScenarioArgs&);       // ScenariosBlend.cpp

//==============================================================================
// Helpers the scenarios share.

/** Loads the library the command line names; ends the run (exit code 2) when it cannot. */
std::unique_ptr<PluginLibrary> loadLibrary (const ScenarioArgs& args);

/** Makes an instance; ends the run (exit code 2) when it cannot. */
std::unique_ptr<PluginInstance> createInstance (PluginLibrary& library);

/** Ends the instances (closing their editors) and unloads the library, as a host does at the
    end. Returns the plug-in's run-loop registrations left, which are printed and then forgotten:
    their code is gone. */
int endSession (PluginLibrary& library, std::vector<std::unique_ptr<PluginInstance>>& instances);
int endSession (PluginLibrary& library, std::unique_ptr<PluginInstance>& instance);

/** Runs the host's UI loop. */
void runLoop (std::chrono::milliseconds duration);

/** Prints the plug-in's registrations with the run loop now, with a heading. */
int printRegistrations (const char* when);

/** The result line; returns the exit code. */
int finish (const Checks& checks);
} // namespace KXTestHost
