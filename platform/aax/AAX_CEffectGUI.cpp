/*
 * Gives an effect's window its default behaviour and drives the hooks a subclass fills in.
 * Initialize stores the host objects and has the contents created; a container arriving through
 * SetViewContainer then has the view created and each parameter announced once. Passing a null
 * container, or calling Uninitialize, takes the view down again.
 */
#include "platform/aax/AAX_CEffectGUI.h"

#include "platform/aax/AAX_ACF.h"
#include "platform/aax/AAX_CString.h"
#include "platform/aax/AAX_IEffectParameters.h"
#include "platform/aax/AAX_IViewContainer.h"

AAX_CEffectGUI::AAX_CEffectGUI() { AAX_ObjectCreated(); }
AAX_CEffectGUI::~AAX_CEffectGUI() { AAX_ObjectDestroyed(); }

AAX_Result AAX_CEffectGUI::Initialize (AAX_IController* controller, AAX_IEffectParameters* effectParameters,
                                       AAX_ITransport* transport)
{
    if (controller == nullptr || effectParameters == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    mController = controller;
    mEffectParameters = effectParameters;
    mTransport = transport;
    // Called after the pointers are stored, so the hook can use the controller and the parameters.
    // The transport may be null.
    CreateViewContents();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::Uninitialize()
{
    // The view goes first, while the other pointers are still set. If SetViewContainer already
    // cleared the container, the hook is not called a second time.
    if (mViewContainer != nullptr)
        DeleteViewContainer();
    mViewContainer = nullptr;
    mController = nullptr;
    mEffectParameters = nullptr;
    mTransport = nullptr;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::NotificationReceived (AAX_CTypeID, const void*, uint32_t) { return AAX_SUCCESS; }

AAX_Result AAX_CEffectGUI::SetViewContainer (AAX_IViewContainer* container)
{
    if (container != nullptr)
    {
        // Stored before the hook runs so that CreateViewContainer can reach it; the null branch
        // keeps it set until DeleteViewContainer has returned.
        mViewContainer = container;
        CreateViewContainer();
        UpdateAllParameters();
    }
    else
    {
        DeleteViewContainer();
        mViewContainer = nullptr;
    }
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::GetViewSize (AAX_Point* size) const
{
    if (size == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    *size = AAX_Point {};
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::Draw() { return AAX_SUCCESS; }
AAX_Result AAX_CEffectGUI::TimerWakeup() { return AAX_SUCCESS; }
AAX_Result AAX_CEffectGUI::ParameterUpdated (AAX_CParamID) { return AAX_SUCCESS; }

AAX_Result AAX_CEffectGUI::GetCustomLabel (AAX_CTypeID, AAX_IString* label) const
{
    if (label != nullptr)
        label->Set ("");
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::SetControlHighlightInfo (AAX_CParamID, bool, int32_t) { return AAX_SUCCESS; }

int32_t AAX_CEffectGUI::GetViewContainerType() const
{
    // Loaded once, so that the null check and the call use the same pointer value.
    auto* container = mViewContainer.load();
    return container != nullptr ? container->GetType() : AAX_eViewContainer_Type_NULL;
}

void* AAX_CEffectGUI::GetViewContainerPtr() const
{
    auto* container = mViewContainer.load();
    return container != nullptr ? container->GetPtr() : nullptr;
}

void AAX_CEffectGUI::UpdateAllParameters()
{
    auto* effectParameters = mEffectParameters.load();
    if (effectParameters == nullptr)
        return;
    // Starting from 0 means the loop does nothing if the call below leaves the count unset.
    int32_t count = 0;
    effectParameters->GetNumberOfParameters (&count);
    for (int32_t i = 0; i < count; ++i)
    {
        // The id text lives only for this pass, so an override of ParameterUpdated must copy it to
        // keep it.
        AAX_CString id;
        if (effectParameters->GetParameterIDFromIndex (i, &id) == AAX_SUCCESS)
            ParameterUpdated (id.Get());
    }
}
