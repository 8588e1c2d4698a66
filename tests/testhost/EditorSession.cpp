/*
 * Plays a user at a plug-in's editor and finds the menus that user opens. An EditorSession sets up
 * private folders, loads the plug-in and opens its editor; act() then runs a script on a second
 * thread while the calling thread turns the host's loop, the two signalling through atomics. Menus
 * are located from the screen alone: band() is grabbed before and after the click, MenuOnScreen
 * compares the pictures, and item() turns a row into a point for the pointer.
 */
#include "EditorSession.h"

#include "HostThreads.h"
#include "RunLoop.h"
#include "XWindows.h"

#include <X11/keysym.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <thread>

namespace KXTestHost
{
using namespace std::chrono_literals;

EditorSession::EditorSession (const ScenarioArgs& args, Checks& checks) : mArgs (args), mChecks (checks)
{
    // The environment has to name the private folders before the library is loaded, since plug-in
    // code may read it from then on.
    usePrivateFolders();
    mLibrary = loadLibrary (args);
    mInstance = createInstance (*mLibrary);
    mReady = open();
    XInput probe;
    if (! probe.available())
    {
        mChecks.fail ("the display offers no XTest");
        mReady = false;
    }
}

EditorSession::~EditorSession()
{
    // The editor goes first, then the loop gets 200 ms for what the closing left pending, and then
    // the instance and library end. The folder is removed last, when the plug-in no longer has a
    // use for it.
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

bool EditorSession::open()
{
    // window() answers null while mEditor is negative, so the index must be stored before the
    // window is looked up.
    mEditor = mInstance->openEditor();
    if (window() != nullptr)
        window()->move (kWindowX, kWindowY);
    runLoop (1500ms); // the first paint
    int width = 0, height = 0;
    if (window() != nullptr)
        window()->size (width, height);
    line ("  host window 0x%lx, %d x %d, %s the input focus", window() != nullptr ? (unsigned long) window()->id() : 0ul, width, height,
          window() != nullptr && window()->hasFocus() ? "holding" : "NOT holding");
    // The order matters: the focus check dereferences window(), which the size check before it has
    // shown to exist. Without a window both sizes stay 0 and the first check fails.
    return mChecks.expect (mEditor >= 0 && window() != nullptr && width == kEditorWidth && height == kEditorHeight,
                           text ("the editor opens at %d x %d (%d x %d)", kEditorWidth, kEditorHeight, width, height))
           && mChecks.expect (window()->hasFocus(), "the host's window holds the X input focus when the user starts");
}

void EditorSession::close()
{
    if (mEditor >= 0)
        mInstance->closeEditor (mEditor);
    // With -1 window() gives null again and the destructor does not close the same editor twice.
    mEditor = -1;
}

bool EditorSession::act (const std::string& what, const std::function<void (XInput&)>& script, std::chrono::seconds limit)
{
    // scriptDone goes from the user's thread to the UI thread, uiBack the other way; rescued tells
    // afterwards that Escape was needed.
    std::atomic<bool> scriptDone { false }, uiBack { false }, rescued { false };
    std::thread user ([&] {
        nameThisThread ("kxh-user");
        XInput input;
        script (input);
        scriptDone = true;
        // Each round waits up to 40 x 50 ms, so Escape is tapped about 2, 4 and 6 s after the
        // script's end for as long as the UI thread is not back. Three rounds can close menus
        // nested in one another.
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
                    // The host's loop evaluates this condition, so it cannot come true while the
                    // UI thread is held inside a plug-in call. That is why uiBack is set here and
                    // not when the script ends.
                    const bool back = scriptDone.load();
                    uiBack = back;
                    return back;
                },
                limit);
        },
        limit + 15s);
    // Set again for the case where the time ran out, so that the user's thread stops waiting and
    // taps no further Escape. The join must come before the return because the thread uses this
    // function's locals by reference; it waits for the script itself, even past the limit.
    uiBack = true;
    user.join();
    mChecks.expect (done, text ("%s: the user's actions did not end within %lld s", what.c_str(), (long long) limit.count()));
    mChecks.expect (! rescued.load(), text ("%s: the editor kept the host's UI thread after the user's last action (something left "
                                            "open), Escape pressed",
                                            what.c_str()));
    runLoop (300ms);
    return done;
}

