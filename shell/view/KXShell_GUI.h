#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

class IKXEditorAdapter;
class IQRAPlugIn;
class KXShell_ViewComponent;

namespace juce
{
class MouseEvent;
}

/**
    The format-neutral editor object: the only way the shared editor code talks to the host
    format (window size, tooltips, sample rate, parameter gestures and edits).

    Each format's editor window owns one (VST3, VST2, AAX) and implements the pure operations.
    Parameter arguments are four-character ids; an implementation finds the parameter with
    IQRAPlugIn::findParameterIndex and takes an id that is no known id but is below the
    parameter count as a plain index.

    The adapter that shows the editor is reached, for what the format's calls do not cover,
    through IKXEditorAdapter only.

    Message thread only, except setEditorAdapter.
*/
class KXShell_GUI
{
public:
    KXShell_GUI() = default;

    /** Deletes the view when this object made it. */
    virtual ~KXShell_GUI();

    /** Makes a new view for this editor object and keeps it (owned). An earlier view is not
        deleted: callers create one view per editor object. */
    virtual KXShell_ViewComponent* createViewComponent();

    /** Deletes an owned view, then keeps the given one without owning it. */
    virtual void setViewComponent (KXShell_ViewComponent* view);

    /** The plug-in core has coefficient changes pending. */
    virtual void coefficientsChanged() {}

    /** Reports the instance's current latency to the host when it changed. */
    virtual void updateLatency() = 0;

    /** The instance this editor shows; may be null and may change over time. */
    virtual IQRAPlugIn* getPlugIn() = 0;

    /** Asks the host to make the editor window this size: height FIRST, then width. */
    virtual bool setViewContainerSize (int height, int width) = 0;

    /** The shared tooltip delay: 0 ms when on, 100000 ms when off. */
    virtual void setTooltipsEnabled (bool enabled) = 0;

    virtual double getSampleRate() = 0;

    /** Host tempo in BPM, 120 when unknown. */
    virtual double getTempo() = 0;

    virtual int getNumInputChannels() = 0;
    virtual int getNumOutputChannels() = 0;

    /** True when the host took the click (a host context menu); the widget then ignores it. */
    virtual bool handleParameterMouseDown (uint32_t parameterId, const juce::MouseEvent& event);

    /** A value chosen in the UI, sent to the host as an automatable edit. */
    virtual void performParameterEdit (uint32_t parameterId, double value) = 0;

    /** Hands a host-side value change to the shown plug-in UI. */
    virtual void parameterChangedByHost (int parameterIndex, double value) = 0;

    /** The parameter's current value as the host sees it. */
    virtual double refreshParameter (uint32_t parameterId) = 0;

    /** Start and end of a user gesture, forwarded to the host. */
    virtual void beginEdit (uint32_t /*parameterId*/) {}
    virtual void endEdit (uint32_t /*parameterId*/) {}

    /** The editor replaced the instance's whole state: the adapter tells the host (nothing
        without an adapter). */
    void allParametersChanged();

    /** The adapter the editor reaches through IKXEditorAdapter; null cuts the editor off from
        it (an adapter going away). Any thread. */
    void setEditorAdapter (IKXEditorAdapter* adapter) { mAdapter.store (adapter); }

    KXShell_ViewComponent* getViewComponent() const { return mView; }
    bool ownsViewComponent() const { return mOwnsView; }

    /** The index of a parameter id by the rule above; 0xFFFFFFFF when none (or no plug-in). */
    static uint32_t resolveParameterIndex (IQRAPlugIn* plugIn, uint32_t parameterId);

    /** Shows a parameter's value in the plug-in UI of the view (nothing without a view, an
        instance or a UI): the given value, or the instance's own when none is given. */
    static void showParameterInUI (KXShell_ViewComponent* view, IQRAPlugIn* plugIn, uint32_t parameterId,
                                   std::optional<double> value = std::nullopt);

    KXShell_GUI (const KXShell_GUI&) = delete;
    KXShell_GUI& operator= (const KXShell_GUI&) = delete;

private:
    std::atomic<IKXEditorAdapter*> mAdapter { nullptr };
    KXShell_ViewComponent* mView = nullptr;
    bool mOwnsView = false;
};
