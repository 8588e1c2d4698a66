#include "widgets/colour/KXColorSelectors.h"

KXColorSelectorBoxOwner::KXColorSelectorBoxOwner (KXColorPicker& owner, juce::Component& content)
    : KXColorSelectorImplInterface (owner), mContent (content)
{
}

KXColorSelectorBoxOwner::~KXColorSelectorBoxOwner() { hide(); }

void KXColorSelectorBoxOwner::show (juce::Rectangle<int> area, juce::Component* parent)
{
    hide();
    mBox = KXColorPicker::launchBox (mContent, area, parent);
    if (mBox != nullptr)
        mBox->addComponentListener (this);
}

void KXColorSelectorBoxOwner::hide()
{
    if (auto* box = std::exchange (mBox, nullptr))
    {
        box->removeComponentListener (this);
        // The box is deleted later by its modal callback: take the content out now, as it may
        // die first.
        box->removeChildComponent (&mContent);
        box->dismiss();
    }
}

void KXColorSelectorBoxOwner::componentBeingDeleted (juce::Component& component)
{
    if (&component == mBox)
        mBox = nullptr;
}

//==============================================================================
KXColorSelectorJUCE::KXColorSelectorJUCE (KXColorPicker& owner)
    // JUCE 7 numbers these flags differently from earlier versions: name them.
    : KXColorSelectorBoxOwner (owner, mSelector),
      mSelector (juce::ColourSelector::showAlphaChannel | juce::ColourSelector::showColourAtTop | juce::ColourSelector::showSliders
                     | juce::ColourSelector::showColourspace,
                 4, 7)
{
    mSelector.setSize (300, 300);
    mSelector.addChangeListener (this);
}

KXColorSelectorJUCE::~KXColorSelectorJUCE()
{
    hide();
    mSelector.removeChangeListener (this);
}

void KXColorSelectorJUCE::setColour (juce::Colour colour)
{
    // The selector's own notification would run through its sliders, which report the colour
    // half updated (red already new, the rest still old): set it quietly and report it here.
    mSelector.setCurrentColour (colour, juce::dontSendNotification);
    notifyColour (mSelector.getCurrentColour());
}

void KXColorSelectorJUCE::changeListenerCallback (juce::ChangeBroadcaster*) { notifyColour (mSelector.getCurrentColour()); }

//==============================================================================
KXColorSelectorSwatch::KXColorSelectorSwatch (KXColorPicker& owner) : KXColorSelectorBoxOwner (owner, mGrid)
{
    mGrid.setSize (192, 160);
    mGrid.addChangeListener (this);
}

KXColorSelectorSwatch::~KXColorSelectorSwatch()
{
    hide();
    mGrid.removeChangeListener (this);
}

void KXColorSelectorSwatch::setColour (juce::Colour colour)
{
    const auto cell = mGrid.findCell (colour);
    mGrid.setSelectedCell (cell.x, cell.y);
}

void KXColorSelectorSwatch::changeListenerCallback (juce::ChangeBroadcaster*) { notifyColour (mGrid.getSelectedColour()); }