void EditorSession::shot (XInput& input, const char* name) const
{
    if (mArgs.shotFolder.empty())
        return;
    const std::string path = mArgs.shotFolder + "/" + mArgs.format + "-" + name + ".ppm";
    line ("  picture %s: %s", path.c_str(), input.saveScreen (path) ? "saved" : "NOT saved");
}

void EditorSession::usePrivateFolders()
{
    // An unset or relative XDG_CONFIG_HOME falls back to the system's temporary folder.
    const char* base = std::getenv ("XDG_CONFIG_HOME");
    std::error_code ignored;
    std::string folder = base != nullptr && base[0] == '/' ? base : std::filesystem::temp_directory_path (ignored).string();
    std::filesystem::create_directories (folder, ignored);
    std::string pattern = folder + "/kx_test_host.XXXXXX";
    // mkdtemp replaces the X's in place, so pattern then holds the real name. On failure both
    // folder members stay empty and the environment is untouched.
    if (::mkdtemp (pattern.data()) == nullptr)
        return;
    mConfigFolder = pattern;
    ::setenv ("XDG_CONFIG_HOME", mConfigFolder.c_str(), 1);
    // The documents folder, where user presets go, is what user-dirs.dirs in the config folder
    // names (as xdg-user-dir finds it).
    const std::string documents = mConfigFolder + "/Documents";
    std::ofstream dirs (mConfigFolder + "/user-dirs.dirs");
    dirs << "XDG_DOCUMENTS_DIR=\"" << documents << "\"\n";
    if (dirs.good() && std::filesystem::create_directories (documents, ignored))
        mDocumentsFolder = documents;
}

//==============================================================================
MenuRows plainMenu (int items) { return MenuRows ((size_t) std::max (items, 0), kMenuRow); }

namespace
{
// The band is 2 x 8 + 1 = 17 pixels wide and reaches up to 450 pixels above and below the pointer;
// kMenuGap is the longest run of unchanged rows bridged within a menu.
constexpr int kHalfBand = 8, kReach = 450, kMenuGap = 3;
}

XInput::Picture MenuOnScreen::band (XInput& input, XInput::Point pointer)
{
    // Near the top edge the band is cut at 0: a pointer at y 320 gives top 0, one at y 600 gives
    // top 150.
    const int top = std::max (0, pointer.y - kReach);
    return input.grab (XInput::Area { pointer.x - kHalfBand, top, 2 * kHalfBand + 1, std::min (2 * kReach, input.screen().height - top) });
}

MenuOnScreen::MenuOnScreen (const XInput::Picture& closed, const XInput::Picture& open, XInput::Point pointer, MenuRows rows)
    : mRows (std::move (rows))
{
    // Any early return leaves mHeight at 0, which found() rejects for a menu with rows.
    if (closed.empty() || closed.width != open.width || closed.height != open.height)
        return;
    // Must be the same clamp as in band(), or picture rows would map to the wrong screen rows.
    const int bandTop = std::max (0, pointer.y - kReach);
    // A row counts as changed when at least 60 % of its pixels differ: 11 of 17.
    const auto changed = [&] (int y) {
        int n = 0;
        for (int x = 0; x < closed.width; ++x)
            n += closed.at (x, y) != open.at (x, y) ? 1 : 0;
        return n * 10 >= closed.width * 6;
    };
    // The run may have a few rows where the menu happens to look like what it covers (its white
    // background over the command menu's white bars).
    const auto edge = [&] (int from, int direction) {
        // Walks outwards until a fourth unchanged row in succession or the picture's end. found
        // moves only on changed rows, so the unchanged ones past the edge are not counted.
        int found = from;
        for (int y = from + direction, gap = 0; y >= 0 && y < closed.height && gap <= kMenuGap; y += direction)
        {
            gap = changed (y) ? 0 : gap + 1;
            if (gap == 0)
                found = y;
        }
        return found;
    };
    const int start = pointer.y - bandTop;
    if (start >= closed.height || ! changed (start))
        return;
    const int first = edge (start, -1), last = edge (start, 1);
    mTop = bandTop + first;
    mHeight = last - first + 1;
    mX = pointer.x;
}

