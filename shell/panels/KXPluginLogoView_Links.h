#pragma once

#include "widgets/decor/KXLabelWidget.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class KXPluginLogoView;

/** One line of a links pane: its text and the address it opens. */
struct KXLogoViewLinkItem
{
    juce::String text;
    juce::URL target;
};

/** A pane of link lines, 22 pixels high with 8 between, across the pane's width. */
class KXPluginLogoView_Links : public juce::Component
{
public:
    KXPluginLogoView_Links (KXPluginLogoView& logoView, const std::vector<KXLogoViewLinkItem>& items);

    void resized() override;

    const std::vector<std::unique_ptr<KXLabelWidget>>& getLabels() const { return mWidgets; }

protected:
    KXPluginLogoView& mLogoView;

private:
    std::vector<std::unique_ptr<KXLabelWidget>> mWidgets;
};

/** The download offer: the installer of the new version and its release notes. */
class KXPluginLogoView_Update : public KXPluginLogoView_Links
{
public:
    explicit KXPluginLogoView_Update (KXPluginLogoView& logoView);
};
