#pragma once

#include "widgets/base/KXWidget.h"

#include <functional>

/**
    A column of LED segments drawn from pictures, lighting the segments named by a 32-bit mask
    (bit i = segment i, counted from the bottom; the top segment has pictures of its own).

    Each lit segment draws its base picture, then its glow picture at opacity 0.7. The owner
    supplies the four pictures (one LED cell, in the proportions of the margins) and a function
    that turns the bound meter record into a mask; without them nothing is drawn.
*/
class KXLEDBarGraph : public KXWidget
{
public:
    using MaskFunction = std::function<uint32_t (const QRAAuxEntryState*)>;

    KXLEDBarGraph();
    ~KXLEDBarGraph() override;

    void paint (juce::Graphics&) override;
    void setMeterSource (int slot, const QRAAuxEntryState* source) override;
    void updateFromParameter() override;

    void setImages (const juce::Image& segment, const juce::Image& segmentGlow, const juce::Image& top, const juce::Image& topGlow);
    void setMaskFunction (MaskFunction f) { mMaskFunction = std::move (f); }

    /** 1 to 32 segments. */
    void setSegmentCount (int count);
    int getSegmentCount() const { return mSegmentCount; }

    void setLitMask (uint32_t mask);
    uint32_t getLitMask() const { return mLitMask; }

    /** Fractions of the widget width kept above and below each LED, and the gap between LEDs
        as a fraction of the LED height. */
    void setMargins (float top, float bottom, float gap);

    /** Where segment i is drawn (lit or not), in local coordinates. */
    juce::Rectangle<float> getSegmentArea (int i) const;

    /** Number of times the scaled pictures were made (they follow the size and display scale). */
    int getPictureBuilds() const { return mPictureBuilds; }

private:
    void rebuildPictures (int width, int height);

    int mSegmentCount = 10;
    uint32_t mLitMask = 4095;
    juce::Image mSegment, mSegmentGlow, mTop, mTopGlow;
    float mTopMargin = 40.0f / 137.0f;
    float mBottomMargin = 38.0f / 137.0f;
    float mGapRatio = 0.125f;
    const QRAAuxEntryState* mSource = nullptr;
    juce::Image mScaledSegment, mScaledSegmentGlow, mScaledTop, mScaledTopGlow;
    int mCacheWidth = 0, mCacheHeight = 0;
    bool mCacheDirty = true;
    int mPictureBuilds = 0;
    MaskFunction mMaskFunction;
};
