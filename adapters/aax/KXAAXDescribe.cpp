/*
 * Builds the description of one AAX effect and adds it to the host's collection.
 * GetEffectDescriptions stores the format tag and calls describeEffect, which walks the types of a
 * temporary group and passes each to describeAlgorithmComponent; that declares the context-record
 * fields and ends in describeAlgorithmProperties for stem formats, ids, meters and the process
 * callback. Names, category and effect ids come from the first type, while meters are gathered
 * across the types and declared once per id. The collection gets the effect only after the last
 * early error return, so such a return adds no effect.
 */
#include "adapters/aax/KXAAXDescribe.h"

#include "adapters/aax/KXAAXAlgorithm.h"
#include "adapters/aax/KXAAXGlobals.h"
#include "adapters/aax/KXShell_DirectData.h"
#include "adapters/aax/KXShell_EffectParameters.h"
#include "adapters/common/KXPluginFormatTag.h"
#include "core/model/IQRAPlugInType.h"
#include "core/model/IQRAPlugInTypeGroup.h"
#include "core/parameters/KXParameterSetAuxEntry.h"
#include "dsp/product/SorvikSoundStudiosDI.h"
#include "shell/editors/aax/KXShell_AAX_GUI.h"
#include "dsp/product/SorvikSoundStudiosDIPlugInTypeGroup.h"
#include "platform/aax/AAX_ACF.h"
#include "platform/aax/AAX_ICollection.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Effect properties.
constexpr AAX_EProperty kPropertyManufacturerID = 11;
constexpr AAX_EProperty kPropertyProductID = 12;
constexpr AAX_EProperty kPropertyUsesDirectData = 306;
constexpr AAX_EProperty kPropertyOptionB = 351;
// Component properties.
constexpr AAX_EProperty kPropertyNativeID = 13;
constexpr AAX_EProperty kPropertyAudioSuiteID = 14;
constexpr AAX_EProperty kPropertyPlugInIDs = 22;
constexpr AAX_EProperty kPropertyPlugInIDsAlternate = 23;
constexpr AAX_EProperty kPropertyInputStemFormat = 51;
constexpr AAX_EProperty kPropertyOutputStemFormat = 52;
constexpr AAX_EProperty kPropertyLatency = 56;
constexpr AAX_EProperty kPropertyNativeOnly = 60;
// Meter properties.
constexpr AAX_EProperty kPropertyMeterType = 200;
constexpr AAX_EProperty kPropertyMeterOrientation = 201;

constexpr int32_t kResourcePageTable = 1;
constexpr const char* kPageTableFile = "pt_page_layout.xml";
constexpr const char* kEffectIdSuffix = ".v4";

// The two bases get the input channel count added, so types with different input widths get
// different native ids. The other three are used as they stand: the AudioSuite fallback and the
// two ids that go into each component's id list.
constexpr uint32_t kNativeIDBase = KXFourCC ("Nat0");
constexpr uint32_t kNativeTaggedIDBase = KXFourCC ("Nt00");
constexpr uint32_t kAudioSuiteID = KXFourCC ("ASRF");
constexpr uint32_t kDspPlugInID = KXFourCC ("Dsp1");
constexpr uint32_t kNativePlugInID = KXFourCC ("Nat1");

constexpr int32_t kUnbufferedPort = 1;

/** The first two words of a (value, tag) entry are the bytes of its value, the third its tag. */
void readValueTagWords (IQRAPlugInType* type, int32_t position, uint32_t& a, uint32_t& b, uint32_t& c)
{
    const auto entry = type->getValueTagEntry (position);
    uint32_t words[2];
    static_assert (sizeof (words) == sizeof (entry.first));
    // Copying the bytes avoids reading the value through a pointer of another type. The split
    // follows memory order: on a little-endian machine 0x0000000200000001 gives a = 1 and b = 2.
    std::memcpy (words, &entry.first, sizeof (words));
    a = words[0];
    b = words[1];
    c = entry.second;
}

