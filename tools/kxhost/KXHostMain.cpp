// kxhost: a command-line plug-in host for checking built plug-ins against known-good peers.
#include "tools/kxhost/KXHostOptions.h"
#include "tools/kxhost/KXHostSession.h"

#include <X11/Xlib.h>

#include <iostream>

namespace
{
// On a display without a window manager JUCE only looks the window manager's atoms up (they do
// not exist yet) and its first top-level window fails with BadAtom. Interning them before JUCE
// connects, on a connection that stays open so the server keeps them, avoids that.
void prepareDisplayForWindows()
{
    static Display* const display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return;
    for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                              "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE",
                              "_NET_WM_STATE_HIDDEN", "_NET_WM_ALLOWED_ACTIONS" })
        XInternAtom (display, name, False);
    XSync (display, False);
}
} // namespace

int main (int argc, char** argv)
{
    std::vector<std::string> args (argv + 1, argv + argc);
    std::string error;
    auto options = KXHostOptions::parse (args, error);
    if (! options)
    {
        std::cerr << "kxhost: " << error << "\n" << KXHostOptions::getUsage();
        return KXHostSession::kUsage;
    }

    if (! options->mEditorShotFile.empty())
        prepareDisplayForWindows();

    // The main thread is JUCE's message thread for the whole run: hosted plug-ins are created,
    // driven and destroyed on it.
    juce::ScopedJuceInitialiser_GUI juce;
    int result = KXHostSession::kOk;
    {
        KXHostSession session (std::move (*options), std::cout, std::cerr);
        result = session.run();
    }
    std::cout.flush();
    return result;
}
