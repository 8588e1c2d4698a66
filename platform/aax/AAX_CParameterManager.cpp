/*
 * Keeps an ordered list of owned parameter objects and finds them by position or by a linear scan
 * over their ids. The automation delegate is remembered as well as passed on, so the order of
 * adding objects and setting the delegate does not matter.
 */
#include "platform/aax/AAX_CParameterManager.h"

#include <cstring>

AAX_Result AAX_CParameterManager::AddParameter (AAX_IParameter* parameter)
{
    // Ownership is taken before the checks, so both error returns delete the object.
    std::unique_ptr<AAX_IParameter> owned (parameter);
    if (owned == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    if (GetParameterIndex (owned->GetIdentifier()) >= 0)
        return AAX_ERROR_DUPLICATE;

    owned->SetAutomationDelegate (mAutomation);
    mParameters.push_back (std::move (owned));
    return AAX_SUCCESS;
}

void AAX_CParameterManager::RemoveAllParameters()
{
    mParameters.clear();
}

AAX_IParameter* AAX_CParameterManager::GetParameter (int32_t index) const
{
    return index >= 0 && index < NumParameters() ? mParameters[static_cast<size_t> (index)].get() : nullptr;
}

AAX_IParameter* AAX_CParameterManager::GetParameterByID (AAX_CParamID id) const
{
    // An unknown or null id becomes index -1, which the range check in GetParameter turns into
    // null.
    return GetParameter (GetParameterIndex (id));
}

int32_t AAX_CParameterManager::GetParameterIndex (AAX_CParamID id) const
{
    if (id == nullptr)
        return -1;
    for (size_t i = 0; i < mParameters.size(); ++i)
        if (std::strcmp (mParameters[i]->GetIdentifier(), id) == 0)
            return static_cast<int32_t> (i);
    return -1;
}

void AAX_CParameterManager::SetAutomationDelegate (AAX_IAutomationDelegate* delegate)
{
    mAutomation = delegate;
    for (auto& parameter : mParameters)
        parameter->SetAutomationDelegate (delegate);
}
