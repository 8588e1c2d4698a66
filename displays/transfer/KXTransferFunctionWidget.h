#pragma once

#include "displays/common/KXDisplayClock.h"
#include "displays/transfer/KXTransferBand.h"
#include "displays/transfer/KXTransferFrame.h"
#include "widgets/base/KXWidget.h"
#include "widgets/images/KXImageCache.h"

#include <mutex>
#include <set>
#include <vector>

/**
    The equaliser display: a log-frequency, log-gain graph of N filter bands (at most 32), drawn
    as handles and as one combined response curve, and edited with the mouse, the wheel, a few
    held letter keys and two menus.

    The display owns no audio: every band setting is a parameter slot, and user edits go out
    through setParameterValue with notification inside parameter gestures. Band b uses slots
    5b .. 5b+4 (enable, gain dB, frequency Hz, width octaves, kind); six slots follow:
    n-6, n-5 unused, n-4 analyser trace flags, n-3 gain range index, n-2 hidden-band mask (only
    while bound), n-1 analog model (only while bound); n = 5N + 6.

    Config bit 31 selects kernel mode: each band is a 99-tap kernel band, and only band 0 is
    driven (slot 0 frequency, slot 1 width, slot 2 design value).

    Two switches are shared by every display of the process and kept in the global preferences:
    "AutoEnableBands" (a user change of a disabled band enables it) and "RequireModForBWWheel"
    (the wheel changes widths only with Alt or x held).

    Message thread only.
*/
class KXTransferFunctionWidget : public KXWidget,
                                 public juce::FileDragAndDropTarget,
                                 private juce::Timer
{
public:
    static constexpr int kMaxBands = 32;

    /** config: bits 0-7 band count, bit 31 kernel mode; bandColours: red, green, blue, alpha
        (0..255) per band, or null. */
    KXTransferFunctionWidget (int32_t config, const int32_t* bandColours);
    ~KXTransferFunctionWidget() override;

    //==============================================================================
    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    bool keyStateChanged (bool isKeyDown) override;
    void resized() override;

    void setSampleRate (float rate) override;
    void updatesFinished() override;
    void setParameterValueAt (int slot, double value, bool notify) override;
    void refreshParameter (int slot) override;
    void updateFromParameter() override {}
    void setParameterDefault (double value, int slot) override;
    void setParameterMin (double value, int slot) override;
    void setParameterMax (double value, int slot) override;
    double getParameterDefault (int slot) const override;
    double getParameterMin (int slot) const override;
    double getParameterMax (int slot) const override;
    double getCurrentValue (int slot) override;
    void setBufferedRendering (bool) override {}

    bool isInterestedInFileDrag (const juce::StringArray&) override { return true; }
    void filesDropped (const juce::StringArray&, int, int) override {}

    //==============================================================================
    void applyGainRange();
    void configureFrame();

    /** Mask bits: 1 gain, 2 frequency, 4 width. */
    void updateBandGeometry (int band, int mask);
    void setBandFrequency (int band, double frequency, bool userChange);
    void setBandWidth (int band, double width, bool userChange);
    void autoEnableBand (int band);

    /** The frequency (Hz) and linear gain a pixel stands for, limited to the display's ranges. */
    std::pair<double, double> pixelToBandValues (juce::Point<int> p) const;
    juce::Font getLabelFont() const;

    /** The combined response of every band, and one band's response, at a frequency in Hz
        (bands are designed first when they changed). */
    double combinedMagnitude (double frequencyHz);
    double bandMagnitude (int band, double frequencyHz);

    /** The curves as the display draws them (through target, on the display's frame). */
    void drawCombinedCurve (KXDrawingTarget& target);
    void drawBandCurve (KXDrawingTarget& target, int band);

    /** The wheel gestures' timer: ends them 300 ms after the last wheel step. Public so that tests
        can run it with their own clock. */
    void timerCallback() override;
    void setClock (KXDisplayClock::Source clock) { mClock = std::move (clock); }

    /** Held letter keys, read from the keyboard unless a test sets them. */
    using KeyProbe = std::function<bool (juce::juce_wchar)>;
    void setKeyProbe (KeyProbe probe) { mKeyProbe = std::move (probe); }

    /** The process-wide switches (the preferences hold them between runs). */
    static bool autoEnableBands();
    static bool requireModifierForWidthWheel();
    static void setAutoEnableBands (bool on);
    static void setRequireModifierForWidthWheel (bool on);

    //==============================================================================
    int getBandCount() const { return mBandCount; }
    bool isKernelMode() const { return mKernelMode; }
    const KXTransferBand& getBand (int b) const { return mBands[(size_t) b]; }
    uint32_t getSelectionMask() const { return mSelectionMask; }
    uint32_t getHiddenMask() const { return mHiddenMask; }
    int getRangeIndex() const { return mRangeIndex; }
    const KXTransferAxes& getAxes() const { return mAxes; }
    const KXPlotFrame& getFrame() const { return mFrame; }
    const juce::Rectangle<int>& getPlotArea() const { return mPlot; }
    const juce::Rectangle<int>& getLogoArea() const { return mLogo; }
    int getDragMode() const { return mDragMode; }
    bool isDragging() const { return mDragging; }
    bool isAnalyzerOn() const { return mAnalyzerOn; }
    bool isAnalogModel() const { return mAnalogModel; }
    bool isLiveReadoutOn() const { return mLiveReadout; }
    bool isAuditioning() const { return mAuditioning; }
    bool getTraceFlag (int bit) const;
    size_t getPendingWheelGestures() const { return mPendingGestures.size(); }
    bool areCurvesDirty() const { return mCurvesDirty; }

    /** The three lines of the live readout for a point of the widget. */
    juce::StringArray getReadoutLines (juce::Point<int> p);

private:
    int slotCount() const { return 5 * mBandCount + 6; }
    bool validSlot (int slot) const { return slot >= 0 && slot < slotCount(); }
    bool isSlotBound (int slot) const;
    bool isBandSelected (int b) const { return ((mSelectionMask >> b) & 1u) != 0; }
    bool isHidden (int b) const { return b < 32 && ((mHiddenMask >> b) & 1u) != 0; }
    void requestRefresh();
    void markCurvesDirty();
    void designDirtyBands();
    int widthSlot (int b) const { return mKernelMode ? 5 * b + 1 : 5 * b + 3; }
    void send (int slot, double value) { setParameterValue (value, slot, true); }

    // drawing
    void paintBackground (juce::Graphics&);
    void renderCurves (juce::Image& image, float scale);
    void drawBandHandle (juce::Graphics&, int b);
    void drawLiveReadout (juce::Graphics&);

    // editing
    bool held (juce::juce_wchar key) const;
    bool frequencyKey (const juce::ModifierKeys& m) const { return held ('z') || m.isCtrlDown(); }
    bool widthKey (const juce::ModifierKeys& m) const { return held ('x') || m.isAltDown(); }
    bool gainKey (const juce::ModifierKeys& m) const { return held ('v') || m.isShiftDown(); }
    bool specialKey() const { return held ('c'); }
    bool hitTestBand (const juce::MouseEvent&, int b);
    void beginDeferredGesture (int slot);
    void showOptionsMenu();
    void showAnalyzerMenu();
    void writeTraceFlags();

    int mBandCount = 0;
    bool mKernelMode = false;
    std::mutex mImageLock;
    float mHandleScale = 1.0f;
    juce::Rectangle<int> mPlot, mOuter, mLogo;
    uint32_t mSelectionMask = 0;
    bool mDragging = false;
    bool mLiveReadout = false;
    bool mMouseDownSeen = false;
    bool mMouseInside = false;
    juce::Point<int> mLastMouse;
    uint32_t mDirtyBands = 0;
    int mDragMode = 0;
    int mDragBand = 0;
    juce::Point<int> mDragOffset;
    std::vector<juce::Point<int>> mStartHandles;
    std::vector<double> mStartWidth, mCurrentWidth, mStartKind, mStartFrequency, mStartGain, mDragGainDb;
    juce::Point<int> mMouseDown;
    bool mVerticalOnly = false;
    bool mWidthDrag = false;
    bool mAnalogModel = false;
    bool mAnalogSlotBound = false, mMaskSlotBound = false;
    bool mReadoutSlotWide = false;
    KXDrawColour mCurveColour { 0.0, 0.9375, 0.0, 1.0 };
    KXPlotFrame mFrame;
    KXTransferAxes mAxes;
    std::vector<KXTransferBand> mBands;
    void (*mDesignFn) (KXTransferBand&, bool) = designTransferBand;
    double (*mMagnitudeFn) (double, const KXTransferMagnitudeContext&) = evaluateBandsMagnitude;
    std::vector<double> mValues, mMinimums, mMaximums, mDefaults;
    bool mCurvesDirty = true;
    juce::Image mCurveImage;
    uint32_t mHiddenMask = 0;
    juce::Image mLogoGlow, mLogoPlain;
    juce::Point<int> mRubberAnchor;
    juce::Rectangle<int> mRubber;
    bool mAnalyzerOn = false;
    bool mShowInstantaneous = true, mShowAverage = true, mShowLeft = true, mShowRight = false;
    int mRangeIndex = 4;
    juce::Colour mBackgroundColour { 0xFF000000 };
    juce::Colour mGridColour;
    bool mRefreshQueued = false;
    bool mAuditioning = false;
    bool mFillUnderCurves = true;
    KXImageCache::KXScaledImage mNumberGlyphs;
    std::set<int> mPendingGestures;
    double mLastWheelEdit = 0.0;
    KXDisplayClock::Source mClock;
    KeyProbe mKeyProbe;
};
