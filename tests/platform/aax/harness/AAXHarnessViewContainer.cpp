/*
 * Stands in for the window that hosts an effect's editor: it records size and mouse-down requests
 * as text in call order and answers with preset results.
 */
#include "tests/platform/aax/harness/AAXHarnessViewContainer.h"

#include <cstdio>

namespace KXTest
{
AAX_Result AAXHarnessViewContainer::GetModifiers (uint32_t* modifiers) const
{
    if (modifiers == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    *modifiers = mModifiers;
    return AAX_SUCCESS;
}

AAX_Result AAXHarnessViewContainer::SetViewSize (const AAX_Point& size)
{
    char line[64];
    // The vertical extent comes first: vert 300 and horz 400 give "size 300x400".
    std::snprintf (line, sizeof (line), "size %gx%g", static_cast<double> (size.vert), static_cast<double> (size.horz));
    mCalls.emplace_back (line);
    // A refused request is still recorded, but the old size stays.
    if (mSizeResult == AAX_SUCCESS)
        mSize = size;
    return mSizeResult;
}

AAX_Result AAXHarnessViewContainer::HandleParameterMouseDown (AAX_CParamID id, uint32_t modifiers)
{
    mCalls.push_back ("mouseDown " + std::string (id != nullptr ? id : "(null)") + " " + std::to_string (modifiers));
    return mMouseDownResult;
}
} // namespace KXTest
