/*
 * Adds logging and forced failures to a component descriptor while the base class does the real
 * work. Calls that return a result run the base first, as an argument to logged(), which writes
 * the line and may replace the result with an error. NewPropertyMap must return an object instead,
 * so it checks for a forced failure before it creates anything.
 */
#include "tests/platform/aax/harness/AAXHarnessComponentDescriptor.h"

#include "tests/platform/aax/harness/AAXHarnessPropertyMap.h"

namespace KXTest
{
// The name serves both as the start of the line and as the key for forced failures, so the two
// cannot drift apart. The base call has already run by then: a forced failure changes what the
// library is told, not what the base has stored.
AAX_Result AAXHarnessComponentDescriptor::logged (const std::string& name, const std::string& args, AAX_Result result)
{
    mLog.add ("Component." + name + "(" + args + ")");
    return mLog.shouldFail ("Component." + name) ? AAX_ERROR_INVALID_ARGUMENT : result;
}

AAX_Result AAXHarnessComponentDescriptor::Clear()
{
    // Lines from before the clear stay in the log, so a descriptor used for several components
    // shows them one after another.
    return logged ("Clear", "", AAX_CComponentDescriptor::Clear());
}

AAX_Result AAXHarnessComponentDescriptor::AddAudioIn (AAX_CFieldIndex field)
{
    return logged ("AddAudioIn", std::to_string (field), AAX_CComponentDescriptor::AddAudioIn (field));
}

AAX_Result AAXHarnessComponentDescriptor::AddAudioOut (AAX_CFieldIndex field)
{
    return logged ("AddAudioOut", std::to_string (field), AAX_CComponentDescriptor::AddAudioOut (field));
}

AAX_Result AAXHarnessComponentDescriptor::AddAudioBufferLength (AAX_CFieldIndex field)
{
    return logged ("AddAudioBufferLength", std::to_string (field), AAX_CComponentDescriptor::AddAudioBufferLength (field));
}

AAX_Result AAXHarnessComponentDescriptor::AddClock (AAX_CFieldIndex field)
{
    return logged ("AddClock", std::to_string (field), AAX_CComponentDescriptor::AddClock (field));
}

AAX_Result AAXHarnessComponentDescriptor::AddSideChainIn (AAX_CFieldIndex field)
{
    return logged ("AddSideChainIn", std::to_string (field), AAX_CComponentDescriptor::AddSideChainIn (field));
}

AAX_Result AAXHarnessComponentDescriptor::AddDataInPort (AAX_CFieldIndex field, uint32_t packetSize, int32_t portType)
{
    // Field, packet size and port type appear in argument order; the test effect's coefficient
    // port gives "Component.AddDataInPort(4, 16, 1)".
    return logged ("AddDataInPort", std::to_string (field) + ", " + std::to_string (packetSize) + ", " + std::to_string (portType),
                   AAX_CComponentDescriptor::AddDataInPort (field, packetSize, portType));
}

AAX_Result AAXHarnessComponentDescriptor::AddPrivateData (AAX_CFieldIndex field, int32_t size, int32_t options)
{
    return logged ("AddPrivateData", std::to_string (field) + ", " + std::to_string (size) + ", " + std::to_string (options),
                   AAX_CComponentDescriptor::AddPrivateData (field, size, options));
}

AAX_Result AAXHarnessComponentDescriptor::AddMeters (AAX_CFieldIndex field, const AAX_CTypeID* meterIds, uint32_t count)
{
    std::string ids;
    // A null array is logged as empty brackets next to the count that was passed, and the base
    // still receives the original arguments.
    for (uint32_t i = 0; meterIds != nullptr && i < count; ++i)
    {
        if (i > 0)
            ids += ' ';
        ids += AAXDescribeLog::code (meterIds[i]);
    }
    return logged ("AddMeters", std::to_string (field) + ", [" + ids + "], " + std::to_string (count),
                   AAX_CComponentDescriptor::AddMeters (field, meterIds, count));
}

AAX_IPropertyMap* AAXHarnessComponentDescriptor::NewPropertyMap()
{
    // Checked before the base call, so a forced failure makes no map and uses up no map number.
    if (mLog.shouldFail ("Component.NewPropertyMap"))
    {
        mLog.add ("Component.NewPropertyMap() -> (null)");
        return nullptr;
    }
    auto* map = AAX_CComponentDescriptor::NewPropertyMap();
    // The line is written after creation because it names the new map.
    mLog.add ("Component.NewPropertyMap() -> " + propertyMapName (map));
    return map;
}

AAX_Result AAXHarnessComponentDescriptor::AddProcessProc_Native (AAX_NativeProcessProc processProc,
                                                                 AAX_IPropertyMap* properties,
                                                                 AAX_NativeInstanceInitProc instanceInitProc)
{
    // Callbacks are logged as present or null only, since their addresses can differ between runs.
    return logged ("AddProcessProc_Native",
                   std::string (processProc ? "process" : "(null)") + ", " + propertyMapName (properties) + ", "
                       + (instanceInitProc ? "init" : "(null)"),
                   AAX_CComponentDescriptor::AddProcessProc_Native (processProc, properties, instanceInitProc));
}

std::unique_ptr<AAX_CPropertyMap> AAXHarnessComponentDescriptor::MakePropertyMap()
{
    // The number comes from the log's own counter, so maps made through the same log get different
    // numbers, starting at 1.
    return std::make_unique<AAXHarnessPropertyMap> (mLog, mLog.nextMapNumber());
}
} // namespace KXTest
