/*
 * Maps a runtime architecture to the two objects that link an instance to its processing side, the
 * coefficient flusher and the IO-connection controller. The two switches are independent, so a new
 * architecture needs a case in both, or it gets null from the one left out.
 */
#include "core/model/flushers/KXProcessingConnections.h"

#include "core/model/flushers/DspFlusher.h"
#include "core/model/flushers/DspIOConnectionController.h"
#include "core/model/flushers/KXSharcIOConnectionController.h"
#include "core/model/flushers/KXShellFlusher.h"
#include "core/model/flushers/QRASharcFlusher.h"

namespace KX
{
KXParameterValuesCoefficientFlusher* makeCoefficientFlusher (QRARuntimeArchitecture architecture, IQRAPlugIn* plugIn)
{
    switch (architecture)
    {
        case kQRAArchitectureSharc:
        case kQRAArchitectureSharcAlt:
            return new QRASharcFlusher (plugIn);

        case kQRAArchitectureNativeObject:
        case kQRAArchitectureNativeObject3d:
        case kQRAArchitectureNativeObjectAlt:
            return new DspFlusher (plugIn);

        case kQRAArchitectureNativeHost:
            return new KXShellFlusher (plugIn);

        case kQRAArchitectureNativeHostRemote:
            return new KXShellFlusher (nullptr);

        default:
            return nullptr;
    }
}

KXIOConnectionController* makeIOConnectionController (QRARuntimeArchitecture architecture, IQRAPlugIn* plugIn)
{
    switch (architecture)
    {
        case kQRAArchitectureSharc:
        case kQRAArchitectureSharcAlt:
            return new KXSharcIOConnectionController (plugIn);

        case kQRAArchitectureNativeObject:
        case kQRAArchitectureNativeObject3d:
        case kQRAArchitectureNativeObjectAlt:
        // Shares the controller of the native object codes here, although makeCoefficientFlusher
        // gives this architecture a different flusher from theirs.
        case kQRAArchitectureNativeHost:
            return new DspIOConnectionController (plugIn);

        // kQRAArchitectureNativeHostRemote ends up here, so it has a flusher but no controller.
        default:
            return nullptr;
    }
}
} // namespace KX
