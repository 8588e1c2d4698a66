#pragma once

#include "platform/aax/AAX_CEffectDescriptor.h"
#include "platform/aax/AAX_ICollection.h"

#include <memory>
#include <string>
#include <vector>

/** A collection that keeps its effects for the host side to read back. The host makes it and
    hands it to the library's describe step through the registration entry point. */
class AAX_CCollection : public AAX_ICollection
{
public:
    /** One added effect; the descriptor is owned by the collection. */
    struct Effect
    {
        std::string id;
        const AAX_CEffectDescriptor* descriptor = nullptr;
    };

    AAX_IEffectDescriptor* NewDescriptor() override;
    AAX_Result AddEffect (const char* effectId, AAX_IEffectDescriptor* descriptor) override;
    AAX_Result SetManufacturerName (const char* name) override;
    AAX_Result AddPackageName (const char* name) override;

    const std::vector<Effect>& GetEffects() const noexcept { return mEffects; }
    /** The effect with this id, or null. */
    const AAX_CEffectDescriptor* FindEffect (const std::string& effectId) const;
    const std::string& GetManufacturerName() const noexcept { return mManufacturerName; }
    const std::vector<std::string>& GetPackageNames() const noexcept { return mPackageNames; }

protected:
    /** Makes the descriptors handed out; a host side may make its own kind. */
    virtual std::unique_ptr<AAX_CEffectDescriptor> MakeEffectDescriptor();

private:
    std::vector<std::unique_ptr<AAX_CEffectDescriptor>> mOwnedDescriptors;
    std::vector<Effect> mEffects;
    std::string mManufacturerName;
    std::vector<std::string> mPackageNames;
};
