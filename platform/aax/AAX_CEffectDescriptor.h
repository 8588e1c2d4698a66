/*
 * Declares the store behind one effect's description. The New methods hand out working objects
 * that stay owned here, the Add and Set methods record what the effect declares, and the getters
 * give read-only access to the result. Working objects and recorded ones are kept apart, so a
 * component that was created but never added does not show up in GetComponents.
 */
#pragma once

#include "platform/aax/AAX_CComponentDescriptor.h"
#include "platform/aax/AAX_CProcedureRegistry.h"
#include "platform/aax/AAX_IEffectDescriptor.h"

#include <memory>
#include <string>
#include <vector>

/** An effect descriptor that keeps everything it is told, for the host side to read back. */
class AAX_CEffectDescriptor : public AAX_IEffectDescriptor
{
public:
    /** One declared meter. */
    struct Meter
    {
        AAX_CTypeID id = 0;
        std::string name;
        /* Copied when the meter is declared, so the caller's map can be reused for the next meter. */
        AAX_CPropertyMap properties;
    };

    /** One named resource. */
    struct Resource
    {
        int32_t type = 0;
        std::string fileName;
    };

    AAX_IComponentDescriptor* NewComponentDescriptor() override;
    AAX_Result AddComponent (AAX_IComponentDescriptor* component) override;
    AAX_Result AddName (const char* name) override;
    AAX_Result AddCategory (uint32_t categoryBits) override;
    AAX_Result AddProcPtr (AAX_CreateObjectProc proc, AAX_CProcPtrID id) override;
    AAX_IPropertyMap* NewPropertyMap() override;
    AAX_Result SetProperties (AAX_IPropertyMap* properties) override;
    AAX_Result AddResourceInfo (int32_t resourceType, const char* fileName) override;
    AAX_Result AddMeterDescription (AAX_CTypeID meterId, const char* name, AAX_IPropertyMap* properties) override;

    const std::vector<std::unique_ptr<AAX_CComponentDescriptor>>& GetComponents() const noexcept { return mComponents; }
    const std::vector<std::string>& GetNames() const noexcept { return mNames; }
    uint32_t GetCategory() const noexcept { return mCategory; }
    const AAX_CProcedureRegistry& GetProcedures() const noexcept { return mProcedures; }
    const AAX_CPropertyMap& GetProperties() const noexcept { return mProperties; }
    const std::vector<Resource>& GetResources() const noexcept { return mResources; }
    const std::vector<Meter>& GetMeters() const noexcept { return mMeters; }

protected:
    /** Make the objects handed out; a host side may make its own kinds. */
    virtual std::unique_ptr<AAX_CComponentDescriptor> MakeComponentDescriptor();
    /* A null result is passed on to the caller of NewPropertyMap, and nothing is stored. */
    virtual std::unique_ptr<AAX_CPropertyMap> MakePropertyMap();

private:
    /* Working objects given out as raw pointers. Holding them through unique_ptr keeps those
       pointers valid when the vector grows. */
    std::vector<std::unique_ptr<AAX_CComponentDescriptor>> mOwnedComponents;
    std::vector<std::unique_ptr<AAX_CPropertyMap>> mOwnedMaps;
    /* Private copies made by AddComponent, in the order they were added; adding one component
       twice gives two entries. */
    std::vector<std::unique_ptr<AAX_CComponentDescriptor>> mComponents;
    std::vector<std::string> mNames;
    uint32_t mCategory = 0;
    AAX_CProcedureRegistry mProcedures;
    AAX_CPropertyMap mProperties;
    std::vector<Resource> mResources;
    std::vector<Meter> mMeters;
};