int MenuOnScreen::rowsHeight() const { return std::accumulate (mRows.begin(), mRows.end(), 0); }

// Five plain rows make 100 pixels, so heights from 100 to 116 pass.
bool MenuOnScreen::found() const { return mHeight >= rowsHeight() && mHeight <= rowsHeight() + 16; }

XInput::Point MenuOnScreen::item (int index) const
{
    // The height beyond the rows is taken as equal borders. A menu of five plain rows, 108 high
    // from y 280, has its first row at 284, and the middle of row 2 at 284 + 40 + 10 = 334.
    int y = mTop + (mHeight - rowsHeight()) / 2;
    for (int i = 0; i < index && i < (int) mRows.size(); ++i)
        y += mRows[(size_t) i];
    const int row = index >= 0 && index < (int) mRows.size() ? mRows[(size_t) index] : kMenuRow;
    return { mX, y + row / 2 };
}

std::string MenuOnScreen::describe() const
{
    return text ("%d pixels high from y %d (%zu rows, %d pixels)", mHeight, mTop, mRows.size(), rowsHeight());
}

int EditorSession::requireParameter (const char* name, std::string* startText)
{
    // A missing parameter is recorded as a failure but does not stop the run: the caller gets the
    // negative index back.
    const int index = plugin().findParameter (name);
    mChecks.expect (index >= 0, text ("the plug-in has a %s parameter", name));
    const std::string start = plugin().parameterText (index);
    line ("  %s reads \"%s\"", name, start.c_str());
    if (startText != nullptr)
        *startText = start;
    return index;
}

MenuOnScreen openMenuAndGlide (EditorSession& session, XInput& input, EditorPoint control, const MenuRows& rows, int current, int wanted)
{
    return openMenuAndGlide (input, session.at (control), rows, current, wanted);
}

MenuOnScreen openMenuAndGlide (XInput& input, XInput::Point at, const MenuRows& rows, int current, int wanted)
{
    // The pointer arrives and rests before the first picture, so that a control lighting up under
    // it is not taken for part of the menu.
    input.glideTo (at);
    XInput::pause (300ms);
    const auto closed = MenuOnScreen::band (input, at);
    // A quick click, press and release back to back: Xlib then reads the release ahead while the
    // editor builds the menu, and the menu must still see it (a held click lets the menu come up
    // before the release is sent, and tries nothing).
    input.click (0ms);
    // The menu shows once the plug-in has built it: looked for until it is there, for 3 s at most.
    MenuOnScreen menu (closed, closed, at, rows);
    // The menu starts from two equal pictures and so is not found, which makes the first look
    // happen after 100 ms. A half-drawn menu fails the height test and is looked at again.
    for (int i = 0; i < 30 && ! menu.found(); ++i)
    {
        XInput::pause (100ms);
        menu = MenuOnScreen (closed, MenuOnScreen::band (input, at), at, rows);
    }
    line ("  menu: %s%s", menu.describe().c_str(), menu.found() ? "" : ": NOT a menu of those rows");
    // Without a menu item() has no real position to give, so the pointer stays where it is.
    if (! menu.found())
        return menu;
    input.glideTo (menu.item (current));
    const int step = wanted > current ? 1 : -1;
    // From row 0 to row 2 this visits 1 and then 2; equal rows visit none. Nothing is clicked, so
    // the menu is still open on the wanted row and the caller decides what follows.
    for (int i = current; i != wanted;)
    {
        i += step;
        input.glideTo (menu.item (i));
        XInput::pause (150ms);
    }
    XInput::pause (300ms);
    return menu;
}

MenuOnScreen openMenuAndGlide (EditorSession& session, XInput& input, EditorPoint control, int items, int current, int wanted)
{
    return openMenuAndGlide (session, input, control, plainMenu (items), current, wanted);
}
} // namespace KXTestHost
