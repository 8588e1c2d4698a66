/*
 * Writes each property call to the log under the map's number, then lets the base map keep the
 * property and give the result. The line is therefore there even when the base refuses the call.
 */
#include "tests/platform/aax/harness/AAXHarnessPropertyMap.h"

namespace KXTest
{
AAX_Result AAXHarnessPropertyMap::AddProperty (AAX_EProperty property, AAX_CPropertyValue value)
{
    mLog.add ("Map" + std::to_string (mNumber) + ".AddProperty(" + std::to_string (property) + ", "
              + AAXDescribeLog::number (value) + ")");
    return AAX_CPropertyMap::AddProperty (property, value);
}

AAX_Result AAXHarnessPropertyMap::AddPropertyWithIDArray (AAX_EProperty property, const AAX_IdentifierTriad* ids,
                                                         uint32_t count)
{
    std::string line = "Map" + std::to_string (mNumber) + ".AddPropertyWithIDArray(" + std::to_string (property) + ", [";
    // Two triads give "[(a b c), (d e f)]". Null ids give "[]" whatever the count, while the base
    // still receives the arguments unchanged.
    for (uint32_t i = 0; ids != nullptr && i < count; ++i)
    {
        line += i > 0 ? ", (" : "(";
        line += AAXDescribeLog::code (ids[i].mManufacturerId);
        line += ' ';
        line += AAXDescribeLog::code (ids[i].mProductId);
        line += ' ';
        line += AAXDescribeLog::code (ids[i].mPlugInId);
        line += ')';
    }
    mLog.add (line + "])");
    return AAX_CPropertyMap::AddPropertyWithIDArray (property, ids, count);
}

std::string propertyMapName (const AAX_IPropertyMap* map)
{
    // The cast gives null both for a null map and for a map of another class.
    const auto* ours = dynamic_cast<const AAXHarnessPropertyMap*> (map);
    return ours != nullptr ? "Map" + std::to_string (ours->number()) : "(null)";
}
} // namespace KXTest
