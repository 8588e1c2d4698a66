#pragma once

#include "platform/aax/AAX_IParameter.h"

#include <memory>
#include <vector>

class AAX_IAutomationDelegate;

/** The parameter objects of one effect, in the order they were added; it owns them. */
class AAX_CParameterManager
{
public:
    /** Takes ownership; a null object or a second object with an existing id is refused
        (and deleted). */
    AAX_Result AddParameter (AAX_IParameter* parameter);
    void RemoveAllParameters();

    int32_t NumParameters() const noexcept { return static_cast<int32_t> (mParameters.size()); }
    /** The object at index, or null. */
    AAX_IParameter* GetParameter (int32_t index) const;
    /** The object with this id, or null. */
    AAX_IParameter* GetParameterByID (AAX_CParamID id) const;
    /** Index of the object with this id, or -1. */
    int32_t GetParameterIndex (AAX_CParamID id) const;

    /** Hands the host's automation to every object, present and later. */
    void SetAutomationDelegate (AAX_IAutomationDelegate* delegate);

private:
    std::vector<std::unique_ptr<AAX_IParameter>> mParameters;
    AAX_IAutomationDelegate* mAutomation = nullptr;
};
