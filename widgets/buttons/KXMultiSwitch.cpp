/*
 * Draws a six-button panel by cutting one frame out of a picture strip and turns clicks into
 * changes of four parameter slots. A click becomes a fraction of the widget's size, boxAt finds
 * the button, and two tables in mouseDown give the slot and value to send. setParameterValueAt
 * stores the new state, and getFrameIndex turns that state into the frame that paint draws.
 */
#include "widgets/buttons/KXMultiSwitch.h"

#include "widgets/images/KXResourceImages.h"

#include <cmath>

namespace
{
struct Box
{
    float x, y, w, h;
};

// Where the six buttons sit in the picture, as fractions of its size.
constexpr Box kBoxes[KXMultiSwitch::kNumBoxes] = {
    { 0.132463f, 0.253247f, 0.125f, 0.337662f }, { 0.263060f, 0.246753f, 0.125f, 0.337662f },
    { 0.393657f, 0.246753f, 0.121269f, 0.337662f }, { 0.526119f, 0.259740f, 0.125f, 0.337662f },
    { 0.656716f, 0.259740f, 0.130597f, 0.337662f }, { 0.787313f, 0.259740f, 0.132463f, 0.337662f },
};
} // namespace

KXMultiSwitch::KXMultiSwitch()
{
    mNumParameterSlots = 4;
    mStrip = loadResourceImage ("buttons.webp");
    mShadowStrip = loadResourceImage ("button_shadows.webp");
    mFrameWidth = mStrip.getWidth();
    // Integer division drops leftover rows, so the last of the 25 frames still ends inside the
    // strip.
    mFrameHeight = mStrip.getHeight() / kNumFrames;
}

int KXMultiSwitch::boxAt (juce::Point<float> p)
{
    for (int i = 0; i < kNumBoxes; ++i)
    {
        // Left and top edges count as inside, right and bottom ones do not, so a point where two
        // boxes meet belongs to one of them.
        const auto& b = kBoxes[i];
        if (b.x <= p.x && p.x < b.x + b.w && b.y <= p.y && p.y < b.y + b.h)
            return i;
    }
    return -1;
}

double KXMultiSwitch::getParameterValue (int slot)
{
    switch (slot)
    {
        case 0: return mSwitchA ? 1.0 : 0.0;
        case 1: return mSwitchB ? 1.0 : 0.0;
        case 2: return (double) mPosition;
        case 3: return mSwitchC ? 1.0 : 0.0;
        default: return 0.0;
    }
}

void KXMultiSwitch::setParameterValueAt (int slot, double value, bool notify)
{
    bool changed = false;
    const auto store = [&changed] (bool& flag, bool v) { changed = flag != v; flag = v; };
    switch (slot)
    {
        case 0: store (mSwitchA, value != 0.0); break;
        case 1: store (mSwitchB, value != 0.0); break;
        case 3: store (mSwitchC, value != 0.0); break;
        // The value is limited before the cast: 1.9 gives 1, 7 gives 2 and -3 gives 0, while NaN
        // or infinity keeps the current position.
        case 2:
        {
            // Only three positions have pictures; anything else would cut outside the strip.
            const int position = std::isfinite (value) ? (int) juce::jlimit (0.0, 2.0, value) : mPosition;
            changed = position != mPosition;
            mPosition = position;
            break;
        }
        default: break;
    }
    if (changed)
        repaint();
    // The base is called even when nothing changed; only the repaint depends on a change.
    KXWidget::setParameterValueAt (slot, value, notify);
}

int KXMultiSwitch::getFrameIndex() const
{
    // Each switch weighs as much as all combinations below it. A on, B off, position 2 and C on
    // give 1 + 1 + 4 + 12 = 18. Frame 0 is never chosen.
    return 1 + (mSwitchC ? 1 : 0) + 2 * mPosition + 6 * ((mSwitchB ? 1 : 0) + 2 * (mSwitchA ? 1 : 0));
}

void KXMultiSwitch::mouseDown (const juce::MouseEvent& e)
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;
    const int box = boxAt ({ e.position.x / (float) getWidth(), e.position.y / (float) getHeight() });
    if (box < 0)
        return;
    // Boxes 2, 3 and 4 share slot 2 and send the fixed positions 2, 1 and 0; the other boxes
    // invert their switch, so their kPositions entries are not read.
    static constexpr int kSlots[kNumBoxes] = { 0, 1, 2, 2, 2, 3 };
    static constexpr double kPositions[kNumBoxes] = { 0.0, 0.0, 2.0, 1.0, 0.0, 0.0 };
    const int slot = kSlots[box];
    const double value = slot == 2 ? kPositions[box] : (getParameterValue (slot) == 0.0 ? 1.0 : 0.0);
    beginParameterGesture (slot);
    setParameterValueAt (slot, value, true);
    endParameterGesture (slot);
}

void KXMultiSwitch::paint (juce::Graphics& g)
{
    // The height is 0 when the strip did not load.
    if (mFrameHeight <= 0)
        return;
    const juce::Rectangle<int> frame (0, getFrameIndex() * mFrameHeight, mFrameWidth, mFrameHeight);
    const auto area = getLocalBounds().toFloat();
    if (mShadowStrip.getBounds().contains (frame))
    {
        g.setOpacity (mShadowOpacity);
        g.drawImage (mShadowStrip.getClippedImage (frame), area, juce::RectanglePlacement::stretchToFit);
    }
    // Without this reset the buttons would be drawn as faintly as their shadow.
    g.setOpacity (1.0f);
    g.drawImage (mStrip.getClippedImage (frame), area, juce::RectanglePlacement::stretchToFit);
}
