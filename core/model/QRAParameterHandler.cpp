/*
 * Supplies empty event defaults and unrolls batched changes into single ones.
 */
#include "core/model/QRAParameterHandler.h"

void QRAParameterHandler::sampleRateChanged (const double&) {}

void QRAParameterHandler::plugInGoingAway() {}

void QRAParameterHandler::parameterTouched (int32_t) {}

void QRAParameterHandler::parameterReleased (int32_t) {}

void QRAParameterHandler::parameterChanged (uint32_t, double, bool) {}

// A subclass that overrides this receives no parameterChanged calls for a batch unless it makes
// them itself.
void QRAParameterHandler::parametersChanged (int32_t count, const uint32_t* indices, const double* values, bool flag)
{
    for (int32_t i = 0; i < count; ++i)
        parameterChanged (indices[i], values[i], flag);
}

void QRAParameterHandler::blockSizeChanged (int32_t) {}
