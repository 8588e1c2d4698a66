#pragma once

#include "platform/aax/AAX_CEffectGUI.h"

/** The test effect's editor: no view and a fixed size. Shown, it asks the host's window for
    that size; its custom label is the number of parameter updates it was told about, so a host
    test can read it. */
class KXTestAAXEffectGUI : public AAX_CEffectGUI
{
public:
    AAX_Result GetViewSize (AAX_Point* size) const override;
    AAX_Result ParameterUpdated (AAX_CParamID id) override;
    AAX_Result GetCustomLabel (AAX_CTypeID selector, AAX_IString* label) const override;

protected:
    void CreateViewContainer() override;

private:
    int mUpdates = 0;
};
