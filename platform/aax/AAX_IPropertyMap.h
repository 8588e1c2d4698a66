#pragma once

#include "platform/aax/AAX_Types.h"

/** Numbered properties of an effect, a component or a meter. */
class AAX_IPropertyMap
{
public:
    virtual ~AAX_IPropertyMap() = default;

    /** Sets property number to value (a later call replaces the earlier value). */
    virtual AAX_Result AddProperty (AAX_EProperty property, AAX_CPropertyValue value) = 0;
    /** Sets property number to a list of plug-in ids (count entries; null only with count 0). */
    virtual AAX_Result AddPropertyWithIDArray (AAX_EProperty property, const AAX_IdentifierTriad* ids,
                                               uint32_t count) = 0;
};
