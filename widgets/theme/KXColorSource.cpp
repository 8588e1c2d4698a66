/*
 * Derives contrast colours from getColour and lets a source borrow its colour from further up the
 * component tree. If the nearest source borrows too, the search continues from there.
 */
#include "widgets/theme/KXColorSource.h"

#include <juce_gui_basics/juce_gui_basics.h>

juce::Colour KXColorSource::getContrastColour() const { return getColour().contrasting (1.0f); }
juce::Colour KXColorSource::getContrastColourMedium() const { return getColour().contrasting (0.85f); }
juce::Colour KXColorSource::getContrastColourFaint() const { return getColour().contrasting (0.5f); }

const KXColorSource* KXColorSource::findAncestorSource (const juce::Component& component)
{
    for (auto* c = component.getParentComponent(); c != nullptr; c = c->getParentComponent())
        if (const auto* source = dynamic_cast<const KXColorSource*> (c))
            return source;
    return nullptr;
}

juce::Colour KXParentColorSource::getColour() const
{
    // KXColorSource is not a component itself, so this cast succeeds only for objects whose class
    // also derives from juce::Component.
    if (const auto* self = dynamic_cast<const juce::Component*> (this))
        if (const auto* source = findAncestorSource (*self))
            return source->getColour();
    return {};
}
