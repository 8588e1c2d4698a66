/*
 * Sets up one channel layout of the DI product, then makes its instances, its SHARC implementation
 * and its editor on request. The constructor does most of the work: it builds the parameter set,
 * tells it which plug-in codes may share state, and fills in the names and links. The later calls
 * combine that setup with the environment, and the I/O configuration stored at construction
 * decides both the instance's layout and the processing object to load.
 */
#include "dsp/product/SorvikSoundStudiosDIPlugInType.h"

#include "core/model/IQRAPlugInEnvironment.h"
#include "core/model/QRAPlugInEnvironment.h"
#include "core/model/type/KXResourcePaths.h"
#include "dsp/product/SorvikSoundStudiosDI.h"
#include "dsp/product/SorvikSoundStudiosDIParameterSet.h"
#include "dsp/product/SorvikSoundStudiosDIPlugInTypeGroup.h"

#include <new>

namespace
{
// Returns null for a layout without a name, such as 3 or anything above 6, so the result must be
// checked before it is used as text.
const char* fullNameFor (uint32_t ioConfiguration)
{
    switch (ioConfiguration)
    {
        case 1:  return "WQ Tarvel DI (m/m)";
        case 2:  return "WQ Tarvel DI (s/s)";
        case 4:  return "WQ Tarvel DI (4/4)";
        case 5:  return "WQ Tarvel DI (5/5)";
        case 6:  return "WQ Tarvel DI (6/6)";
        default: return nullptr;
    }
}
} // namespace

SorvikSoundStudiosDIPlugInType::SorvikSoundStudiosDIPlugInType (IQRAPlugInTypeGroup* group,
                                                                IQRAPlugInEnvironment* environment,
                                                                uint32_t ioConfiguration,
                                                                uint32_t typeCode)
    : QRAPlugInType (group, environment, typeCode), mIOConfiguration (ioConfiguration)
{
    mUniqueID = kClassIdentifier;
    mCategoryBits = kCategoryBits;

    auto* parameterSet = new KX::SorvikSoundStudiosDIParameterSet();
    mParameterSet = parameterSet;

    const uint32_t family = getManufacturerCode();
    parameterSet->setPluginFamilyCode (family);
    parameterSet->setPluginCode (getPlugInTypeCode());

    // Mono and stereo share one preset format: either type loads the other's state.
    parameterSet->addCompatiblePluginCodes (int32_t (family), int32_t (getPlugInTypeCode()));
    parameterSet->addCompatiblePluginCodes (int32_t (family), int32_t (SorvikSoundStudiosDIPlugInTypeGroup::kMonoTypeCode));
    parameterSet->addCompatiblePluginCodes (int32_t (family), int32_t (SorvikSoundStudiosDIPlugInTypeGroup::kStereoTypeCode));

    setIOConfiguration (int32_t (ioConfiguration), false);

    mName = "WQ Tarvel DI";
    mAlternateName1 = "TarvelDI";
    // With no name for the layout, mFullName stays as the base constructor left it, and the type
    // is still usable.
    if (const char* fullName = fullNameFor (ioConfiguration))
        mFullName = fullName;
    mDescription = "The Tarvel DI Emulation";
    setArchitectureCount (kArchitectureCount);
    mShortName = "TarvelDI";
    mProductCode = "WQZKDI";
    // Copies mName, so it must come after mName has been set.
    mProductName = mName;
    mProductGroup = "VIVozozu";
    mProductSubgroup = "KXShell";

    mAliases = { "WQ Tarvel DI", "WQTarvelDI", "TarvelDI", "T-DI" };

    const std::string version = getVersionString();
    // Both links are built from mProductCode, so the code has to be assigned before this point.
    mLinks.push_back ({ makeLinkURL ("wqsite", version, mProductCode), "Pellaroot Website", 0 });
    mLinks.push_back ({ makeLinkURL ("wqsupport", version, mProductCode), "Pellaroot Tech Support", 8 });
    addDefaultLinks();
}

SorvikSoundStudiosDIPlugInType::~SorvikSoundStudiosDIPlugInType() = default;

IQRAPlugIn* SorvikSoundStudiosDIPlugInType::createPlugIn()
{
    // Only a failed allocation turns into null; any other exception from the instance's
    // constructor passes on to the caller.
    try
    {
        return new SorvikSoundStudiosDI (this, getEnvironment(), mIOConfiguration);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

QRAImplementationHandle SorvikSoundStudiosDIPlugInType::loadSharcImplementation()
{
    // Zero-filled so that a layout other than 1 or 2, which copies no resource path, still hands
    // the loader a terminated string.
    char path[512] = {};

    if (mIOConfiguration == 1)
        copyPathForResource (kMonoProcessingObject, path, int32_t (sizeof (path)));
    else if (mIOConfiguration == 2)
        copyPathForResource (kStereoProcessingObject, path, int32_t (sizeof (path)));

    auto* environment = getEnvironment();
    return environment != nullptr ? environment->loadImplementationFile (kQRAArchitectureSharc, path) : nullptr;
}

const char* SorvikSoundStudiosDIPlugInType::getUIName()
{
    return kUIName;
}

IKXPlugInUI* SorvikSoundStudiosDIPlugInType::createPlugInUI (int32_t kind, IQRAPlugIn* plugIn)
{
    // The product's own editor lives in the editor shell, which registers it under the UI name
    // when the library starts; without it (a build with no editor) there is none.
    if (kind == 0)
        return QRAPlugInEnvironment::createNamedPlugInUI (kUIName, plugIn, getEnvironment());

    return QRAPlugInType::createPlugInUI (kind, plugIn);
}
