#pragma once

#include "core/messaging/KXNotificationCenter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

/** The common base of every control and display of the editor.

    A juce::Component with a tooltip that can take a value as typed text and belongs to a focus
    group for the Tab walk between text entries. The parameter binding, painting helpers and the
    in-place text box build on this class.
*/
class KXWidget : public juce::Component,
                 public juce::SettableTooltipClient
{
public:
    KXWidget();
    ~KXWidget() override;

    /** Whether typing a value is allowed for this widget (default true). */
    void setTextEntryAllowed (bool allowed) { mTextEntryAllowed = allowed; }
    bool isTextEntryAllowed() const { return mTextEntryAllowed; }

    /** True when text entry is allowed and the component is enabled. */
    virtual bool canEnterText() const;

    /** The focus group the Tab walk stays in; 0 (the default) is no particular group. */
    virtual int32_t getFocusGroup() const { return mFocusGroup; }
    void setFocusGroup (int32_t group) { mFocusGroup = group; }

    /** Four-character code of the control. */
    uint32_t getControlID() const { return mControlID; }
    void setControlID (uint32_t id) { mControlID = id; }

    /** The widget's own notification centre; carries value changes when no controller is set. */
    KXNotificationCenter& getNotificationCenter() { return mNotificationCenter; }

private:
    uint32_t mControlID = 0;
    bool mTextEntryAllowed = true;
    int32_t mFocusGroup = 0;
    KXNotificationCenter mNotificationCenter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KXWidget)
};
