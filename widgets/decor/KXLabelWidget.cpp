/*
 * Draws the component name as one line of text. The stored link decides both the underline and
 * whether a click does anything, so setting it repaints.
 */
#include "widgets/decor/KXLabelWidget.h"

#include "core/support/KXOpenLink.h"

KXLabelWidget::KXLabelWidget() : mLauncher (launchDetachedProcess) {}

void KXLabelWidget::setLinkURL (const std::string& url)
{
    // juce::URL of the text, compared as text: the same link twice does not repaint.
    const std::string link = juce::URL (juce::String (url)).toString (true).toStdString();
    if (link == mLink)
        return;
    mLink = link;
    repaint();
}

void KXLabelWidget::mouseDown (const juce::MouseEvent&)
{
    // Without a link the click is ignored.
    if (! mLink.empty())
        openLinkInBrowser (mLink, mLauncher);
}

juce::Font KXLabelWidget::getLabelFont() const
{
    // The font height follows the component height, so resizing the label scales its text.
    juce::Font font ((float) getHeight(), getDefaultFontStyle());
    font.setUnderline (! mLink.empty());
    return font;
}

void KXLabelWidget::paint (juce::Graphics& g)
{
    g.setColour (getTextColour());
    g.setFont (getLabelFont());
    g.drawText (getName(), 0, 0, getWidth(), getHeight(), getTextJustification(), false);
}