std::vector<uint8_t> channelOrderOf (int32_t stemFormat)
{
    // A format without a row gives an empty order instead of an error.
    const auto row = kAAXStemChannelOrders.find (stemFormat);
    return row != kAAXStemChannelOrders.end() ? row->second : std::vector<uint8_t> {};
}
} // namespace

//==============================================================================
int32_t toAAXStemFormat (int32_t layout) noexcept
{
    // The high half of a value is the stem layout index, the low half its channel count: layout 10
    // gives 0x000B0007, index 11 with 7 channels. Layouts 6 to 9 share one six-channel format. A
    // value added here also needs a row in kAAXStemChannelOrders, or channelOrderOf returns an
    // empty order for it.
    switch (layout)
    {
        case 0:  return 0x00000001;
        case 1:  return 0x00010002;
        case 2:  return 0x00020003;
        case 3:  return 0x00030004;
        case 4:  return 0x00040004;
        case 5:  return 0x00050005;
        case 6: case 7: case 8: case 9: return 0x00060006;
        case 10: return 0x000B0007;
        case 11: return 0x000C0008;
        case 12: return 0x000A0008;
        case 13: return 0x0018000A;
        case 14: return 0x001A000C;
        case 17: return 0x001C000E;
        case 22: return 0x0024000E;
        case 23: return 0x001E0010;
        case 27: return 0x00170009;
        case 28: return 0x0019000B;
        case 29: return 0x0023000D;
        case 30: return 0x001D000F;
        default: return AAX_eStemFormat_None;
    }
}

uint32_t toAAXCategoryBits (uint32_t bits) noexcept
{
    struct Row { uint32_t bit, aax; };
    // Several source bits may lead to the same AAX bit, and one may set two. Bits 5 and 6 together
    // (0x60) give 0x0008 | 0x0003 = 0x000B. A source bit without a row, such as 8, adds nothing.
    static constexpr Row kRows[] = {
        { 0, 0x2000 }, { 1, 0x0001 }, { 2, 0x0002 }, { 3, 0x0010 }, { 4, 0x0010 }, { 5, 0x0008 },
        { 6, 0x0003 }, { 7, 0x2000 }, { 9, 0x0800 }, { 10, 0x0800 }, { 11, 0x2000 }, { 12, 0x0800 },
        { 14, 0x0001 }, { 15, 0x0040 }, { 16, 0x2000 }, { 18, 0x0100 }, { 19, 0x0001 }, { 20, 0x0200 },
        { 25, 0x0020 },
    };
    uint32_t result = 0;
    for (const auto& row : kRows)
        if ((bits & (1u << row.bit)) != 0)
            result |= row.aax;
    return result;
}

int32_t toAAXMeterType (uint32_t kind) noexcept
{
    // The kind is the index: 4 gives 2, and 5 to 8 all give 5. It is unsigned, so the one upper
    // bound check keeps the read inside the table, and 9 or more falls back to 0.
    static constexpr int32_t kMeterTypes[] = { 0, 1, 2, 3, 2, 5, 5, 5, 5 };
    return kind < std::size (kMeterTypes) ? kMeterTypes[kind] : 0;
}

int32_t toAAXMeterOrientation (uint32_t kind) noexcept
{
    // Kinds 5 to 8 share a meter type, so the orientation is what sets kind 5 apart from the other
    // three.
    return kind == 5 ? 2 : 0;
}

void* createEffectParameters()
{
    // The cast to the interface must come before the conversion to void*, which drops the type:
    // with several base classes the interface may sit at another address than the object itself.
    return static_cast<AAX_IEffectParameters*> (KXShell_EffectParameters::Create());
}

void* createDirectData()
{
    return static_cast<AAX_IEffectDirectData*> (KXShell_DirectData::Create());
}

void* createEffectGUI()
{
    return KXShell_AAX_GUI::Create();
}

