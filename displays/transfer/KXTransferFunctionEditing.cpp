// KXTransferFunctionWidget: editing with the mouse, the wheel, held letter keys and the menus.
#include "displays/transfer/KXTransferFunctionWidget.h"

#include <cmath>

namespace
{
// Callers cut the result to an int before comparing, which can widen the reach a little: with a
// handle scale of 0.75 the limit is 7.5, and a distance of 7.9 becomes 7 and still hits.
double distance (juce::Point<int> a, int x, int y) { return a.toDouble().getDistanceFrom ({ (double) x, (double) y }); }
} // namespace

bool KXTransferFunctionWidget::held (juce::juce_wchar key) const
{
    if (mKeyProbe)
        return mKeyProbe (key);
    return juce::KeyPress::isKeyCurrentlyDown (key) || juce::KeyPress::isKeyCurrentlyDown (juce::CharacterFunctions::toUpperCase (key));
}

// Tests one band's handles and, on a hit, prepares the drag: mDragBand, mDragging and mDragMode,
// which is 0 for the main handle, 1 for the upper and 2 for the lower width handle. The main
// handle is tested first and wins where they overlap; width handles respond only on a selected
// band.
bool KXTransferFunctionWidget::hitTestBand (const juce::MouseEvent& e, int b)
{
    const auto& band = mBands[(size_t) b];
    const double s = mHandleScale;
    const auto p = e.getPosition();
    if ((int) distance (p, band.handleX, band.handleY) < 10.0 * s)
    {
        mDragBand = b;
        mDragMode = 0;
        // Clicking a band that is already selected keeps the whole selection, so the group can be
        // moved together; an unselected one replaces it unless the gain key adds it.
        if (! isBandSelected (b) && ! gainKey (e.mods))
            mSelectionMask = 0;
        mSelectionMask |= 1u << b;
        mDragging = true;
        return true;
    }
    if (! isBandSelected (b))
        return false;
    if ((int) distance (p, band.upperX, band.upperY) < 7.0 * s)
    {
        mDragMode = 1;
        // Keeps the gap between pointer and handle, so the handle does not jump to the pointer
        // when the drag starts.
        mDragOffset = juce::Point<int> (band.upperX, band.upperY) - p;
    }
    else if ((int) distance (p, band.lowerX, band.lowerY) < 7.0 * s)
    {
        mDragMode = 2;
        mDragOffset = juce::Point<int> (band.lowerX, band.lowerY) - p;
    }
    else
    {
        return false;
    }
    mDragBand = b;
    mSelectionMask |= 1u << b;
    mDragging = true;
    return true;
}

