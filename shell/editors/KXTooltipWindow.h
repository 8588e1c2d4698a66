#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>

/**
    The editors' tooltip window: JUCE's tooltip window with the help behaviour of the editors.

    Its delay has two reserved values: 0 shows tips at once (help on), kDelayOff shows none
    (help off). Holding the help key (the '?' key, which carries '/' on US keyboards, or the
    Help key) shows the tip under the mouse at the next tick whatever the delay. A component
    inside a juce::TopLevelWindow uses that window's "tooltipTimeout" property as the delay
    (700 ms without one); plug-in editors have no such ancestor and keep the delay they set.

    The keys are read from the X server's keyboard state (XQueryKeymap) over a connection of
    the window's own, so the key works whichever window has the focus. Message thread.
*/
class KXTooltipWindow : public juce::TooltipWindow
{
public:
    static constexpr int kDelayOn = 0;
    static constexpr int kDelayOff = 100000;
    static constexpr int kTopLevelDefaultDelay = 700;

    /** How far the mouse may move (pixels) before the wait for a tip starts again. */
    static constexpr float kMoveTolerance = 12.0f;

    /** After a tip was hidden, a new one may replace it without waiting for this long (ms). */
    static constexpr uint32_t kReplaceWindowMs = 500;

    /** The period of the tick that follows the mouse and the help key (JUCE's own). */
    static constexpr int kTickMs = 123;

    explicit KXTooltipWindow (int delayMs = kDelayOff);
    ~KXTooltipWindow() override;

    /** The delay field (also handed to JUCE's window). */
    void setDelay (int delayMs);
    int getDelay() const { return mDelay; }

    /** The property a top-level window may carry: the delay for the components inside it. */
    static const juce::Identifier& getTooltipTimeoutProperty();

    /** Whether the '?' key or the Help key is held now. */
    bool isHelpKeyDown();

    /** What one tick looks at. */
    struct Tick
    {
        juce::Component* component = nullptr; ///< under the main mouse source
        juce::String tip;                     ///< its tip text (empty: none)
        juce::Point<float> mousePosition;
        bool helpKeyDown = false;
        uint32_t now = 0;         ///< milliseconds
        int64_t mouseDownCount = 0; ///< changes when a button went down
    };

    /** One tick with the given inputs; the timer calls it with the real ones. */
    void tick (const Tick& input);

    /** The delay a tick with this delay field and key state waits before showing a tip; -1
        means help off (nothing is shown). */
    static int effectiveDelay (int delayField, bool helpKeyDown);

    const juce::String& getShownTip() const { return mTipShowing; }

    /** Hides the tip when it is one of root's or of a component inside it (an editor closing);
        a tip of another editor stays. */
    void hideTipWithin (const juce::Component& root);

    /** Starts or stops the tick (it runs from construction on) and JUCE's global mouse
        listening that comes with it. Stopped, no tip shows and nothing is asked of the X
        server: no editor it serves can be seen. */
    void setTicking (bool on);

    /** Whether the tick runs now: allowed by setTicking and not resting. The tick rests, with
        JUCE's global mouse listening, once the mouse is over no component of ours and no tip
        shows; a mouse entering a component that wakes the windows (wakeOnMouseEnter) starts
        it again. */
    bool isTicking() const;

    /** Ends a rest: the tick runs again if setTicking allows it. */
    void wake();

    /** A mouse that enters c or anything inside it wakes every tooltip window: for the
        components that can carry tips (an editor's view, a box on the desktop). The listener
        is never deleted, so c may die whenever it does. Message thread. */
    static void wakeOnMouseEnter (juce::Component& c);

private:
    void timerCallback() override;
    void show (juce::Point<float> position, const juce::String& tip);
    void hide (uint32_t now);
    /** Runs the timer and JUCE's global mouse listening when allowed and not resting. */
    void updateTick();

    int mDelay;
    juce::Component::SafePointer<juce::Component> mLastComponent;
    juce::String mLastTip;
    juce::String mTipShowing;
    juce::Point<float> mLastMousePosition;
    uint32_t mLastChangeTime = 0;
    uint32_t mLastHideTime = 0;
    int64_t mLastMouseDownCount = 0;
    bool mTickAllowed = true;
    bool mResting = false;

    struct KeyboardState;
    std::unique_ptr<KeyboardState> mKeyboard;
};
