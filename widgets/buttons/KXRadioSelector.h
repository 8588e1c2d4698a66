#pragma once

#include "widgets/buttons/KXPillToggleButton.h"

#include <memory>
#include <string>
#include <vector>

/**
    A row of pill buttons, one per value 0..max of a parameter, exactly one of them lit. The
    options are created by setParameterMax (set the names first); a click on an option sets the
    selector's parameter inside one gesture. Options share their borders; the outer corners of
    the row are round, the inner ones square.
*/
class KXRadioSelector : public KXWidget
{
public:
    /** Options beyond this many are not created (a bad maximum would otherwise allocate
        without bound). */
    static constexpr int kMaxOptions = 256;

    KXRadioSelector();

    void paint (juce::Graphics&) override {}
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    /** Slot 0: lights the option of the truncated value; with notify, sends it on. */
    void setParameterValueAt (int slot, double value, bool notify) override;
    double getParameterValue (int slot) override;

    /** Slot 0: the number of options becomes trunc(max + 1). */
    void setParameterMax (double value, int slot) override;
    void setItemNames (const std::vector<std::string>& names) override;
    void setItemTooltips (const std::vector<std::string>& tooltips) override;

    void setMargin (int margin);
    void setFlatStyle (bool flat);
    void setCycleOnReselect (bool cycle) { mCycleOnReselect = cycle; }
    void setOnColour (juce::Colour colour);

    /** Ignored for an index outside the options. */
    void setOptionOffColour (int index, juce::Colour colour);

    int getNumOptions() const { return (int) mOptions.size(); }
    KXPillToggleButton* getOption (int index) const;
    int getSelection() const { return mSelection; }

private:
    bool optionPressed (KXTrackedMultistateButtonWidget* option);

    std::vector<std::unique_ptr<KXPillToggleButton>> mOptions;
    int mMargin = 4;
    bool mFlatStyle = false;
    bool mCycleOnReselect = false;
    int mSelection = -1;
    std::vector<std::string> mNames, mHelpTexts;
    juce::Colour mOnColour { 0xffffffff };
    juce::Colour mOffColour { 0xffd3d3d3 };
};
