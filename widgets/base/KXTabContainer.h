#pragma once

#include "core/support/KXFocusOrder.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A container whose widgets pass the text entry between each other with Tab. The focus walk
    recognises it by its type and does not descend into a nested one. */
class KXTabContainer : public juce::Component,
                       public IKXFocusContainer
{
public:
    KXTabContainer() = default;
    ~KXTabContainer() override;
};
