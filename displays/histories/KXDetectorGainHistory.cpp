/*
 * Records level and peak readings as time-stamped decibels and draws them as two filled curves
 * that scroll to the left. An update reads the clock, drops old samples and appends one; painting
 * places the samples relative to the time of that update. Painting while the mouse hovers also
 * stores the label and band rectangles that the hit test reads, so the two must agree on line
 * numbers. Drags and the range menu change values through setParameterValueAt with notification.
 */
#include "displays/histories/KXDetectorGainHistory.h"

#include "core/model/QRAAuxEntryState.h"
#include "displays/histories/KXHistoryMenus.h"

#include <cmath>

namespace
{
const juce::Colour kLineColour (0xC08000FF);
} // namespace

KXDetectorGainHistory::KXDetectorGainHistory (double historyLength) : mHistoryLength (historyLength)
{
    mNumParameterSlots = 5;
    setBufferedToImage (false);
    // JUCE paints nothing behind an opaque component, so paint must fill the whole area on each
    // call.
    setOpaque (true);
}

KXDetectorGainHistory::~KXDetectorGainHistory() = default;

void KXDetectorGainHistory::setMeterSource (int, const QRAAuxEntryState* source) { mSource = source; }

void KXDetectorGainHistory::updateFromParameter()
{
    const double t = KXDisplayClock::read (mClock);
    // After a gap of a second or more the cutoff is the present, which drops the old history.
    // Otherwise samples stay 0.1 s longer than the visible span, so the curve reaches the left
    // edge. With 5 s of history at t = 20, a last update at 19.9 gives 14.9.
    const double cutoff = t - mLastUpdate < 1.0 ? t - mHistoryLength - 0.1 : t;
    mLastUpdate = t;
    if (mSource == nullptr)
        return;

    const int before = mSamples.size();
    mSamples.dropBefore (cutoff);
    mSampleCount -= before - mSamples.size();

    // The small addend turns a level of 0 into -220 dB, far below the plot; without it
    // historyDecibels would return 0 dB, which is the top.
    mSamples.append ({ t, (float) historyDecibels (mSource->level + 1.0e-11), (float) historyDecibels (mSource->peak + 1.0e-11),
                       mSource->level2, mSource->peak2, mSource->aux, mSource->spare });
    ++mSampleCount;
    repaint();
}

void KXDetectorGainHistory::setParameterValueAt (int slot, double value, bool notify)
{
    value = clampParameterValue (slot, value);
    switch (slot)
    {
        case 0: mThreshold = value; break;
        case 1: mOffset = value; break;
        case 2: mReference = value; break;
        case 3: mFlag3 = value != 0.0; break;
        case 4:
        {
            // Reciprocals of the ranges in dB: scale times plot height gives pixels per dB. The
            // value is truncated, so 4.7 picks 48 dB; one outside the test leaves the range
            // unchanged.
            static const double scales[] = { 1.0 / 6.0, 1.0 / 12.0, 1.0 / 24.0, 1.0 / 48.0, 1.0 / 96.0 };
            if (value >= 1.0 && value < 6.0)
            {
                mRangeIndex = (int) value;
                mRangeScale = scales[mRangeIndex - 1];
            }
            break;
        }
        default: break;
    }
    repaint();
    KXWidget::setParameterValueAt (slot, value, notify);
}

//==============================================================================
void KXDetectorGainHistory::mouseEnter (const juce::MouseEvent&)
{
    mHovering = true;
    repaint();
}

void KXDetectorGainHistory::mouseExit (const juce::MouseEvent&)
{
    mHovering = false;
    repaint();
}

void KXDetectorGainHistory::mouseUp (const juce::MouseEvent&) { mDragging = false; }

void KXDetectorGainHistory::hoverTest (juce::Point<int> position)
{
    const bool was0 = mHover[0], was1 = mHover[1];
    mHover[0] = mLabelArea[0].contains (position);
    mHover[1] = mLabelArea[1].contains (position);
    if (! mHover[0] && ! mHover[1])
    {
        mHover[0] = mBand[0].contains (position);
        if (! mHover[0])
            mHover[1] = mBand[1].contains (position);
    }
    if (was0 != mHover[0] || was1 != mHover[1])
        repaint();
}

