#pragma once

#include "widgets/base/KXGenericParameterTargetHolder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    A text button that runs an action when clicked. A click also arms its MIDI-learn target (or
    disarms learning when it has none), like a touched control.
*/
class KXActionTextButton : public juce::TextButton, public KXGenericParameterTargetHolder
{
public:
    using juce::TextButton::TextButton;

    void setAction (std::function<void()> action) { mAction = std::move (action); }
    void setLearnTarget (KXGenericParameterTarget* target) { mLearnTarget = target; }

    /** The learn target alone, or nothing. */
    std::vector<KXGenericParameterTarget*> getGenericParameterTargets() const override;

protected:
    void clicked() override;

private:
    KXGenericParameterTarget* mLearnTarget = nullptr;
    std::function<void()> mAction;
};
