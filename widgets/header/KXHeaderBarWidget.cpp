/*
 * Supplies the bar background, caption font and caption drawing used by this header bar and by the
 * header buttons. The static helpers take the widget to draw for, so classes that do not derive
 * from this one can call them.
 */
#include "widgets/header/KXHeaderBarWidget.h"

void KXHeaderBarWidget::drawBarBackground (KXWidget& widget, juce::Graphics& g, juce::Colour c, bool pressed)
{
    drawShadedPanel (g, widget.getLocalBounds(), c, pressed, false, c.withMultipliedBrightness (0.85f));
}

juce::Font KXHeaderBarWidget::getCaptionFont (int height, bool italic)
{
    // The font scales with the bar: height 20 gives 15, height 22 gives 16.5.
    return juce::Font ((float) height / 20.0f * 15.0f, italic ? juce::Font::italic : juce::Font::plain);
}

void KXHeaderBarWidget::drawButtonCaption (KXWidget& widget, juce::Graphics& g, const juce::String& text, bool lit, bool italic)
{
    const int w = widget.getWidth(), h = widget.getHeight();
    g.setFont (getCaptionFont (h, italic));
    // Disabled wins over lit.
    g.setColour (! widget.isEnabled() ? juce::Colours::black.withAlpha (0.3f) : (lit ? juce::Colours::white : juce::Colours::black));
    g.drawFittedText (text, 4, 0, w - 8, h, juce::Justification::centred, 1, 1.0f);
}

void KXHeaderBarWidget::drawBarCaption (juce::Graphics& g, const juce::String& text, bool lit, bool italic)
{
    const auto font = getCaptionFont (getHeight(), italic);
    g.setFont (font);
    g.setColour (lit ? juce::Colours::white : juce::Colours::black);
    // Measured on the whole text, so it can exceed the room the caption is cut to.
    mTextWidth = font.getStringWidthFloat (text);
    g.drawText (text, 4, 0, getWidth() - 8, getHeight(), juce::Justification::centred, true);
}

void KXHeaderBarWidget::paint (juce::Graphics& g)
{
    drawBarBackground (*this, g, getBarColour(), false);
    drawBarCaption (g, getName(), false, false);
}
