#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class KXPluginLogoView;

/**
    The About pane: the product's logos, name, framework version and links, a button that shows
    the plug-in bundle's folder, and the build date near the bottom, in a scrolling view.
*/
class KXPluginLogoView_About : public juce::Component
{
public:
    explicit KXPluginLogoView_About (KXPluginLogoView& logoView);
    ~KXPluginLogoView_About() override;

    juce::Viewport& getViewport() { return mViewport; }
    juce::Component& getContent() { return mContent; }

    /** The build date as the compiler gives it ("Mmm dd yyyy"). */
    static juce::String getBuildDate();

private:
    std::vector<std::unique_ptr<juce::Component>> mWidgets;
    juce::Viewport mViewport;
    juce::Component mContent;
};
