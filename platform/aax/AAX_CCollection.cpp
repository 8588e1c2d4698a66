/*
 * Collects the effects, package names and manufacturer name of a plug-in for later reading. A
 * descriptor is made and owned here first, then handed to the caller, and AddEffect binds it to an
 * id by storing only a pointer. Nothing here removes an owned descriptor, so filling it in after
 * AddEffect still shows through the stored entry.
 */
#include "platform/aax/AAX_CCollection.h"

std::unique_ptr<AAX_CEffectDescriptor> AAX_CCollection::MakeEffectDescriptor()
{
    return std::make_unique<AAX_CEffectDescriptor>();
}

AAX_IEffectDescriptor* AAX_CCollection::NewDescriptor()
{
    auto descriptor = MakeEffectDescriptor();
    if (descriptor == nullptr)
        return nullptr;
    mOwnedDescriptors.push_back (std::move (descriptor));
    return mOwnedDescriptors.back().get();
}

AAX_Result AAX_CCollection::AddEffect (const char* effectId, AAX_IEffectDescriptor* descriptor)
{
    if (effectId == nullptr || descriptor == nullptr)
        return AAX_ERROR_NULL_OBJECT;

    // Only descriptors this collection handed out are kept: the host reads them later.
    for (const auto& owned : mOwnedDescriptors)
    {
        if (owned.get() == descriptor)
        {
            // Ids must be unique, but one descriptor may be added under several ids; those entries
            // then share the same object.
            if (FindEffect (effectId) != nullptr)
                return AAX_ERROR_DUPLICATE;
            mEffects.push_back ({ effectId, owned.get() });
            return AAX_SUCCESS;
        }
    }
    return AAX_ERROR_INVALID_ARGUMENT;
}

AAX_Result AAX_CCollection::SetManufacturerName (const char* name)
{
    if (name == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    mManufacturerName = name;
    return AAX_SUCCESS;
}

AAX_Result AAX_CCollection::AddPackageName (const char* name)
{
    if (name == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    mPackageNames.emplace_back (name);
    return AAX_SUCCESS;
}

const AAX_CEffectDescriptor* AAX_CCollection::FindEffect (const std::string& effectId) const
{
    for (const auto& effect : mEffects)
        if (effect.id == effectId)
            return effect.descriptor;
    return nullptr;
}
