#pragma once

#include "core/presets/KXGenericPresetManager.h"

#include <cstdint>

class KXGenericPreset;
class KXWidget;

namespace juce
{
class MouseEvent;
}

/**
    The channel from a plug-in instance (and from the widgets of its editor) back to the host
    side: gestures, edited values, latency and coefficient refreshes.

    Every parameter argument is the parameter's four-character id, not its index; each host
    adapter maps it to its own parameter numbering. The instance keeps a plain pointer to its
    controller (IQRAPlugIn::setParameterController) and never owns it.

    Operations are called on whichever thread changed the value: the message thread for the
    editor, host threads for automation and presets.
*/
class IKXParameterController
{
public:
    virtual ~IKXParameterController() = default;

    /** The instance has coefficient changes pending (IQRAPlugIn::checkCoefficientsChanged); a
        host side that pulls coefficients itself regenerates them here. */
    virtual void coefficientsChanged() = 0;

    /** The instance's latency may have changed; the host is told when it differs from the
        last value reported. */
    virtual void updateLatency (uint32_t latencySamples) = 0;

    /** A widget now reports through this controller / no longer does. */
    virtual void attachWidget (KXWidget* widget) = 0;
    virtual void detachWidget (KXWidget* widget) = 0;

    /** Opens (begin true) or closes one level of an edit in progress. */
    virtual void adjustEditDepth (bool begin) = 0;

    /** Whether an edit is in progress (the depth is above 0). */
    virtual bool isEditing() = 0;

    /** Offers a click on a parameter's control to the host (a host context menu, say); true
        when the host took it and the widget must ignore the click. */
    virtual bool handleParameterMouseDown (uint32_t parameterId, const juce::MouseEvent& event) = 0;

    /** A new plain value of the parameter, made by the editor or the instance; the host side
        records it as an edit and brings it back to the instance. source is the widget that made
        the change, null when the instance reports it. */
    virtual void notifyParameterChanged (uint32_t parameterId, double value, KXWidget* source) = 0;

    /** The host side's current plain value of the parameter. */
    virtual double getParameterValue (uint32_t parameterId) = 0;

    /** The start and the end of a user gesture on the parameter. */
    virtual void touchParameter (uint32_t parameterId) = 0;
    virtual void releaseParameter (uint32_t parameterId) = 0;

    /** Preset hooks for controllers that manage presets themselves. Presets returned are owned
        by the caller; a controller without preset handling answers null and does nothing. */
    virtual void restorePreset (KXGenericPreset* preset) = 0;
    virtual void loadPreset (KXGenericPreset* preset, bool flag) = 0;
    virtual KXGenericPreset* captureCurrentPreset() = 0;
    virtual KXGenericPreset* getFactoryDefaultPreset() = 0;
    virtual KXGenericPreset* adoptPreset (KXGenericPreset* preset) = 0;
    virtual void restoreFactoryDefault() = 0;

    /** The value transformation used when two presets are compared for equal state
        (KXGenericPresetManager::arePresetsEqual); empty for the plain comparison. */
    virtual KXGenericPresetManager::ValueTransform getPresetComparator() = 0;

    /** Reserved; does nothing in every controller. */
    virtual void reservedControllerHook() = 0;
};
