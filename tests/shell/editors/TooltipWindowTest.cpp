#include "shell/editors/KXTooltipWindow.h"
#include "shell/view/KXSharedTooltipWindow.h"
#include "support/DisplayPreparation.h"
#include "support/GuiTestHelpers.h"
#include "support/MessageThreadHelpers.h"

#include <chrono>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

using namespace KXTest;

namespace
{
using KXTest::displayPrepared;

struct TippedComponent : public juce::Component, public juce::SettableTooltipClient
{
    TippedComponent() { setTooltip ("Drive: gain into the transformer"); }
};

/** A window, a tipped control and the inputs of the next tick. */
struct Ticks
{
    KXTooltipWindow window { KXTooltipWindow::kDelayOff };
    TippedComponent control;
    KXTooltipWindow::Tick input;

    Ticks()
    {
        input.component = &control;
        input.tip = control.getTooltip();
        input.mousePosition = { 100.0f, 100.0f };
        input.now = 1000;
    }

    /** Ticks after ms more milliseconds; whether a tip shows afterwards. */
    bool after (uint32_t ms)
    {
        input.now += ms;
        window.tick (input);
        return window.isVisible();
    }
};
} // namespace

TEST (TooltipHelp, EffectiveDelays)
{
    EXPECT_EQ (KXTooltipWindow::effectiveDelay (KXTooltipWindow::kDelayOff, false), -1);
    EXPECT_EQ (KXTooltipWindow::effectiveDelay (KXTooltipWindow::kDelayOff, true), 0);
    EXPECT_EQ (KXTooltipWindow::effectiveDelay (KXTooltipWindow::kDelayOn, false), 0);
    EXPECT_EQ (KXTooltipWindow::effectiveDelay (1500, false), 1500);
    EXPECT_EQ (KXTooltipWindow::effectiveDelay (1500, true), 0);
}

TEST (TooltipHelp, HelpOffShowsATipOnlyWhileTheHelpKeyIsHeld)
{
    ASSERT_TRUE (displayPrepared);
    onMessageThread ([] {
        Ticks t;
        EXPECT_FALSE (t.after (0));
        EXPECT_FALSE (t.after (60000));
        t.input.helpKeyDown = true;
        EXPECT_TRUE (t.after (123));
        EXPECT_EQ (t.window.getShownTip(), t.control.getTooltip());
        t.input.helpKeyDown = false;
        EXPECT_FALSE (t.after (123));
        EXPECT_FALSE (t.after (5000));
    });
}

TEST (TooltipHelp, HelpOnShowsTipsAtTheNextTickAndAClickHidesThem)
{
    ASSERT_TRUE (displayPrepared);
    onMessageThread ([] {
        Ticks t;
        t.window.setDelay (KXTooltipWindow::kDelayOn);
        EXPECT_TRUE (t.after (0));
        t.input.mouseDownCount = 1;
        EXPECT_FALSE (t.after (123));
        // Leaving the control hides, coming back shows again.
        t.input.component = nullptr;
        t.input.tip.clear();
        EXPECT_FALSE (t.after (1000));
        t.input.component = &t.control;
        t.input.tip = t.control.getTooltip();
        EXPECT_TRUE (t.after (123));
    });
}

TEST (TooltipHelp, ATopLevelWindowSetsTheDelayOfWhatItHolds)
{
    ASSERT_TRUE (displayPrepared);
    onMessageThread ([] {
        for (const int timeout : { 1500, 0 })
        {
            Ticks t;
            juce::TopLevelWindow top ("top", false);
            top.addAndMakeVisible (t.control);
            if (timeout != 0)
                top.getProperties().set (KXTooltipWindow::getTooltipTimeoutProperty(), timeout);
            const uint32_t expected = timeout != 0 ? (uint32_t) timeout : (uint32_t) KXTooltipWindow::kTopLevelDefaultDelay;
            EXPECT_FALSE (t.after (0));
            EXPECT_EQ (t.window.getDelay(), (int) expected);
            EXPECT_FALSE (t.after (expected - 100));
            EXPECT_TRUE (t.after (200)) << timeout;
            top.removeChildComponent (&t.control);
        }
    });
}

