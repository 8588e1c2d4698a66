// The preset browser over an editor in a host without a compositing manager, opened and closed by
// real input: what it shows outside its rounded panel, and what the screen shows where it was once
// it has gone, without a pointer move to make anything repaint.
#include "Scenario.h"

#include "RunLoop.h"
#include "XInput.h"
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

/** Writes a picture of the whole screen under the shots folder, when one was asked for. */
void keep (const ScenarioArgs& args, const XInput::Picture& shot, const char* name)
{
    if (! args.shotFolder.empty())
        shot.writePpm (args.shotFolder + "/" + args.format + "-browser-" + name + ".ppm");
}

/** The pixels of area (clipped to the screen) that differ between two pictures of the whole
    screen, except where skip says. */
template <typename Skip>
int differing (const XInput::Picture& a, const XInput::Picture& b, XInput::Area area, Skip&& skip)
{
    int n = 0;
    for (int y = std::max (area.y, 0); y < std::min (area.y + area.height, a.height); ++y)
        for (int x = std::max (area.x, 0); x < std::min (area.x + area.width, a.width); ++x)
            if (! skip (x, y) && a.at (x, y) != b.at (x, y))
                ++n;
    return n;
}

bool knownWindow (const std::vector<XInput::Child>& windows, ::Window id)
{
    return std::any_of (windows.begin(), windows.end(), [id] (const XInput::Child& t) { return t.id == id; });
}

/** A click of the left button at a point of the screen, the release 30 ms after the press while
    the host's loop turns. Nothing waits after the release: the checks' clocks start with it. */
void clickAt (XInput& input, XInput::Point at)
{
    input.moveTo (at, 0ms);
    input.button (1, true, 30ms);
    input.button (1, false, 0ms);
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
    // The user is the UI thread here: the browser runs no modal loop, and the host's loop turns
    // while the user waits.
    XInput input (runLoop);
    runLoop (1500ms); // the editor's first paints
    int width = 0, height = 0;
    window->size (width, height);
    line ("  editor window %d x %d, %s the input focus; compositing manager: %s", width, height, window->hasFocus() ? "holding" : "NOT holding",
          compositorRuns (display) ? "running" : "none");
    checks.expect (window->hasFocus(), "the host's window holds the input focus before the click");

    const auto screen = input.screen();
    const auto before = input.topLevels();
    const auto opening = input.grab (screen);
    keep (args, opening, "1-opening");

    step ("click on the preset readout", [&] { clickAt (input, { kReadoutX, kReadoutY }); });
    XInput::Child browser;
    const bool opened = RunLoop::instance().runUntil (
        [&] {
            for (const auto& t : input.topLevels())
                if (! knownWindow (before, t.id) && t.area.width >= 300 && t.area.height >= 200)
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
    line ("  browser window 0x%lx at %d,%d %d x %d%s; focus on 0x%lx", (unsigned long) browser.id, g.x, g.y, g.width, g.height,
          browser.overrideRedirect ? " (override-redirect)" : "", (unsigned long) XHost::get()->focusWindow());

    const auto open = input.grab (screen);
    keep (args, open, "2-open");
    const XInput::Area corners[] = { { g.x, g.y, kCorner, kCorner },
                                     { g.x + g.width - kCorner, g.y, kCorner, kCorner },
                                     { g.x, g.y + g.height - kCorner, kCorner, kCorner },
                                     { g.x + g.width - kCorner, g.y + g.height - kCorner, kCorner, kCorner } };
    int marginChanged = 0;
    for (const auto& corner : corners)
        marginChanged += differing (opening, open, corner, [] (int, int) { return false; });
    checks.expect (marginChanged == 0, text ("the browser's margin outside its panel shows what lies beneath it: %d of %d corner pixels differ",
                                             marginChanged, 4 * kCorner * kCorner));
    // The panel itself was drawn: a browser that paints nothing would pass the margin check.
    const int panelChanged = differing (opening, open, { g.x + g.width / 4, g.y + g.height / 4, g.width / 2, g.height / 2 }, [] (int, int) { return false; });
    checks.expect (panelChanged > g.width * g.height / 16, text ("the browser's panel is on the screen (%d pixels of its middle changed)", panelChanged));

    if (byCancelButton)
    {
        // Cancel sits left of Apply at the bottom right of the panel's content (a border of 20).
        const int cancelX = g.x + g.width - 20 - 8 - 58 - 8 - 30, cancelY = g.y + g.height - 20 - 8 - 11;
        step ("click on Cancel", [&] { clickAt (input, { cancelX, cancelY }); });
    }
    else
    {
        // The pointer rests on the editor outside the browser, where nothing repaints.
        input.moveTo ({ 4, 4 }, 100ms);
        // The key goes on its press: nothing waits after it, the checks' clocks start with it.
        step ("Escape", [&] {
            input.key (XK_Escape, true, 0ms);
            input.key (XK_Escape, false, 0ms);
        });
    }
    const auto pointer = input.pointer();
    const bool closed = RunLoop::instance().runUntil ([&] { return ! knownWindow (input.topLevels(), browser.id); }, 3s);
    checks.expect (closed, "the browser's window goes within 3 s");

    // What lay under the browser must come back while the loop runs and the pointer rests.
    const auto limit = 1500ms;
    const auto start = std::chrono::steady_clock::now();
    int left = 0;
    XInput::Picture after;
    do
    {
        runLoop (50ms);
        const auto others = input.topLevels(); // a tooltip may open where the pointer rests
        after = input.grab (screen);
        left = differing (opening, after, g, [&] (int x, int y) {
            if (std::abs (y - kReadoutY) <= kReadoutRows)
                return true;
            return std::any_of (others.begin(), others.end(),
                                [&] (const XInput::Child& t) { return t.id != window->id() && t.area.contains (x, y); });
        });
    } while (left > 0 && std::chrono::steady_clock::now() - start < limit);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - start);
    keep (args, after, "3-closed");
    const auto now = input.pointer();
    line ("  %d pixels under the browser differ from before it opened, %lld ms after it went (pointer %d,%d)", left, (long long) took.count(),
          now.x, now.y);
    checks.expect (now.x == pointer.x && now.y == pointer.y, "the pointer did not move while waiting");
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
