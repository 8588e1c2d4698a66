#pragma once

#include "adapters/common/KXAdapterParameterController.h"

#include <cstdint>

class KXShellVSTEffectBase;

/**
    The channel from a plug-in instance back to its VST2 effect: a value the instance (or its
    editor) changes becomes an automated parameter change of the host, a gesture becomes the
    host's begin and end edit, a latency change becomes the record's initial delay and an I/O
    change notice.

    One controller is made for each new instance of the effect and deleted when the next
    instance replaces it or the effect dies. Parameter arguments are four-character ids; the
    effect maps them to its host indices. Operations the VST2 host has no use for give the
    neutral answers of KX::KXAdapterParameterController.
*/
class KXShellVSTInstanceParameterController : public KX::KXAdapterParameterController
{
public:
    /** A controller of owner (not owned; it outlives the controller). */
    explicit KXShellVSTInstanceParameterController (KXShellVSTEffectBase* owner);

    ~KXShellVSTInstanceParameterController() override;

    /** When the record's initial delay differs from latencySamples: stores it there and tells
        the host (ioChanged). */
    void updateLatency (uint32_t latencySamples) override;

    /** The host's automated set of the parameter's index with the normalised value; the effect
        applies it to the instance on the way. */
    void notifyParameterChanged (uint32_t parameterId, double value, KXWidget* source) override;

    /** The host's begin edit / end edit of the parameter's index. */
    void touchParameter (uint32_t parameterId) override;
    void releaseParameter (uint32_t parameterId) override;

private:
    KXShellVSTEffectBase* mOwner;
};
