/*
 * Shows one plug-in UI at a time inside a viewport and passes periodic ticks and highlight
 * requests on to it. The UI is borrowed: it is swapped in and out of the viewport without being
 * deleted. Layout depends on the current UI's width, so it is worked out again on each resize and
 * on each change of UI.
 */
#include "shell/view/KXPlugInUIHolder.h"

#include "core/model/IKXPlugInUI.h"
#include "widgets/theme/KXTheme.h"

KXPlugInUIHolder::KXPlugInUIHolder()
{
    setOpaque (true);
    addAndMakeVisible (mViewport);
    setScrollBarsShown (true);
    setColour (juce::ScrollBar::thumbColourId, KXTheme::getInstance().getColour (7).withAlpha (0.3f));
    setBounds (0, 0, 100, 100);
}

KXPlugInUIHolder::~KXPlugInUIHolder()
{
    mViewport.setViewedComponent (nullptr, false);
}

void KXPlugInUIHolder::setPlugInUI (IKXPlugInUI* ui)
{
    if (ui == mUI)
        return;
    if (mUI != nullptr)
        mViewport.setViewedComponent (nullptr, false);
    mUI = ui;
    if (auto* component = dynamic_cast<juce::Component*> (ui))
    {
        // Needs mUI already set, since resized() reads the new UI's width from it.
        resized();
        mViewport.setViewedComponent (component, false);
    }
}

void KXPlugInUIHolder::setScrollBarsShown (bool shown)
{
    mViewport.setScrollBarsShown (shown, shown);
}

void KXPlugInUIHolder::tickPlugInUI()
{
    if (mUI != nullptr)
        mUI->idle();
}

void KXPlugInUIHolder::setControlHighlight (uint32_t fourCC, bool on, int colourCode)
{
    if (mUI != nullptr)
        mUI->setParameterHighlight (fourCC, on, colourCode);
}

juce::Colour KXPlugInUIHolder::getColour() const
{
    return KXTheme::getInstance().getColour (3);
}

void KXPlugInUIHolder::paint (juce::Graphics& g)
{
    g.fillAll (getColour());
    g.setColour (KXTheme::getInstance().getColour (7));
    if (mUI == nullptr)
        g.drawText ("No Plugin Selected", getLocalBounds(), juce::Justification::centred);
}

void KXPlugInUIHolder::resized()
{
    mViewport.setBounds (getLocalBounds());
    if (auto* component = dynamic_cast<juce::Component*> (mUI))
    {
        // A holder 500 wide with a UI 300 wide leaves 200 spare, so the viewport sits at x = 100.
        // With no spare width it keeps the full bounds set above.
        const int spare = getWidth() - component->getWidth();
        if (spare > 0)
            mViewport.setBounds (spare / 2, 0, component->getWidth(), getHeight());
    }
}
