/*
 * Gives the editor a fixed size, passes it on to the host's container, and counts parameter
 * updates so that the count can be read as a label.
 */
#include "tests/platform/aax/effect/KXTestAAXEffectGUI.h"

#include "platform/aax/AAX_IViewContainer.h"

#include <string>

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

AAX_Result KXTestAAXEffectGUI::GetCustomLabel (AAX_CTypeID, AAX_IString* label) const
{
    if (label == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    label->Set (std::to_string (mUpdates).c_str());
    return AAX_SUCCESS;
}

void KXTestAAXEffectGUI::CreateViewContainer()
{
    AAX_Point size;
    GetViewSize (&size);
    // The container can be null, in which case no size is requested.
    if (GetViewContainer() != nullptr)
        GetViewContainer()->SetViewSize (size);
}
