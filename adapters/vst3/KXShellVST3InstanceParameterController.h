#pragma once

#include "adapters/common/KXAdapterParameterController.h"

#include <atomic>
#include <cstdint>

class KXShellVST3;

/**
    The parameter controller of a VST3 adapter's instance: the instance's own changes, gestures
    and latency changes go to the VST 3 host through the adapter.

    Parameter arguments are four-character ids; the adapter maps them to host ids. The latency is
    reported (restartComponent with the latency-changed flag, on the message thread) only when it
    differs from the last value this controller reported; the adapter's endEdit keeps a memory of
    its own. The other operations give the neutral answers of KX::KXAdapterParameterController.

    The adapter owns the controller and outlives it; a controller replaced by a newer instance's
    is detached from its instance before it is deleted.
*/
class KXShellVST3InstanceParameterController : public KX::KXAdapterParameterController
{
public:
    explicit KXShellVST3InstanceParameterController (KXShellVST3& owner);
    ~KXShellVST3InstanceParameterController() override;

    /** The argument is not looked at: the owner reports its instance's latency when the host
        was not told it yet (reportLatencyIfChanged). */
    void updateLatency (uint32_t latencySamples) override;

    /** The owner's performParameterEdit: applied at once, stored, sent to the host. */
    void notifyParameterChanged (uint32_t parameterId, double value, KXWidget* source) override;

    /** Host begin-edit / the owner's endEdit (with its latency check). */
    void touchParameter (uint32_t parameterId) override;
    void releaseParameter (uint32_t parameterId) override;

private:
    KXShellVST3& mOwner;
};
