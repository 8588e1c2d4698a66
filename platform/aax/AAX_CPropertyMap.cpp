/*
 * Stores single values and id lists in two separate maps, so one property can be present in both
 * and each getter sees just its own kind.
 */
#include "platform/aax/AAX_CPropertyMap.h"

AAX_Result AAX_CPropertyMap::AddProperty (AAX_EProperty property, AAX_CPropertyValue value)
{
    mValues[property] = value;
    return AAX_SUCCESS;
}

AAX_Result AAX_CPropertyMap::AddPropertyWithIDArray (AAX_EProperty property, const AAX_IdentifierTriad* ids,
                                                     uint32_t count)
{
    if (ids == nullptr && count != 0)
        return AAX_ERROR_NULL_OBJECT;

    // Setting a property again replaces its whole list; a count of 0 stores an empty list that
    // still reads back as set.
    mIdArrays[property].assign (ids, ids + count);
    return AAX_SUCCESS;
}

bool AAX_CPropertyMap::GetProperty (AAX_EProperty property, AAX_CPropertyValue* value) const
{
    const auto found = mValues.find (property);
    if (found == mValues.end())
        return false;
    // A null pointer makes this a plain test for presence.
    if (value)
        *value = found->second;
    return true;
}

bool AAX_CPropertyMap::GetPropertyWithIDArray (AAX_EProperty property, std::vector<AAX_IdentifierTriad>* ids) const
{
    const auto found = mIdArrays.find (property);
    if (found == mIdArrays.end())
        return false;
    if (ids)
        *ids = found->second;
    return true;
}
