/*
 * Keeps a clear button inside a text editor in step with its text. The editor is its own listener:
 * Escape and the button both call clear(), whose change message returns through
 * textEditorTextChanged and hides the button.
 */
#include "widgets/search/KXSearchTextEditor.h"

KXSearchTextEditor::KXSearchTextEditor() : juce::TextEditor (juce::String(), 0)
{
    addChildComponent (mClearButton);
    addListener (this);
}

KXSearchTextEditor::~KXSearchTextEditor()
{
    removeListener (this);
}

void KXSearchTextEditor::resized()
{
    juce::TextEditor::resized();
    const auto inner = getLocalBounds().reduced (4);
    const int side = juce::jmin (inner.getWidth(), inner.getHeight());
    // A 200 x 28 field leaves an inner area of 192 x 20 at (4, 4), so the button is 20 pixels
    // square at x = 176.
    mClearButton.setBounds (inner.getRight() - side, inner.getY(), side, side);
}

void KXSearchTextEditor::textEditorTextChanged (juce::TextEditor&)
{
    mClearButton.setVisible (getText().isNotEmpty());
}

void KXSearchTextEditor::textEditorEscapeKeyPressed (juce::TextEditor&) { clear(); }

void KXSearchTextEditor::clear() { setText (juce::String(), true); }

void KXSearchTextEditor::ClearButton::mouseDown (const juce::MouseEvent&) { mEditor.clear(); }

void KXSearchTextEditor::ClearButton::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (juce::Colour (0xffcccccc));
    g.fillRoundedRectangle (bounds, bounds.getWidth() / 2.0f);
    g.setColour (juce::Colours::white);
    const auto x = bounds.reduced (4.0f);
    g.drawLine (x.getX(), x.getY(), x.getRight(), x.getBottom(), 2.0f);
    g.drawLine (x.getRight(), x.getY(), x.getX(), x.getBottom(), 2.0f);
}
