#pragma once

#include "widgets/colour/KXColorPicker.h"
#include "widgets/colour/KXHSVSwatchSelector.h"

#include <juce_gui_extra/juce_gui_extra.h>

/** A picker body's box handling, shared by both kinds: opens content in a call-out box and
    forgets the box when it is deleted. */
class KXColorSelectorBoxOwner : public KXColorSelectorImplInterface, public juce::ChangeListener, public juce::ComponentListener
{
public:
    KXColorSelectorBoxOwner (KXColorPicker& owner, juce::Component& content);
    ~KXColorSelectorBoxOwner() override;

    void show (juce::Rectangle<int> area, juce::Component* parent) override;
    void hide() override;
    juce::CallOutBox* getBox() const override { return mBox; }

    void componentBeingDeleted (juce::Component&) override;

private:
    juce::Component& mContent;
    juce::CallOutBox* mBox = nullptr;
};

/** Kinds 0 and 1: the framework's colour selector (alpha, colour at top, sliders, colour field). */
class KXColorSelectorJUCE : public KXColorSelectorBoxOwner
{
public:
    explicit KXColorSelectorJUCE (KXColorPicker& owner);
    ~KXColorSelectorJUCE() override;

    void setColour (juce::Colour colour) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    juce::ColourSelector& getSelector() { return mSelector; }

private:
    juce::ColourSelector mSelector;
};

/** Kind 2: the hue/brightness grid. */
class KXColorSelectorSwatch : public KXColorSelectorBoxOwner
{
public:
    explicit KXColorSelectorSwatch (KXColorPicker& owner);
    ~KXColorSelectorSwatch() override;

    void setColour (juce::Colour colour) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    KXHSVSwatchSelector& getGrid() { return mGrid; }

private:
    KXHSVSwatchSelector mGrid;
};
