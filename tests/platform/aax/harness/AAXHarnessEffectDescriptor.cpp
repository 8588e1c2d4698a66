/*
 * Records how a plug-in describes its effect and lets a test make chosen calls fail. Most
 * overrides run the base call, then pass its result to logged, which writes the line and may
 * replace the answer. The two New... calls check for failure themselves, since they return
 * pointers. The Make... overrides supply components and maps that write to the same log, so the
 * whole description ends up in one sequence.
 */
#include "tests/platform/aax/harness/AAXHarnessEffectDescriptor.h"

#include "tests/platform/aax/harness/AAXHarnessComponentDescriptor.h"
#include "tests/platform/aax/harness/AAXHarnessPropertyMap.h"

#include <cstdio>

namespace KXTest
{
// The base call is an argument here, so it has already taken effect: a forced failure changes the
// answer, not what the base did. The failure is looked up by call name without arguments, such as
// "Effect.AddName", and the logged line does not show it.
AAX_Result AAXHarnessEffectDescriptor::logged (const std::string& name, const std::string& args, AAX_Result result)
{
    mLog.add ("Effect." + name + "(" + args + ")");
    return mLog.shouldFail ("Effect." + name) ? AAX_ERROR_INVALID_ARGUMENT : result;
}

AAX_IComponentDescriptor* AAXHarnessEffectDescriptor::NewComponentDescriptor()
{
    const bool fail = mLog.shouldFail ("Effect.NewComponentDescriptor");
    // Logged before the base is asked; on a forced failure the base is not called at all.
    mLog.add (std::string ("Effect.NewComponentDescriptor()") + (fail ? " -> (null)" : ""));
    return fail ? nullptr : AAX_CEffectDescriptor::NewComponentDescriptor();
}

AAX_Result AAXHarnessEffectDescriptor::AddComponent (AAX_IComponentDescriptor* component)
{
    return logged ("AddComponent", component ? "component" : "(null)", AAX_CEffectDescriptor::AddComponent (component));
}

AAX_Result AAXHarnessEffectDescriptor::AddName (const char* name)
{
    return logged ("AddName", AAXDescribeLog::quoted (name), AAX_CEffectDescriptor::AddName (name));
}

AAX_Result AAXHarnessEffectDescriptor::AddCategory (uint32_t categoryBits)
{
    char hex[16];
    // At least four digits: 1 gives "0x0001" and 0x12345 gives "0x12345". The longest result, ten
    // characters and the terminator, fits the buffer.
    std::snprintf (hex, sizeof (hex), "0x%04X", categoryBits);
    return logged ("AddCategory", hex, AAX_CEffectDescriptor::AddCategory (categoryBits));
}

AAX_Result AAXHarnessEffectDescriptor::AddProcPtr (AAX_CreateObjectProc proc, AAX_CProcPtrID id)
{
    // A non-null proc with id 3 is logged as "Effect.AddProcPtr(proc, 3)"; the address is left out
    // because it can differ between runs.
    return logged ("AddProcPtr", std::string (proc ? "proc" : "(null)") + ", " + std::to_string (id),
                   AAX_CEffectDescriptor::AddProcPtr (proc, id));
}

AAX_IPropertyMap* AAXHarnessEffectDescriptor::NewPropertyMap()
{
    if (mLog.shouldFail ("Effect.NewPropertyMap"))
    {
        mLog.add ("Effect.NewPropertyMap() -> (null)");
        return nullptr;
    }
    // The map has to exist before the line is written, because its number is part of the logged
    // name.
    auto* map = AAX_CEffectDescriptor::NewPropertyMap();
    mLog.add ("Effect.NewPropertyMap() -> " + propertyMapName (map));
    return map;
}

AAX_Result AAXHarnessEffectDescriptor::SetProperties (AAX_IPropertyMap* properties)
{
    return logged ("SetProperties", propertyMapName (properties), AAX_CEffectDescriptor::SetProperties (properties));
}

AAX_Result AAXHarnessEffectDescriptor::AddResourceInfo (int32_t resourceType, const char* fileName)
{
    return logged ("AddResourceInfo", std::to_string (resourceType) + ", " + AAXDescribeLog::quoted (fileName),
                   AAX_CEffectDescriptor::AddResourceInfo (resourceType, fileName));
}

AAX_Result AAXHarnessEffectDescriptor::AddMeterDescription (AAX_CTypeID meterId, const char* name,
                                                            AAX_IPropertyMap* properties)
{
    return logged ("AddMeterDescription",
                   AAXDescribeLog::code (meterId) + ", " + AAXDescribeLog::quoted (name) + ", " + propertyMapName (properties),
                   AAX_CEffectDescriptor::AddMeterDescription (meterId, name, properties));
}

std::unique_ptr<AAX_CComponentDescriptor> AAXHarnessEffectDescriptor::MakeComponentDescriptor()
{
    return std::make_unique<AAXHarnessComponentDescriptor> (mLog);
}

std::unique_ptr<AAX_CPropertyMap> AAXHarnessEffectDescriptor::MakePropertyMap()
{
    // Numbers come from the shared log rather than from this descriptor, so the log decides the
    // numbering of the maps.
    return std::make_unique<AAXHarnessPropertyMap> (mLog, mLog.nextMapNumber());
}
} // namespace KXTest
