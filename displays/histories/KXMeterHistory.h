#pragma once

#include "displays/common/KXDisplayClock.h"
#include "core/menu/KXNativePopupMenu.h"
#include "displays/histories/KXHistorySamples.h"
#include "widgets/base/KXWidget.h"

#include <functional>

/**
    A scrolling level curve in dB over the last few seconds of a plug-in meter record, newest
    sample at the right edge. Any click opens a menu of the display range and two detector
    options.

    Slots: 0 output gain (dB), 1 offset suppressed, 2 range (1..5: +-3, 6, 12, 24, 36 dB),
    3 include output gain, 4 auto sensitivity. While 3 is set and 1 clear, the output gain is
    added to every new sample.

    Samples are stamped with the display clock when taken, so the scroll speed does not depend
    on how often the panel refreshes.
*/
class KXMeterHistory : public KXWidget
{
public:
    explicit KXMeterHistory (double historyLength);
    ~KXMeterHistory() override;

    void setOpaqueBackground (bool opaque);
    bool hasOpaqueBackground() const { return mOpaqueBackground; }

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void setParameterValueAt (int slot, double value, bool notify) override;
    void setMeterSource (int slot, const QRAAuxEntryState* source) override;
    void updateFromParameter() override;
    void setBufferedRendering (bool) override {}

    /** Installs the handler of "Save Settings as default" (the item is disabled without one). */
    void setSaveDefaultsHandler (std::function<void (KXWidget*, void*)> handler, void* context);

    void setClock (KXDisplayClock::Source clock) { mClock = std::move (clock); }

    struct Sample
    {
        double time, db;
    };
    const KXHistorySamples<Sample>& getSamples() const { return mSamples; }
    double getRangeScale() const { return mRangeScale; }
    int getRangeIndex() const { return mRangeIndex; }
    bool includesOutputGain() const { return mIncludeOutputGain; }
    bool isAutoSensitivity() const { return mAutoSensitivity; }

private:
    /** False when the widget went away while the menu was open. */
    bool showMenu();

    const QRAAuxEntryState* mSource = nullptr;
    bool mIncludeOutputGain = false;
    bool mAutoSensitivity = true;
    bool mOffsetSuppressed = false;
    double mOutputGain = 1.0;
    double mRangeScale = 1.0 / 24.0;
    int mRangeIndex = 4;
    double mHistoryLength;
    double mNow = 0.0;
    bool mOpaqueBackground = false;
    void* mSaveContext = nullptr;
    std::function<void (KXWidget*, void*)> mSaveDefaults;
    KXHistorySamples<Sample> mSamples;
    KXDisplayClock::Source mClock;
};
