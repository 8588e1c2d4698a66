#pragma once

#include "platform/aax/AAX_Types.h"

/** The host's window that shows an editor. */
class AAX_IViewContainer
{
public:
    virtual ~AAX_IViewContainer() = default;

    /** Kind of native handle (AAX_eViewContainer_Type_...). */
    virtual int32_t GetType() const = 0;
    /** The native handle, or null. */
    virtual void* GetPtr() const = 0;
    /** The host's current modifier keys. */
    virtual AAX_Result GetModifiers (uint32_t* modifiers) const = 0;
    /** Asks the host to resize the window to size; 0 when the host accepted. */
    virtual AAX_Result SetViewSize (const AAX_Point& size) = 0;
    /** Hands a parameter mouse-down to the host; 0 when the host took the click. */
    virtual AAX_Result HandleParameterMouseDown (AAX_CParamID id, uint32_t modifiers) = 0;
};
