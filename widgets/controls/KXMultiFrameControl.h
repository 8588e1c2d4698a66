#pragma once

#include "widgets/controls/KXParameterControlWidget.h"

#include <cstdint>
#include <string>
#include <vector>

/** What a multi-frame control draws and where it takes clicks (owned by the caller, kept by
    pointer). Sizes and points are in artwork units. */
struct KXMultiFrameStyle
{
    int32_t mode;                     // 0: one image per frame; 1: the first image cut into a grid
    int32_t frameWidth, frameHeight;  // also the grid cell in mode 1
    int32_t columns;                  // grid columns in mode 1
    int32_t anchorX, anchorY;         // stays in place when the control is sized
    int32_t hitWidth, hitHeight;      // click area centred on the anchor
    int32_t frameCount;               // value steps
    std::vector<std::string> foregroundNames; // loadResourceImage names
    std::vector<std::string> backgroundNames; // may be empty
};

/**
    A value control drawn entirely from artwork: every value step shows one frame, from a list
    of images or from one image cut into a grid, over an optional second set of background
    frames. Size and click area follow the description's anchor and hit rectangle, so the
    artwork scales while the control keeps its place. Slot 1 (optional) dims the control and is
    toggled by double-click; a two-frame control is a switch that flips on the first movement of
    each press.

    A description that cannot be drawn (unknown mode, frames without size, no frames, a grid
    without columns or image) is refused with one log line: the control then behaves as one
    without a description (plain bounds, draws nothing).
*/
class KXMultiFrameControl : public KXParameterControlWidget
{
public:
    /** style may be null. */
    explicit KXMultiFrameControl (const KXMultiFrameStyle* style);
    ~KXMultiFrameControl() override;

    /** Whether a description can be drawn; reason says why not. */
    static bool isValidStyle (const KXMultiFrameStyle& style, const char*& reason);

    void mouseDrag (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;
    int getCentreX() override;
    void setWidgetBounds (int x, int y, int w, int h) override;
    void setParameterValueAt (int slot, double value, bool notify) override;
    void nudgeNormalisedValue (float delta) override;

    int getFrameIndex() const;
    juce::Image getForegroundFrame (int index);
    juce::Image getBackgroundFrame (int index);

    const KXMultiFrameStyle* getStyle() const { return mStyle; }
    juce::Rectangle<int> getHitRectangle() const { return mHitRectangle; }
    bool isDimmed() const { return mDimmed; }

private:
    juce::Image getFrame (int index, const std::vector<std::string>& names, juce::Image& grid, std::vector<juce::Image>& frames);

    double mLastWheelStep = 0.0;
    const KXMultiFrameStyle* mStyle = nullptr;
    juce::Image mGridA, mGridB;
    std::vector<juce::Image> mFramesA, mFramesB;
    juce::Rectangle<int> mHitRectangle;
    bool mDimmed = true;
    bool mWheelInertial = false;
};
