#pragma once

#include "widgets/blend/BlenderParameterProxy.h"
#include "widgets/controls/KXParameterReadoutWidget.h"
#include "widgets/faders/KXHorizontalFaderWidget.h"
#include "widgets/theme/KXColorSource.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/**
    The A/B blend pane: a readout of the blend in percent over a bar fader from "A" to "B", in a
    call-out box. Both controls set the blend through the proxy the pane owns; the proxy's change
    callback keeps them in step with changes made elsewhere. Return, Escape or Ctrl+"." close it.

    While any pane exists, call-out boxes and panes are drawn in theme colour 1: the first pane
    remembers the theme's colour index and the last one to go puts it back, whatever order
    they go in.

    Message thread only.
*/
class KXBlenderPane : public juce::Component, public juce::KeyListener, public KXColorSource
{
public:
    /** Takes the proxy (proxy becomes null). */
    explicit KXBlenderPane (std::unique_ptr<BlenderParameterProxy>& proxy);

    /** Puts the theme's colour index back when it is the last pane, then deletes the proxy after
        the controls, so a gesture still open on the fader ends through it. */
    ~KXBlenderPane() override;

    /** Makes a pane with the proxy and shows it in a call-out box (always on top) pointing at
        area, inside parent (null: on the desktop). The box owns the pane and goes on a click
        outside it. Returns the pane, or null when none could be made; the proxy is then
        deleted. */
    static KXBlenderPane* create (std::unique_ptr<BlenderParameterProxy>& proxy, const juce::Rectangle<int>& area, juce::Component* parent);

    /** Dismisses the call-out box the pane is in (asynchronously: the box and the pane go on a
        later message); nothing when it is in none. */
    void close();

    using juce::Component::keyPressed; // the component's own overload stays visible beside the listener's
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;

    /** Theme colour number KXTheme::currentColourIndex. */
    juce::Colour getColour() const override;

    KXHorizontalFaderWidget& getFader() { return mFader; }
    KXParameterReadoutWidget& getReadout() { return mReadout; }
    juce::Label& getLabelA() { return mLabelA; }
    juce::Label& getLabelB() { return mLabelB; }

    /** Number of panes alive. */
    static int getNumOpenPanes();

private:
    std::unique_ptr<BlenderParameterProxy> mProxy;
    KXParameterReadoutWidget mReadout;
    KXHorizontalFaderWidget mFader;
    juce::Label mLabelA, mLabelB;
    int32_t mSavedColourIndex;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KXBlenderPane)
};