void KXDetectorGainHistory::mouseMove (const juce::MouseEvent& e)
{
    if (! mDragging)
        hoverTest (e.getPosition());
}

void KXDetectorGainHistory::mouseDown (const juce::MouseEvent& e)
{
    hoverTest (e.getPosition());
    if (! mHover[0] && ! mHover[1])
    {
        beginParameterGesture (0);
        // False means that this object is gone, so no member may be touched afterwards.
        if (showMenu())
            endParameterGesture (0);
        return;
    }
    mDragging = true;
    mDragLine = mHover[0] ? 0 : 1;
    mDragStart = mDragLine == 0 ? mThreshold : mOffset;
}

void KXDetectorGainHistory::mouseDrag (const juce::MouseEvent& e)
{
    if (! mDragging || mRangeScale == 0.0 || getHeight() <= 2)
        return;
    const double v = juce::jmin (0.0, mDragStart - e.getDistanceFromDragStartY() / ((getHeight() - 2) * mRangeScale));
    setParameterValueAt (mDragLine, v, true);
}

bool KXDetectorGainHistory::showMenu()
{
    KXNativePopupMenu menu (this);
    menu.addItem (1000, "Gain Range:", false, false);
    static const char* const ranges[] = { "6 dB", "12 dB", "24 dB", "48 dB", "96 dB" };
    for (int i = 1; i <= 5; ++i)
    {
        menu.addItem (i, ranges[i - 1], true, mRangeIndex == i);
        menu.setLastItemHelpText (juce::String ("Set gain range of display to ") + ranges[i - 1]);
    }
    menu.addSeparator();
    menu.addItem (1001, "History Length:", false, false);
    static const char* const lengths[] = { "2.5 seconds", "5 seconds", "10 seconds", "20 seconds", "40 seconds" };
    for (int i = 0; i < 5; ++i)
    {
        menu.addItem (11 + i, lengths[i], true, mHistoryLength == 2.5 * std::pow (2.0, i));
        menu.setLastItemHelpText ("Set length of time displayed");
    }
    menu.addSeparator();
    addSaveDefaultsItem (menu, 7, (bool) mSaveDefaults);

    // The widget may be deleted while the menu is open; the safe pointer then turns null.
    const SafePointer<KXDetectorGainHistory> alive (this);
    const int id = menu.show (mRangeIndex);
    if (alive == nullptr)
        return false;
    if (id >= 1 && id <= 5)
        setParameterValueAt (4, id, true);
    else if (id == 7 && mSaveDefaults)
        mSaveDefaults();
    else if (id >= 11 && id <= 15)
        mHistoryLength = 2.5 * std::pow (2.0, id - 11);
    return true;
}

//==============================================================================
float KXDetectorGainHistory::yOf (double db) const
{
    const double h1 = juce::jmax (getHeight() - 2, 0);
    // At height 98 and a 48 dB range h1 is 96, so 0 dB lies at 2, -12 dB at 26, and -60 dB at 122,
    // limited to 99. NaN goes to the bottom.
    const double y = 2.0 - h1 * mRangeScale * db;
    return (float) juce::jlimit (1.0, h1 + 3.0, std::isnan (y) ? h1 + 3.0 : y);
}

