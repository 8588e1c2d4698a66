// Scenarios of a user at the editor: real pointer and key events (XTest) in a host whose
// top-level window keeps the X input focus, as GTK hosts do, while the host's loop (run loop,
// effEditIdle) keeps turning. What they check is read back through the host interfaces and from
// the screen, never from inside the plug-in.
#include "EditorSession.h"

#include "HostThreads.h"
#include "RunLoop.h"
#include "XWindows.h"

#include <X11/keysym.h>

#include <cmath>
#include <cstdlib>

namespace KXTestHost
{
using namespace std::chrono_literals;

namespace
{
// The zoom menu offers 40 % to 200 % in steps of 10 (SorvikSoundStudiosDIUI).
constexpr int kZoomItems = 17, kItem100 = 6, kItem150 = 11;
// At 150 % the panel grows and the header keeps its height: 618 x 1.5, 80 + 334 x 1.5.
constexpr int kZoomedWidth = 927, kZoomedHeight = 581;

/** The share of pixels that differ between two pictures of the same place. */
double changedShare (const XInput::Picture& a, const XInput::Picture& b)
{
    if (a.empty() || a.width != b.width || a.height != b.height)
        return 1.0;
    size_t changed = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        changed += a.pixels[i] != b.pixels[i] ? 1 : 0;
    return (double) changed / (double) a.pixels.size();
}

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
    const double shown = changedShare (before, open), left = changedShare (before, after);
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
    const int os = plugin.findParameter ("OS Ratio");
    checks.expect (os >= 0, "the plug-in has an OS Ratio parameter");
    const std::string start = plugin.parameterText (os);
    line ("  OS Ratio reads \"%s\"", start.c_str());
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
    const double shown = changedShare (before, stillOpen);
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
    const int drive = plugin.findParameter ("Drive");
    checks.expect (drive >= 0, "the plug-in has a Drive parameter");
    line ("  Drive reads \"%s\"", plugin.parameterText (drive).c_str());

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
} // namespace KXTestHost
