#pragma once

#include "platform/aax/AAX_CEffectGUI.h"

/** The test effect's editor: no view, a fixed size, and a count of parameter updates. */
class KXTestAAXEffectGUI : public AAX_CEffectGUI
{
public:
    AAX_Result GetViewSize (AAX_Point* size) const override;
    AAX_Result ParameterUpdated (AAX_CParamID id) override;

    int updates() const noexcept { return mUpdates; }

private:
    int mUpdates = 0;
};
