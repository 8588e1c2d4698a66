#include "dsp/engine/KXCoefficientQueue.h"

#include "dsp/engine/dsp_zk_di_types.h"

KXCoefficientQueueInterface::~KXCoefficientQueueInterface() = default;

// The product's queue: five records of the engine's coefficient block.
template class KXCoefficientQueue<dsp_zk_di_types::Coefficients, 5>;
