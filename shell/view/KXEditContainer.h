#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class KXDumpableLayout;

/**
    The first base of every plug-in UI: the component that hosts the layout edit mode, in which
    a developer arranges the editor's controls. This is its foundation: the container knows
    the layout it prints and whether the mode is on; the overlays, lasso, commands and key
    alignment build on it.
*/
class KXEditContainer : public juce::Component
{
public:
    /** layout is what the layout dump prints (not owned). */
    explicit KXEditContainer (KXDumpableLayout* layout);
    ~KXEditContainer() override;

    bool isEditMode() const { return mEditMode; }
    KXDumpableLayout* getLayout() const { return mLayout; }

private:
    bool mEditMode = false;
    KXDumpableLayout* mLayout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KXEditContainer)
};