// Works in steps: logo menu, snapshot of each band, hit test, reveal of a hidden band, then either
// the menu or the rubber band on empty ground, or an action on the hit band. Clicks that are
// complete in themselves clear mDragging, because mouseUp closes parameter gestures only while it
// is set; drags open theirs here.
void KXTransferFunctionWidget::mouseDown (const juce::MouseEvent& e)
{
    mDragging = false;
    mMouseDownSeen = true;
    mWidthDrag = false;
    const auto& m = e.mods;
    const int n = slotCount();

    if (m.isRightButtonDown() && mLogo.contains (e.getPosition()))
    {
        showAnalyzerMenu();
        // Keeps the release that follows this menu from toggling the analyser in mouseUp.
        mMouseDownSeen = false;
        return;
    }

    mMouseDown = e.getPosition();
    for (int u = 0; u < mBandCount; ++u)
    {
        const auto& s = mBands[(size_t) u].settings();
        mStartFrequency[(size_t) u] = s.mFrequency;
        mStartGain[(size_t) u] = s.mGain;
        // A click that never moves sends these back: the gains stay as they are.
        mDragGainDb[(size_t) u] = 20.0 * std::log10 (s.mGain);
    }

    bool hit = false;
    for (int u = 0; u < mBandCount && ! hit; ++u)
        if (isBandSelected (u))
        {
            hit = hitTestBand (e, u);
            // Just the lowest-numbered selected band gets this early try, so its handles win over
            // those of a lower-numbered band at the same spot. The loop below then tries each band
            // from 0 up.
            break;
        }
    for (int u = 0; u < mBandCount && ! hit; ++u)
        hit = hitTestBand (e, u);

    const bool special = specialKey();
    const bool revealKeys = frequencyKey (m) && special && widthKey (m);
    bool revealed = false;
    if (! hit && mMaskSlotBound && revealKeys)
    {
        int b = -1;
        for (int u = 0; u < mBandCount && b < 0; ++u)
            if (isHidden (u))
                b = u;
        if (b < 0)
            return; // nothing hidden, nothing to reveal

        mSelectionMask = 1u << b;
        mDragMode = 0;
        mDragBand = b;
        mDragging = true;
        mHiddenMask &= ~(1u << b);
        // The slot holds the visible bands, the inverse of mHiddenMask, in 23 bits: with only band
        // 2 hidden the mask is 4 and 0x7FFFFB is sent.
        sendInGesture (*this, n - 2, (double) (~mHiddenMask & 0x7FFFFFu));
        auto& band = mBands[(size_t) b];
        band.handleX = mMouseDown.x;
        band.handleY = mMouseDown.y;
        const auto [f, g] = pixelToBandValues (mMouseDown);
        // Pairs of slot offset and value. Enable goes first, so the later edits find the band on
        // and autoEnableBand has nothing to send.
        const double values[][2] = { { 0.0, 1.0 }, { 4.0, 0.0 }, { 3.0, 1.0 }, { 2.0, f }, { 1.0, 20.0 * std::log10 (g) } };
        for (const auto& [offset, value] : values)
            sendInGesture (*this, 5 * b + (int) offset, value);
        // mouseUp sends this gain again, so it must hold the new one, not the one saved before the
        // reveal.
        mDragGainDb[(size_t) b] = 20.0 * std::log10 (g);
        // Without revealed, the same three keys would reach the hide branch below and hide the
        // band again at once.
        hit = revealed = true;
    }

    if (! hit)
    {
        if (m.isRightButtonDown())
        {
            juce::Component::SafePointer<KXTransferFunctionWidget> self (this);
            showOptionsMenu();
            // The widget may be deleted while its menu is open; after that no member may be
            // touched.
            if (self == nullptr)
                return;
        }
        else
        {
            // mDragging stays false here; mouseDrag and paint recognise the rubber band by mode 4
            // alone.
            mDragMode = 4;
            mRubberAnchor = mMouseDown;
            mRubber = { mMouseDown.x, mMouseDown.y, 0, 0 };
            if (! gainKey (m))
                mSelectionMask = 0;
        }
    }
    else
    {
        const int b = mDragBand;
        for (int u = 0; u < mBandCount; ++u)
        {
            const auto& s = mBands[(size_t) u].settings();
            mStartWidth[(size_t) u] = mCurrentWidth[(size_t) u] = s.mWidth;
            mStartKind[(size_t) u] = s.mKind;
        }
        if (mDragMode == 1 || mDragMode == 2)
        {
            beginParameterGesture (widthSlot (b));
        }
        else
        {
            for (int u = 0; u < mBandCount; ++u)
                mStartHandles[(size_t) u] = { mBands[(size_t) u].handleX, mBands[(size_t) u].handleY };

            if (! revealed && mMaskSlotBound && frequencyKey (m) && special && widthKey (m))
            {
                // The three keys on a handle toggle the band's hiding. A band that becomes hidden
                // is also switched off and deselected, and its handle is put outside the widget.
                mHiddenMask ^= 1u << b;
                if (isHidden (b))
                {
                    sendInGesture (*this, 5 * b, 0.0);
                    mSelectionMask &= ~(1u << b);
                    mBands[(size_t) b].handleX = mBands[(size_t) b].handleY = -10;
                }
                sendInGesture (*this, n - 2, (double) (~mHiddenMask & 0x7FFFFFu));
                mDragging = false;
            }
            else if (! revealed && ! special && widthKey (m))
            {
                beginParameterGesture (widthSlot (b));
                mDragMode = 3;
            }
            else if (! revealed && special && widthKey (m))
            {
                if (! mKernelMode)
                    sendInGesture (*this, 5 * b + 4, (double) ((mBands[(size_t) b].settings().mKind + 1) % 6));
                mDragging = false;
            }
            else if (! (frequencyKey (m) && gainKey (m)))
            {
                if ((special && ! widthKey (m)) || e.getNumberOfClicks() == 2)
                {
                    if (! mKernelMode)
                        sendInGesture (*this, 5 * b, mBands[(size_t) b].settings().mEnabled != 0 ? 0.0 : 1.0);
                    mDragging = false;
                }
                else
                {
                    mDragOffset = juce::Point<int> (mBands[(size_t) b].handleX, mBands[(size_t) b].handleY) - mMouseDown;
                    mStartFrequency[(size_t) b] = mBands[(size_t) b].settings().mFrequency;
                    mStartGain[(size_t) b] = mBands[(size_t) b].settings().mGain;
                    mVerticalOnly = gainKey (m);
                    // The kernel display drags frequency alone, in slot 0. Otherwise each selected
                    // band opens enable, gain and frequency; enable is included because the drag
                    // can switch a band on. mouseUp must close the same slots.
                    if (mKernelMode)
                        beginParameterGesture (5 * b);
                    else
                        for (int u = 0; u < mBandCount; ++u)
                            if (isBandSelected (u))
                                for (int k : { 0, 1, 2 })
                                    beginParameterGesture (5 * u + k);
                }
            }
            else
            {
                mDragging = false;
            }
        }
    }

    // Repeats mouseDrag about every 33 ms while the button is down, so pressing or releasing a key
    // takes effect even with a still pointer.
    if (mDragging)
        beginDragAutoRepeat (33);
    markCurvesDirty();
}

