#pragma once

#include "widgets/menus/KXPopupMenuWidget.h"

#include <functional>

/** What the header shows in its pane selector: an optional painter that draws the whole
    button, the panes to choose from, and whether their cells run top to bottom. */
struct KXPaneRecord
{
    std::function<void (juce::Component&, juce::Graphics&)> painter;
    std::vector<KXMenuItem> items;
    bool vertical = false;
};

/**
    The header's selector of a plug-in UI's panes: a row (or column) of cells filled up to the
    selected one, or whatever the pane record's painter draws.
*/
class KXPaneSelectorButton : public KXPopupMenuWidget
{
public:
    KXPaneSelectorButton();
    void paint (juce::Graphics&) override;

    /** Takes the record's painter, panes and direction; null clears them (the number of
        states stays). */
    void setPane (const KXPaneRecord* record);

    bool isVertical() const { return mVertical; }
    bool hasPainter() const { return static_cast<bool> (mPainter); }

private:
    std::function<void (juce::Component&, juce::Graphics&)> mPainter;
    bool mVertical = false;
};
