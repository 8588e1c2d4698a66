/*
 * Samples a meter level into a time-stamped history and draws it as a filled curve around a centre
 * line at 0 dB. Each update stores finished decibel values, so a later change of output gain
 * leaves old samples as they are, while a change of range rescales the whole curve at the next
 * paint. Menu choices go through setParameterValueAt with notification, the same way as values
 * from outside.
 */
#include "displays/histories/KXMeterHistory.h"

#include "core/model/QRAAuxEntryState.h"
#include "displays/histories/KXHistoryMenus.h"

namespace
{
// Seconds that a sample is kept beyond the visible span, so that the curve runs on through the
// left edge instead of starting inside the display.
constexpr double kWindowSlack = 0.1;
} // namespace

KXMeterHistory::KXMeterHistory (double historyLength) : mHistoryLength (historyLength)
{
    mNumParameterSlots = 5;
    setBufferedToImage (false);
}

KXMeterHistory::~KXMeterHistory() = default;

void KXMeterHistory::setOpaqueBackground (bool opaque)
{
    if (opaque == mOpaqueBackground)
        return;
    mOpaqueBackground = opaque;
    repaint();
}

void KXMeterHistory::setSaveDefaultsHandler (std::function<void (KXWidget*, void*)> handler, void* context)
{
    mSaveDefaults = std::move (handler);
    mSaveContext = context;
}

void KXMeterHistory::setMeterSource (int, const QRAAuxEntryState* source) { mSource = source; }

void KXMeterHistory::updateFromParameter()
{
    mNow = KXDisplayClock::read (mClock);
    if (mSource == nullptr)
        return;

    mSamples.dropBefore (mNow - mHistoryLength - kWindowSlack);
    // A level of 0 comes back as 0 dB, so silence is drawn on the centre line, not at the bottom.
    double db = historyDecibels (mSource->level);
    if (mIncludeOutputGain && ! mOffsetSuppressed)
        db += mOutputGain;
    mSamples.append ({ mNow, db });
    repaint();
}

void KXMeterHistory::setParameterValueAt (int slot, double value, bool notify)
{
    switch (slot)
    {
        case 0: mOutputGain = value; break;
        case 1: mOffsetSuppressed = value != 0.0; break;
        case 2:
        {
            // Reciprocals of the half ranges in dB. The value is truncated, so 2.9 picks 6 dB;
            // outside 1 to below 6 the range stays, though the base class still receives the
            // value.
            static const double scales[] = { 1.0 / 3.0, 1.0 / 6.0, 1.0 / 12.0, 1.0 / 24.0, 1.0 / 36.0 };
            if (value >= 1.0 && value < 6.0)
            {
                mRangeIndex = (int) value;
                mRangeScale = scales[mRangeIndex - 1];
            }
            break;
        }
        case 3: mIncludeOutputGain = value != 0.0; break;
        case 4: mAutoSensitivity = value != 0.0; break;
        default: break;
    }
    KXWidget::setParameterValueAt (slot, value, notify);
}

void KXMeterHistory::mouseDown (const juce::MouseEvent&)
{
    beginParameterGesture (0);
    // After a false result this object no longer exists, so the gesture must not be ended on it.
    if (showMenu())
        endParameterGesture (0);
}

bool KXMeterHistory::showMenu()
{
    KXNativePopupMenu menu (this);
    static const char* const ranges[] = { "3", "6", "12", "24", "36" };
    for (int i = 1; i <= 5; ++i)
    {
        const juce::String text = juce::String (juce::CharPointer_UTF8 ("\xc2\xb1")) + ranges[i - 1] + " dB";
        menu.addItem (i, text, true, mRangeIndex == i);
        menu.setLastItemHelpText ("Set gain range of display to " + text);
    }
    menu.addSeparator();
    menu.addItem (7, "Include Output Gain", true, mIncludeOutputGain);
    menu.setLastItemHelpText ("When enabled the output gain is included as an offset in the display.");
    menu.addSeparator();
    menu.addItem (9, "Auto Sensitivity", true, mAutoSensitivity);
    menu.setLastItemHelpText ("When enabled the transient detector automatically scales its sensitivity to the signal level.");
    menu.addSeparator();
    addSaveDefaultsItem (menu, 11, (bool) mSaveDefaults);

    // The widget can be deleted while the menu is open, so this is checked before any member is
    // used again.
    const SafePointer<KXMeterHistory> alive (this);
    const int id = menu.show (mRangeIndex);
    if (alive == nullptr)
        return false;
    if (id >= 1 && id <= 5)
        setParameterValueAt (2, id, true);
    else if (id == 7)
        setParameterValueAt (3, mIncludeOutputGain ? 0.0 : 1.0, true);
    else if (id == 9)
        setParameterValueAt (4, mAutoSensitivity ? 0.0 : 1.0, true);
    else if (id == 11 && mSaveDefaults)
        mSaveDefaults (this, mSaveContext);
    return true;
}

void KXMeterHistory::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    if (mOpaqueBackground)
    {
        g.setColour (juce::Colours::black);
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 16.0f);
    }
    if (mSamples.empty())
        return;

    const double q = (w - 1.0) / mHistoryLength;
    const float c = h / 2.0f;
    // With height 100 and a 24 dB range, -12 dB lies at 75; -48 dB would lie at 150 and is limited
    // to 100.
    auto yOf = [&] (double v) { return juce::jlimit (0.0f, h, (float) (c - (h / 2.0) * mRangeScale * v)); };
    auto xOf = [&] (double t) { return (float) ((t - mNow) * q + w - 1.0); };

    g.setColour (getMidGreyColour());
    g.drawLine (0.0f, c, w - 1.0f, c);

    juce::Path path;
    // The path starts and ends on the centre line just outside the view, so the fill lies between
    // curve and centre and its end strokes are mostly hidden.
    path.startNewSubPath (-1.0f, c);
    for (const auto& s : mSamples)
        path.lineTo (xOf (s.time), yOf (s.db));
    path.lineTo (w + 11.0f, c);

    g.setColour (juce::Colour::fromFloatRGBA (0.0f, 1.0f, 0.0f, 0.3f));
    g.fillPath (path);
    g.setColour (juce::Colour::fromFloatRGBA (0.0f, 1.0f, 0.0f, 0.9f));
    g.strokePath (path, juce::PathStrokeType (3.0f));
}
