#pragma once

#include "platform/aax/AAX_Types.h"

/** The host's automation of one effect instance. A set request is answered by the host with a
    value delivery (UpdateParameterNormalizedValue) to the effect. */
class AAX_IAutomationDelegate
{
public:
    virtual ~AAX_IAutomationDelegate() = default;

    virtual AAX_Result RegisterParameter (AAX_CParamID id) = 0;
    virtual AAX_Result UnregisterParameter (AAX_CParamID id) = 0;
    /** Asks the host to set a parameter (normalised 0..1). */
    virtual AAX_Result PostSetValueRequest (AAX_CParamID id, double normalizedValue) = 0;
    /** Tells the host the value a parameter now holds. */
    virtual AAX_Result PostCurrentValue (AAX_CParamID id, double normalizedValue) = 0;
    /** Opens and closes a user gesture on a parameter. */
    virtual AAX_Result PostTouchRequest (AAX_CParamID id) = 0;
    virtual AAX_Result PostReleaseRequest (AAX_CParamID id) = 0;
};
