#pragma once

#include "widgets/colour/KXColorSwatchInterface.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class KXColorPicker;

/** One kind of picker body: shows a colour, hands picked colours to its owner, and opens in a
    call-out box. */
class KXColorSelectorImplInterface
{
public:
    explicit KXColorSelectorImplInterface (KXColorPicker& owner) : mOwner (owner) {}
    virtual ~KXColorSelectorImplInterface() = default;

    /** Shows colour without handing it back to the owner. */
    virtual void setColour (juce::Colour colour) = 0;

    /** Hands a picked colour to the owner. */
    void notifyColour (juce::Colour colour);

    /** Tells the owner to drop its client. */
    void detachClient();

    /** Opens the body in a call-out box pointing at area (in parent's coordinates; parent null:
        the desktop). */
    virtual void show (juce::Rectangle<int> area, juce::Component* parent) = 0;
    virtual void hide() = 0;

    /** The open box, null when closed. */
    virtual juce::CallOutBox* getBox() const = 0;

protected:
    KXColorPicker& mOwner;
};

/**
    The one colour picker of the process, shared by every colour swatch: kinds 0 and 1 show the
    framework's colour selector, kind 2 the hue/brightness grid.

    It is made by the first click on a swatch and deleted at shutdown (juce::DeletedAtShutdown).
    At most one swatch is its client at a time. Message thread only.
*/
class KXColorPicker : private juce::DeletedAtShutdown
{
public:
    explicit KXColorPicker (int kind);
    ~KXColorPicker() override;

    /** The shared picker, or null before the first swatch click (or after shutdown). */
    static KXColorPicker* getShared();

    /** Makes the shared picker with kind, or gives the existing one that kind. */
    static KXColorPicker& getOrCreateShared (int kind);

    int getKind() const { return mKind; }

    /** 0 or 1: framework selector, 2: grid; the new body replaces the old one; any other value
        keeps the old body. */
    void setKind (int kind);

    void setColour (juce::Colour colour);
    juce::Colour getColour() const { return mColour; }

    /** The old client (when another) is told it was detached. */
    void setClient (KXColorSwatchInterface* client);
    KXColorSwatchInterface* getClient() const { return mClient; }
    void detachClient();

    /** A picked colour: stored and passed to the client. */
    void colourChanged (juce::Colour colour);

    /** Opens the body pointing at screenArea; with a parent the area is converted into it. */
    void show (juce::Rectangle<int> screenArea, juce::Component* parent);
    void hide();

    KXColorSelectorImplInterface* getImplementation() const { return mImplementation.get(); }

    /** How the bodies open their call-out box (the content stays theirs). The editor installs
        its themed box; without it a plain juce::CallOutBox is used. */
    using BoxLauncher = juce::CallOutBox* (*) (juce::Component& content, juce::Rectangle<int> area, juce::Component* parent);
    static void setBoxLauncher (BoxLauncher launcher);
    static juce::CallOutBox* launchBox (juce::Component& content, juce::Rectangle<int> area, juce::Component* parent);

private:
    int mKind = 3;
    std::unique_ptr<KXColorSelectorImplInterface> mImplementation;
    juce::Colour mColour;
    KXColorSwatchInterface* mClient = nullptr;

    JUCE_DECLARE_NON_COPYABLE (KXColorPicker)
};
