#pragma once

#include "platform/aax/AAX_CPropertyMap.h"
#include "tests/platform/aax/harness/AAXDescribeLog.h"

namespace KXTest
{
/** A property map that logs its calls as "Map<n>.AddProperty(...)" before keeping them. */
class AAXHarnessPropertyMap : public AAX_CPropertyMap
{
public:
    AAXHarnessPropertyMap (AAXDescribeLog& log, int number) : mLog (log), mNumber (number) {}

    AAX_Result AddProperty (AAX_EProperty property, AAX_CPropertyValue value) override;
    AAX_Result AddPropertyWithIDArray (AAX_EProperty property, const AAX_IdentifierTriad* ids, uint32_t count) override;

    int number() const noexcept { return mNumber; }

private:
    AAXDescribeLog& mLog;
    int mNumber;
};

/** How the logs name a property map: "Map" and its number for ours, "(null)" for anything else. */
std::string propertyMapName (const AAX_IPropertyMap* map);
} // namespace KXTest
