#pragma once

#include "shell/editors/aax/KXAAXCallGate.h"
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

    Called on whichever thread changed a value; the edit depth is atomic for that reason. The
    instance may outlive its effect (it goes on the message thread after an editor's view that
    still reads it): detach() cuts the calls off from the effect, waiting for one in progress on
    another thread; from then on they answer as without an effect.
*/
class KXShellAAXInstanceParameterController : public KX::KXAdapterParameterController
{
public:
    explicit KXShellAAXInstanceParameterController (KXShell_EffectParameters* owner);
    ~KXShellAAXInstanceParameterController() override;

    /** No call reaches the effect once this returns (any thread). */
    void detach();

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
    /** The same kind of gate as the effect's way into its host: calls pass while it is open. */
    KXAAXCallGate mCalls;
};
