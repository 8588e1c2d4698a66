#pragma once

#include "displays/common/KXDisplayClock.h"
#include "displays/meters/KXMeterLevels.h"
#include "displays/meters/KXMeterMapping.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

/**
    Draws one bar meter into a rectangle: the level bar over a pre-rendered colour strip, a cap
    at the current level, a held-peak marker, a red clip glow behind the bar and a red over
    region above full scale.

    It knows nothing of parameters or plug-ins: its owner gives it the rectangle, the display
    range and the colour zones, and a KXMeterLevels record on every paint. Vertical meters grow
    upwards from the bottom edge, horizontal ones to the right. In inverted mode the bar grows
    from the far end and there is no glow and no marker.

    Held peaks are released holdTime seconds after they last rose, by the renderer's clock
    (monotonic; replaceable with setClock). Message thread only.
*/
class KXMeterRenderer
{
public:
    /** Levels above this count as clipping: they light the glow and start the over region. */
    static constexpr float kFullScale = 0.99993896f;

    KXMeterRenderer (const juce::Rectangle<int>& area, bool suppressOverRegion);

    /** Ignored when equal to the last bounds; else rebuilds the strip and row colours. */
    void setBounds (const juce::Rectangle<int>& area);
    const juce::Rectangle<int>& getBounds() const { return mBounds; }
    const juce::Rectangle<int>& getArea() const { return mArea; }
    bool isVertical() const { return mVertical; }

    void rebuildStrip();
    void buildRowColours (int thickness);

    void paint (juce::Graphics& g, KXMeterLevels& levels);
    bool needsRepaint (const KXMeterLevels& levels) const;

    float levelToPosition (float level) const;
    float positionToLevel (float pixel) const;

    /** Clears the held peaks and the over counts (the over region goes). */
    void clearHolds();
    void invalidate() { mDirty = true; }

    //==============================================================================
    void setRange (const KXMeterRange& range) { mMapping.setRange (range); }
    const KXMeterMapping& getMapping() const { return mMapping; }
    void setZones (double low, double mid, double high);
    void setZoneColours (juce::Colour low, juce::Colour mid, juce::Colour high);
    void setInvertedMode (bool inverted) { mInvertedMode = inverted; }
    bool isInvertedMode() const { return mInvertedMode; }
    void setRepaintFloor (float floor) { mRepaintFloor = floor; }
    void setClock (KXDisplayClock::Source clock) { mClock = std::move (clock); }

    float getGlow() const { return mGlow; }
    float getHold1() const { return mHold1; }
    float getHold2() const { return mHold2; }
    int32_t getOverCount() const { return mOverCount; }
    int32_t getOverCount2() const { return mOverCount2; }
    const juce::Image& getStrip() const { return mStrip; }
    const std::vector<juce::Colour>& getRowColours1() const { return mRowColours1; }
    const std::vector<juce::Colour>& getRowColours2() const { return mRowColours2; }
    juce::Colour getMarkerColour() const { return mMarkerColour; }

    /** Seconds a held peak stays. */
    static constexpr double kHoldTime = 2.0;

private:
    int length() const { return mVertical ? mArea.getHeight() : mArea.getWidth(); }
    int offset (float level) const { return mMapping.offset (level, length()); }

    /** The current time in 1/60 s ticks. */
    uint32_t nowTicks() const;

    juce::Image renderStrip() const;
    void drawHorizontal (juce::Graphics&, float a, float b, float d) const;
    void drawVertical (juce::Graphics&, float a, float b, float d) const;
    void fillRows (juce::Graphics&, const std::vector<juce::Colour>&, int from, int to) const;
    void drawMarker (juce::Graphics&, int q) const;

    juce::Rectangle<int> mBounds, mArea;
    bool mVertical = false;
    bool mSuppressOverRegion = false;
    bool mInvertedMode = false;
    KXMeterMapping mMapping;
    double mZoneLow = 0.001, mZoneMid = 0.015849, mZoneHigh = 0.97724;
    juce::Colour mColourLow { 0xFF00FF00 }, mColourMid { 0xFFFFFF00 }, mColourHigh { 0xFFFF0000 };
    juce::Colour mMarkerColour { 0xFFFF0000 };
    juce::Colour mRowBaseColour { 0xFFFFFF00 };
    juce::Image mStrip;
    std::vector<juce::Colour> mRowColours1, mRowColours2;
    double mCapWidth = 4.0;
    float mHold1 = 0.0f, mHold2 = 0.0f;
    uint32_t mHoldStamp = 0;
    float mGlow = 0.0f;
    float mGlowDecay = 0.8f;
    int32_t mOverCount = 0, mOverCount2 = 0;
    KXMeterLevels mShown;
    float mShownHold1 = 0.0f, mShownHold2 = 0.0f;
    float mRepaintFloor = 0.0f;
    bool mDirty = false;
    KXDisplayClock::Source mClock;
};
