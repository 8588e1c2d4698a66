// Where the keyboard is after a user's clicks in the editor: a host under a window manager holds
// the X input focus in its own window for its shortcuts, and the editor leaves it there, but
// while the user types a value in place. The host's shortcuts are the keys its window gets: a
// space tapped with the mouse resting over the editor reaches it, and nothing typed in a box.
#include "EditorSession.h"

#include "RunLoop.h"
#include "WindowManager.h"
#include "XWindows.h"

#include "platform/vst2/KXVst2Abi.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace KXTestHost
{
using namespace std::chrono_literals;

namespace
{
/** A point of the editor on the screen: the window manager's frame puts the host's window
    wherever it likes. */
XInput::Point onScreen (XInput& input, ::Window host, EditorPoint p) { return input.toScreen (host, p.x, p.y); }

double parsed (const std::string& s)
{
    char* end = nullptr;
    const double value = std::strtod (s.c_str(), &end);
    return end != s.c_str() && std::isfinite (value) ? value : NAN;
}

/** Whether window lies inside ancestor (or is it). The focus may read None or PointerRoot while a
    window manager moves it: neither is a window to ask the server about. */
bool isInside (::Window window, ::Window ancestor)
{
    Display* d = XHost::get()->display();
    for (int depth = 0; window != None && window != PointerRoot && depth < 64; ++depth)
    {
        if (window == ancestor)
            return true;
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        if (XQueryTree (d, window, &root, &parent, &children, &n) == 0)
            return false;
        if (children != nullptr)
            XFree (children);
        if (window == root)
            return false;
        window = parent;
    }
    return false;
}

std::string focusName (::Window focus, ::Window host)
{
    if (focus == host)
        return text ("0x%lx, the host's window", (unsigned long) focus);
    return text ("0x%lx, %s", (unsigned long) focus, isInside (focus, host) ? "a window of the plug-in's inside the host's" : "elsewhere");
}

/** The same band of the screen under a header control, for whether a menu showed there. */
XInput::Area belowControl (XInput& input, ::Window host, EditorPoint control)
{
    const auto p = onScreen (input, host, control);
    return { p.x - 25, p.y + 14, 50, 30 };
}

std::string keysNamed (const std::vector<unsigned long>& keys)
{
    std::string names;
    for (const auto key : keys)
    {
        const char* name = XKeysymToString (key);
        if (! names.empty())
            names.push_back (' ');
        names.append (name != nullptr ? name : "?");
    }
    return names.empty() ? "none" : names;
}

/** The space a user taps at the end of a script, the mouse resting where it is, to start the
    host's transport. */
void tapShortcut (XInput& input)
{
    input.tap (XK_space);
    XInput::pause (300ms);
}

/** A Ctrl+click on a control of the editor in host, the host's loop turning while the user
    waits, and the time a value entry takes to open. */
void ctrlClickOn (XInput& input, ::Window host, EditorPoint control)
{
    input.glideTo (onScreen (input, host, control));
    runLoop (300ms);
    input.key (XK_Control_L, true);
    input.click();
    input.key (XK_Control_L, false);
    runLoop (500ms);
}

/** Types text into the value entry open and ends it with Return, then taps a space with the mouse
    where it rests; the window that had the X input focus after Return. */
::Window typeReturnThenSpace (XInput& input, const char* typed)
{
    input.type (typed);
    input.tap (XK_Return);
    runLoop (500ms);
    const ::Window after = input.focus();
    tapShortcut (input);
    runLoop (300ms);
    return after;
}

/** Of what the user typed since the host's window last forgot its keys, the host got the space
    tapped at the end and nothing else (the keys typed in a box of ours are the box's). */
void expectShortcutOnly (Checks& checks, HostWindow& host, const std::string& what)
{
    // The Ctrl of a Ctrl+click goes down before anything of ours opens: the host's.
    auto keys = host.keysReceived();
    keys.erase (std::remove (keys.begin(), keys.end(), XK_Control_L), keys.end());
    line ("  %s: the host's window got the keys %s", what.c_str(), keysNamed (keys).c_str());
    checks.expect (keys.size() == 1 && keys[0] == XK_space,
                   text ("%s: the host's window got the keys %s, not the space tapped at the end alone", what.c_str(), keysNamed (keys).c_str()));
    host.forgetKeys();
}

/** Runs body with the editor in the host's window under a window manager (started when none
    runs), when both could be had; the scenario's exit code. */
int withEditorUnderWindowManager (const ScenarioArgs& args, const std::function<void (Checks&, EditorSession&)>& body)
{
    Checks checks;
    const WindowManager windowManager (checks);
    if (! windowManager.running())
        return finish (checks);
    EditorSession session (args, checks);
    if (session.ready())
        body (checks, session);
    return finish (checks);
}
} // namespace

//==============================================================================
int runFocusClicks (const ScenarioArgs& args)
{
    return withEditorUnderWindowManager (args, [] (Checks& checks, EditorSession& session) {
        auto& plugin = session.plugin();
        std::string start;
        const int drive = session.requireParameter ("Drive", &start);
        const int os = session.requireParameter ("OS Ratio");
        const ::Window host = session.window()->id();
        const double driveAtStart = parsed (start);

        // What the user does, one after the other, and what each did in the plug-in (proof that it
        // reached the editor): an empty answer when it did what it should.
        XInput::Picture menuBefore, menuOpen, menuAfter;
        std::string osBefore;
        struct Action
        {
            const char* what;
            std::function<void (XInput&)> script;
            std::function<std::string()> effect;
        };
        const std::vector<Action> actions {
            { "a drag up on Drive",
              [&] (XInput& input) {
                  const auto knob = onScreen (input, host, kDriveKnob);
                  input.drag (knob, { knob.x, knob.y - 40 });
              },
              [&] { return parsed (plugin.parameterText (drive)) > driveAtStart ? "" : "the drag did not raise Drive"; } },
            { "a click on Undo",
              [&] (XInput& input) {
                  input.glideTo (onScreen (input, host, kUndoButton));
                  XInput::pause (200ms);
                  input.click();
              },
              [&] { return plugin.parameterText (drive) == start ? "" : "Undo did not put Drive back"; } },
            { "clicks on B and on A",
              [&] (XInput& input) {
                  for (const auto p : { kSnapshotB, kSnapshotA })
                  {
                      input.glideTo (onScreen (input, host, p));
                      XInput::pause (200ms);
                      input.click();
                      XInput::pause (300ms);
                  }
              },
              [] { return ""; } },
            { "a wheel turn on Drive",
              [&] (XInput& input) {
                  input.glideTo (onScreen (input, host, kDriveKnob));
                  XInput::pause (200ms);
                  for (int i = 0; i < 3; ++i)
                  {
                      input.button (4, true);
                      input.button (4, false);
                  }
              },
              [&] { return plugin.parameterText (drive) != start ? "" : "the wheel did not move Drive"; } },
            // (A double-click on a knob opens its value entry, where the user types.)
            { "a double-click on the header",
              [&] (XInput& input) {
                  input.glideTo (onScreen (input, host, kBlankHeader));
                  XInput::pause (200ms);
                  input.click (30ms);
                  input.click (30ms);
              },
              [] { return ""; } },
            { "the O/S menu opened by a click and closed by Escape",
              [&] (XInput& input) {
                  osBefore = plugin.parameterText (os);
                  const auto area = belowControl (input, host, kOversamplingControl);
                  input.glideTo (onScreen (input, host, kOversamplingControl));
                  XInput::pause (300ms);
                  menuBefore = input.grab (area);
                  input.click();
                  XInput::pause (500ms);
                  menuOpen = input.grab (area);
                  input.tap (XK_Escape);
                  XInput::pause (500ms);
                  menuAfter = input.grab (area);
              },
              [&] {
                  if (menuBefore.changedShare (menuOpen) < 0.2)
                      return "the menu did not show";
                  if (menuBefore.changedShare (menuAfter) > 0.05)
                      return "Escape did not close the menu";
                  return plugin.parameterText (os) == osBefore ? "" : "Escape changed OS Ratio";
              } },
        };

        for (const auto& action : actions)
        {
            ::Window focus = 0;
            session.window()->forgetKeys();
            session.act (action.what, [&] (XInput& input) {
                action.script (input);
                XInput::pause (300ms);
                focus = input.focus();
                tapShortcut (input);
            });
            runLoop (300ms);
            expectShortcutOnly (checks, *session.window(), action.what);
            const std::string failure = action.effect();
            line ("  after %s: Drive \"%s\", the focus on %s", action.what, plugin.parameterText (drive).c_str(), focusName (focus, host).c_str());
            checks.expect (failure.empty(), text ("%s: %s", action.what, failure.c_str()));
            checks.expect (focus == host, text ("after %s the X input focus is on %s, not on the host's window", action.what,
                                                focusName (focus, host).c_str()));
        }
    });
}

int runFocusTypedValue (const ScenarioArgs& args)
{
    return withEditorUnderWindowManager (args, [] (Checks& checks, EditorSession& session) {
        auto& plugin = session.plugin();
        const int drive = session.requireParameter ("Drive");
        const ::Window host = session.window()->id();

        // How the value entry opens (a Ctrl+click or a right-click on Drive, the window manager's
        // own button), how it ends, and the value Drive then has (NAN: the one it had). One after
        // the other, each box the next value in a row. The pointer rests on Drive while the user
        // types, as a user leaves it, or off the editor: then the keys go to the focus window alone.
        struct Ending
        {
            const char* how;
            int opening; // 0 Ctrl+click, 1 right-click, 2 Ctrl+click with Ctrl let go before the entry could open
            bool typedAway;
            std::function<void (XInput&)> end;
            const char* typed;
            double value;
        };
        const std::vector<Ending> endings {
            { "Enter", 0, false, [] (XInput& input) { input.tap (XK_Return); }, "12", 12.0 },
            { "Escape", 1, false, [] (XInput& input) { input.tap (XK_Escape); }, "3", NAN },
            { "a click on the blank header", 0, true,
              [&] (XInput& input) {
                  input.glideTo (onScreen (input, host, kBlankHeader));
                  input.click();
              },
              "5", NAN },
            { "Enter again", 1, true, [] (XInput& input) { input.tap (XK_Return); }, "-7", -7.0 },
            // The host got the Ctrl's release, and the digits are plain digits all the same.
            { "Enter after Ctrl let go early", 2, false, [] (XInput& input) { input.tap (XK_Return); }, "8", 8.0 },
            // The window manager gives the host's window the keyboard: the box goes too (a box
            // left open would swallow the next Ctrl+click on Drive, and the next value).
            { "a click on the host window's title bar", 0, false,
              [&] (XInput& input) {
                  input.glideTo (input.toScreen (host, kEditorWidth / 2, -8));
                  input.click();
                  XInput::pause (300ms);
                  input.glideTo (onScreen (input, host, kDriveKnob));
              },
              "4", NAN },
            { "Enter a third time", 0, false, [] (XInput& input) { input.tap (XK_Return); }, "9", 9.0 },
        };

        for (const auto& ending : endings)
        {
            const double before = parsed (plugin.parameterText (drive));
            ::Window typing = 0, after = 0;
            XInput::Picture entryBefore, entryAfter; // where the value entry shows, before and after
            const auto what = text ("%s on Drive, type %s, %s", ending.opening == 1 ? "right-click" : "Ctrl+click", ending.typed, ending.how);
            session.window()->forgetKeys();
            session.act (what, [&] (XInput& input) {
                const auto knob = onScreen (input, host, kDriveKnob);
                const XInput::Area entry { knob.x - 45, knob.y - 25, 90, 50 };
                input.glideTo (knob);
                XInput::pause (300ms);
                entryBefore = input.grab (entry);
                if (ending.opening == 1)
                {
                    input.button (3, true);
                    input.button (3, false);
                }
                else if (ending.opening == 2)
                {
                    // The plug-in sees the click's release only once the Ctrl is up already.
                    input.key (XK_Control_L, true);
                    input.button (1, true);
                    input.holdServer (true);
                    input.button (1, false);
                    input.key (XK_Control_L, false);
                    input.holdServer (false);
                }
                else
                {
                    input.key (XK_Control_L, true);
                    input.click();
                    input.key (XK_Control_L, false);
                }
                XInput::pause (500ms);
                typing = input.focus();
                if (ending.typedAway)
                    input.glideTo (input.toScreen (host, kEditorWidth + 40, kEditorHeight / 2));
                input.type (ending.typed);
                ending.end (input);
                XInput::pause (500ms);
                after = input.focus();
                // Back over the editor (on Drive) where the pointer went off it.
                if (ending.typedAway)
                    input.glideTo (knob);
                XInput::pause (200ms);
                entryAfter = input.grab (entry);
                tapShortcut (input);
            });
            runLoop (300ms);
            const double value = parsed (plugin.parameterText (drive));
            const double wanted = std::isnan (ending.value) ? before : ending.value;
            line ("  %s: while typing the focus was on %s; afterwards Drive reads \"%s\" and the focus is on %s", ending.how,
                  focusName (typing, host).c_str(), plugin.parameterText (drive).c_str(), focusName (after, host).c_str());
            checks.expect (typing != host && isInside (typing, host),
                           text ("%s: while the value entry was open the focus was on %s, not in the editor", what.c_str(), focusName (typing, host).c_str()));
            checks.expect (std::abs (value - wanted) < 0.01, text ("%s: Drive reads %g, not %g", what.c_str(), value, wanted));
            // Drive kept its value: the knob looks as before, with no entry left over it.
            if (std::isnan (ending.value))
                checks.expect (entryBefore.changedShare (entryAfter) < 0.1,
                               text ("%s: the value entry still shows (%.0f %% of its place changed)", what.c_str(),
                                     100.0 * entryBefore.changedShare (entryAfter)));
            checks.expect (after == host, text ("after %s the X input focus is on %s, not back on the host's window", what.c_str(),
                                                focusName (after, host).c_str()));
            expectShortcutOnly (checks, *session.window(), what);
        }
    });
}

namespace
{
/** A top-level window that was not on the screen before, at least the size of a box of the
    editor's (the tooltips are smaller); 0 when there is none. */
::Window newBox (XInput& input, const std::vector<XInput::Child>& before)
{
    for (const auto& t : input.topLevels())
        if (t.area.width >= 300 && t.area.height >= 100
            && std::none_of (before.begin(), before.end(), [&] (const XInput::Child& b) { return b.id == t.id; }))
            return t.id;
    return 0;
}

/** A GTK host's main window (Ardour's), focused first, for as long as it lives: the host's
    windows made meanwhile are transient for it. */
class HostMainWindow
{
public:
    /** At a point of the screen, once a window manager just started has set itself up (it maps
        nothing before). */
    HostMainWindow (int x, int y)
    {
        runLoop (1500ms);
        mWindow = std::make_unique<HostWindow> ("kx_test_host: main window", 400, 200);
        mWindow->move (x, y);
        XHost::get()->mainWindow = mWindow->id();
        runLoop (300ms);
    }
    ~HostMainWindow() { XHost::get()->mainWindow = 0; }

    HostMainWindow (const HostMainWindow&) = delete;
    HostMainWindow& operator= (const HostMainWindow&) = delete;

    HostWindow& window() const { return *mWindow; }

private:
    std::unique_ptr<HostWindow> mWindow;
};

bool isShown (XInput& input, ::Window window)
{
    const auto now = input.topLevels();
    return std::any_of (now.begin(), now.end(), [window] (const XInput::Child& t) { return t.id == window; });
}
} // namespace

int runFocusBoxes (const ScenarioArgs& args)
{
    Checks checks;
    const WindowManager windowManager (checks);
    if (! windowManager.running())
        return finish (checks);
    // As in Ardour: the host's main window, focused first, and the plug-in window opened from it.
    const HostMainWindow hostMain (kWindowX + kEditorWidth + 40, 40);
    HostWindow& mainWindow = hostMain.window();
    EditorSession session (args, checks);
    if (session.ready())
    {
        const ::Window host = session.window()->id();

        // Boxes of the editor's with a field, each on the desktop in a window of its own, opened
        // by the user and typed in.
        struct Box
        {
            const char* what;
            std::function<bool (XInput&)> open; // false when it could not be opened
            const char* typed;
        };
        const std::vector<Box> boxes {
            { "the preset browser",
              [&] (XInput& input) {
                  input.glideTo (onScreen (input, host, kPresetReadout));
                  XInput::pause (200ms);
                  input.click();
                  return true;
              },
              "x" },
            { "the name dialog of Save Parameters As",
              [&] (XInput& input) {
                  if (! openMenuAndGlide (input, onScreen (input, host, kCommandMenu), kCommandRows, 0, kSaveAsRow).found())
                      return false;
                  input.click (30ms);
                  return true;
              },
              "ab" },
        };

        for (const auto& box : boxes)
        {
            ::Window shown = 0, typing = 0, after = 0;
            bool gone = false;
            const auto what = text ("%s opened, %s typed, Escape", box.what, box.typed);
            session.window()->forgetKeys();
            session.act (what, [&] (XInput& input) {
                const auto before = input.topLevels();
                if (! box.open (input))
                    return;
                for (int i = 0; i < 30 && shown == 0; ++i)
                {
                    XInput::pause (100ms);
                    shown = newBox (input, before);
                }
                if (shown == 0)
                    return;
                XInput::pause (500ms);
                input.type (box.typed);
                XInput::pause (300ms);
                typing = input.focus();
                input.tap (XK_Escape);
                for (int i = 0; i < 30 && ! gone; ++i)
                {
                    XInput::pause (100ms);
                    gone = ! isShown (input, shown);
                }
                XInput::pause (500ms);
                after = input.focus();
                // The mouse rests where the box was opened from, over the editor.
                tapShortcut (input);
            });
            runLoop (300ms);
            // The box's window is gone by now: asked about, it would be an error.
            const auto name = [&] (::Window w) {
                if (w == shown)
                    return text ("0x%lx, the box's window", (unsigned long) w);
                return w == mainWindow.id() ? text ("0x%lx, the host's main window", (unsigned long) w) : focusName (w, host);
            };
            line ("  %s: window 0x%lx; while typing the focus was on %s; after Escape it %s, the focus on %s", box.what, (unsigned long) shown,
                  name (typing).c_str(), gone ? "went" : "stayed", name (after).c_str());
            if (! checks.expect (shown != 0, text ("%s did not open", box.what)))
                continue;
            checks.expect (typing == shown, text ("%s: while typing the focus was on %s, not in its window", box.what, name (typing).c_str()));
            checks.expect (gone, text ("%s stayed after Escape", box.what));
            checks.expect (after == host, text ("after %s closed the X input focus is on %s, not back on the host's window it was opened from",
                                                box.what, name (after).c_str()));
            expectShortcutOnly (checks, *session.window(), what);
        }
    }
    return finish (checks);
}

int runFocusTwoEditors (const ScenarioArgs& args)
{
    Checks checks;
    const WindowManager windowManager (checks);
    if (! windowManager.running())
        return finish (checks);
    auto library = loadLibrary (args);
    std::vector<std::unique_ptr<PluginInstance>> instances;
    instances.push_back (createInstance (*library));
    instances.push_back (createInstance (*library));
    auto& pluginA = *instances[0];
    auto& pluginB = *instances[1];
    // Side by side, apart.
    const int editorA = pluginA.openEditor();
    if (auto* w = pluginA.editorWindow (editorA))
        w->move (20, 20);
    const int editorB = pluginB.openEditor();
    if (auto* w = pluginB.editorWindow (editorB))
        w->move (640, 520);
    runLoop (1500ms); // the first paints
    HostWindow* windowA = pluginA.editorWindow (editorA);
    HostWindow* windowB = pluginB.editorWindow (editorB);
    // The user is the UI thread here: a value entry runs no modal loop, and the host's loop turns
    // while the user waits.
    XInput input (runLoop);
    if (! checks.expect (windowA != nullptr && windowB != nullptr && input.available(), "both editors open, and the display offers XTest"))
    {
        endSession (*library, instances);
        return finish (checks);
    }
    const ::Window hostB = windowB->id();
    const int driveA = pluginA.findParameter ("Drive"), driveB = pluginB.findParameter ("Drive");
    const std::string startA = pluginA.parameterText (driveA);

    // Typing in B's value entry, half a value so far.
    windowB->forgetKeys();
    step ("Ctrl+click on B's Drive, type 2", [&] {
        ctrlClickOn (input, hostB, kDriveKnob);
        input.glideTo (input.toScreen (hostB, kEditorWidth / 2, -60));
        input.type ("2");
        runLoop (300ms);
    });
    const ::Window typing = input.focus();
    line ("  typing in B: the focus on %s", focusName (typing, hostB).c_str());
    checks.expect (typing != hostB && isInside (typing, hostB), text ("B's value entry has not the focus: it is on %s", focusName (typing, hostB).c_str()));

    // A goes as GTK hosts let a plug-in window go: hidden, then its editor closed.
    const std::vector<std::pair<const char*, std::function<void()>>> stepsOfA {
        { "A's host window hidden", [&] { windowA->hide(); } },
        { "A's editor closed while hidden", [&] { pluginA.closeEditor (editorA); } },
    };
    for (const auto& [what, act] : stepsOfA)
    {
        step (what, act);
        runLoop (700ms);
        const ::Window focus = input.focus();
        line ("  after %s: the focus on %s", what, focusName (focus, hostB).c_str());
        checks.expect (focus == typing, text ("after %s the X input focus is on %s, no longer in B's value entry", what, focusName (focus, hostB).c_str()));
    }

    // The rest of the value reaches B's entry, and Enter gives the keyboard back to B's host window.
    step ("type 1, Enter", [&] {
        input.type ("1");
        input.tap (XK_Return);
        runLoop (500ms);
    });
    const double valueB = parsed (pluginB.parameterText (driveB));
    const ::Window after = input.focus();
    line ("  B's Drive reads \"%s\", A's \"%s\"; the focus on %s", pluginB.parameterText (driveB).c_str(), pluginA.parameterText (driveA).c_str(),
          focusName (after, hostB).c_str());
    checks.expect (std::abs (valueB - 21.0) < 0.01, text ("B's Drive reads %g, not the 21 typed", valueB));
    checks.expect (pluginA.parameterText (driveA) == startA, "A's Drive changed");
    checks.expect (after == hostB, text ("after Enter the X input focus is on %s, not back on B's host window", focusName (after, hostB).c_str()));
    step ("the mouse back on B's Drive, space", [&] {
        input.glideTo (onScreen (input, hostB, kDriveKnob));
        tapShortcut (input);
        runLoop (300ms);
    });
    expectShortcutOnly (checks, *windowB, "typing in B while A went, then space over B's editor");

    pluginB.closeEditor (editorB);
    runLoop (200ms);
    endSession (*library, instances);
    return finish (checks);
}

int runFocusAcrossEditors (const ScenarioArgs& args)
{
    Checks checks;
    const WindowManager windowManager (checks);
    if (! windowManager.running())
        return finish (checks);
    // As in Ardour: the host's main window, and the plug-in windows opened from it.
    const HostMainWindow hostMain (20, 560);
    HostWindow& mainWindow = hostMain.window();

    // A from the library named; B from the same library (one process, one framework for both) or
    // from the other format's (two frameworks, two X connections).
    auto libraryA = loadLibrary (args);
    std::unique_ptr<PluginLibrary> libraryOther;
    if (! args.otherPath.empty())
    {
        ScenarioArgs other = args;
        other.format = args.format == "vst3" ? "vst2" : "vst3";
        other.path = args.otherPath;
        libraryOther = loadLibrary (other);
    }
    auto pluginA = createInstance (*libraryA);
    auto pluginB = createInstance (libraryOther != nullptr ? *libraryOther : *libraryA);
    // Side by side.
    const int editorA = pluginA->openEditor();
    if (auto* w = pluginA->editorWindow (editorA))
        w->move (20, 40);
    const int editorB = pluginB->openEditor();
    if (auto* w = pluginB->editorWindow (editorB))
        w->move (650, 40);
    runLoop (1500ms); // the first paints
    HostWindow* windowA = pluginA->editorWindow (editorA);
    HostWindow* windowB = pluginB->editorWindow (editorB);
    // The user is the UI thread here: a value entry runs no modal loop, and the host's loop turns
    // while the user waits.
    XInput input (runLoop);
    const auto end = [&] {
        pluginA->closeEditor (editorA);
        pluginB->closeEditor (editorB);
        runLoop (200ms);
        if (libraryOther != nullptr)
        {
            endSession (*libraryOther, pluginB);
            endSession (*libraryA, pluginA);
        }
        else
        {
            std::vector<std::unique_ptr<PluginInstance>> instances;
            instances.push_back (std::move (pluginA));
            instances.push_back (std::move (pluginB));
            endSession (*libraryA, instances);
        }
        return finish (checks);
    };
    if (! checks.expect (windowA != nullptr && windowB != nullptr && input.available(), "both editors open, and the display offers XTest"))
        return end();
    const ::Window hostA = windowA->id(), hostB = windowB->id();
    const std::vector<std::pair<HostWindow*, const char*>> hostWindows { { &mainWindow, "the host's main window" },
                                                                         { windowA, "A's host window" },
                                                                         { windowB, "B's host window" } };
    const auto named = [&] (::Window w) {
        for (const auto& [window, name] : hostWindows)
            if (window->id() == w)
                return text ("0x%lx, %s", (unsigned long) w, name);
        for (const auto& [window, name] : hostWindows)
            if (isInside (w, window->id()))
                return text ("0x%lx, a window of the plug-in's in %s", (unsigned long) w, name);
        return text ("0x%lx, elsewhere", (unsigned long) w);
    };
    // Of what the user typed since the host's windows last forgot their keys, the spaces tapped
    // reached window and nothing else reached any (the Ctrl of a Ctrl+click goes down before
    // anything of ours opens: the host's).
    const auto expectSpaces = [&] (HostWindow& window, size_t spaces, const std::string& what) {
        for (const auto& [each, name] : hostWindows)
        {
            auto keys = each->keysReceived();
            keys.erase (std::remove (keys.begin(), keys.end(), XK_Control_L), keys.end());
            const std::vector<unsigned long> wanted (each == &window ? spaces : 0, XK_space);
            line ("  %s: %s got the keys %s", what.c_str(), name, keysNamed (keys).c_str());
            checks.expect (keys == wanted, text ("%s: %s got the keys %s, not %s", what.c_str(), name, keysNamed (keys).c_str(), keysNamed (wanted).c_str()));
            each->forgetKeys();
        }
    };
    const auto hostWindowOf = [&] (::Window w) -> HostWindow* {
        for (const auto& [window, name] : hostWindows)
            if (window->id() == w)
                return window;
        return nullptr;
    };
    const auto value = [] (PluginInstance& plugin, const char* name) { return parsed (plugin.parameterText (plugin.findParameter (name))); };
    const double driveA = value (*pluginA, "Drive"), compA = value (*pluginA, "Comp");
    // Where the keyboard was before the user started typing (the host window opened last).
    const ::Window origin = input.focus();
    HostWindow* originWindow = hostWindowOf (origin);
    line ("  at the start the focus is on %s", named (origin).c_str());
    if (! checks.expect (originWindow != nullptr, text ("at the start the focus is on %s, not on a window of the host's", named (origin).c_str())))
        return end();
    for (const auto& [window, name] : hostWindows)
        window->forgetKeys();

    // A value entry open in A, half a value typed, then a Ctrl+click on B's Comp: A's entry ends
    // as a click elsewhere ends it, and B's opens on B's Comp.
    ::Window typingA = 0, typingB = 0, after = 0;
    step ("Ctrl+click on A's Drive, type 3", [&] {
        ctrlClickOn (input, hostA, kDriveKnob);
        input.type ("3");
        runLoop (300ms);
        typingA = input.focus();
    });
    step ("Ctrl+click on B's Comp, type 7, Return", [&] {
        ctrlClickOn (input, hostB, kCompKnob);
        typingB = input.focus();
        input.type ("7");
        input.tap (XK_Return);
        runLoop (500ms);
        after = input.focus();
    });
    line ("  typing in A the focus was on %s, in B on %s; after Return on %s", named (typingA).c_str(), named (typingB).c_str(), named (after).c_str());
    line ("  A's Drive reads \"%s\", A's Comp \"%s\", B's Comp \"%s\"", pluginA->parameterText (pluginA->findParameter ("Drive")).c_str(),
          pluginA->parameterText (pluginA->findParameter ("Comp")).c_str(), pluginB->parameterText (pluginB->findParameter ("Comp")).c_str());
    checks.expect (typingA != hostA && isInside (typingA, hostA), text ("A's value entry had not the focus: it was on %s", named (typingA).c_str()));
    checks.expect (typingB != hostB && isInside (typingB, hostB), text ("B's value entry had not the focus: it was on %s", named (typingB).c_str()));
    checks.expect (std::abs (value (*pluginB, "Comp") - 7.0) < 0.01, text ("B's Comp reads %g, not the 7 typed", value (*pluginB, "Comp")));
    checks.expect (value (*pluginA, "Comp") == compA && value (*pluginA, "Drive") == driveA, "A's Comp or Drive changed");
    checks.expect (after == origin, text ("after Return in B the X input focus is on %s, not back on %s", named (after).c_str(), named (origin).c_str()));
    step ("space with the mouse on B's Comp, then on A's Drive", [&] {
        tapShortcut (input);
        input.glideTo (onScreen (input, hostA, kDriveKnob));
        tapShortcut (input);
        runLoop (300ms);
    });
    expectSpaces (*originWindow, 2, "typing in A, then in B, then space over B's editor and over A's");

    // A's next value entries take the keyboard: right away, and after a click on the host's main
    // window (as a user clicks Ardour's), where the keyboard then goes back.
    struct Typing
    {
        const char* what;
        bool clickMainFirst;
        const char* typed;
        double value;
    };
    for (const auto& t : std::vector<Typing> { { "right after", false, "5", 5.0 }, { "after a click on the host's main window", true, "-6", -6.0 } })
    {
        HostWindow& backTo = t.clickMainFirst ? mainWindow : *originWindow;
        const auto what = text ("%s, Ctrl+click on A's Drive, type %s, Return, space", t.what, t.typed);
        ::Window typing = 0;
        step (what, [&] {
            if (t.clickMainFirst)
            {
                input.glideTo (input.toScreen (mainWindow.id(), 200, 100));
                runLoop (200ms);
                input.click();
                // The window manager hands the main window the keyboard in its own time: the
                // typing that follows must start from there, as a user's would.
                checks.expect (RunLoop::instance().runUntil ([&] { return input.focus() == mainWindow.id(); }, 5s),
                               text ("%s: the click on the host's main window gave it no keyboard focus", t.what));
                mainWindow.forgetKeys();
            }
            ctrlClickOn (input, hostA, kDriveKnob);
            typing = input.focus();
            after = typeReturnThenSpace (input, t.typed);
        });
        line ("  %s: typing the focus was on %s; A's Drive reads %g; after Return the focus is on %s", t.what, named (typing).c_str(),
              value (*pluginA, "Drive"), named (after).c_str());
        checks.expect (typing != hostA && isInside (typing, hostA), text ("%s: A's value entry had not the focus: it was on %s", what.c_str(), named (typing).c_str()));
        checks.expect (std::abs (value (*pluginA, "Drive") - t.value) < 0.01, text ("%s: A's Drive reads %g, not the %s typed", what.c_str(), value (*pluginA, "Drive"), t.typed));
        checks.expect (after == backTo.id(), text ("%s: after Return the X input focus is on %s, not back on %s", what.c_str(), named (after).c_str(), named (backTo.id()).c_str()));
        expectSpaces (backTo, 1, what);
    }
    return end();
}

namespace
{
/** The topmost viewable window of the editor's size in window's tree (a window manager's frame
    keeps windows of the client's size below it); 0 when there is none. */
::Window findEditorSized (XInput& input, ::Window window, int depth = 0)
{
    const auto children = input.children (window);
    for (auto it = children.rbegin(); it != children.rend(); ++it)
    {
        const auto& child = *it;
        if (! child.viewable)
            continue;
        if (child.area.width == kEditorWidth && child.area.height == kEditorHeight)
            return child.id;
        if (depth < 4)
            if (const auto found = findEditorSized (input, child.id, depth + 1))
                return found;
    }
    return 0;
}
} // namespace

namespace
{
/** An editor opened with no window from the host. Under a window manager, beside one in its
    host's window: a click on the first's own top-level activates it, and the typing in the
    second comes straight from a window of ours, so the second gives back to its own host's
    window. Without one, alone (no other editor's record to be filed under): its typing takes
    the keyboard from the host's window focused before, and gives it back there. */
int runEditorWithoutHolder (const ScenarioArgs& args, bool underWindowManager)
{
    Checks checks;
    std::unique_ptr<WindowManager> windowManager;
    if (underWindowManager)
    {
        windowManager = std::make_unique<WindowManager> (checks);
        if (! windowManager->running())
            return finish (checks);
        runLoop (1500ms); // a window manager just started maps nothing until it has set itself up
    }
    // Two instances of the library, one editor in its host's window, the other given none.
    ScenarioArgs withoutWindow = args;
    withoutWindow.options.vst2EditorWithoutWindow = true;
    auto libraryEmbedded = loadLibrary (args);
    auto libraryOwn = loadLibrary (withoutWindow);
    auto embedded = createInstance (*libraryEmbedded);
    auto own = createInstance (*libraryOwn);
    // The user is the UI thread here, the host's loop turning while the user waits.
    XInput input (runLoop);
    const int editorEmbedded = underWindowManager ? embedded->openEditor() : -1;
    if (auto* w = underWindowManager ? embedded->editorWindow (editorEmbedded) : nullptr)
        w->move (20, 20);
    const auto before = input.topLevels();
    const int editorOwn = own->openEditor();
    if (auto* w = own->editorWindow (editorOwn))
        w->move (20, 560);
    runLoop (1500ms); // the first paints
    HostWindow* hostWindow = underWindowManager ? embedded->editorWindow (editorEmbedded) : nullptr;
    HostWindow* otherHostWindow = own->editorWindow (editorOwn);
    ::Window ownWindow = 0;
    for (const auto& t : input.topLevels())
        if (ownWindow == 0 && otherHostWindow != nullptr && ! isInside (otherHostWindow->id(), t.id)
            && std::none_of (before.begin(), before.end(), [&] (const XInput::Child& b) { return b.id == t.id; }))
            ownWindow = t.area.width == kEditorWidth && t.area.height == kEditorHeight ? t.id : findEditorSized (input, t.id);
    const auto end = [&] {
        own->closeEditor (editorOwn);
        if (editorEmbedded >= 0)
            embedded->closeEditor (editorEmbedded);
        runLoop (200ms);
        endSession (*libraryOwn, own);
        endSession (*libraryEmbedded, embedded);
        return finish (checks);
    };
    if (! checks.expect ((hostWindow != nullptr || ! underWindowManager) && otherHostWindow != nullptr && ownWindow != 0 && input.available(),
                         "the host's windows, and the editor on a top-level window of its own, are on the screen"))
        return end();
    const ::Window host = hostWindow != nullptr ? hostWindow->id() : otherHostWindow->id();
    // Beside the host's window, wherever it was put (a window manager, where one runs, is asked
    // as a client asks).
    XMoveWindow (XHost::get()->display(), ownWindow, kEditorWidth + 80, 20);
    XSync (XHost::get()->display(), False);
    runLoop (500ms);
    line ("  the editor without a holder: window 0x%lx; the host's window 0x%lx", (unsigned long) ownWindow, (unsigned long) host);

    // A value typed in the one of its own window, then (under a window manager, where a click
    // there activates that window) in the other.
    struct Typing
    {
        const char* what;
        PluginInstance& plugin;
        ::Window window;
        const char* typed;
        double value;
    };
    std::vector<Typing> typings { { "in the editor of its own window", *own, ownWindow, "12", 12.0 } };
    if (underWindowManager)
        typings.push_back ({ "in the editor in the host's window", *embedded, host, "7", 7.0 });
    // Where the keyboard goes back to after the last typing.
    HostWindow& backTo = hostWindow != nullptr ? *hostWindow : *otherHostWindow;
    const auto backToName = [&] (::Window w) {
        return w == backTo.id() ? text ("0x%lx, the host's window", (unsigned long) w) : focusName (w, host);
    };
    ::Window after = 0;
    for (const auto& t : typings)
    {
        backTo.forgetKeys();
        step (text ("Ctrl+click on Drive %s, type %s, Enter, space", t.what, t.typed), [&] {
            ctrlClickOn (input, t.window, kDriveKnob);
            after = typeReturnThenSpace (input, t.typed);
        });
        const double value = parsed (t.plugin.parameterText (t.plugin.findParameter ("Drive")));
        line ("  %s: Drive reads %g; after Enter the focus is on %s", t.what, value, backToName (after).c_str());
        checks.expect (std::abs (value - t.value) < 0.01, text ("%s: Drive reads %g, not the %s typed", t.what, value, t.typed));
    }
    checks.expect (after == backTo.id(), text ("after the last Enter the X input focus is on %s, not on the host's window %s",
                                               backToName (after).c_str(), underWindowManager ? "of that editor" : "focused before"));
    expectShortcutOnly (checks, backTo, "the last typing, then space");
    return end();
}
} // namespace

int runFocusNoHolder (const ScenarioArgs& args) { return runEditorWithoutHolder (args, false); }

int runFocusFromAnotherEditor (const ScenarioArgs& args) { return runEditorWithoutHolder (args, true); }

int runHostKeys (const ScenarioArgs& args)
{
    return withEditorUnderWindowManager (args, [] (Checks& checks, EditorSession& session) {
        auto& plugin = session.plugin();
        const ::Window host = session.window()->id();

        // The blend pane opens only with both registers set.
        session.act ("clicks on A and on B", [&] (XInput& input) {
            for (const auto p : { kSnapshotA, kSnapshotB })
            {
                input.glideTo (onScreen (input, host, p));
                XInput::pause (200ms);
                input.click();
                XInput::pause (300ms);
            }
        });
        runLoop (300ms);

        // A key as Ardour hands it over: down, then up.
        struct Key
        {
            const char* name;
            int character, virtualKey;
        };
        const Key escape { "Escape", 0, KXVST2::VKEY_ESCAPE };
        const Key letter { "the letter x", 'x', 0 };

        struct Case
        {
            const char* what;
            bool withPane; // the blend pane opened by a click first
            Key key;
            bool used;      // what the editor answers to the key's going down
            bool paneAfter; // the blend pane still shows afterwards
        };
        const std::vector<Case> cases {
            { "Escape with the blend pane open", true, escape, true, false },
            { "Escape with nothing open", false, escape, false, false },
            { "a letter with nothing open", false, letter, false, false },
        };

        for (const auto& c : cases)
        {
            XInput::Picture before, opened, after;
            int64_t downAnswer = -1, upAnswer = -1;
            ::Window focus = 0;
            session.act (c.what, [&] (XInput& input) {
                const auto box = input.toScreen (host, kBlendBoxLeft, kBlendBoxTop);
                const XInput::Area area { box.x, box.y, kBlendBoxWidth, kBlendBoxHeight };
                // The pointer rests off the editor, as on the host's toolbar, where the user typed.
                const auto away = input.toScreen (host, kEditorWidth + 40, kEditorHeight / 2);
                input.glideTo (away);
                XInput::pause (200ms);
                before = input.grab (area);
                if (c.withPane)
                {
                    input.glideTo (onScreen (input, host, kBlendButton));
                    XInput::pause (200ms);
                    input.click (30ms);
                    XInput::pause (800ms);
                    input.glideTo (away);
                    XInput::pause (200ms);
                }
                opened = input.grab (area);
                // From this thread, as Ardour's GTK thread calls, while the host's UI thread idles the editor.
                downAnswer = plugin.editorKey (true, c.key.character, c.key.virtualKey);
                upAnswer = plugin.editorKey (false, c.key.character, c.key.virtualKey);
                XInput::pause (600ms);
                after = input.grab (area);
                focus = input.focus();
            });
            runLoop (300ms);
            const bool paneShown = before.changedShare (opened) > 0.5;
            const bool paneAfter = before.changedShare (after) > 0.5;
            line ("  %s: %s answered %lld down, %lld up; the pane %s, then %s; the focus on %s", c.what, c.key.name, (long long) downAnswer,
                  (long long) upAnswer, paneShown ? "showed" : "did not show", paneAfter ? "showed" : "did not show",
                  focusName (focus, host).c_str());
            checks.expect (paneShown == c.withPane, text ("%s: the blend pane %s before the key", c.what, paneShown ? "showed" : "did not show"));
            checks.expect ((downAnswer == 1) == c.used, text ("%s: effEditKeyDown answered %lld: the editor %s the key", c.what,
                                                              (long long) downAnswer, c.used ? "did not use" : "claimed"));
            checks.expect (paneAfter == c.paneAfter, text ("%s: afterwards the blend pane %s", c.what, paneAfter ? "still shows" : "is gone"));
            checks.expect (focus == host, text ("after %s the X input focus is on %s, not on the host's window", c.what, focusName (focus, host).c_str()));
        }
    });
}
} // namespace KXTestHost
