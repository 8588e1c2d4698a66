#include "tests/platform/aax/effect/KXTestAAXEffectGUI.h"

AAX_Result KXTestAAXEffectGUI::GetViewSize (AAX_Point* size) const
{
    if (size == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    size->horz = 320.0f;
    size->vert = 200.0f;
    return AAX_SUCCESS;
}

AAX_Result KXTestAAXEffectGUI::ParameterUpdated (AAX_CParamID)
{
    ++mUpdates;
    return AAX_SUCCESS;
}
