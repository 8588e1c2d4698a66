/*
 * Gathers the description of one effect: names, category, procedures, properties, resources,
 * meters and components. Component descriptors and property maps are created and owned here,
 * filled by the caller, and then passed back to be copied. Changes made to them after that do not
 * reach the stored description, so each must be complete before it is handed in.
 */
#include "platform/aax/AAX_CEffectDescriptor.h"

std::unique_ptr<AAX_CComponentDescriptor> AAX_CEffectDescriptor::MakeComponentDescriptor()
{
    return std::make_unique<AAX_CComponentDescriptor>();
}

std::unique_ptr<AAX_CPropertyMap> AAX_CEffectDescriptor::MakePropertyMap()
{
    return std::make_unique<AAX_CPropertyMap>();
}

AAX_IComponentDescriptor* AAX_CEffectDescriptor::NewComponentDescriptor()
{
    auto component = MakeComponentDescriptor();
    if (component == nullptr)
        return nullptr;
    mOwnedComponents.push_back (std::move (component));
    return mOwnedComponents.back().get();
}

AAX_Result AAX_CEffectDescriptor::AddComponent (AAX_IComponentDescriptor* component)
{
    // Only descriptors of this side can be copied; the effect never sees any other kind.
    const auto* ours = dynamic_cast<const AAX_CComponentDescriptor*> (component);
    if (ours == nullptr)
        return AAX_ERROR_NULL_OBJECT;

    // The copy constructor also captures the values of the property maps behind the callbacks. The
    // copy is a plain AAX_CComponentDescriptor, even if MakeComponentDescriptor returned a derived
    // kind.
    mComponents.push_back (std::make_unique<AAX_CComponentDescriptor> (*ours));
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectDescriptor::AddName (const char* name)
{
    if (name == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    mNames.emplace_back (name);
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectDescriptor::AddCategory (uint32_t categoryBits)
{
    // Bits add up over calls: 1 and then 4 give 5, and no call here takes a bit away.
    mCategory |= categoryBits;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectDescriptor::AddProcPtr (AAX_CreateObjectProc proc, AAX_CProcPtrID id)
{
    return mProcedures.Add (proc, id);
}

AAX_IPropertyMap* AAX_CEffectDescriptor::NewPropertyMap()
{
    auto map = MakePropertyMap();
    if (map == nullptr)
        return nullptr;
    mOwnedMaps.push_back (std::move (map));
    return mOwnedMaps.back().get();
}

AAX_Result AAX_CEffectDescriptor::SetProperties (AAX_IPropertyMap* properties)
{
    const auto* map = dynamic_cast<const AAX_CPropertyMap*> (properties);
    if (map == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    // A second call replaces the whole earlier set; nothing is merged.
    mProperties = *map;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectDescriptor::AddResourceInfo (int32_t resourceType, const char* fileName)
{
    if (fileName == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    mResources.push_back ({ resourceType, fileName });
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectDescriptor::AddMeterDescription (AAX_CTypeID meterId, const char* name,
                                                       AAX_IPropertyMap* properties)
{
    Meter meter;
    meter.id = meterId;
    meter.name = name ? name : "";
    // A null map, or one of another kind, is not an error here: the meter keeps default
    // properties.
    if (const auto* map = dynamic_cast<const AAX_CPropertyMap*> (properties))
        meter.properties = *map;
    mMeters.push_back (std::move (meter));
    return AAX_SUCCESS;
}
