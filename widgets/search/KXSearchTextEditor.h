#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A search field: a text editor with a round clear button at its right end, shown while the
    field holds text. Escape or a click on the button empties the field with a change message,
    so the field's listeners see the filter cleared. Colours and font come from the
    look-and-feel.
*/
class KXSearchTextEditor : public juce::TextEditor, public juce::TextEditor::Listener
{
public:
    KXSearchTextEditor();
    ~KXSearchTextEditor() override;

    void resized() override;

    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override {}
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override {}

    /** The round button marked with an X. */
    class ClearButton : public juce::Component
    {
    public:
        explicit ClearButton (KXSearchTextEditor& editor) : mEditor (editor) {}
        void mouseDown (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

    private:
        KXSearchTextEditor& mEditor;
    };

    ClearButton& getClearButton() { return mClearButton; }

    /** Empties the field, telling its listeners. */
    void clear();

private:
    ClearButton mClearButton { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KXSearchTextEditor)
};