//==============================================================================
void describeAlgorithmProperties (IQRAPlugInType* type, AAX_IComponentDescriptor* component,
                                  AAX_IPropertyMap* properties, AAX_Result& error)
{
    const int32_t in = toAAXStemFormat (type->getInputLayout());
    const int32_t out = toAAXStemFormat (type->getOutputLayout());

    // The type keeps the AAX channel order of its input and output as speaker codes.
    type->setDataBlockA (channelOrderOf (in));
    type->setDataBlockB (channelOrderOf (out));

    // The ids are listed in aux-entry order, which fixes the order of the meter pointers in the
    // kAAXFieldMeters slot. A type without aux entries passes a count of zero.
    std::vector<AAX_CTypeID> meterIds;
    for (int32_t i = 0; i < type->getNumAuxEntries(); ++i)
        meterIds.push_back (type->getAuxEntryId (i));
    AAX_Result err = component->AddMeters (kAAXFieldMeters, meterIds.data(), uint32_t (meterIds.size()));
    AAX_ASSERT (err == AAX_SUCCESS);

    // Only the input width counts from here on: it selects the type's value-tag entry, is added to
    // the native id and decides on the AudioSuite id. For stereo input, 0x00010002, it is 2.
    const int32_t channels = AAX_StemFormatChannelCount (in);
    uint32_t a = 0, b = 0, c = 0;
    readValueTagWords (type, channels, a, b, c);

    if (properties != nullptr)
    {
        properties->AddProperty (kPropertyInputStemFormat, in);
        properties->AddProperty (kPropertyOutputStemFormat, out);
        properties->AddProperty (kPropertyNativeOnly, 1);
        // A non-zero first word only switches to the other base; the word itself goes into the id
        // list below. The channel count is added in both cases.
        properties->AddProperty (kPropertyNativeID,
                                 AAX_CPropertyValue ((a != 0 ? kNativeTaggedIDBase : kNativeIDBase) + uint32_t (channels)));
        // Only types with mono input carry an AudioSuite id; the entry's second word replaces the
        // default when it is not zero.
        if (channels == 1)
            properties->AddProperty (kPropertyAudioSuiteID, AAX_CPropertyValue (b != 0 ? b : kAudioSuiteID));

        const uint32_t manufacturer = type->getEffectiveManufacturerCode();
        const uint32_t product = type->getEffectiveTypeCode();
        // The list holds two to four triads that differ in their last member. The optional ids
        // from the value-tag entry come first, the tag before the first word, then the two fixed
        // ones. The same list serves both id properties.
        std::vector<AAX_IdentifierTriad> ids;
        if (c != 0)
            ids.push_back ({ manufacturer, product, c });
        if (a != 0)
            ids.push_back ({ manufacturer, product, a });
        ids.push_back ({ manufacturer, product, kDspPlugInID });
        ids.push_back ({ manufacturer, product, kNativePlugInID });
        properties->AddPropertyWithIDArray (kPropertyPlugInIDs, ids.data(), uint32_t (ids.size()));
        properties->AddPropertyWithIDArray (kPropertyPlugInIDsAlternate, ids.data(), uint32_t (ids.size()));
    }

    // The properties are complete by now, because the map is handed over together with the two
    // callbacks. The result of this call is what the caller finds in error.
    err = component->AddProcessProc_Native (algorithmProcess, properties, algorithmInstanceInit);
    AAX_ASSERT (err == AAX_SUCCESS);
    error = err;
}

