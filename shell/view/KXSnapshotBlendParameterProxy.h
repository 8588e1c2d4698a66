#pragma once

#include "widgets/blend/BlenderParameterProxy.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

class IKXPlugInUI;
class IQRAPlugIn;
class KXShellPlugInViewHeader;

/**
    The blend pane's way to the plug-in the header shows: the blend is read from the instance
    and set through the UI as the 'abBl' parameter (or, without one, straight on the instance),
    each user gesture being one undo step.

    The pane that owns it lives in a call-out box that can outlast the header and the UI: the
    proxy reaches them only while the header lives and still shows the UI it was made for, and
    the header detaches it (ending an edit left open) before it dies or changes UI.
*/
class KXSnapshotBlendParameterProxy : public BlenderParameterProxy
{
public:
    explicit KXSnapshotBlendParameterProxy (KXShellPlugInViewHeader& header);

    /** Tells the header its proxy is gone. */
    ~KXSnapshotBlendParameterProxy() override;

    double getValue() override;
    void setValue (double value) override;
    void beginEdit() override;
    void endEdit() override;
    void setChangeCallback (std::function<void (double)> callback) override;

    /** The blend changed elsewhere: calls the change callback. */
    void blendChanged (double value);

    /** Ends an edit still open, then reaches nothing any more. */
    void detach();

    uint32_t getBlendIndex() const { return mBlendIndex; }

private:
    /** The UI while the header lives and still shows it; null otherwise. */
    IKXPlugInUI* getLiveUI() const;
    IQRAPlugIn* getLivePlugIn() const;

    juce::Component::SafePointer<KXShellPlugInViewHeader> mHeader;
    IKXPlugInUI* mPlugInUI; // compared with the header's, reached only while it is the same
    uint32_t mBlendIndex = 0xFFFFFFFF;
    std::function<void (double)> mChangeCallback;
    bool mEditOpen = false;
};
