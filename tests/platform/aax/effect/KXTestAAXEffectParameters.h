#pragma once

#include "platform/aax/AAX_CEffectParameters.h"

#include <atomic>

/** The test effect's parameters: "gain" (float 0..2), "bypass" (bool) and "mode" (three
    states). Changes mark the coefficients dirty; GenerateCoefficients posts one packet. */
class KXTestAAXEffectParameters : public AAX_CEffectParameters
{
public:
    AAX_Result UpdateParameterNormalizedValue (AAX_CParamID id, double value, AAX_EUpdateSource source) override;
    AAX_Result SetChunk (AAX_CTypeID chunkId, const AAX_SPlugInChunk* chunk) override;
    AAX_Result GenerateCoefficients() override;
    AAX_Result ResetFieldData (AAX_CFieldIndex field, void* data, uint32_t size) const override;
    AAX_Result GetMasterBypassParameter (AAX_IString* id) const override;

protected:
    AAX_Result EffectInit() override;

private:
    std::atomic<bool> mDirty { false };
    std::atomic<uint32_t> mSerial { 0 };
};
