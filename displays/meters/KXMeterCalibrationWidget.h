#pragma once

#include "displays/meters/KXMeterScaleRenderer.h"
#include "widgets/base/KXWidget.h"

#include <memory>

/**
    The dB labels of a meter scale ("QRA Front Panel": 0 to 54 dB below full scale), drawn beside
    or under a KXMeterWidget of the same orientation and range. Its one slot holds the same range
    index (0 to 4) as the meter's slot 1, so both follow one range parameter.
*/
class KXMeterCalibrationWidget : public KXWidget
{
public:
    /** useWholeLength: handed to the scale renderer (the widget factory passes false). */
    explicit KXMeterCalibrationWidget (bool useWholeLength);
    ~KXMeterCalibrationWidget() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void setParameterValueAt (int slot, double value, bool notify) override;

    KXMeterScaleRenderer* getRenderer() const { return mRenderer.get(); }
    int getRangeIndex() const { return mRangeIndex; }

private:
    juce::Rectangle<int> insetBounds() const;

    std::unique_ptr<KXMeterScaleRenderer> mRenderer;
    int mRangeIndex = 0;
    bool mUseWholeLength = false;
};
