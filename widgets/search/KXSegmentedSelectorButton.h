#pragma once

#include "widgets/base/KXGenericParameterTargetHolder.h"
#include "widgets/search/KXTextButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

/**
    A row of text buttons of which exactly one is selected (a radio group), the buttons
    overlapping by 2 pixels with their inner edges joined. A click on another segment selects it
    and calls the selection callback; selecting by program (setSelectedSegment) does not.
*/
class KXSegmentedSelectorButton : public juce::Component, public juce::Button::Listener, public KXGenericParameterTargetHolder
{
public:
    KXSegmentedSelectorButton();
    ~KXSegmentedSelectorButton() override;

    /** Adds a segment at the end (and lays the row out again when relayout is set); returns
        its index. */
    int addSegment (const juce::String& text, bool relayout);

    void setSelectionCallback (std::function<void (int)> callback) { mSelectionCallback = std::move (callback); }

    /** Selects a segment, the index clamped to the segments; nothing without segments. */
    void setSelectedSegment (int index);

    int getSelectedIndex() const { return mSelectedIndex; }
    int getNumSegments() const { return (int) mSegments.size(); }
    KXTextButton* getSegment (int index) const;

    void resized() override;
    void buttonClicked (juce::Button*) override;

private:
    int mSelectedIndex = 0;
    std::vector<std::unique_ptr<KXTextButton>> mSegments;
    std::function<void (int)> mSelectionCallback;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KXSegmentedSelectorButton)
};