// Computes handle moves from the start position plus the whole movement since mMouseDown, not from
// the previous event, so rounding does not add up. When the gain or width key changes mid-drag the
// start values are taken anew, which keeps the bands from jumping.
void KXTransferFunctionWidget::mouseDrag (const juce::MouseEvent& e)
{
    mLastMouse = e.getPosition();
    const auto& m = e.mods;

    if (! mDragging)
    {
        if (mDragMode != 4)
            return;
        const auto p = e.getPosition();
        mRubber = { juce::jmin (p.x, mRubberAnchor.x), juce::jmin (p.y, mRubberAnchor.y), std::abs (p.x - mRubberAnchor.x),
                    std::abs (p.y - mRubberAnchor.y) };
        // The mask is rebuilt at each move, so a band leaving the rectangle is deselected again;
        // the gain key keeps those already selected.
        uint32_t mask = 0;
        for (int u = 0; u < mBandCount; ++u)
        {
            const auto& band = mBands[(size_t) u];
            const bool keep = gainKey (m) && isBandSelected (u);
            const bool inside = mRubber.contains (band.handleX, band.handleY) && ! (mMaskSlotBound && isHidden (u));
            if (keep || inside)
                mask |= 1u << u;
        }
        if (mask != mSelectionMask)
        {
            mSelectionMask = mask;
            if (! areUpdatesPending())
                mCurvesDirty = true;
        }
        requestRefresh();
        return;
    }

    if (autoEnableBands())
        autoEnableBand (mDragBand);

    const bool v = gainKey (m);
    if (v != mVerticalOnly)
    {
        // Only the horizontal start is moved: the frequency is frozen or released from where it is
        // now, while the vertical movement runs on without a break.
        mMouseDown.x = e.x;
        for (int u = 0; u < mBandCount; ++u)
        {
            mStartFrequency[(size_t) u] = mBands[(size_t) u].settings().mFrequency;
            mStartGain[(size_t) u] = mBands[(size_t) u].settings().mGain;
            mStartHandles[(size_t) u].x = mBands[(size_t) u].handleX;
        }
    }
    mVerticalOnly = v;

    const bool w = widthKey (m) && ! frequencyKey (m) && ! specialKey();
    if (w != mWidthDrag)
    {
        mMouseDown = e.getPosition();
        for (int u = 0; u < mBandCount; ++u)
        {
            mStartWidth[(size_t) u] = mCurrentWidth[(size_t) u] = mBands[(size_t) u].settings().mWidth;
            mStartHandles[(size_t) u] = { mBands[(size_t) u].handleX, mBands[(size_t) u].handleY };
            // mouseDown opened gestures for offsets 0 to 2 only, so switching to width opens
            // offset 3 here and switching back closes it; mouseUp closes it if the drag ends in
            // width mode.
            if (isBandSelected (u) && mDragMode == 0)
            {
                if (w)
                    beginParameterGesture (5 * u + 3);
                else
                    endParameterGesture (5 * u + 3);
            }
        }
    }
    mWidthDrag = w;

    const int dx = e.x - mMouseDown.x, dy = e.y - mMouseDown.y;
    const int b = mDragBand;
    if (mDragMode == 0 && ! mKernelMode)
    {
        for (int u = 0; u < mBandCount; ++u)
        {
            if (! isBandSelected (u))
                continue;
            const auto su = (size_t) u;
            if (! mWidthDrag)
            {
                const auto [f, g] = pixelToBandValues (mStartHandles[su] + juce::Point<int> (dx, dy));
                mDragGainDb[su] = 20.0 * std::log10 (g);
                send (5 * u + 2, mVerticalOnly ? mStartFrequency[su] : f);
                // Holding the frequency key alone replaces gain, width and kind with fixed
                // audition values. mAuditioning makes this happen on entry and not on each move.
                const bool audition = frequencyKey (m) && ! widthKey (m) && ! specialKey();
                if (audition)
                {
                    if (! mAuditioning)
                    {
                        send (5 * u + 1, 20.0);
                        send (5 * u + 3, 0.1);
                        send (5 * u + 4, mAnalogSlotBound ? 7.0 : 0.0);
                        mAuditioning = true;
                    }
                }
                else
                {
                    send (5 * u + 1, mDragGainDb[su]);
                    if (mAuditioning)
                    {
                        send (5 * u + 4, mStartKind[su]);
                        send (5 * u + 3, mCurrentWidth[su]);
                        mAuditioning = false;
                    }
                }
            }
            else
            {
                // Right or up widens, 0.01 per pixel: 30 pixels right and 20 up give 30 - (-20) =
                // 50, so 0.5 more.
                mCurrentWidth[su] = mStartWidth[su] + (dx - dy) * 0.01;
                send (5 * u + 3, mCurrentWidth[su]);
            }
        }
    }
    else if (mDragMode == 0)
    {
        send (5 * b, pixelToBandValues (mStartHandles[(size_t) b] + juce::Point<int> (dx, dy)).first);
    }
    else if (mDragMode == 1 || mDragMode == 2)
    {
        const double f = mFrame.pixelToX (mDragOffset.x + e.x) * mAxes.sampleRate;
        // The width is the distance in octaves from the band's frequency: with 1000 Hz, an upper
        // handle at 2000 gives 1; a lower one at 500 gives -1, negated to 1. Dragging past the
        // centre would turn it negative, so it is limited to 0.01.
        double width = std::log2 (f / mBands[(size_t) b].settings().mFrequency);
        if (mDragMode == 2)
            width = -width;
        send (widthSlot (b), std::isnan (width) ? 0.01 : juce::jmax (0.01, width));
    }
    else if (mDragMode == 3)
    {
        send (widthSlot (b), mStartWidth[(size_t) b] + (dx - dy) * 0.01);
    }
}

