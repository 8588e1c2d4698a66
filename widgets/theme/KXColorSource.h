#pragma once

#include <juce_graphics/juce_graphics.h>

namespace juce { class Component; }

/**
    How a component tells its children its base colour and the three text colours that contrast
    with it. Implementers override getColour only.
*/
class KXColorSource
{
public:
    virtual ~KXColorSource() = default;

    /** The base colour. */
    virtual juce::Colour getColour() const = 0;

    /** The base colour contrasted by 1.0, 0.85 and 0.5. */
    virtual juce::Colour getContrastColour() const;
    virtual juce::Colour getContrastColourMedium() const;
    virtual juce::Colour getContrastColourFaint() const;

    /** The nearest ancestor of component (its parent first) that is a colour source; null when
        none is. */
    static const KXColorSource* findAncestorSource (const juce::Component& component);
};

/**
    A colour source without a colour of its own: the colour of the nearest ancestor component
    that is a colour source; transparent black when this object is not a component, has no
    parent, or no ancestor is one.
*/
class KXParentColorSource : public KXColorSource
{
public:
    juce::Colour getColour() const override;
};
