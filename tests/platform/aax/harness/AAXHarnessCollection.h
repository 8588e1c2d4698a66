#pragma once

#include "platform/aax/AAX_CCollection.h"
#include "tests/platform/aax/harness/AAXDescribeLog.h"

namespace KXTest
{
/** The host's collection: hands out logging descriptors and logs its own calls as
    "Collection.<call>(...)". The log outlives nothing: it belongs to the collection. */
class AAXHarnessCollection : public AAX_CCollection
{
public:
    AAX_IEffectDescriptor* NewDescriptor() override;
    AAX_Result AddEffect (const char* effectId, AAX_IEffectDescriptor* descriptor) override;
    AAX_Result SetManufacturerName (const char* name) override;
    AAX_Result AddPackageName (const char* name) override;

    AAXDescribeLog& log() noexcept { return mLog; }
    const AAXDescribeLog& log() const noexcept { return mLog; }

protected:
    std::unique_ptr<AAX_CEffectDescriptor> MakeEffectDescriptor() override;

private:
    AAXDescribeLog mLog;
};
} // namespace KXTest
