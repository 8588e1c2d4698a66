#pragma once

#include "widgets/theme/KXColorSource.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class KXPopupCommandMenu;

/** One line of a command menu; the name "-" makes a separator. */
struct KXPopupCommand
{
    using Predicate = std::function<bool (KXPopupCommandMenu*, KXPopupCommand*, int commandId)>;
    using Text = std::function<juce::String (KXPopupCommandMenu*, KXPopupCommand*, int commandId)>;

    /** Run by the application command manager when perform is missing or declines. */
    uint32_t commandId = 0;
    juce::String name;
    juce::String helpText;

    /** Runs the command; true = handled. */
    Predicate perform;
    Predicate isTicked;
    Predicate isEnabled;
    Text getName;
    Text getHelpText;
};

/**
    A small button with a three-bar icon that pops up a menu of commands (item ids are the
    positions + 1, separators counted) and runs the chosen one.
*/
class KXPopupCommandMenu : public juce::Component, public juce::SettableTooltipClient, public KXColorSource
{
public:
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    /** The nearest colour-source ancestor's colour; transparent black without one. */
    juce::Colour getColour() const override;

    void setCommands (const std::vector<KXPopupCommand>& commands);
    const std::vector<KXPopupCommand>& getCommands() const { return mCommands; }
    void setIconHidden (bool hidden) { mIconHidden = hidden; }

    /** Runs the command of a menu result (position + 1); 0 and ids outside the list do
        nothing. */
    void runCommand (int result);

private:
    std::vector<KXPopupCommand> mCommands;
    bool mIconHidden = false;
};

/**
    The current preset's name (its component name) on a faint rounded body, in italics while the
    settings differ from the preset. A click runs the owner's handler.
*/
class KXCurrentPresetReadout : public juce::Component, public juce::SettableTooltipClient, public KXParentColorSource
{
public:
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    void setModified (bool modified);
    bool isModified() const { return mModified; }
    void setMouseDownHandler (std::function<void (const juce::MouseEvent&)> handler) { mMouseDownHandler = std::move (handler); }

private:
    bool mModified = false;
    std::function<void (const juce::MouseEvent&)> mMouseDownHandler;
};
