#pragma once

#include "widgets/controls/KXParameterControlWidget.h"

#include <memory>

/**
    The small bitmap knob: 53 pre-rendered frames compiled into the plug-in (getNamedResource),
    one of which is drawn stretched over the widget according to the value. Style 0 uses the
    64 x 64 frames, style 1 the 32 x 32 ones. Everything but dragging and painting is the
    common value control's (KXParameterControlWidget).

    A frame that is missing stays a null image and draws nothing; the knob still works.
*/
class KXKnobWidget : public KXParameterControlWidget
{
public:
    static constexpr int kFrameCount = 53;

    /** style is limited to 0..1. */
    explicit KXKnobWidget (int style);
    ~KXKnobWidget() override;

    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    /** The resource name of a frame number (1..53) of a style. */
    static juce::String getFrameName (int style, int frameNumber);

    /** The frame drawn for the current value (0-based). */
    int getFrameIndex() const;
    const juce::Image& getFrame (int index) const { return mFrames[(size_t) index]; }
    int getStyle() const { return mStyle; }

private:
    std::unique_ptr<juce::Image[]> mFrames;
    int mFrameCount = kFrameCount;
    int mStyle = 0;
};
