#pragma once

#include "platform/aax/AAX_IPropertyMap.h"

#include <map>
#include <vector>

/** A property map that keeps what it is given, for the host side to read back. */
class AAX_CPropertyMap : public AAX_IPropertyMap
{
public:
    AAX_Result AddProperty (AAX_EProperty property, AAX_CPropertyValue value) override;
    AAX_Result AddPropertyWithIDArray (AAX_EProperty property, const AAX_IdentifierTriad* ids,
                                       uint32_t count) override;

    /** True and the value when the property was set. */
    bool GetProperty (AAX_EProperty property, AAX_CPropertyValue* value) const;
    /** True and the list when the property was set with a list. */
    bool GetPropertyWithIDArray (AAX_EProperty property, std::vector<AAX_IdentifierTriad>* ids) const;

    const std::map<AAX_EProperty, AAX_CPropertyValue>& GetProperties() const noexcept { return mValues; }
    const std::map<AAX_EProperty, std::vector<AAX_IdentifierTriad>>& GetIDArrays() const noexcept { return mIdArrays; }

private:
    std::map<AAX_EProperty, AAX_CPropertyValue> mValues;
    std::map<AAX_EProperty, std::vector<AAX_IdentifierTriad>> mIdArrays;
};
