/*
 * Shows the labels of a meter scale through a renderer that is created on the first paint. A range
 * or size that arrives earlier is not lost: the index is kept in mRangeIndex, and the bounds are
 * read when the renderer is made.
 */
#include "displays/meters/KXMeterCalibrationWidget.h"

KXMeterCalibrationWidget::KXMeterCalibrationWidget (bool useWholeLength) : mUseWholeLength (useWholeLength)
{
    mNumParameterSlots = 1;
    setBufferedToImage (true);
}

KXMeterCalibrationWidget::~KXMeterCalibrationWidget() = default;

juce::Rectangle<int> KXMeterCalibrationWidget::insetBounds() const
{
    const auto b = getLocalBounds();
    // Widgets smaller than 2 pixels get an empty area, not a negative one.
    return { b.getX() + 1, b.getY() + 1, std::max (b.getWidth() - 2, 0), std::max (b.getHeight() - 2, 0) };
}

void KXMeterCalibrationWidget::setParameterValueAt (int slot, double value, bool notify)
{
    if (slot == 0)
    {
        mRangeIndex = KXMeterRanges::indexOf (value);
        // Before the first paint there is no renderer; paint() then applies the stored index.
        if (mRenderer != nullptr)
            mRenderer->setRange (KXMeterRanges::get (mRangeIndex));
        repaint();
    }
    KXWidget::setParameterValueAt (slot, value, notify);
}

void KXMeterCalibrationWidget::paint (juce::Graphics& g)
{
    if (mRenderer == nullptr)
    {
        mRenderer = std::make_unique<KXMeterScaleRenderer> (insetBounds(), mUseWholeLength);
        mRenderer->setScale (&KXMeterScales::getFrontPanelScale());
        mRenderer->setRange (KXMeterRanges::get (mRangeIndex));
        repaint();
    }
    // The colour is fetched anew on each paint, so the renderer holds no outdated one.
    mRenderer->setTextColour (getContrastColourMedium());
    mRenderer->paint (g, getDefaultFontStyle());
}

void KXMeterCalibrationWidget::resized()
{
    if (mRenderer != nullptr)
        mRenderer->setArea (insetBounds());
}
