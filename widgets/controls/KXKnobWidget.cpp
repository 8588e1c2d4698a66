/*
 * Loads the frames of one style when the knob is constructed and afterwards only picks among them
 * by the current position. Dragging is left to the base class, whose position the next paint
 * reads.
 */
#include "widgets/controls/KXKnobWidget.h"

#include "widgets/images/KXDefaultImageFormats.h"
#include "widgets/images/KXNamedResources.h"

#include <cmath>
#include <cstdio>

KXKnobWidget::KXKnobWidget (int style)
    : mFrames (std::make_unique<juce::Image[]> ((size_t) kFrameCount)),
      mStyle (juce::jlimit (0, 1, style))
{
    for (int i = 1; i <= mFrameCount; ++i)
    {
        int size = 0;
        // Frame numbers start at 1 and array slots at 0; a missing frame leaves its own slot
        // empty, so the later ones don't shift.
        if (const void* data = getNamedResource (getFrameName (mStyle, i).toRawUTF8(), size))
            mFrames[(size_t) (i - 1)] = KXDefaultImageFormats::loadFromPermanentMemory (data, (size_t) size);
    }
}

KXKnobWidget::~KXKnobWidget() = default;

juce::String KXKnobWidget::getFrameName (int style, int frameNumber)
{
    char name[256];
    // The precision pads to two digits: frame 7 is _07_png in style 0.
    std::snprintf (name, sizeof (name), style == 0 ? "_%.2d_png" : "_%.2d_png2", frameNumber);
    return name;
}

int KXKnobWidget::getFrameIndex() const
{
    // 53 frames make 52 steps, so position 0.5 gives slot 26 and 1.0 gives 52.
    const int frame = (int) std::roundf ((float) (mFrameCount - 1) * mPosition);
    return juce::jlimit (0, mFrameCount - 1, frame);
}

void KXKnobWidget::mouseDrag (const juce::MouseEvent& e)
{
    dragToPosition (e);
}

void KXKnobWidget::paint (juce::Graphics& g)
{
    const auto& frame = mFrames[(size_t) getFrameIndex()];
    if (frame.isValid())
        g.drawImage (frame, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit, false);

    if (isParameterIndicatorShown (0))
    {
        g.setColour (getIndicatorColour (getParameterIndicatorCode (0)).withAlpha (0.25f));
        g.fillEllipse (1.0f, 1.0f, (float) getWidth() - 2.0f, (float) getHeight() - 2.0f);
    }
}
