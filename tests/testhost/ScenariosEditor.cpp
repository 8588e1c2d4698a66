// Scenarios of a user at the editor: real pointer and key events (XTest) in a host whose
// top-level window keeps the X input focus, as GTK hosts do, while the host's loop (run loop,
// effEditIdle) keeps turning. What they check is read back through the host interfaces and from
// the screen, never from inside the plug-in.
#include "Scenario.h"

#include "HostThreads.h"
#include "RunLoop.h"
#include "XInput.h"
#include "XWindows.h"

#include <X11/keysym.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

namespace KXTestHost
{
using namespace std::chrono_literals;

namespace
{
//==============================================================================
// Where things are in the editor at 100 % (618 x 414), in the editor's own pixels.
//
// The header (KXShellPlugInViewHeader::layoutControls, 80 pixels high, 618 wide) lays its top
// row out from the left: a 32-pixel logo from x 12, then snapshot 50, copy 35, blend 70, undo 20
// (8 pixels before each), redo 20 (4 before), help 20 (8 before), zoom 40 (8 before) and the
// oversampling menu 70 (right after it), each 20 high, vertically centred in the 32-pixel row
// that starts at y 4: zoom spans x 311-351, O/S x 351-421, both y 10-30.
struct EditorPoint
{
    int x, y;
};
constexpr EditorPoint kZoomControl { 331, 20 };
constexpr EditorPoint kOversamplingControl { 386, 20 };
// Blank header between O/S and the Compare button (right-aligned from x 594 leftwards).
constexpr EditorPoint kBlankHeader { 445, 20 };
// The panel lies under the header (y 80); the product's layout table puts Drive's 64 x 64 knob
// at top 22, left 539 of the panel (SorvikSoundStudiosDIUI::kLayout).
constexpr EditorPoint kDriveKnob { 539 + 32, 80 + 22 + 32 };

// The menus (KXNativePopupMenu) have rows 20 pixels high and are centred on the pointer
// horizontally; where they are vertically depends on the room they have (the current item's row
// at the pointer when there is room), so the scenarios find a menu on the screen and count rows
// from its top.
constexpr int kMenuRow = 20;
// O/S offers None, 2x, 4x, 8x, 16x.
constexpr int kOversamplingItems = 5, kItem4x = 2;
// The zoom menu offers 40 % to 200 % in steps of 10 (SorvikSoundStudiosDIUI).
constexpr int kZoomItems = 17, kItem100 = 6, kItem150 = 11;

constexpr int kEditorWidth = 618, kEditorHeight = 414;
// At 150 % the panel grows and the header keeps its height: 618 x 1.5, 80 + 334 x 1.5.
constexpr int kZoomedWidth = 927, kZoomedHeight = 581;

// The host's window sits away from the screen's edges, as on a desktop.
constexpr int kWindowX = 100, kWindowY = 300;

//==============================================================================
/** An editor open in the host's focused window, with a user at the display. The editor keeps
    its preferences in a folder of its own, made for the run and removed after it, so that a
    zoom left by a failed run never reaches the next one. */
class EditorSession
{
public:
    EditorSession (const ScenarioArgs& args, Checks& checks) : mArgs (args), mChecks (checks)
    {
        usePrivateConfigFolder();
        mLibrary = loadLibrary (args);
        mInstance = createInstance (*mLibrary);
        mEditor = mInstance->openEditor();
        if (window() != nullptr)
            window()->move (kWindowX, kWindowY);
        runLoop (1500ms); // the first paint
        int width = 0, height = 0;
        if (window() != nullptr)
            window()->size (width, height);
        line ("  host window 0x%lx, %d x %d, %s the input focus", window() != nullptr ? (unsigned long) window()->id() : 0ul, width, height,
              window() != nullptr && window()->hasFocus() ? "holding" : "NOT holding");
        mReady = mChecks.expect (mEditor >= 0 && window() != nullptr && width == kEditorWidth && height == kEditorHeight,
                                 text ("the editor opens at %d x %d (%d x %d)", kEditorWidth, kEditorHeight, width, height))
                 && mChecks.expect (window()->hasFocus(), "the host's window holds the X input focus when the user starts");
        XInput probe;
        if (! probe.available())
        {
            mChecks.fail ("the display offers no XTest");
            mReady = false;
        }
    }

    ~EditorSession()
    {
        if (mEditor >= 0)
            mInstance->closeEditor (mEditor);
        runLoop (200ms);
        endSession (*mLibrary, mInstance);
        if (! mConfigFolder.empty())
        {
            std::error_code ignored;
            std::filesystem::remove_all (mConfigFolder, ignored);
        }
    }

    bool ready() const { return mReady; }
    PluginInstance& plugin() { return *mInstance; }
    HostWindow* window() { return mInstance->editorWindow (mEditor); }

    /** A point of the editor on the screen (the editor fills the host's window). */
    XInput::Point at (EditorPoint p) const { return { kWindowX + p.x, kWindowY + p.y }; }