// Finishes what mouseDown opened and leaves mode 5, which no branch of paint or mouseDrag handles.
// mouseDrag leaves the selection alone while mDragging is set, so the gestures closed here belong
// to the bands that opened them.
void KXTransferFunctionWidget::mouseUp (const juce::MouseEvent& e)
{
    if (mDragging)
    {
        if (mDragMode == 0 && ! mKernelMode)
        {
            for (int u = 0; u < mBandCount; ++u)
                if (isBandSelected (u))
                {
                    // Final values replace whatever an audition left in the slots, and go out
                    // before the gestures close.
                    send (5 * u + 1, mDragGainDb[(size_t) u]);
                    send (5 * u + 3, mCurrentWidth[(size_t) u]);
                    send (5 * u + 4, mStartKind[(size_t) u]);
                }
            for (int u = 0; u < mBandCount; ++u)
                if (isBandSelected (u))
                    for (int k : { 2, 1, 0 })
                        endParameterGesture (5 * u + k);
            if (mWidthDrag)
                for (int u = 0; u < mBandCount; ++u)
                    if (isBandSelected (u))
                        endParameterGesture (5 * u + 3);
        }
        else if (mDragMode == 0)
        {
            endParameterGesture (5 * mDragBand);
        }
        else if (mDragMode >= 1 && mDragMode <= 3)
        {
            endParameterGesture (widthSlot (mDragBand));
        }
        mAuditioning = false;
    }

    // A click on the logo, not a drag that happens to end there, switches the analyser; the logo
    // sits in the cached background, hence the invalidation.
    if (mMouseDownSeen && (! mDragging || e.getPosition() == mMouseDown) && mLogo.contains (e.getPosition()))
    {
        mAnalyzerOn = ! mAnalyzerOn;
        invalidateCachedImage();
        requestRefresh();
        return;
    }
    mDragging = false;
    mDragMode = 5;
    repaint();
}

