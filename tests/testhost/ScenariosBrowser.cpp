// The preset browser over an editor in a host without a compositing manager, opened and closed by
// real input: what it shows outside its rounded panel, and what the screen shows where it was once
// it has gone, without a pointer move to make anything repaint.
#include "Scenario.h"

#include "BrowserShots.h"
#include "RunLoop.h"
#include "XWindows.h"

#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>

namespace KXTestHost
{
using namespace std::chrono_literals;

namespace
{
/** The middle of the preset readout in the header, from the editor's top left at 100 %. */
constexpr int kReadoutX = 330, kReadoutY = 47;

/** Rows round the click that the readout itself may change (its hover look), left out of the
    comparison after the close. */
constexpr int kReadoutRows = 14;

/** Squares at the corners of the browser's window: outside its rounded panel whatever way its
    arrow points. */
constexpr int kCorner = 6;

bool compositorRuns (Display* display)
{
    const std::string name = "_NET_WM_CM_S" + std::to_string (DefaultScreen (display));
    return XGetSelectionOwner (display, XInternAtom (display, name.c_str(), False)) != None;
}

ScreenArea wholeScreen (Display* display)
{
    const int screen = DefaultScreen (display);
    return { 0, 0, DisplayWidth (display, screen), DisplayHeight (display, screen) };
}

void keep (const ScreenShot& shot, const char* name)
{
    if (const char* dir = std::getenv ("KX_TEST_HOST_SHOTS"))
        shot.writePpm (std::string (dir) + "/" + name + ".ppm");
}

/** The pixels of area (clipped to the shot) that differ between two shots, except where skip says. */
template <typename Skip>
int differing (const ScreenShot& a, const ScreenShot& b, ScreenArea area, Skip&& skip)
{
    const auto& s = a.area();
    int n = 0;
    for (int y = std::max (area.y, s.y); y < std::min (area.y + area.h, s.y + s.h); ++y)
        for (int x = std::max (area.x, s.x); x < std::min (area.x + area.w, s.x + s.w); ++x)
            if (! skip (x, y) && a.at (x, y) != b.at (x, y))
                ++n;
    return n;
}

bool knownWindow (const std::vector<TopLevel>& windows, ::Window id)
{
    return std::any_of (windows.begin(), windows.end(), [id] (const TopLevel& t) { return t.id == id; });
}
} // namespace

int runBrowserClose (const ScenarioArgs& args, bool byCancelButton)
{
    Checks checks;
    auto library = loadLibrary (args);
    auto instance = createInstance (*library);
    const int editor = instance->openEditor();
    HostWindow* window = instance->editorWindow (editor);
    Display* display = XHost::get()->display();
    runLoop (1500ms); // the editor's first paints
    int width = 0, height = 0;
    window->size (width, height);
    line ("  editor window %d x %d, %s the input focus; compositing manager: %s", width, height, window->hasFocus() ? "holding" : "NOT holding",
          compositorRuns (display) ? "running" : "none");
    checks.expect (window->hasFocus(), "the host's window holds the input focus before the click");

    const auto screen = wholeScreen (display);
    const auto before = mappedTopLevels (display);
    const auto opening = ScreenShot::take (display, screen);
    keep (opening, "1-opening");

    step ("click on the preset readout", [&] { clickAt (display, kReadoutX, kReadoutY); });
    TopLevel browser;
    const bool opened = RunLoop::instance().runUntil (
        [&] {
            for (const auto& t : mappedTopLevels (display))
                if (! knownWindow (before, t.id) && t.area.w >= 300 && t.area.h >= 200)
                    browser = t;
            return browser.id != 0;
        },
        3s);
    if (! checks.expect (opened, "the browser's window appears within 3 s of the click"))
    {
        instance->closeEditor (editor);
        endSession (*library, instance);
        return finish (checks);
    }
    runLoop (700ms); // its paints
    const auto& g = browser.area;
    line ("  browser window 0x%lx at %d,%d %d x %d%s; focus on 0x%lx", (unsigned long) browser.id, g.x, g.y, g.w, g.h,
          browser.overrideRedirect ? " (override-redirect)" : "", (unsigned long) XHost::get()->focusWindow());

    const auto open = ScreenShot::take (display, screen);
    keep (open, "2-open");
    const ScreenArea corners[] = { { g.x, g.y, kCorner, kCorner },
                                   { g.x + g.w - kCorner, g.y, kCorner, kCorner },
                                   { g.x, g.y + g.h - kCorner, kCorner, kCorner },
                                   { g.x + g.w - kCorner, g.y + g.h - kCorner, kCorner, kCorner } };
    int marginChanged = 0;
    for (const auto& corner : corners)
        marginChanged += differing (opening, open, corner, [] (int, int) { return false; });
    checks.expect (marginChanged == 0, text ("the browser's margin outside its panel shows what lies beneath it: %d of %d corner pixels differ",
                                             marginChanged, 4 * kCorner * kCorner));
    // The panel itself was drawn: a browser that paints nothing would pass the margin check.
    const int panelChanged = differing (opening, open, { g.x + g.w / 4, g.y + g.h / 4, g.w / 2, g.h / 2 }, [] (int, int) { return false; });
    checks.expect (panelChanged > g.w * g.h / 16, text ("the browser's panel is on the screen (%d pixels of its middle changed)", panelChanged));

    int pointerX = 0, pointerY = 0;
    if (byCancelButton)
    {
        // Cancel sits left of Apply at the bottom right of the panel's content (a border of 20).
        const int cancelX = g.x + g.w - 20 - 8 - 58 - 8 - 30, cancelY = g.y + g.h - 20 - 8 - 11;
        step ("click on Cancel", [&] { clickAt (display, cancelX, cancelY); });
    }
    else
    {
        // The pointer rests on the editor outside the browser, where nothing repaints.
        movePointer (display, 4, 4);
        runLoop (100ms);
        step ("Escape", [&] { pressKey (display, XK_Escape); });
    }
    pointerPosition (display, pointerX, pointerY);
    const bool closed = RunLoop::instance().runUntil (
        [&] {
            const auto now = mappedTopLevels (display);
            return ! knownWindow (now, browser.id);
        },
        3s);
    checks.expect (closed, "the browser's window goes within 3 s");

    // What lay under the browser must come back while the loop runs and the pointer rests.
    const auto limit = 1500ms;
    const auto start = std::chrono::steady_clock::now();
    int left = 0;
    ScreenShot after;
    do
    {
        runLoop (50ms);
        const auto others = mappedTopLevels (display); // a tooltip may open where the pointer rests
        after = ScreenShot::take (display, screen);
        left = differing (opening, after, g, [&] (int x, int y) {
            if (std::abs (y - kReadoutY) <= kReadoutRows)
                return true;
            return std::any_of (others.begin(), others.end(), [&] (const TopLevel& t) { return t.id != window->id() && t.area.contains (x, y); });
        });
    } while (left > 0 && std::chrono::steady_clock::now() - start < limit);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - start);
    keep (after, "3-closed");
    int nowX = 0, nowY = 0;
    pointerPosition (display, nowX, nowY);
    line ("  %d pixels under the browser differ from before it opened, %lld ms after it went (pointer %d,%d)", left, (long long) took.count(),
          nowX, nowY);
    checks.expect (nowX == pointerX && nowY == pointerY, "the pointer did not move while waiting");
    checks.expect (left == 0, text ("what the browser covered is painted again within %lld ms without a pointer move: %d pixels differ",
                                    (long long) limit.count(), left));

    instance->closeEditor (editor);
    runLoop (200ms);
    endSession (*library, instance);
    return finish (checks);
}

int runBrowserEscape (const ScenarioArgs& args) { return runBrowserClose (args, false); }
int runBrowserCancel (const ScenarioArgs& args) { return runBrowserClose (args, true); }
} // namespace KXTestHost
