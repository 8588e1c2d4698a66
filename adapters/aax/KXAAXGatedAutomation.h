#pragma once

#include "platform/aax/AAX_IAutomationDelegate.h"

class AAX_CEffectParameters;
class KXAAXCallGate;

/**
    The host's automation delegate as the parameter objects of the table base
    (QRAAdapter_AAX_CEffectParameters) reach it: their touch, release, set request and current
    value (a value set by code, the bypass, a controls chunk, a host's delivery) go to the
    delegate the effect holds, each inside a pass of the effect's way into its host, so that
    none runs or comes after Uninitialize returns. A call the gate refuses is not made and
    answers AAX_ERROR_NULL_OBJECT, as one without a delegate.

    Threads: any, as the gate.
*/
class KXAAXGatedAutomation : public AAX_IAutomationDelegate
{
public:
    /** Calls effect's automation delegate through gate; both outlive this object. */
    KXAAXGatedAutomation (const AAX_CEffectParameters& effect, KXAAXCallGate& gate);
    ~KXAAXGatedAutomation() override;

    AAX_Result RegisterParameter (AAX_CParamID id) override;
    AAX_Result UnregisterParameter (AAX_CParamID id) override;
    AAX_Result PostSetValueRequest (AAX_CParamID id, double normalizedValue) override;
    AAX_Result PostCurrentValue (AAX_CParamID id, double normalizedValue) override;
    AAX_Result PostTouchRequest (AAX_CParamID id) override;
    AAX_Result PostReleaseRequest (AAX_CParamID id) override;

    KXAAXGatedAutomation (const KXAAXGatedAutomation&) = delete;
    KXAAXGatedAutomation& operator= (const KXAAXGatedAutomation&) = delete;

private:
    /** call (the effect's delegate) inside a pass; AAX_ERROR_NULL_OBJECT when refused. */
    template <typename Call>
    AAX_Result forward (Call&& call);

    const AAX_CEffectParameters& mEffect;
    KXAAXCallGate& mGate;
};
