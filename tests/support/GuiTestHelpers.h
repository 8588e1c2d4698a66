#pragma once

#include "support/MessageThreadHelpers.h"

#include <gtest/gtest.h>

#include <functional>

namespace KXTest
{
/** Runs a test body on the message thread, where every component must live, and fails the
    test when it does not finish in time. */
inline void onMessageThread (std::function<void()> body)
{
    ASSERT_TRUE (runOnMessageThread (std::move (body), std::chrono::seconds (20)));
}

/** Polls condition on the message thread until it holds or the time runs out; for what
    arrives as X events (focus, mapping). */
bool waitOnMessageThread (std::function<bool()> condition, std::chrono::milliseconds timeout = std::chrono::seconds (5));

/** Whether an X display can be opened. It interns the window manager atoms that JUCE only
    looks up, once, when it opens its own display: on a bare Xvfb without a window manager they
    do not exist yet and JUCE's first top-level window would die with a BadAtom error. So a GUI
    suite calls it from a static initialiser, before JUCE connects. The connection stays open so
    that the server keeps the atoms. */
bool prepareDisplay();
} // namespace KXTest
