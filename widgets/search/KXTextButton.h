#pragma once

#include "widgets/base/KXGenericParameterTargetHolder.h"

#include <juce_gui_basics/juce_gui_basics.h>

class KXSegmentedSelectorButton;

/** One segment of a KXSegmentedSelectorButton: a text button that knows its selector. */
class KXTextButton : public juce::TextButton, public KXGenericParameterTargetHolder
{
public:
    KXTextButton (const juce::String& text, KXSegmentedSelectorButton* owner) : juce::TextButton (text), mOwner (owner) {}

    void mouseDown (const juce::MouseEvent& e) override { juce::TextButton::mouseDown (e); }

    KXSegmentedSelectorButton* getOwner() const { return mOwner; }

private:
    KXSegmentedSelectorButton* mOwner;
};
