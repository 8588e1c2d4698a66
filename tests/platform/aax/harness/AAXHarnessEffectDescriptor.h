/*
 * Declares an effect descriptor that stands in for AAX_CEffectDescriptor and reports the describe
 * calls made on it to an AAXDescribeLog. The public overrides do the logging, and the protected
 * ones make the component descriptors and property maps, handing them the same log.
 */
#pragma once

#include "platform/aax/AAX_CEffectDescriptor.h"
#include "tests/platform/aax/harness/AAXDescribeLog.h"

namespace KXTest
{
/** An effect descriptor that logs its calls as "Effect.<call>(...)" and fails those the log
    names. */
class AAXHarnessEffectDescriptor : public AAX_CEffectDescriptor
{
public:
    explicit AAXHarnessEffectDescriptor (AAXDescribeLog& log) : mLog (log) {}

    AAX_IComponentDescriptor* NewComponentDescriptor() override;
    AAX_Result AddComponent (AAX_IComponentDescriptor* component) override;
    AAX_Result AddName (const char* name) override;
    AAX_Result AddCategory (uint32_t categoryBits) override;
    AAX_Result AddProcPtr (AAX_CreateObjectProc proc, AAX_CProcPtrID id) override;
    AAX_IPropertyMap* NewPropertyMap() override;
    AAX_Result SetProperties (AAX_IPropertyMap* properties) override;
    AAX_Result AddResourceInfo (int32_t resourceType, const char* fileName) override;
    AAX_Result AddMeterDescription (AAX_CTypeID meterId, const char* name, AAX_IPropertyMap* properties) override;

protected:
    // Returns the logging kind under the base type; ownership passes to the caller through the
    // unique_ptr.
    std::unique_ptr<AAX_CComponentDescriptor> MakeComponentDescriptor() override;
    std::unique_ptr<AAX_CPropertyMap> MakePropertyMap() override;

private:
    AAX_Result logged (const std::string& name, const std::string& args, AAX_Result result);

    // Not owned. The components and maps made here refer to it too, so it must outlive them as
    // well.
    AAXDescribeLog& mLog;
};
} // namespace KXTest