void KXDetectorGainHistory::paint (juce::Graphics& g)
{
    // The display is opaque: what lies outside the curves is black.
    g.fillAll (juce::Colours::black);

    const int w = getWidth(), h = getHeight();
    const float w1 = (float) juce::jmax (w - 2, 0), h1 = (float) juce::jmax (h - 2, 0);
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (2, 2, juce::jmax (w - 4, 0), juce::jmax (h - 4, 0));

    if (mSamples.empty())
        return;

    // The newest sample lies at w1. At width 203 with 5 s of history q is 40 pixels per second, so
    // a sample 2 s old lies at 121. Counting from the last update keeps the curves still when a
    // hover repaints.
    const double q = (w1 - 1.0) / mHistoryLength;
    auto xOf = [&] (double t) { return (float) ((t - mLastUpdate) * q + w1); };
    const auto grey = getMidGreyColour();

    g.setColour (mHover[0] ? grey.brighter (0.4f) : grey);
    g.drawHorizontalLine (2, 1.0f, w1);
    g.setColour (grey);
    g.drawLine (1.0f, yOf (mReference), w1, yOf (mReference));
    g.drawLine (1.0f, yOf (mThreshold), w1, yOf (mThreshold), 2.0f);
    g.setColour (mHover[1] ? kLineColour.brighter (0.4f) : kLineColour);
    g.drawLine (1.0f, yOf (mThreshold + mOffset), w1, yOf (mThreshold + mOffset), 2.0f);

    juce::Path level, peak;
    level.preallocateSpace ((mSampleCount + 1) * 3);
    peak.preallocateSpace ((mSampleCount + 1) * 3);
    level.startNewSubPath (0.0f, h1 + 1.0f);
    peak.startNewSubPath (0.0f, h1 + 1.0f);
    const float firstX = xOf (mSamples.front().time);
    // While the history is still filling, the path follows the bottom to the first sample instead
    // of slanting up from the corner.
    if (firstX > 4.0f)
    {
        level.lineTo (firstX, h1 + 1.0f);
        peak.lineTo (firstX, h1 + 1.0f);
    }
    for (const auto& s : mSamples)
    {
        level.lineTo (xOf (s.time), yOf (s.db1));
        peak.lineTo (xOf (s.time), yOf (s.db2));
    }
    // Ends beyond the right clip edge, so the fill closes along the bottom and the last stroke
    // stays out of sight.
    level.lineTo (w1 + 12.0f, h1);
    peak.lineTo (w1 + 12.0f, h1);

    const auto green = juce::Colour::fromFloatRGBA (0.0f, 1.0f, 0.0f, 0.9f);
    const auto white = juce::Colour::fromFloatRGBA (1.0f, 1.0f, 1.0f, 0.9f);
    g.setColour (green.withAlpha (0.3f));
    g.fillPath (peak);
    g.setColour (green);
    g.strokePath (peak, juce::PathStrokeType (1.5f));
    g.setColour (white.withAlpha (0.3f));
    g.fillPath (level);
    g.setColour (white);
    g.strokePath (level, juce::PathStrokeType (1.5f));

    if (mHovering)
    {
        drawValueLabel (g, 9, yOf (mThreshold), mThreshold, grey, mHover[0], 0);
        drawValueLabel (g, 107, yOf (mThreshold + mOffset), mThreshold + mOffset, kLineColour.withAlpha (1.0f), mHover[1], 1);
    }
}

void KXDetectorGainHistory::drawValueLabel (juce::Graphics& g, int x, float lineY, double value, juce::Colour colour,
                                           bool highlighted, int line)
{
    const int h = getHeight();
    // The label stays 18 pixels inside the edges while the band follows the real line. At height
    // 200 a line at 201 gets its label at 182, with an arrow to show that it lies below.
    const float yc = juce::jmax (18.0f, juce::jmin (lineY, (float) h - 18.0f));
    const juce::Rectangle<float> area ((float) x, yc - 15.0f, 90.0f, 30.0f);
    mLabelArea[line] = area.toNearestInt();
    mBand[line] = { 0, (int) lineY - 4, getWidth(), 8 };

    const auto fill = highlighted ? colour.brighter (0.4f) : colour.darker (0.4f);
    g.setColour (fill);
    g.fillRoundedRectangle (area, 15.0f);
    g.setColour (highlighted ? colour.brighter (1.0f) : colour.brighter (0.4f));
    g.drawRoundedRectangle (area, 15.0f, 2.0f);
    g.setColour (fill.contrasting (1.0f));
    g.setFont (19.5f);
    g.drawText (juce::String (value, 2), area, juce::Justification::centred);
    if (lineY > (float) h - 2.0f)
        g.drawArrow ({ (float) x + 15.0f, yc - 9.75f, (float) x + 15.0f, yc + 9.75f }, 2.0f, 6.0f, 6.0f);
}
