#pragma once

#include "core/model/QRAModelTypes.h"

class IQRAPlugIn;
class KXIOConnectionController;

namespace KX
{
class KXParameterValuesCoefficientFlusher;

/** The coefficient flusher for an instance on a host of `architecture` (new, owned by the
    caller):
    - 1, 9: QRASharcFlusher for plugIn;
    - 10, 11, 12: DspFlusher for plugIn;
    - 13: KXShellFlusher for plugIn;
    - 14: KXShellFlusher without instance (its flush does nothing; the AAX adapter pulls the
      coefficients itself);
    - any other code: null. */
KXParameterValuesCoefficientFlusher* makeCoefficientFlusher (QRARuntimeArchitecture architecture, IQRAPlugIn* plugIn);

/** The IO-connection controller for an instance on a host of `architecture` (new, owned by the
    caller): 1 and 9 a KXSharcIOConnectionController with command codes 1, 2 and 3; 10 to 13 a
    DspIOConnectionController; any other code (14 included) null. The instance configures it
    (IQRAPlugIn::configureIOConnectionController) before use. */
KXIOConnectionController* makeIOConnectionController (QRARuntimeArchitecture architecture, IQRAPlugIn* plugIn);
} // namespace KX
