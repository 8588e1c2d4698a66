#pragma once

#include "core/presets/library/KXProcessLauncher.h"
#include "widgets/base/KXWidget.h"

/**
    A line of text (the component name) that can carry a link: with one it is drawn underlined
    and a click opens it in the user's browser. Only a well-formed https:// link is ever handed
    to the desktop.
*/
class KXLabelWidget : public KXWidget
{
public:
    KXLabelWidget();

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    /** Repaints when the link changes; an empty text removes it. */
    void setLinkURL (const std::string& url);
    const std::string& getLinkURL() const { return mLink; }

    /** Test seam: how the link is started (xdg-open by default). */
    void setLinkLauncher (KXProcessLauncher launcher) { mLauncher = std::move (launcher); }

    /** The font paint uses: the default style at the component's height, underlined with a link. */
    juce::Font getLabelFont() const;

private:
    std::string mLink;
    KXProcessLauncher mLauncher;
};
