#pragma once

#include "platform/aax/AAX_IString.h"
#include "platform/aax/AAX_Types.h"

class AAX_IController;
class AAX_IEffectParameters;
class AAX_ITransport;
class AAX_IViewContainer;

/** The editor object of one effect, as the host drives it on its UI thread. */
class AAX_IEffectGUI
{
public:
    virtual ~AAX_IEffectGUI() = default;

    /** Connects the host's services and the effect's parameters object, then builds content. */
    virtual AAX_Result Initialize (AAX_IController* controller, AAX_IEffectParameters* effectParameters,
                                   AAX_ITransport* transport) = 0;
    virtual AAX_Result Uninitialize() = 0;
    virtual AAX_Result NotificationReceived (AAX_CTypeID type, const void* data, uint32_t size) = 0;
    /** Shows the editor in the host's window, or hides it with null. */
    virtual AAX_Result SetViewContainer (AAX_IViewContainer* container) = 0;
    virtual AAX_Result GetViewSize (AAX_Point* size) const = 0;
    virtual AAX_Result Draw() = 0;
    virtual AAX_Result TimerWakeup() = 0;
    virtual AAX_Result ParameterUpdated (AAX_CParamID id) = 0;
    virtual AAX_Result GetCustomLabel (AAX_CTypeID selector, AAX_IString* label) const = 0;
    virtual AAX_Result SetControlHighlightInfo (AAX_CParamID id, bool highlighted, int32_t colour) = 0;
};
