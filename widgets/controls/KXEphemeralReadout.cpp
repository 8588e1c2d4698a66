/*
 * Finds the bubble's place in the coordinates of the owner's parent, converts it to those of the
 * top-level component and shows itself there. After release() a timer lowers the opacity by the
 * time elapsed, then deletes the object.
 */
#include "widgets/controls/KXEphemeralReadout.h"

#include "widgets/base/KXWidget.h"

KXEphemeralReadout::KXEphemeralReadout (juce::Component* owner, const juce::String& text, int width, int height, int placement)
{
    const auto ob = owner->getBounds();
    int centreX = ob.getX() + ob.getWidth() / 2;
    if (auto* widget = dynamic_cast<KXWidget*> (owner))
        centreX = widget->getCentreX();

    // With the owner's top at 100 and a bubble 20 high, placement 0 gives 78, -5 gives 73 and 30
    // gives 132, counted from the owner's top.
    int y = 0;
    if (placement == 0)
        y = ob.getY() - height - 2;
    else if (placement == 1)
        y = ob.getBottom() + 2;
    else if (placement < 0)
        y = ob.getY() - height - 2 + placement;
    else
        y = ob.getY() + placement + 2;

    juce::Rectangle<int> r (centreX - width / 2, y, width, height);
    auto* top = owner->getTopLevelComponent();
    if (auto* parent = owner->getParentComponent())
        r = top->getLocalArea (parent, r);
    else
        r = r.translated (-ob.getX(), -ob.getY()); // the owner is the top level: its own coordinates
    r = r.constrainedWithin (top->getLocalBounds());

    setBounds (r);
    setName (text);
    top->addAndMakeVisible (this);
}

void KXEphemeralReadout::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xffcccccc));
    g.setColour (juce::Colour (0xff333333));
    g.drawRect (getLocalBounds(), 1);
    g.setColour (juce::Colours::black);
    g.drawFittedText (getName(), getLocalBounds().reduced (2), juce::Justification::centred, 1, 1.0f);
}

void KXEphemeralReadout::release()
{
    mOpacity = 1.0f;
    mReleaseTime = juce::Time::currentTimeMillis();
    startTimer (0);
}

void KXEphemeralReadout::timerCallback()
{
    // Opacity falls by 0.002 per millisecond: 0.5 after 250 ms, below zero once 500 ms have
    // passed, however irregularly the timer fires.
    const float alpha = 1.0f - (float) (juce::Time::currentTimeMillis() - mReleaseTime) * 0.002f;
    if (alpha >= 0.0f)
    {
        mOpacity = alpha;
        setAlpha (alpha);
        return;
    }
    stopTimer();
    // No member may be touched after this; the component's destructor takes it off its parent.
    delete this;
}
