#include "shell/editors/KXTooltipWindow.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

struct KXTooltipWindow::KeyboardState
{
    KeyboardState()
    {
        display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return;
        for (KeySym symbol : { (KeySym) XK_slash, (KeySym) XK_question, (KeySym) XK_Help })
            if (const KeyCode code = XKeysymToKeycode (display, symbol); code != 0)
                codes[count++] = code;
    }

    ~KeyboardState()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    bool anyDown()
    {
        if (display == nullptr || count == 0)
            return false;
        char keys[32] = {};
        XQueryKeymap (display, keys);
        for (int i = 0; i < count; ++i)
            if ((keys[codes[i] / 8] & (1 << (codes[i] % 8))) != 0)
                return true;
        return false;
    }

    Display* display = nullptr;
    KeyCode codes[3] = {};
    int count = 0;
};

namespace
{
// The live windows a mouse entering one of our components wakes. Message thread only. Never
// destroyed: a window may outlive our statics at exit.
std::vector<KXTooltipWindow*>& liveWindows()
{
    static auto* windows = new std::vector<KXTooltipWindow*>;
    return *windows;
}

class Waker final : public juce::MouseListener
{
public:
    void mouseEnter (const juce::MouseEvent&) override
    {
        for (auto* window : liveWindows())
            window->wake();
    }
};
} // namespace

KXTooltipWindow::KXTooltipWindow (int delayMs)
    : juce::TooltipWindow (nullptr, delayMs), mDelay (delayMs), mKeyboard (std::make_unique<KeyboardState>())
{
    liveWindows().push_back (this);
}

KXTooltipWindow::~KXTooltipWindow()
{
    auto& windows = liveWindows();
    windows.erase (std::remove (windows.begin(), windows.end(), this), windows.end());
}

void KXTooltipWindow::wakeOnMouseEnter (juce::Component& c)
{
    static auto* waker = new Waker; // never deleted: components keep a pointer until they die
    c.addMouseListener (waker, true);
}

const juce::Identifier& KXTooltipWindow::getTooltipTimeoutProperty()
{
    static const juce::Identifier id ("tooltipTimeout");
    return id;
}

void KXTooltipWindow::setDelay (int delayMs)
{
    mDelay = delayMs;
    setMillisecondsBeforeTipAppears (delayMs);
}

bool KXTooltipWindow::isHelpKeyDown()
{
    return mKeyboard->anyDown();
}

int KXTooltipWindow::effectiveDelay (int delayField, bool helpKeyDown)
{
    if (helpKeyDown || delayField == kDelayOn)
        return 0;
    if (delayField == kDelayOff)
        return -1;
    return delayField;
}

void KXTooltipWindow::timerCallback()
{
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    Tick input;
    input.component = source.isTouch() ? nullptr : source.getComponentUnderMouse();
    input.tip = input.component != nullptr ? getTipFor (*input.component) : juce::String();
    input.mousePosition = source.getScreenPosition();
    // Over no component of ours the key changes nothing: no round trip to the X server then.
    input.helpKeyDown = input.component != nullptr && isHelpKeyDown();
    input.now = juce::Time::getApproximateMillisecondCounter();
    input.mouseDownCount = source.getLastMouseDownTime().toMilliseconds();
    tick (input);
}

void KXTooltipWindow::tick (const Tick& input)
{
    if (input.component != nullptr)
    {
        juce::TopLevelWindow* window = dynamic_cast<juce::TopLevelWindow*> (input.component);
        if (window == nullptr)
            window = input.component->findParentComponentOfClass<juce::TopLevelWindow>();
        if (window != nullptr)
            setDelay (static_cast<int> (window->getProperties().getWithDefault (getTooltipTimeoutProperty(), kTopLevelDefaultDelay)));
    }

    const int delay = effectiveDelay (mDelay, input.helpKeyDown);
    // Help off: as if nothing with a tip were under the mouse.
    auto* component = delay < 0 ? nullptr : input.component;
    const juce::String tip = delay < 0 ? juce::String() : input.tip;

    const bool clicked = input.mouseDownCount != mLastMouseDownCount;
    mLastMouseDownCount = input.mouseDownCount;
    const bool movedFar = input.mousePosition.getDistanceFrom (mLastMousePosition) > kMoveTolerance;
    mLastMousePosition = input.mousePosition;
    const bool changed = tip != mLastTip || component != mLastComponent.getComponent();
    mLastComponent = component;
    mLastTip = tip;
    if (changed || clicked || movedFar)
        mLastChangeTime = input.now;

    if (isVisible() || input.now < mLastHideTime + kReplaceWindowMs)
    {
        if (component == nullptr || clicked || tip.isEmpty())
            hide (input.now);
        else if (changed)
            show (input.mousePosition, tip);
        return;
    }

    if (tip.isNotEmpty() && tip != mTipShowing && input.now >= mLastChangeTime + (uint32_t) delay)
        show (input.mousePosition, tip);
    else if (input.component == nullptr)
    {
        // Nothing of ours under the mouse and no tip to take away: nothing to follow until the
        // mouse comes back into one of our components, which wakes the tick.
        mResting = true;
        updateTick();
    }
}

void KXTooltipWindow::hideTipWithin (const juce::Component& root)
{
    auto* component = mLastComponent.getComponent();
    if (component == nullptr || (component != &root && ! root.isParentOf (component)))
        return;
    hide (juce::Time::getApproximateMillisecondCounter());
}

void KXTooltipWindow::setTicking (bool on)
{
    mTickAllowed = on;
    updateTick();
    if (! on)
        hide (juce::Time::getApproximateMillisecondCounter());
}

void KXTooltipWindow::wake()
{
    if (! std::exchange (mResting, false))
        return;
    updateTick();
}

void KXTooltipWindow::updateTick()
{
    // JUCE's window keeps its timer a private base; a C-style cast is the one conversion the
    // language allows to an inaccessible base.
    auto& timer = *(juce::Timer*) this;
    // JUCE's window listens to the mouse globally, and while anybody does, JUCE asks the X
    // server for the pointer ten times a second.
    auto& desktop = juce::Desktop::getInstance();
    if (mTickAllowed && ! mResting)
    {
        if (timer.isTimerRunning())
            return;
        if (desktop.getMainMouseSource().canHover())
            desktop.addGlobalMouseListener (this);
        timer.startTimer (kTickMs);
        return;
    }
    timer.stopTimer();
    desktop.removeGlobalMouseListener (this);
}

bool KXTooltipWindow::isTicking() const
{
    return ((const juce::Timer*) this)->isTimerRunning();
}

void KXTooltipWindow::show (juce::Point<float> position, const juce::String& tip)
{
    displayTip (position.roundToInt(), tip);
    mTipShowing = tip;
}

void KXTooltipWindow::hide (uint32_t now)
{
    if (isVisible())
        mLastHideTime = now;
    hideTip();
    mTipShowing.clear();
}
