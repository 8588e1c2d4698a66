#pragma once

#include "platform/aax/AAX_IEffectGUI.h"

#include <atomic>

/** Base of an editor object: keeps the host's services, the effect's parameters object and the
    view container, and calls the hooks an editor fills in. */
class AAX_CEffectGUI : public AAX_IEffectGUI
{
public:
    AAX_CEffectGUI();
    ~AAX_CEffectGUI() override;

    /** Keeps the objects (the controller and parameters object must exist), then
        CreateViewContents. */
    AAX_Result Initialize (AAX_IController* controller, AAX_IEffectParameters* effectParameters,
                           AAX_ITransport* transport) override;
    /** Takes the view down when shown and forgets every host object. */
    AAX_Result Uninitialize() override;
    AAX_Result NotificationReceived (AAX_CTypeID type, const void* data, uint32_t size) override;
    /** Non-null: keeps it, CreateViewContainer, UpdateAllParameters. Null: DeleteViewContainer
        and forgets the old one. */
    AAX_Result SetViewContainer (AAX_IViewContainer* container) override;
    AAX_Result GetViewSize (AAX_Point* size) const override;
    AAX_Result Draw() override;
    AAX_Result TimerWakeup() override;
    AAX_Result ParameterUpdated (AAX_CParamID id) override;
    AAX_Result GetCustomLabel (AAX_CTypeID selector, AAX_IString* label) const override;
    AAX_Result SetControlHighlightInfo (AAX_CParamID id, bool highlighted, int32_t colour) override;

    /** The host's objects; null before Initialize and after Uninitialize. Readable from any
        thread (the host's thread sets and clears them); whether the object behind one is still
        the host's to call is the editor's to order. */
    AAX_IController* GetController() const noexcept { return mController.load(); }
    AAX_IEffectParameters* GetEffectParameters() const noexcept { return mEffectParameters.load(); }
    AAX_ITransport* GetTransport() const noexcept { return mTransport.load(); }
    AAX_IViewContainer* GetViewContainer() const noexcept { return mViewContainer.load(); }
    /** Kind and native handle of the view container; AAX_eViewContainer_Type_NULL and null
        without one. */
    int32_t GetViewContainerType() const;
    void* GetViewContainerPtr() const;

protected:
    virtual void CreateViewContents() {}
    virtual void CreateViewContainer() {}
    virtual void DeleteViewContainer() {}
    /** ParameterUpdated for every parameter of the effect's parameters object. */
    virtual void UpdateAllParameters();

private:
    std::atomic<AAX_IController*> mController { nullptr };
    std::atomic<AAX_IEffectParameters*> mEffectParameters { nullptr };
    std::atomic<AAX_ITransport*> mTransport { nullptr };
    std::atomic<AAX_IViewContainer*> mViewContainer { nullptr };
};
