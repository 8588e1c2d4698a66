#pragma once

#include "shell/view/KXPlugInUI.h"
#include "widgets/controls/KXKnobStripWidget.h"

#include <map>

class KXWidget;

/**
    The editor of a plug-in type that has no panel of its own: one control per parameter, built
    from the parameter set alone, centred in rows of up to eight (or the instance's
    getGenericUIColumns). Continuous parameters get a ring knob, stepped parameters with the
    range 0..1 an on/off button and other stepped ones a flat menu of their value texts; Master
    Bypass and AB Blend are left out (the header bar has them).

    The controls report to the UI (setParameterFromUI), which sets the instance; values from
    the instance move every control the user is not holding. No magnification: the UI keeps
    its size. Message thread only.
*/
class KXPlugInGenericUI : public KXPlugInUI
{
public:
    KXPlugInGenericUI (IQRAPlugIn* plugIn, IQRAPlugInEnvironment* environment);

    /** Leaves the layout edit mode and deletes every control. */
    ~KXPlugInGenericUI() override;

    /** The knob styles: [0] for linear parameters, [1] for the others. */
    static const KXKnobStripStyle kKnobStyles[2];

    /** Layout: pitch 69 x 82, first row at y 45, rows at least 250 wide. */
    static constexpr int kColumnPitch = 69;
    static constexpr int kRowPitch = 82;
    static constexpr int kDefaultColumns = 8;

    //==============================================================================
    bool buildUI() override;
    KXRect getUIBounds() override;
    void setParameterController (IKXParameterController* controller) override;
    void setSampleRate (const double& sampleRate) override;
    void parameterChanged (int index, double value) override;
    void parametersChanged (int count, const int* indices, const double* values) override;
    void dumpLayout() override;
    int setParameterHighlight (uint32_t id, bool on, int colourCode) override;

    //==============================================================================
    /** The control builders: a control for parameter index centred at centre. */
    KXWidget* addKnob (int index, juce::Point<int> centre);
    KXWidget* addMenu (int index, juce::Point<int> centre);
    KXWidget* addToggle (int index, juce::Point<int> centre);

    /** The layout table dumpLayout prints. */
    std::string getLayoutDump();

    juce::Rectangle<int> getContentBounds() const { return mContent; }
    const std::multimap<int, KXWidget*>& getWidgets() const { return mWidgets; }

private:
    /** Name, value, target, id, bounds and property of a new control, which the UI then owns. */
    KXWidget* addControl (KXWidget* w, int index, juce::Point<int> centre);

    juce::Rectangle<int> mContent;
    std::multimap<int, KXWidget*> mWidgets;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KXPlugInGenericUI)
};

/** Installs the generic editor as the environments' editor for types without a panel of their
    own. The libraries call it once at start; calling it again changes nothing. */
void registerGenericPlugInUI();
