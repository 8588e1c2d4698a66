/*
 * Declares a component descriptor that records a plug-in's describe calls in an AAXDescribeLog
 * while remaining usable wherever an AAX_CComponentDescriptor is expected. The public overrides
 * cover the describe calls, and logged takes a call's name, argument text and result and gives
 * back the result to answer with. MakePropertyMap replaces the base's way of making maps.
 */
#pragma once

#include "platform/aax/AAX_CComponentDescriptor.h"
#include "tests/platform/aax/harness/AAXDescribeLog.h"

namespace KXTest
{
/** A component descriptor that logs its calls as "Component.<call>(...)" and fails those the
    log names. */
class AAXHarnessComponentDescriptor : public AAX_CComponentDescriptor
{
public:
    explicit AAXHarnessComponentDescriptor (AAXDescribeLog& log) : mLog (log) {}

    AAX_Result Clear() override;
    AAX_Result AddAudioIn (AAX_CFieldIndex field) override;
    AAX_Result AddAudioOut (AAX_CFieldIndex field) override;
    AAX_Result AddAudioBufferLength (AAX_CFieldIndex field) override;
    AAX_Result AddClock (AAX_CFieldIndex field) override;
    AAX_Result AddSideChainIn (AAX_CFieldIndex field) override;
    AAX_Result AddDataInPort (AAX_CFieldIndex field, uint32_t packetSize, int32_t portType) override;
    AAX_Result AddPrivateData (AAX_CFieldIndex field, int32_t size, int32_t options) override;
    AAX_Result AddMeters (AAX_CFieldIndex field, const AAX_CTypeID* meterIds, uint32_t count) override;
    AAX_IPropertyMap* NewPropertyMap() override;
    AAX_Result AddProcessProc_Native (AAX_NativeProcessProc processProc, AAX_IPropertyMap* properties,
                                      AAX_NativeInstanceInitProc instanceInitProc) override;

protected:
    std::unique_ptr<AAX_CPropertyMap> MakePropertyMap() override;

private:
    AAX_Result logged (const std::string& name, const std::string& args, AAX_Result result);

    // Held by reference and not owned, so the log must outlive the descriptor.
    AAXDescribeLog& mLog;
};
} // namespace KXTest
