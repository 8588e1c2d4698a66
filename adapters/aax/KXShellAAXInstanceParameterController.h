#pragma once

#include "adapters/common/KXAdapterParameterController.h"

#include <cstdint>

class KXShell_EffectParameters;

/**
    The AAX effect's channel from its plug-in instance back to the host: coefficient refreshes
    regenerate the effect's packets, edits become the host's set requests (the host then
    delivers the value to the effect), and gestures become the host's touch and release.

    Values are read from the instance itself. Latency changes are ignored: the effect reports
    latency itself when it generates coefficients. Preset hooks, widgets and mouse clicks are
    not handled here: those operations give the neutral answers of
    KX::KXAdapterParameterController.

    Called on whichever thread changed a value; the edit depth is atomic for that reason.
*/
class KXShellAAXInstanceParameterController : public KX::KXAdapterParameterController
{
public:
    explicit KXShellAAXInstanceParameterController (KXShell_EffectParameters* owner) : mOwner (owner) {}
    ~KXShellAAXInstanceParameterController() override;

    /** Marks the owner's coefficients dirty and regenerates them. */
    void coefficientsChanged() override;
    /** The owner's setParameterFromGUI: a set request to the host. */
    void notifyParameterChanged (uint32_t parameterId, double value, KXWidget* source) override;
    /** The instance's current plain value (0.0 for an unknown id or without an instance). */
    double getParameterValue (uint32_t parameterId) override;
    void touchParameter (uint32_t parameterId) override;
    void releaseParameter (uint32_t parameterId) override;

private:
    KXShell_EffectParameters* mOwner;
};
