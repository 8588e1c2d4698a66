/*
 * Joins the swatch being edited, the client, to a replaceable picker body. A colour set on the
 * picker goes down to the body; a colour picked there comes back through notifyColour to
 * colourChanged, which stores it before it calls the client, so the client can read it from the
 * picker. Opening and closing are left to the body, which gets its box from launchBox.
 */
#include "widgets/colour/KXColorPicker.h"

#include "widgets/colour/KXColorSelectors.h"

namespace
{
KXColorPicker* sharedPicker = nullptr;
KXColorPicker::BoxLauncher boxLauncher = nullptr;

/** Owns a plain box for the modal manager, which deletes it when the box's modal state ends,
    also when the box's parent died first (the manager itself then deletes no component). */
struct PlainBoxCallback : juce::ModalComponentManager::Callback
{
    std::unique_ptr<juce::CallOutBox> box;
    void modalStateFinished (int) override {}
};

juce::CallOutBox* launchPlainBox (juce::Component& content, juce::Rectangle<int> area, juce::Component* parent)
{
    auto* callback = new PlainBoxCallback();
    callback->box = std::make_unique<juce::CallOutBox> (content, area, parent);
    auto* box = callback->box.get();
    box->setAlwaysOnTop (true);
    // The last argument stops the manager from deleting the box itself; with true it would have
    // two owners, as the callback's unique_ptr already holds it.
    box->enterModalState (true, callback, false);
    return box;
}
} // namespace

void KXColorSelectorImplInterface::notifyColour (juce::Colour colour) { mOwner.colourChanged (colour); }
void KXColorSelectorImplInterface::detachClient() { mOwner.detachClient(); }

KXColorPicker::KXColorPicker (int kind)
{
    setKind (kind);
}

KXColorPicker::~KXColorPicker()
{
    // The body's destructor closes its box, so let it go while the rest of the picker is still
    // intact.
    mImplementation.reset();
    if (sharedPicker == this)
        sharedPicker = nullptr;
}

KXColorPicker* KXColorPicker::getShared() { return sharedPicker; }

KXColorPicker& KXColorPicker::getOrCreateShared (int kind)
{
    if (sharedPicker == nullptr)
        sharedPicker = new KXColorPicker (kind);
    else if (sharedPicker->getKind() != kind)
        sharedPicker->setKind (kind);
    return *sharedPicker;
}

void KXColorPicker::setKind (int kind)
{
    // mKind starts at 3, so the constructor's call with 0, 1 or 2 gets past this test and builds a
    // body.
    if (kind == mKind)
        return;
    mKind = kind;
    if (kind == 0 || kind == 1)
        mImplementation = std::make_unique<KXColorSelectorJUCE> (*this);
    else if (kind == 2)
        mImplementation = std::make_unique<KXColorSelectorSwatch> (*this);
}

void KXColorPicker::setColour (juce::Colour colour)
{
    // The framework selector reports the colour back before this returns, which calls a client
    // that is still attached. The grid stays silent, so mColour keeps the exact colour, not that
    // of the nearest cell.
    mColour = colour;
    if (mImplementation != nullptr)
        mImplementation->setColour (colour);
}

void KXColorPicker::setClient (KXColorSwatchInterface* client)
{
    if (client == mClient)
        return;
    // The new client is in place before the old one is told, so a getClient() call from
    // pickerDetached already sees the change.
    if (auto* old = std::exchange (mClient, client))
        old->pickerDetached();
}

void KXColorPicker::detachClient()
{
    if (auto* old = std::exchange (mClient, nullptr))
        old->pickerDetached();
}

void KXColorPicker::colourChanged (juce::Colour colour)
{
    mColour = colour;
    if (mClient != nullptr)
        mClient->pickerColourChanged();
}

void KXColorPicker::show (juce::Rectangle<int> screenArea, juce::Component* parent)
{
    // A null source makes getLocalArea read the rectangle as screen coordinates.
    if (parent != nullptr)
        screenArea = parent->getLocalArea (nullptr, screenArea);
    if (mImplementation != nullptr)
        mImplementation->show (screenArea, parent);
}

void KXColorPicker::hide()
{
    if (mImplementation != nullptr)
        mImplementation->hide();
}

void KXColorPicker::setBoxLauncher (BoxLauncher launcher) { boxLauncher = launcher; }

juce::CallOutBox* KXColorPicker::launchBox (juce::Component& content, juce::Rectangle<int> area, juce::Component* parent)
{
    return (boxLauncher != nullptr ? boxLauncher : launchPlainBox) (content, area, parent);
}