void describeAlgorithmComponent (IQRAPlugInType* type, AAX_IComponentDescriptor* component)
{
    AAX_IPropertyMap* properties = component->NewPropertyMap();
    const uint32_t latency = type->getLatencySamples();
    const bool side = type->hasSideInput();

    // Each call names its field index, so the numbers in KXAAXField, not the order of the calls,
    // tie a field to its slot in the record.
    AAX_Result err = component->AddAudioIn (kAAXFieldAudioIn);
    AAX_ASSERT (err == AAX_SUCCESS);
    err = component->AddAudioOut (kAAXFieldAudioOut);
    AAX_ASSERT (err == AAX_SUCCESS);
    err = component->AddAudioBufferLength (kAAXFieldBufferLength);
    AAX_ASSERT (err == AAX_SUCCESS);
    err = component->AddClock (kAAXFieldClock);
    AAX_ASSERT (err == AAX_SUCCESS);
    // Without a side input the record has no slot 9, so code that reads kAAXFieldSideChain must
    // first know that the type has one.
    if (side)
    {
        err = component->AddSideChainIn (kAAXFieldSideChain);
        AAX_ASSERT (err == AAX_SUCCESS);
    }

    // The variant selects both the coefficient block size and the engine state size. Both must
    // come from the same index, since the two fields belong to one engine.
    const int32_t variant = type->getGroupTypeIndex();
    err = component->AddDataInPort (kAAXFieldCoefficients, SorvikSoundStudiosDI::getCoefficientBlockSize (variant),
                                    kUnbufferedPort);
    AAX_ASSERT (err == AAX_SUCCESS);
    // Eight bytes hold one pointer on a 64-bit build; getAAXContextPlugIn reads it back through
    // this slot.
    err = component->AddPrivateData (kAAXFieldPlugIn, kAAXPlugInFieldSize, 0);
    AAX_ASSERT (err == AAX_SUCCESS);
    err = component->AddPrivateData (kAAXFieldDSPState, int32_t (SorvikSoundStudiosDI::getDSPStateSize (variant)), 0);
    AAX_ASSERT (err == AAX_SUCCESS);
    err = component->AddPrivateData (kAAXFieldSpare, kAAXSpareFieldSize, 0);
    AAX_ASSERT (err == AAX_SUCCESS);

    // Latency goes into the same map that describeAlgorithmProperties fills further and registers,
    // so it has to be added before that call.
    if (properties != nullptr)
        properties->AddProperty (kPropertyLatency, AAX_CPropertyValue (latency));

    describeAlgorithmProperties (type, component, properties, err);
}

