// Scenarios of a user at the editor: real pointer and key events (XTest) in a host whose
// top-level window keeps the X input focus, as GTK hosts do, while the host's loop (run loop,
// effEditIdle) keeps turning. What they check is read back through the host interfaces and from
// the screen, never from inside the plug-in.
#include "EditorSession.h"

#include "HostThreads.h"
#include "ProcessStats.h"
#include "RunLoop.h"
#include "XRequestCounter.h"
#include "XWindows.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace KXTestHost
{
using namespace std::chrono_literals;

namespace
{
// The zoom menu offers 40 % to 200 % in steps of 10 (SorvikSoundStudiosDIUI).
constexpr int kZoomItems = 17, kItem100 = 6, kItem150 = 11;
// At 150 % the panel grows and the header keeps its height: 618 x 1.5, 80 + 334 x 1.5.
constexpr int kZoomedWidth = 927, kZoomedHeight = 581;

/** The share of black pixels in a picture (the host's window is black where nothing covers it). */
double blackShare (const XInput::Picture& p)
{
    if (p.empty())
        return 1.0;
    size_t black = 0;
    for (const uint32_t rgb : p.pixels)
        black += rgb == 0 ? 1 : 0;
    return (double) black / (double) p.pixels.size();
}

/** The calls that told the host about a latency change. */
std::vector<CallLog::Entry> latencyNotices()
{
    std::vector<CallLog::Entry> result;
    for (const auto& e : callLog().entries())
        if (e.call == "IComponentHandler::restartComponent(kLatencyChanged)" || e.call == "audioMasterIOChanged")
            result.push_back (e);
    return result;
}

/** Where a menu drops down below a header control: a strip right under the control, inside
    the menu's first rows, on the screen. */
XInput::Area belowControl (const EditorSession& session, EditorPoint control)
{
    const auto p = session.at (control);
    return { p.x - 25, p.y + 14, 50, 30 };
}

/** The menu showed between before and open, and is gone again at after. */
void expectMenuShownAndClosed (Checks& checks, const char* how, const XInput::Picture& before, const XInput::Picture& open,
                               const XInput::Picture& after)
{
    const double shown = before.changedShare (open), left = before.changedShare (after);
    line ("  %s: %.0f %% of the area changed while the menu was up, %.0f %% afterwards", how, 100.0 * shown, 100.0 * left);
    checks.expect (shown > 0.2, text ("%s: the menu did not show under the control", how));
    checks.expect (left < 0.05, text ("%s: the menu is still on the screen", how));
}

/** Without the spaces around it (a VST3 string may carry the unit's place). */
std::string trimmed (const std::string& s)
{
    const auto first = s.find_first_not_of (' ');
    if (first == std::string::npos)
        return {};
    return s.substr (first, s.find_last_not_of (' ') - first + 1);
}

/** Reads a number out of a parameter's text ("12.00 dB" gives 12). */
bool parseNumber (const std::string& s, double& value)
{
    char* end = nullptr;
    value = std::strtod (s.c_str(), &end);
    return end != s.c_str() && std::isfinite (value);
}

/** The host window's size and its embedded editor's, and black pixels along the right and bottom
    edges (a clipped editor leaves the host's black window there). */
void expectFilledWindow (EditorSession& session, Checks& checks, const char* when, int width, int height)
{
    int w = 0, h = 0;
    session.window()->size (w, h);
    XInput input;
    const auto children = input.children (session.window()->id());
    const XInput::Child* editor = nullptr;
    for (const auto& c : children)
        if (c.viewable)
            editor = &c;
    const XInput::Area area = editor != nullptr ? editor->area : XInput::Area {};
    line ("  %s: host window %d x %d, editor window %d x %d at %d, %d", when, w, h, area.width, area.height, area.x, area.y);
    checks.expect (w == width && h == height, text ("%s: the host's window is %d x %d, not %d x %d", when, w, h, width, height));
    checks.expect (editor != nullptr && area.x == 0 && area.y == 0 && area.width == w && area.height == h,
                   text ("%s: the editor's window does not fill the host's", when));
    if (w < 8 || h < 8)
        return;
    const auto right = input.grab (session.window()->id(), w - 3, 0, 2, h);
    const auto bottom = input.grab (session.window()->id(), 0, h - 3, w, 2);
    const double rightBlack = blackShare (right), bottomBlack = blackShare (bottom);
    line ("  %s: black along the right edge %.0f %%, along the bottom %.0f %%", when, 100.0 * rightBlack, 100.0 * bottomBlack);
    checks.expect (rightBlack < 0.1 && bottomBlack < 0.1, text ("%s: the window's right or bottom edge is black (the editor is clipped "
                                                                "or leaves a margin)",
                                                                when));
}
} // namespace

//==============================================================================
int runOversamplingMenu (const ScenarioArgs& args)
{
    Checks checks;
    EditorSession session (args, checks);
    if (! session.ready())
        return finish (checks);
    auto& plugin = session.plugin();
    std::string start;
    const int os = session.requireParameter ("OS Ratio", &start);
    const auto area = belowControl (session, kOversamplingControl);

    // Escape closes the menu and changes nothing.
    XInput::Picture before, open, after;
    session.act ("open the O/S menu, Escape", [&] (XInput& input) {
        input.glideTo (session.at (kOversamplingControl));
        XInput::pause (300ms);
        before = input.grab (area);
        input.click();
        XInput::pause (500ms);
        open = input.grab (area);
        input.tap (XK_Escape);
        XInput::pause (500ms);
        after = input.grab (area);
    });
    expectMenuShownAndClosed (checks, "Escape", before, open, after);
    checks.expect (plugin.parameterText (os) == start, "Escape changed OS Ratio");

    // A click outside closes the menu and changes nothing.
    session.act ("open the O/S menu, click outside it", [&] (XInput& input) {
        input.click();
        XInput::pause (500ms);
        open = input.grab (area);
        input.glideTo (session.at (kBlankHeader));
        input.click();
        XInput::pause (300ms);
        input.glideTo (session.at (kOversamplingControl));
        XInput::pause (500ms);
        after = input.grab (area);
    });
    expectMenuShownAndClosed (checks, "a click outside", before, open, after);
    checks.expect (plugin.parameterText (os) == start, "a click outside the menu changed OS Ratio");

    // Click, move over the items, click 4x.
    callLog().clear();
    const int64_t noticesBefore = plugin.latencyNotifications();
    XInput::Picture stillOpen;
    bool found = false;
    session.act ("click O/S, move to 4x, click", [&] (XInput& input) {
        found = openMenuAndGlide (session, input, kOversamplingControl, kOversamplingItems, 0, kItem4x).found();
        stillOpen = input.grab (area);
        session.shot (input, "os-menu-at-4x");
        if (found)
            input.click();
        XInput::pause (500ms);
    });
    checks.expect (found, "the O/S menu did not open");
    const double shown = before.changedShare (stillOpen);
    line ("  with the pointer on 4x, %.0f %% of the area under O/S differs from the closed menu", 100.0 * shown);
    checks.expect (shown > 0.2, "the menu closed while the pointer moved over its items");
    const bool noticed = RunLoop::instance().runUntil ([&] { return plugin.latencyNotifications() > noticesBefore; }, 5s);
    const std::string chosen = trimmed (plugin.parameterText (os));
    line ("  OS Ratio reads \"%s\", latency %d samples, latency notice %s", chosen.c_str(), plugin.latency(), noticed ? "received" : "NOT received");
    checks.expect (chosen == "4x", text ("OS Ratio reads \"%s\", not \"4x\"", chosen.c_str()));
    checks.expect (noticed, "the host got no latency notice (restartComponent kLatencyChanged / audioMasterIOChanged) within 5 s");
    for (const auto& e : latencyNotices())
    {
        line ("  %s x%lld on %s", e.call.c_str(), (long long) e.count, e.thread.c_str());
        checks.expect (e.onUiThread, text ("%s came on %s, not the host's UI thread", e.call.c_str(), e.thread.c_str()));
    }
    return finish (checks);
}

int runZoomMenu (const ScenarioArgs& args)
{
    Checks checks;
    EditorSession session (args, checks);
    if (! session.ready())
        return finish (checks);

    // One pick of the zoom menu: open it on the control, glide from the current row to another,
    // click. The header keeps its size and layout at every zoom: the control stays where it is.
    const auto pick = [&] (int fromItem, int toItem, const char* toName) {
        bool found = false;
        session.act (text ("click the zoom menu, move to %s, click", toName), [&] (XInput& input) {
            found = openMenuAndGlide (session, input, kZoomControl, kZoomItems, fromItem, toItem).found();
            session.shot (input, text ("zoom-menu-at-%s", toName).c_str());
            if (found)
                input.click();
            XInput::pause (800ms);
        });
        checks.expect (found, text ("the zoom menu did not open to pick %s", toName));
        runLoop (500ms);
    };
    pick (kItem100, kItem150, "150");
    expectFilledWindow (session, checks, "at 150 %", kZoomedWidth, kZoomedHeight);
    pick (kItem150, kItem100, "100");
    expectFilledWindow (session, checks, "back at 100 %", kEditorWidth, kEditorHeight);
    return finish (checks);
}

int runCtrlClickKnob (const ScenarioArgs& args)
{
    Checks checks;
    EditorSession session (args, checks);
    if (! session.ready())
        return finish (checks);
    auto& plugin = session.plugin();
    const int drive = session.requireParameter ("Drive");

    session.act ("Ctrl+click on Drive, type 12, Enter", [&] (XInput& input) {
        input.glideTo (session.at (kDriveKnob));
        XInput::pause (300ms);
        input.key (XK_Control_L, true);
        input.click();
        input.key (XK_Control_L, false);
        XInput::pause (500ms);
        session.shot (input, "drive-text-entry");
        input.type ("12");
        input.tap (XK_Return);
        XInput::pause (500ms);
    });
    double value = 0.0;
    std::string shown = plugin.parameterText (drive);
    line ("  after Enter: Drive reads \"%s\"", shown.c_str());
    checks.expect (parseNumber (shown, value) && std::abs (value - 12.0) < 0.01, text ("Drive reads \"%s\", not 12", shown.c_str()));

    // A second box left under the first would take this Enter and put its old value back.
    session.act ("Enter again", [&] (XInput& input) {
        input.tap (XK_Return);
        XInput::pause (500ms);
    });
    runLoop (500ms);
    shown = plugin.parameterText (drive);
    line ("  after another Enter: Drive reads \"%s\"", shown.c_str());
    checks.expect (parseNumber (shown, value) && std::abs (value - 12.0) < 0.01,
                   text ("after another Enter Drive reads \"%s\", not 12 (a second text box was open)", shown.c_str()));
    return finish (checks);
}

//==============================================================================
// Closing the editor closes what it opened: the value entry, the preset browser, the tooltip and a
// menu, whichever is up when the host closes the editor.
namespace
{
/** The top-level windows mapped now that were not there when the user started: what the
    plug-in opened (the host's own window aside, which closing the editor takes away). */
std::vector<XInput::Child> openedSince (const std::vector<XInput::Child>& start, ::Window hostWindow)
{
    XInput probe;
    std::vector<XInput::Child> opened;
    for (const auto& t : probe.topLevels())
    {
        const bool known = std::any_of (start.begin(), start.end(), [&] (const XInput::Child& s) { return s.id == t.id; });
        if (! known && t.id != hostWindow)
            opened.push_back (t);
    }
    return opened;
}

std::string describe (const std::vector<XInput::Child>& windows)
{
    std::string s;
    for (const auto& w : windows)
        s += text ("%s0x%lx %d x %d at %d,%d", s.empty() ? "" : ", ", (unsigned long) w.id, w.area.width, w.area.height, w.area.x, w.area.y);
    return s.empty() ? "none" : s;
}

/** The part of the screen round Drive's knob where its value entry opens. */
XInput::Area aroundDrive (const EditorSession& session)
{
    const auto p = session.at (kDriveKnob);
    return { p.x - 45, p.y - 40, 90, 80 };
}

/** Closes the editor with what opened in it still up, and checks that the close took every
    window of the plug-in's away before it returned and that none came back. */
void closeWithOpenWindows (EditorSession& session, Checks& checks, const std::vector<XInput::Child>& start, const char* what)
{
    const auto host = session.window() != nullptr ? session.window()->id() : 0;
    const auto before = openedSince (start, host);
    line ("  with %s up, windows of the plug-in's on the screen: %s", what, describe (before).c_str());
    step (text ("close the editor with %s up", what), [&] { session.close(); });
    // At once: the host destroys its windows and the user goes on as soon as the close returns.
    const auto left = openedSince (start, host);
    line ("  after the close: %s", describe (left).c_str());
    checks.expect (left.empty(), text ("closing the editor left %s open: top-level windows still mapped: %s", what, describe (left).c_str()));
    runLoop (500ms);
    const auto later = openedSince (start, host);
    checks.expect (later.empty(), text ("%s came back after the editor closed: %s", what, describe (later).c_str()));
}

/** Waits, turning the host's loop, until a top-level window of the plug-in's shows; false when
    none does within the limit. */
bool waitForOpened (const std::vector<XInput::Child>& start, ::Window host, std::chrono::milliseconds limit)
{
    return RunLoop::instance().runUntil ([&] { return ! openedSince (start, host).empty(); }, limit);
}

/** Clicks the preset readout and waits for the preset browser, a call-out box in a top-level
    window of its own; false (and a failure recorded) when it does not show. */
bool openPresetBrowser (EditorSession& session, Checks& checks, const std::vector<XInput::Child>& start)
{
    session.act ("click on the preset readout", [&] (XInput& input) {
        input.glideTo (session.at (kPresetReadout));
        XInput::pause (200ms);
        input.click();
        XInput::pause (300ms);
    });
    const auto host = session.window() != nullptr ? session.window()->id() : 0;
    const bool shown = waitForOpened (start, host, 3s);
    checks.expect (shown, "the preset browser did not open");
    return shown;
}
} // namespace

namespace
{
/** Drive's value entry, opened by the user and left with a half-typed value. */
struct DriveEntry
{
    int drive = -1;
    std::string start;     // Drive's text before the entry opened
    XInput::Picture closed; // the area round Drive before the entry opened
    bool opened = false;
};

/** Ctrl+click on Drive, 34 typed without Enter. */
DriveEntry openDriveEntry (EditorSession& session, Checks& checks, const char* shotName)
{
    DriveEntry e;
    e.drive = session.requireParameter ("Drive", &e.start);
    const auto area = aroundDrive (session);
    XInput::Picture entry;
    session.act ("Ctrl+click on Drive, type 34 without Enter", [&] (XInput& input) {
        input.glideTo (session.at (kDriveKnob));
        XInput::pause (300ms);
        e.closed = input.grab (area);
        input.key (XK_Control_L, true);
        input.click();
        input.key (XK_Control_L, false);
        XInput::pause (500ms);
        input.type ("34");
        XInput::pause (300ms);
        entry = input.grab (area);
        session.shot (input, shotName);
    });
    const double shown = e.closed.changedShare (entry);
    line ("  with the value entry open, %.0f %% of the area round Drive changed", 100.0 * shown);
    e.opened = shown > 0.1;
    checks.expect (e.opened, "the value entry did not open on Ctrl+click");
    return e;
}

/** After the editor went from the screen with the entry open and came back: Drive kept its
    value, no entry shows over Drive, and keys typed now reach no entry. */
void expectEntryGone (EditorSession& session, Checks& checks, const DriveEntry& e, const char* when, const char* shotName)
{
    auto& plugin = session.plugin();
    std::string now = plugin.parameterText (e.drive);
    line ("  %s: Drive reads \"%s\"", when, now.c_str());
    checks.expect (now == e.start, text ("%s: the half-typed value was applied: Drive reads \"%s\", not \"%s\"", when, now.c_str(), e.start.c_str()));

    XInput probe;
    const auto back = probe.grab (aroundDrive (session));
    const double left = e.closed.changedShare (back);
    line ("  shown again: %.1f %% of the area round Drive differs from before the Ctrl+click", 100.0 * left);
    checks.expect (left < 0.05, text ("%s: the editor shown again still shows the value entry over Drive", when));
    // A value entry still open would take these keys.
    session.act ("type 5, Enter", [&] (XInput& input) {
        session.shot (input, shotName);
        input.type ("5");
        input.tap (XK_Return);
        XInput::pause (500ms);
    });
    now = plugin.parameterText (e.drive);
    line ("  after 5 and Enter in the editor shown again: Drive reads \"%s\"", now.c_str());
    checks.expect (now == e.start, text ("%s: keys typed in the editor shown again set Drive to \"%s\" (a value entry was still open)", when, now.c_str()));
}

/** Hides the host's window as a GTK host does when the user closes its plug-in window (the
    editor is neither removed nor closed), checks that every window of the plug-in's went with
    it and that none came up while it was hidden, and shows the window again. */
void hideWithOpenWindows (EditorSession& session, Checks& checks, const std::vector<XInput::Child>& start, const char* what)
{
    auto* window = session.window();
    if (window == nullptr)
        return;
    const auto host = window->id();
    line ("  with %s up, windows of the plug-in's on the screen: %s", what, describe (openedSince (start, host)).c_str());
    step (text ("hide the host's window with %s up", what), [&] { window->hide(); });
    // The plug-in hears of it on the host's loop, as it would in the host.
    const bool gone = RunLoop::instance().runUntil ([&] { return openedSince (start, host).empty(); }, 2s);
    checks.expect (gone, text ("hiding the host's window left %s open: top-level windows still mapped: %s", what,
                               describe (openedSince (start, host)).c_str()));
    runLoop (500ms);
    const auto later = openedSince (start, host);
    checks.expect (later.empty(), text ("%s came back while the host's window was hidden: %s", what, describe (later).c_str()));
    step ("show the host's window again", [&] { window->show(); });
    runLoop (500ms);
    const auto shown = openedSince (start, host);
    checks.expect (shown.empty(), text ("the host's window shown again brings back %s: %s", what, describe (shown).c_str()));
}
} // namespace

int runCloseTextEntry (const ScenarioArgs& args)
{
    Checks checks;
    EditorSession session (args, checks);
    if (! session.ready())
        return finish (checks);
    XInput probe;
    const auto startWindows = probe.topLevels();
    const auto entry = openDriveEntry (session, checks, "close-text-entry-typed");
    closeWithOpenWindows (session, checks, startWindows, "the value entry");
    if (! session.open())
        return finish (checks);
    expectEntryGone (session, checks, entry, "after the close", "close-text-entry-reopened");
    return finish (checks);
}

int runHideHostWindow (const ScenarioArgs& args)
{
    Checks checks;
    EditorSession session (args, checks);
    if (! session.ready())
        return finish (checks);
    XInput probe;
    const auto startWindows = probe.topLevels();

    const auto entry = openDriveEntry (session, checks, "hide-host-window-typed");
    hideWithOpenWindows (session, checks, startWindows, "the value entry");
    expectEntryGone (session, checks, entry, "after the host hid its window", "hide-host-window-shown");

    if (openPresetBrowser (session, checks, startWindows))
        hideWithOpenWindows (session, checks, startWindows, "the preset browser");
    return finish (checks);
}

int runClosePopups (const ScenarioArgs& args)
{
    Checks checks;
    EditorSession session (args, checks);
    if (! session.ready())
        return finish (checks);
    auto& plugin = session.plugin();
    XInput probe;
    const auto startWindows = probe.topLevels();
    const auto host = [&] { return session.window() != nullptr ? session.window()->id() : 0; };

    if (openPresetBrowser (session, checks, startWindows))
    {
        closeWithOpenWindows (session, checks, startWindows, "the preset browser");
        if (! session.open())
            return finish (checks);
        const auto again = openedSince (startWindows, host());
        checks.expect (again.empty(), text ("the reopened editor shows windows it opened before: %s", describe (again).c_str()));
    }

    // A tooltip: help on, the pointer resting on Drive.
    session.act ("help on, rest on Drive", [&] (XInput& input) {
        input.glideTo (session.at (kHelpToggle));
        XInput::pause (200ms);
        input.click();
        XInput::pause (300ms);
        input.glideTo (session.at (kDriveKnob));
        XInput::pause (300ms);
    });
    const bool tipShown = waitForOpened (startWindows, host(), 3s);
    checks.expect (tipShown, "no tooltip showed over Drive with help on");
    if (tipShown)
    {
        closeWithOpenWindows (session, checks, startWindows, "a tooltip");
        if (! session.open())
            return finish (checks);
    }

    // VST2 lets a host close the editor from another thread: here while the O/S menu is up, whose
    // loop keeps the UI thread.
    if (args.format == "vst2")
    {
        const int os = plugin.findParameter ("OS Ratio");
        const std::string start = plugin.parameterText (os);
        const ::Window window = host();
        std::vector<XInput::Child> menu, left;
        session.act ("click O/S, effEditClose from the user's thread", [&] (XInput& input) {
            input.glideTo (session.at (kOversamplingControl));
            XInput::pause (300ms);
            input.click();
            XInput::pause (700ms);
            menu = openedSince (startWindows, window);
            step ("effEditClose on the user's thread with the menu up", [&] { plugin.closeEditor (0); });
            left = openedSince (startWindows, window);
        });
        line ("  the menu: %s; after the close: %s", describe (menu).c_str(), describe (left).c_str());
        checks.expect (! menu.empty(), "the O/S menu did not open");
        checks.expect (left.empty(), text ("closing the editor from another thread left the menu open: %s", describe (left).c_str()));
        session.close(); // the UI thread drops its window
        const std::string now = plugin.parameterText (os);
        checks.expect (now == start, text ("the menu closed with the editor changed OS Ratio to \"%s\"", now.c_str()));
        session.open();
    }
    return finish (checks);
}

//==============================================================================
// A hidden editor's own periodic work stops; shown again it catches up at once.
namespace
{
/** The rounds of timer callbacks JUCE's timer thread posted to the message thread so far: every
    timer of the plug-in's (its editor's tick, JUCE's own for its windows) comes through there. */
int64_t timerRounds()
{
    int64_t rounds = 0;
    for (const auto& [tid, t] : threadTimes())
        if (t.name == "JUCE Timer")
            rounds += t.writeCalls;
    return rounds;
}

/** Drive's knob on the screen. */
XInput::Area driveKnob (const EditorSession& session)
{
    const auto p = session.at (kDriveKnob);
    return { p.x - 30, p.y - 30, 60, 60 };
}

/** Host automation from a thread of the host's own, as a host's automation thread sends it. */
void automateElsewhere (PluginInstance& plugin, int index, double normalized)
{
    std::thread automation ([&] {
        nameThisThread ("kxh-automation");
        plugin.automate (index, normalized);
    });
    automation.join();
}

/** What the plug-in did while the host's loop turned for a while: JUCE's timer rounds, its
    paints and its polls of the pointer and keyboard (the tooltip's tick, JUCE's mouse polling
    for it). */
struct Activity
{
    int64_t rounds = 0, paints = 0, polls = 0;
};

Activity activityOver (const XRequestCounter& requests, std::chrono::milliseconds duration, const std::function<void()>& meanwhile = {})
{
    const auto rounds = timerRounds();
    const auto paints = requests.paints();
    const auto polls = requests.inputPolls();
    runLoop (duration / 2);
    if (meanwhile)
        meanwhile();
    runLoop (duration / 2);
    const auto roundsAfter = timerRounds();
    // What the server records reaches the counter a little later.
    runLoop (std::chrono::milliseconds (100));
    return { roundsAfter - rounds, requests.paints() - paints, requests.inputPolls() - polls };
}

void printActivity (const char* when, const Activity& a)
{
    line ("  %s, over 1 s: %lld paints, %lld pointer and keyboard polls, %lld rounds of JUCE's timers", when, (long long) a.paints,
          (long long) a.polls, (long long) a.rounds);
}
} // namespace

/** The windows inside a window, at every depth. */
int windowsInside (const XInput& input, ::Window window)
{
    int count = 0;
    for (const auto& c : input.children (window))
        count += 1 + windowsInside (input, c.id);
    return count;
}

int runHiddenEditorIdle (const ScenarioArgs& args)
{
    Checks checks;
    XRequestCounter requests;
    checks.expect (requests.ready(), "the display has no RECORD extension: the plug-in's requests cannot be counted");
    EditorSession session (args, checks);
    if (! session.ready() || ! requests.ready())
        return finish (checks);
    auto& plugin = session.plugin();
    const int drive = session.requireParameter ("Drive");
    auto* window = session.window();
    if (drive < 0 || window == nullptr)
        return finish (checks);

    // The mouse away from the plug-in's windows (beyond the host window's corner), or over
    // the editor (on Drive's knob): the tooltip's tick, with JUCE's pointer polling, runs only
    // while the mouse is over the editor.
    XInput probe;
    int hostWidth = 0, hostHeight = 0;
    window->size (hostWidth, hostHeight);
    const auto away = probe.toScreen (window->id(), hostWidth + 40, hostHeight + 40);
    const auto mouseAway = [&] { step ("move the mouse away from the editor", [&] { probe.moveTo (away); }); };
    const auto mouseOver = [&] { step ("move the mouse over the editor", [&] { probe.moveTo (session.at (kDriveKnob)); }); };
    mouseAway();

    // How the knob looks at the two values the host will send.
    constexpr double kLow = 0.2, kHigh = 0.8;
    automateElsewhere (plugin, drive, kHigh);
    runLoop (500ms);
    const auto high = probe.grab (driveKnob (session));
    automateElsewhere (plugin, drive, kLow);
    runLoop (500ms);
    const auto low = probe.grab (driveKnob (session));
    line ("  the knob at %.1f and at %.1f differs in %.0f %% of its pixels", kLow, kHigh, 100.0 * low.changedShare (high));
    checks.expect (low.changedShare (high) > 0.05, "Drive's knob looks the same at both values");

    // Shown and at rest: the tick runs and paints nothing that did not change; the tooltip's
    // tick follows the mouse over the editor and rests while it is away.
    runLoop (1s);
    const auto shown = activityOver (requests, 1s);
    printActivity ("shown, at rest, the mouse away", shown);
    const int windowsShown = windowsInside (probe, window->id());
    line ("  the plug-in has %d window(s) in the host's", windowsShown);
    checks.expect (shown.paints == 0, text ("the editor shown and at rest painted %lld times in 1 s", (long long) shown.paints));
    checks.expect (shown.polls == 0, text ("the editor shown polled the pointer or keyboard %lld times in 1 s with the mouse away "
                                           "(the tooltip's tick does not rest)",
                                           (long long) shown.polls));
    mouseOver();
    runLoop (300ms);
    const auto hovered = activityOver (requests, 1s);
    printActivity ("shown, the mouse over Drive's knob", hovered);
    checks.expect (hovered.polls > 0, "the editor shown polls nothing with the mouse over it (the tooltip's tick does not run)");
    mouseAway();
    runLoop (1s);

    step ("hide the host's window", [&] { window->hide(); });
    runLoop (500ms);
    const auto hidden = activityOver (requests, 1s, [&] { automateElsewhere (plugin, drive, kHigh); });
    printActivity (text ("hidden, Drive automated to %.1f meanwhile", kHigh).c_str(), hidden);
    line ("  Drive reads \"%s\" while the window is hidden", plugin.parameterText (drive).c_str());
    checks.expect (hidden.paints == 0, text ("the hidden editor painted %lld times in 1 s", (long long) hidden.paints));
    checks.expect (hidden.polls == 0, text ("the hidden editor polled the pointer or keyboard %lld times in 1 s", (long long) hidden.polls));
    // JUCE repaints every window it made from a timer at the display's rate for as long as the
    // window exists: the editor's own window goes while hidden, and only the one the host's
    // window took in stays (a GTK host's socket drops itself when that one is destroyed).
    const int windowsHidden = windowsInside (probe, window->id());
    line ("  the plug-in has %d window(s) in the host's while it is hidden", windowsHidden);
    checks.expect (windowsShown >= 2 && windowsHidden == 1,
                   text ("the plug-in keeps %d window(s) in the host's hidden window (%d shown): its editor's window "
                         "and JUCE's repaint timer for it stay",
                         windowsHidden, windowsShown));

    // Shown again: the first paint and one tick (1/30 s) later the knob shows the new value.
    const auto before = requests.paints();
    step ("show the host's window again", [&] { window->show(); });
    const bool painted = RunLoop::instance().runUntil ([&] { return requests.paints() > before; }, 2s);
    checks.expect (painted, "the editor shown again did not paint");
    runLoop (34ms);
    const auto back = probe.grab (driveKnob (session));
    line ("  shown again: the knob differs from its picture at %.1f in %.1f %% of its pixels, from %.1f in %.1f %%", kHigh,
          100.0 * back.changedShare (high), kLow, 100.0 * back.changedShare (low));
    checks.expect (back.changedShare (high) < 0.02, text ("a tick after the editor was shown again, Drive's knob does not show %.1f", kHigh));
    mouseOver();
    const auto again = activityOver (requests, 1s);
    printActivity ("shown again, the mouse over it", again);
    checks.expect (again.polls > 0, "the editor shown again polls nothing (the tooltip's tick does not run again)");
    mouseAway();

    // A host that closes the editor while its window is hidden: the next editor opens, paints and
    // ticks as the first one did.
    step ("hide the host's window again", [&] { window->hide(); });
    runLoop (300ms);
    step ("close the editor while its window is hidden", [&] { session.close(); });
    const auto beforeReopen = requests.paints();
    if (! session.open())
        return finish (checks);
    mouseOver();
    const auto reopened = activityOver (requests, 1s);
    line ("  reopened: %lld paints since the open", (long long) (requests.paints() - beforeReopen));
    printActivity ("reopened", reopened);
    checks.expect (requests.paints() > beforeReopen, "the editor reopened after a close while hidden did not paint");
    checks.expect (reopened.polls > 0, "the editor reopened after a close while hidden polls nothing (no tooltip tick)");
    return finish (checks);
}
} // namespace KXTestHost