void KXTransferFunctionWidget::mouseMove (const juce::MouseEvent& e)
{
    if (mLiveReadout && e.getPosition() != mLastMouse)
        repaint();
    mLastMouse = e.getPosition();
}

void KXTransferFunctionWidget::mouseEnter (const juce::MouseEvent& e)
{
    mMouseInside = true;
    if (mLiveReadout)
    {
        repaint();
        mLastMouse = e.getPosition();
    }
}

void KXTransferFunctionWidget::mouseExit (const juce::MouseEvent&)
{
    mMouseInside = false;
    if (mLiveReadout)
        repaint();
}

//==============================================================================
void KXTransferFunctionWidget::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    double delta = wheel.deltaX + wheel.deltaY;
    // Undoes the system's reversed scrolling, so the same wheel movement changes values the same
    // way under either setting.
    if (wheel.isReversed)
        delta = -delta;
    const auto& m = e.mods;
    for (int u = 0; u < mBandCount; ++u)
    {
        if (! isBandSelected (u))
            continue;
        int slot = -1;
        double value = 0.0;
        if (frequencyKey (m))
        {
            slot = mKernelMode ? 5 * u : 5 * u + 2;
            // Frequency moves by a ratio, which suits its logarithmic axis: 1000 Hz with a delta
            // of 0.5 becomes 1000 * 1.025 = 1025 Hz.
            value = getCurrentValue (slot) * (1.0 + delta * 0.1 * 0.5);
        }
        else if (gainKey (m))
        {
            slot = mKernelMode ? 5 * u + 2 : 5 * u + 1;
            value = getCurrentValue (slot) + delta * 0.1;
        }
        else if (! requireModifierForWidthWheel() || widthKey (m))
        {
            slot = widthSlot (u);
            value = getCurrentValue (slot) + delta;
        }
        if (slot < 0)
            return;
        beginDeferredGesture (slot);
        send (slot, value);
    }
}

void KXTransferFunctionWidget::beginDeferredGesture (int slot)
{
    startTimer (300);
    mLastWheelEdit = KXDisplayClock::read (mClock);
    if (mPendingGestures.insert (slot).second)
        beginParameterGesture (slot);
}

void KXTransferFunctionWidget::timerCallback()
{
    if (mPendingGestures.empty())
    {
        stopTimer();
        return;
    }
    if (KXDisplayClock::read (mClock) - mLastWheelEdit <= 0.3)
        return;
    // Copied and emptied first, so the set no longer lists these slots while their gestures are
    // being closed.
    const auto slots = mPendingGestures;
    mPendingGestures.clear();
    stopTimer();
    for (int slot : slots)
        endParameterGesture (slot);
}