//==============================================================================
AAX_Result describeEffect (AAX_ICollection* collection)
{
    if (collection == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    AAX_IEffectDescriptor* descriptor = collection->NewDescriptor();
    if (descriptor == nullptr)
        return AAX_ERROR_NULL_OBJECT;

    // A group of its own, so that describing never touches gAAXTypeGroup or its instances.
    const std::unique_ptr<IQRAPlugInTypeGroup> group (createPlugInTypeGroup (nullptr));
    // The first type stands for the whole effect, so a group without types cannot be described.
    // The group owns its types, and first stays valid until this function returns.
    IQRAPlugInType* first = group != nullptr ? group->getPlugInType (0) : nullptr;
    if (first == nullptr)
        return AAX_ERROR_NULL_OBJECT;

    const std::string packageName = first->getAlternateName2 (0);
    const uint32_t category = toAAXCategoryBits (first->getCategoryBits());

    AAX_IComponentDescriptor* component = descriptor->NewComponentDescriptor();
    // Keyed by meter id, so a meter shared by several types is declared once, with the entry of
    // the last type that has it. The entries are copies, and the declarations later follow
    // ascending id.
    std::map<uint32_t, KXParameterSetAuxEntry> meters;
    bool optionB = false;

    // The walk ends at the first index that yields no type. If no component descriptor could be
    // made, it still runs to collect the meters and the option flag.
    for (int32_t i = 0; IQRAPlugInType* type = group->getPlugInType (i); ++i)
    {
        if (component != nullptr)
        {
            // The component is reused, so the fields of the previous type must be cleared before
            // the next type declares its own.
            component->Clear();
            describeAlgorithmComponent (type, component);
            // The descriptor keeps a copy, so the same component object serves the next type.
            const AAX_Result err = descriptor->AddComponent (component);
            AAX_ASSERT (err == AAX_SUCCESS);
        }
        for (int32_t j = 0; j < type->getNumAuxEntries(); ++j)
            if (const KXParameterSetAuxEntry* entry = type->getAuxEntry (j))
                meters[entry->id] = *entry;
        // One type with the option is enough to set it for the whole effect.
        optionB = optionB || type->getOptionByteB() != 0;
    }

    AAX_IPropertyMap* effectProperties = descriptor->NewPropertyMap();
    if (effectProperties != nullptr)
    {
        if (optionB)
            effectProperties->AddProperty (kPropertyOptionB, 1);
        effectProperties->AddProperty (kPropertyManufacturerID, AAX_CPropertyValue (first->getEffectiveManufacturerCode()));
        effectProperties->AddProperty (kPropertyProductID, AAX_CPropertyValue (first->getEffectiveTypeCode()));
    }

    AAX_Result err = descriptor->AddProcPtr (createDirectData, AAX_ProcPtrID_Create_EffectDirectData);
    AAX_ASSERT (err == AAX_SUCCESS);
    // Added apart from the other effect properties but to the same map, and still before
    // SetProperties receives that map.
    if (effectProperties != nullptr)
        effectProperties->AddProperty (kPropertyUsesDirectData, 1);
    err = descriptor->AddProcPtr (createEffectGUI, AAX_ProcPtrID_Create_EffectGUI);
    AAX_ASSERT (err == AAX_SUCCESS);
    descriptor->AddProcPtr (createEffectParameters, AAX_ProcPtrID_Create_EffectParameters);

    descriptor->AddResourceInfo (kResourcePageTable, kPageTableFile);
    descriptor->AddCategory (category);

    const std::string prefix = first->getSecondaryIdentifier();
    const std::vector<std::string> aliases = first->getAliases();
    // Only the first alias gets the prefix: prefix "P " with aliases "Long" and "Lg" gives the
    // names "P Long" and "Lg".
    for (size_t i = 0; i < aliases.size(); ++i)
        descriptor->AddName ((i == 0 ? prefix + aliases[i] : aliases[i]).c_str());

    descriptor->SetProperties (effectProperties);

    for (const auto& [id, entry] : meters)
    {
        AAX_IPropertyMap* meterProperties = descriptor->NewPropertyMap();
        // Leaving here comes before AddEffect, so the collection receives neither the effect nor
        // its names.
        if (meterProperties == nullptr)
            return AAX_ERROR_NULL_OBJECT;
        const uint32_t kind = entry.words[0]; // an aux entry's first word is its meter kind
        meterProperties->AddProperty (kPropertyMeterType, toAAXMeterType (kind));
        meterProperties->AddProperty (kPropertyMeterOrientation, toAAXMeterOrientation (kind));
        descriptor->AddMeterDescription (id, entry.name.c_str(), meterProperties);
    }

    // The type's own identifier wins; otherwise the prefix and package name form one. The suffix
    // is appended in both cases, so an identifier from the type must not already contain it.
    std::string effectId = first->getPlugInIdentifier();
    if (effectId.empty())
        effectId = kAAXEffectIdPrefix + packageName;
    effectId += kEffectIdSuffix;
    collection->AddEffect (effectId.c_str(), descriptor);
    collection->SetManufacturerName (first->getManufacturerName().c_str());
    collection->AddPackageName (packageName.c_str());
    return AAX_SUCCESS;
}

AAX_Result GetEffectDescriptions (AAX_ICollection* collection)
{
    // Both are stored ahead of the null check, so they are set even when describing fails.
    KX::setPluginPlatformName (kAAXFormatTag);
    KX::setPluginFormatTag (kAAXFormatTag);
    if (collection == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    try
    {
        return describeEffect (collection);
    }
    catch (...)
    {
        // Only an allocation can fail here; the host learns that nothing was described.
        return AAX_ERROR_NULL_OBJECT;
    }
}
