#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A soft drop shadow along one edge of the editor: a strip that fades from black at alpha 0.4
    to transparent, always on top and transparent to the mouse. */
class KXShadower : public juce::Component
{
public:
    /** edge 0: darkest at the left or top edge; any other value: at the right or bottom. */
    explicit KXShadower (int edge);

    void paint (juce::Graphics&) override;

    int mEdge;
};
