/*
 * Forwards automation requests to the effect's host delegate while holding a pass of the call
 * gate. The overrides only wrap their call in a lambda; forward takes the pass, looks up the
 * delegate and decides whether the lambda runs. The delegate is fetched anew for each request, so
 * no pointer to it is kept here.
 */
#include "adapters/aax/KXAAXGatedAutomation.h"

#include "platform/aax/AAX_CEffectParameters.h"
#include "shell/editors/aax/KXAAXCallGate.h"

KXAAXGatedAutomation::KXAAXGatedAutomation (const AAX_CEffectParameters& effect, KXAAXCallGate& gate) : mEffect (effect), mGate (gate)
{
}

KXAAXGatedAutomation::~KXAAXGatedAutomation() = default;

template <typename Call>
AAX_Result KXAAXGatedAutomation::forward (Call&& call)
{
    // The pass must be taken before the lookup and lives until forward returns, so both the lookup
    // and the call lie inside it. A delegate fetched earlier could be gone by the time the pass is
    // granted.
    const KXAAXCallGate::Pass pass (mGate);
    auto* automation = mEffect.AutomationDelegate();
    return pass && automation != nullptr ? call (*automation) : AAX_ERROR_NULL_OBJECT;
}

AAX_Result KXAAXGatedAutomation::RegisterParameter (AAX_CParamID id)
{
    return forward ([id] (AAX_IAutomationDelegate& automation) { return automation.RegisterParameter (id); });
}

AAX_Result KXAAXGatedAutomation::UnregisterParameter (AAX_CParamID id)
{
    return forward ([id] (AAX_IAutomationDelegate& automation) { return automation.UnregisterParameter (id); });
}

AAX_Result KXAAXGatedAutomation::PostSetValueRequest (AAX_CParamID id, double normalizedValue)
{
    return forward ([=] (AAX_IAutomationDelegate& automation) { return automation.PostSetValueRequest (id, normalizedValue); });
}

AAX_Result KXAAXGatedAutomation::PostCurrentValue (AAX_CParamID id, double normalizedValue)
{
    return forward ([=] (AAX_IAutomationDelegate& automation) { return automation.PostCurrentValue (id, normalizedValue); });
}

AAX_Result KXAAXGatedAutomation::PostTouchRequest (AAX_CParamID id)
{
    return forward ([id] (AAX_IAutomationDelegate& automation) { return automation.PostTouchRequest (id); });
}

AAX_Result KXAAXGatedAutomation::PostReleaseRequest (AAX_CParamID id)
{
    return forward ([id] (AAX_IAutomationDelegate& automation) { return automation.PostReleaseRequest (id); });
}