//==============================================================================
bool KXTransferFunctionWidget::keyPressed (const juce::KeyPress& key)
{
    const auto c = juce::CharacterFunctions::toLowerCase (key.getTextCharacter());
    const int code = key.getKeyCode();
    auto is = [&] (juce::juce_wchar k) { return c == k || code == (int) k || code == (int) juce::CharacterFunctions::toUpperCase (k); };
    // Returning true claims these four letters as handled, since they act as held modifiers for
    // the mouse.
    return is ('c') || is ('x') || is ('z') || is ('v');
}

bool KXTransferFunctionWidget::keyStateChanged (bool)
{
    return held ('z') || held ('x') || held ('c') || held ('v');
}

//==============================================================================
void KXTransferFunctionWidget::showOptionsMenu()
{
    KXNativePopupMenu menu (this);
    if (! mKernelMode)
    {
        KXTransferMenus::addGainRangeItems (menu, mRangeIndex);
        menu.addSeparator();
        menu.addItem (10, "Auto Enable Filter when Filter Parameter Changes", true, autoEnableBands());
        menu.setLastItemHelpText ("Filter Band Enable will turn on when you change any parameter for the band when this item is checked");
    }
    // Offered only if the trace slot's maximum reaches 16, the bit that stores the readout.
    if (mReadoutSlotWide)
    {
        menu.addSeparator();
        menu.addItem (11, "Show Live Readout", true, mLiveReadout);
        menu.setLastItemHelpText ("Show Frequency, Note and Gain at current mouse position");
    }
    menu.addItem (14, "Require Option for scrollwheel change of BW", true, requireModifierForWidthWheel());
    menu.setLastItemHelpText ("Require Option modifier key for scrollwheel to change BW of selected bands");
    if (mAnalogSlotBound)
    {
        menu.addSeparator();
        menu.addItem (12, "Sauce", true, mAnalogModel);
        menu.setLastItemHelpText ("Enable Analog EQ model");
    }

    juce::Component::SafePointer<KXTransferFunctionWidget> self (this);
    const int id = menu.show (mRangeIndex);
    if (self == nullptr)
        return;
    const int n = slotCount();
    // Items 1 to 5 are stored as 0 to 4: item 3 sends 2.0, and setParameterValueAt adds the 1 back
    // for mRangeIndex.
    if (id >= 1 && id <= 5)
        sendInGesture (*this, n - 3, id - 1.0);
    else if (id == 10)
        setAutoEnableBands (! autoEnableBands());
    else if (id == 11)
    {
        mLiveReadout = ! mLiveReadout;
        writeTraceFlags();
    }
    else if (id == 12)
    {
        mAnalogModel = ! mAnalogModel;
        sendInGesture (*this, n - 1, mAnalogModel ? 1.0 : 0.0);
    }
    else if (id == 14)
        setRequireModifierForWidthWheel (! requireModifierForWidthWheel());
}

void KXTransferFunctionWidget::showAnalyzerMenu()
{
    KXNativePopupMenu menu (this);
    KXTransferMenus::addAnalyserTraceItems (menu, mShowInstantaneous, mShowAverage);
    juce::Component::SafePointer<KXTransferFunctionWidget> self (this);
    const int id = menu.show (mRangeIndex);
    if (self == nullptr || (id != 6 && id != 7))
        return;
    KXTransferMenus::applyAnalyserTraceChoice (id, juce::ModifierKeys::currentModifiers.isAltDown(), mShowInstantaneous, mShowAverage);
    writeTraceFlags();
}

void KXTransferFunctionWidget::writeTraceFlags()
{
    double flags = KXTransferMenus::traceFlags (mShowInstantaneous, mShowAverage, mShowLeft, mShowRight);
    // Bit 4 is the readout: instantaneous, left and readout together give 1 + 4 + 16 = 21. It is
    // left out if the slot's maximum is not above 16, since the slot would limit the sum and spoil
    // the other bits.
    if (mLiveReadout && mMaximums[(size_t) slotCount() - 4] > 16.0)
        flags += 16.0;
    sendInGesture (*this, slotCount() - 4, flags);
}