TEST (TooltipHelp, TheSharedWindowFollowsTheHelpSwitch)
{
    ASSERT_TRUE (displayPrepared);
    acquireSharedTooltipWindow();
    onMessageThread ([] {
        auto* window = getSharedTooltipWindow();
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (window->getDelay(), KXTooltipWindow::kDelayOff);
        setSharedTooltipsEnabled (true);
        EXPECT_EQ (window->getDelay(), KXTooltipWindow::kDelayOn);
        setSharedTooltipsEnabled (false);
        EXPECT_EQ (window->getDelay(), KXTooltipWindow::kDelayOff);
    });
    releaseSharedTooltipWindow();
    EXPECT_TRUE (waitOnMessageThread ([] { return getSharedTooltipWindow() == nullptr; }));
}

// The help key read from the X server's keyboard state, pressed with real X input (XTest).
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

TEST (TooltipHelp, TheHelpKeyIsReadFromTheKeyboardState)
{
    ASSERT_TRUE (displayPrepared);
    Display* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    const KeyCode slash = XKeysymToKeycode (display, XK_slash);
    ASSERT_NE (slash, 0);
    onMessageThread ([&] {
        KXTooltipWindow window;
        EXPECT_FALSE (window.isHelpKeyDown());
        XTestFakeKeyEvent (display, slash, True, CurrentTime);
        XSync (display, False);
        EXPECT_TRUE (window.isHelpKeyDown());
        XTestFakeKeyEvent (display, slash, False, CurrentTime);
        XSync (display, False);
        EXPECT_FALSE (window.isHelpKeyDown());
    });
    XCloseDisplay (display);
}

// The tick, with JUCE's ten-a-second pointer polling that its global mouse listening brings,
// rests once the mouse is over nothing of ours and no tip is left to take away (an editor shown
// and left alone costs nothing for tips), and a mouse that comes into a component that wakes the
// windows starts it again. The mouse is moved through the panel's peer, as its events arrive
// from the X server, so that other clients of a shared test display cannot move it.
TEST (TooltipHelp, TheTickRestsWhileTheMouseIsAwayAndWakesWhenItComesIn)
{
    ASSERT_TRUE (displayPrepared);
    onMessageThread ([] {
        Ticks t;
        t.window.setDelay (KXTooltipWindow::kDelayOn);
        TippedComponent panel;
        panel.setBounds (100, 100, 200, 120);
        panel.addToDesktop (0);
        panel.setVisible (true);
        KXTooltipWindow::wakeOnMouseEnter (panel);
        auto* peer = panel.getPeer();
        ASSERT_NE (peer, nullptr);
        const auto moveMouse = [peer] (juce::Point<float> inPeer) {
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inPeer, {}, 0.0f, 0.0f,
                                    juce::Time::currentTimeMillis());
        };
        EXPECT_TRUE (t.window.isTicking());

        // Over a component of ours, with a tip shown, it ticks on; the tip goes when the mouse
        // leaves, and the tick rests once a new tip could no longer replace it.
        EXPECT_TRUE (t.after (0));
        EXPECT_TRUE (t.window.isTicking());
        t.input.component = nullptr;
        t.input.tip = {};
        EXPECT_FALSE (t.after (100));
        EXPECT_TRUE (t.window.isTicking());
        EXPECT_FALSE (t.after (KXTooltipWindow::kReplaceWindowMs));
        EXPECT_FALSE (t.window.isTicking());

        // A mouse coming into the panel wakes it; moving inside changes nothing.
        moveMouse ({ 20.0f, 20.0f });
        EXPECT_TRUE (t.window.isTicking());
        moveMouse ({ 60.0f, 40.0f });
        EXPECT_TRUE (t.window.isTicking());

        // Not allowed to tick (every editor hidden): a mouse coming in does not start it; allowed
        // again, it ticks for the mouse that came in meanwhile.
        EXPECT_FALSE (t.after (KXTooltipWindow::kReplaceWindowMs));
        EXPECT_FALSE (t.window.isTicking());
        moveMouse ({ -50.0f, -50.0f }); // out of the panel
        t.window.setTicking (false);
        moveMouse ({ 20.0f, 20.0f });
        EXPECT_FALSE (t.window.isTicking());
        t.window.setTicking (true);
        EXPECT_TRUE (t.window.isTicking());
        moveMouse ({ -50.0f, -50.0f });
    });
}