    /** Runs a user's script on a thread of its own while the host's UI thread turns its loop,
        until the script has ended and the UI thread is back from the plug-in. When the plug-in
        keeps the UI thread after the script's end (a menu left open), the user presses Escape
        and the run records a failure. Returns false when the script did not end in time. */
    bool act (const std::string& what, const std::function<void (XInput&)>& script, std::chrono::seconds limit = 15s)
    {
        std::atomic<bool> scriptDone { false }, uiBack { false }, rescued { false };
        std::thread user ([&] {
            nameThisThread ("kxh-user");
            XInput input;
            script (input);
            scriptDone = true;
            for (int i = 0; i < 3 && ! uiBack.load(); ++i)
            {
                for (int w = 0; w < 40 && ! uiBack.load(); ++w)
                    XInput::pause (50ms);
                if (! uiBack.load())
                {
                    rescued = true;
                    input.tap (XK_Escape);
                }
            }
        });
        const bool done = step (
            what,
            [&] {
                return RunLoop::instance().runUntil (
                    [&] {
                        const bool back = scriptDone.load();
                        uiBack = back;
                        return back;
                    },
                    limit);
            },
            limit + 15s);
        uiBack = true;
        user.join();
        mChecks.expect (done, text ("%s: the user's actions did not end within %lld s", what.c_str(), (long long) limit.count()));
        mChecks.expect (! rescued.load(), text ("%s: the editor kept the host's UI thread after the user's last action (something left "
                                                "open), Escape pressed",
                                                what.c_str()));
        runLoop (300ms);
        return done;
    }

    /** Saves a picture of the screen under the shots folder, when one was asked for. */
    void shot (XInput& input, const char* name) const
    {
        if (mArgs.shotFolder.empty())
            return;
        const std::string path = mArgs.shotFolder + "/" + mArgs.format + "-" + name + ".ppm";
        line ("  picture %s: %s", path.c_str(), input.saveScreen (path) ? "saved" : "NOT saved");
    }

private:
    void usePrivateConfigFolder()
    {
        const char* base = std::getenv ("XDG_CONFIG_HOME");
        std::error_code ignored;
        std::string folder = base != nullptr && base[0] == '/' ? base : std::filesystem::temp_directory_path (ignored).string();
        std::filesystem::create_directories (folder, ignored);
        std::string pattern = folder + "/kx_test_host.XXXXXX";
        if (::mkdtemp (pattern.data()) == nullptr)
            return;
        mConfigFolder = pattern;
        ::setenv ("XDG_CONFIG_HOME", mConfigFolder.c_str(), 1);
    }

    const ScenarioArgs& mArgs;
    Checks& mChecks;
    std::string mConfigFolder;
    std::unique_ptr<PluginLibrary> mLibrary;
    std::unique_ptr<PluginInstance> mInstance;
    int mEditor = -1;
    bool mReady = false;
};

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

/** A menu on the screen, found as the run of rows around the pointer that changed when it opened,
    in a narrow band at the pointer (the menu is centred there and covers its control). */
class MenuOnScreen
{
public:
    /** A band of the screen around the pointer, before or after the menu opened. */
    static XInput::Picture band (XInput& input, XInput::Point pointer)
    {
        const int top = std::max (0, pointer.y - kReach);
        return input.grab (XInput::Area { pointer.x - kHalfBand, top, 2 * kHalfBand + 1, std::min (2 * kReach, input.screen().height - top) });
    }

    MenuOnScreen (const XInput::Picture& closed, const XInput::Picture& open, XInput::Point pointer, int items) : mItems (items)
    {
        if (closed.empty() || closed.width != open.width || closed.height != open.height)
            return;
        const int bandTop = std::max (0, pointer.y - kReach);
        const auto changed = [&] (int y) {
            int n = 0;
            for (int x = 0; x < closed.width; ++x)
                n += closed.at (x, y) != open.at (x, y) ? 1 : 0;
            return n * 10 >= closed.width * 6;
        };
        int first = pointer.y - bandTop, last = first;
        if (first >= closed.height || ! changed (first))
            return;
        while (first > 0 && changed (first - 1))
            --first;
        while (last + 1 < closed.height && changed (last + 1))
            ++last;
        mTop = bandTop + first;
        mHeight = last - first + 1;
        mX = pointer.x;
    }

    /** Its height is that of its rows and a border above and below them. */
    bool found() const { return mHeight >= mItems * kMenuRow && mHeight <= mItems * kMenuRow + 16; }

    /** The middle of an item's row. */
    XInput::Point item (int index) const { return { mX, mTop + (mHeight - mItems * kMenuRow) / 2 + index * kMenuRow + kMenuRow / 2 }; }

    std::string describe() const { return text ("%d pixels high from y %d (%d items)", mHeight, mTop, mItems); }

private:
    static constexpr int kHalfBand = 8, kReach = 450;

    int mItems, mTop = 0, mHeight = 0, mX = 0;
};

/** Clicks a control of the header, finds the menu it opened and moves the pointer over the rows
    from the current item to the one wanted, pausing on each; returns the menu (not found when it
    did not open). The click is a quick one, press and release back to back: Xlib then reads the
    release ahead while the editor builds the menu, and the menu must still see it (a held click
    lets the menu come up before the release is sent, and tries nothing). */
MenuOnScreen openMenuAndGlide (EditorSession& session, XInput& input, EditorPoint control, int items, int current, int wanted)
{
    const auto at = session.at (control);
    input.glideTo (at);
    XInput::pause (300ms);
    const auto closed = MenuOnScreen::band (input, at);
    input.click (0ms);
    XInput::pause (500ms);
    MenuOnScreen menu (closed, MenuOnScreen::band (input, at), at, items);
    line ("  menu: %s%s", menu.describe().c_str(), menu.found() ? "" : ": NOT a menu of that many items");
    if (! menu.found())
        return menu;
    input.glideTo (menu.item (current));
    const int step = wanted > current ? 1 : -1;
    for (int i = current; i != wanted;)
    {
        i += step;
        input.glideTo (menu.item (i));
        XInput::pause (150ms);
    }
    XInput::pause (300ms);
    return menu;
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
