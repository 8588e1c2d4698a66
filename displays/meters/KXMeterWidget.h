#pragma once

#include "core/menu/KXNativePopupMenu.h"
#include "displays/meters/KXMeterLevels.h"
#include "displays/meters/KXMeterRenderer.h"
#include "widgets/base/KXWidget.h"

#include <functional>
#include <memory>

/**
    One meter of the plug-in instance as a bar meter (level and peak bars, held peaks, clip
    glow, over region), refreshed from a plug-in meter record on the panel's idle tick.

    Slot 0, when bound, makes the meter a threshold control: a thumb hangs over the meter at the
    parameter's value (dB, -60 to 0) and follows drags and the mouse wheel. Slot 1, when bound,
    holds the display range (0 to 4, see KXMeterRanges), chosen from a menu on a right click.
    A click elsewhere clears the held peaks and the over region.

    Whether the meter has a thumb is decided when its bounds change after slot 0 was bound.
*/
class KXMeterWidget : public KXWidget, private juce::Timer
{
public:
    /** levels: the record drawn (not owned), or null to keep one of its own. */
    KXMeterWidget (KXMeterLevels* levels, bool suppressOverRegion);
    ~KXMeterWidget() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void setParameterValueAt (int slot, double value, bool notify) override;
    void setMeterSource (int slot, const QRAAuxEntryState* source) override;
    void updateFromParameter() override;
    void setWidgetBounds (int x, int y, int w, int h) override;
    void resetState() override;

    /** The meter is never buffered. */
    void setBufferedRendering (bool) override {}

    /** Inverted style (orange meters of gain reduction): the bar grows from the far end, no
        glow, no markers, no overs counted. With recolour every zone takes colour. */
    void setMeterStyle (bool on, bool recolour, juce::Colour colour);

    void setClickHandler (std::function<void()> handler) { mClickHandler = std::move (handler); }
    void setAltClickHandler (std::function<void()> handler) { mAltClickHandler = std::move (handler); }
    void setDrawBevel (bool draw) { mDrawBevel = draw; }
    void setFlush (bool flush) { mFlush = flush; }


    KXMeterRenderer* getRenderer() const { return mRenderer.get(); }
    KXMeterLevels& getLevels() { return *mLevels; }
    bool hasThumb() const { return mHasThumb; }
    juce::Rectangle<int> getThumbBounds() const { return { mThumbX, mThumbY, mThumbW, mThumbH }; }
    int getRangeIndex() const { return mRangeIndex; }
    double getThresholdDb() const { return mThresholdDb; }

    /** Ends a wheel gesture (what the timer does 300 ms after the last wheel step). */
    void timerCallback() override;

    /** The thumb picture (86 x 160, transparent). */
    static const juce::Image& getThumbPicture();

    static constexpr int kWheelGestureMs = 300;

private:
    void createRenderer();
    void applyRange();
    void showRangeMenu();
    void clearHoldsAndLevels();
    void placeThumb();

    juce::Image mThumbImage;
    std::unique_ptr<KXMeterRenderer> mRenderer;
    std::unique_ptr<KXMeterLevels> mOwnedLevels;
    KXMeterLevels* mLevels = nullptr;
    const QRAAuxEntryState* mSource = nullptr;
    bool mInvertedStyle = false;
    bool mSuppressOverRegion = false;
    bool mHasThumb = false;
    bool mDragging = false;
    int mThumbTop = 0, mThumbOverhang = 0, mThumbHalfWidth = 0;
    double mThumbCentre = 0.0;
    int mThumbX = 0, mThumbY = 0, mThumbW = 0, mThumbH = 0;
    int mLastX = -1, mLastY = -1, mLastW = -1, mLastH = -1;
    float mThresholdPower = 1.0f;
    double mThresholdDb = 0.0;
    double mLowZoneDb = -60.0, mMidZoneDb = -36.0, mHighZoneDb = -0.2;
    int mRangeIndex = 0;
    bool mDrawBevel = true;
    bool mFlush = false;
    std::function<void()> mClickHandler, mAltClickHandler;
};
