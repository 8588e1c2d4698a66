#pragma once

#include "shell/view/KXPlugInUI.h"
#include "shell/widgetui/KXSelectableLassoSource.h"
#include "shell/widgetui/KXWidgetDescriptor.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class KXWidget;

/**
    A plug-in UI described by static tables instead of code.

    A product passes three tables (KXWidgetDescriptor.h): the layout (where each control sits,
    in design pixels), the widgets (what each control is and which parameters and meter
    sources it drives) and the help texts. buildUI turns every placed control into a widget of
    its type code through the widget factory (KXWidgetFactory), places it at the scaled
    position, binds it to the instance's parameters and meter sources, and gives it its
    tooltip. Afterwards the UI routes parameter changes to the bound widgets (values from the
    instance are never sent back), refreshes live widgets from the idle tick, relays out at a
    new scale, and can print its layout back as a table.

    Secondary readouts (the readout a knob or fader type brings along) are found under the
    control code with bit 0x20000000 flipped: 'driv' becomes 'Driv'.

    Message thread only.
*/
class KXWidgetPluginUI : public KXPlugInUI
{
public:
    KXWidgetPluginUI (IQRAPlugIn* plugIn,
                      IQRAPlugInEnvironment* environment,
                      KXTableRef<VNQControlAreaDescriptor> layout,
                      KXTableRef<KXWidgetDescriptor> widgets,
                      KXTableRef<KXWidgetHelpEntry> help);

    /** Deletes every widget it made (readouts included). */
    ~KXWidgetPluginUI() override;

    /** The code a control's secondary readout is entered under. */
    static constexpr uint32_t secondaryCode (uint32_t code) { return code ^ 0x20000000u; }

    /** The height of the readout placed above a knob or fader. */
    static constexpr int kReadoutHeight = 16;

    //==============================================================================
    /** @name IKXPlugInUI */
    void availableSizeChanged() override;
    void setParameterController (IKXParameterController* controller) override;
    bool setPlugIn (IQRAPlugIn* plugIn) override;
    bool buildUI() override;
    void setSampleRate (const double& sampleRate) override;
    KXRect getUIBounds() override;
    KXRect getDesignBounds() override;
    void idle() override;
    void parameterChanged (int index, double value) override;
    void parametersChanged (int count, const int* indices, const double* values) override;
    void dumpLayout() override;
    int setParameterHighlight (uint32_t id, bool on, int colourCode) override;

    //==============================================================================
    /** @name Building */
    /** The widget factory for one descriptor (see KXWidgetFactory). */
    void createWidget (const KXWidgetDescriptor* d, std::unique_ptr<KXWidget>& primary, std::unique_ptr<KXWidget>& secondary);

    /** Makes, places and binds the control d at the area (design pixels). */
    void addWidget (const KXWidgetDescriptor& d, int top, int left, int width, int height);

    /**
        Binds, names, places and adds widget w for descriptor d at the area, and owns it.
        The UI takes the widget in every case: without an instance (or without a widget) the
        install is refused, the widget is deleted and null returned; otherwise the installed
        widget is returned.
    */
    KXWidget* installWidget (std::unique_ptr<KXWidget> w, const KXWidgetDescriptor& d,
                             int top, int left, int width, int height, const KXWidgetHelpEntry* help);

    /** Gives w the instance's meter records of d's sources; true when any was bound. */
    bool bindWidgetSources (KXWidget* w, const KXWidgetDescriptor& d);

    /** Refills the descriptor and help maps from the tables (a later record with the same code
        replaces an earlier one). */
    void prepareTables();

    //==============================================================================
    /** @name Scale and layout */
    /** Relays out at requested (limited so the design fits the host's available size); only
        when it changes the scale, unless force is set. */
    void setScale (float requested, bool force);

    /** Sets the scale without relayout (before the first build). */
    void storeScale (float scale) { mScale = scale; }
    float getScale() const { return mScale; }

    /** The layout as a VNQControlAreaDescriptor table, as dumpLayout prints it. */
    std::string getLayoutDump();

    //==============================================================================
    /** @name Lookups */
    /** The widget of a control code (a secondary readout under its flipped code); null. */
    KXWidget* findWidget (uint32_t code) const;
    const std::vector<KXWidget*>& getLiveWidgets() const { return mLiveWidgets; }
    size_t getNumOwnedWidgets() const { return mOwnedWidgets.size(); }

    /** The widgets and slots bound to a parameter index. */
    std::vector<std::pair<KXWidget*, int>> getBindings (int index) const;

    KXSelectableLassoSource& getLassoSource() { return mLassoSource; }

    //==============================================================================
    /** @name Component */
    /** The lasso selection changed (empty here). */
    virtual void selectionChanged() {}

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

protected:
    /** The widgets of index the gesture let go show what the instance holds now. */
    void parameterGestureEnded (int index) override;

private:
    /** Every widget bound to index that the user does not hold shows value, silently. */
    void showParameterValue (int index, double value);

    /** Clears the updates-pending flag of every widget changed silently, once each. */
    void finishPendingUpdates();

    int mReadoutHeight = kReadoutHeight;
    bool mLassoSelection = false;
    bool mBufferedRendering = true;
    KXTableRef<VNQControlAreaDescriptor> mLayoutTable;
    KXTableRef<KXWidgetDescriptor> mWidgetTable;
    KXTableRef<KXWidgetHelpEntry> mHelpTable;
    float mScale = 1.0f;
    int mScaledWidth = 0, mScaledHeight = 0;
    int mDesignWidth = 0, mDesignHeight = 0;
    juce::Colour mReadoutTextColour;
    int64_t mLastIdleTick = 0;
    std::vector<KXWidget*> mLiveWidgets;
    std::vector<std::unique_ptr<KXWidget>> mOwnedWidgets;
    std::map<uint32_t, KXWidget*> mControlMap;
    std::map<uint32_t, const KXWidgetDescriptor*> mDescriptorMap;
    std::map<uint32_t, KXWidgetHelpEntry> mHelpMap;
    std::set<KXWidget*> mPendingWidgets;
    KXSelectableLassoSource mLassoSource;
    std::unique_ptr<juce::LassoComponent<KXSelectable*>> mLassoComponent;
    std::multimap<int, std::pair<KXWidget*, int>> mBindings;
    bool mInBatch = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KXWidgetPluginUI)
};
