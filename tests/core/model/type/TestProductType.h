#pragma once

// A small product of our own for the type tests: a mono type 'TBX1' and a stereo type 'TBX2'
// over a two-row parameter table, a group that knows both codes, and an environment that
// records what the type asks of it.

#include "core/model/QRAPlugInEnvironment.h"
#include "core/model/QRAPlugInType.h"
#include "core/model/QRAPlugInTypeGroup.h"
#include "core/parameters/KXParameterSet.h"
#include "core/support/KXCodes.h"
#include "tests/core/model/FakePlugIn.h"

#include <cstdio>
#include <string>
#include <vector>

namespace KXTest
{
inline constexpr uint32_t kMonoTypeCode = KXFourCC ("TBX1");
inline constexpr uint32_t kStereoTypeCode = KXFourCC ("TBX2");
inline constexpr uint32_t kToneId = KXFourCC ("tone");
inline constexpr uint32_t kLevelId = KXFourCC ("levl");

/** Writes "<value> <unit of the context>", so a test sees which context formatted. */
inline void formatWithContextUnit (KX::IKXParameterFormatContext* context, int32_t index, double value, char* buffer, int32_t size)
{
    char unit[16] = {};
    if (context != nullptr)
        context->copyParameterUnit (index, unit, sizeof (unit));
    std::snprintf (buffer, size_t (size), "%.1f %s", value, unit);
}

// clang-format off
inline const KXParameterDescriptor kTypeRows[] = {
    // name, names, unit, formatter, unit formatter, min, max, default, taper, step, scale, id, group, member, aux, automatable, unit type, parser, extra, hidden
    { "Tone",  nullptr, "Hz", formatWithContextUnit, nullptr, 20.0, 20000.0, 1000.0, kKXTaperLogarithmic, 0.01, 1.0, kToneId,  0, 0, 0, true, 0, nullptr, 0.0, false },
    { "Level", nullptr, "dB", nullptr,               nullptr, -12.0, 12.0,   0.0,    kKXTaperLinear,      0.01, 1.0, kLevelId, 0, 0, 0, true, 0, nullptr, 0.0, false },
};
// clang-format on

class TestTypeGroup : public QRAPlugInTypeGroup
{
public:
    explicit TestTypeGroup (IQRAPlugInEnvironment* environment) : QRAPlugInTypeGroup (environment)
    {
        mName = "Test Box";
        mShortName = "TestBox";
    }

    int32_t getPlugInTypeIndex (uint32_t typeCode) override
    {
        return typeCode == kMonoTypeCode ? 0 : typeCode == kStereoTypeCode ? 1 : -1;
    }
};

class TestInstance : public FakePlugInBase
{
};

/** The product's type: names, codes, layout, a parameter set and the default links. */
class TestProductType : public QRAPlugInType
{
public:
    TestProductType (IQRAPlugInTypeGroup* group, IQRAPlugInEnvironment* environment, uint32_t typeCode)
        : QRAPlugInType (group, environment, typeCode)
    {
        const bool stereo = typeCode == kStereoTypeCode;
        mName = "AB Test Box";
        mShortName = "TestBox";
        mFullName = stereo ? "AB Test Box (s/s)" : "AB Test Box (m/m)";
        mProductName = "Test Box";
        mProductCode = "TBOX";
        mLatencySamples = 12;
        setIOConfiguration (stereo ? 2 : 1, false);
        setArchitectureCount (15);

        auto* set = new KX::KXParameterSet (kTypeRows, 2, nullptr, 0, nullptr, 0, KXFourCC ("TBox"), typeCode);
        set->setPluginCode (typeCode);
        mParameterSet = set;

        addDefaultLinks();
        mLinks.push_back ({ "https://partner.example/testbox", "Partner", 2 });
    }

    IQRAPlugIn* createPlugIn() override { return new TestInstance(); }

    // Lets tests reach the protected set-up.
    using QRAPlugInType::mAliases;
    using QRAPlugInType::mAllowsSubsetChannelCounts;
    using QRAPlugInType::mAlternateName1;
    using QRAPlugInType::mAlternateName2;
    using QRAPlugInType::mArchitectureWords1;
    using QRAPlugInType::mArchitectureFlags;
    using QRAPlugInType::mFullName;
    using QRAPlugInType::mName;
    using QRAPlugInType::mProductCode;
    using QRAPlugInType::mProductName;
    using QRAPlugInType::mShortName;
    using QRAPlugInType::mValueTags;
    using QRAPlugInType::setArchitectureCount;
};

/** A type without parameter set that describes its parameters with a built-in table. */
class BuiltInDescriptionType : public QRAPlugInType
{
public:
    BuiltInDescriptionType (const KXParameterDescriptor* rows, int32_t count, const KXParameterSetAuxEntry* aux, int32_t auxCount)
        : QRAPlugInType (nullptr, nullptr, KXFourCC ("BLT1"))
    {
        mBuiltInDescriptors = rows;
        mBuiltInParameterCount = count;
        mBuiltInAuxEntries = aux;
        mBuiltInAuxEntryCount = auxCount;
    }
};

/** Records the type's resource requests and answers with handles chosen by the test. */
class RecordingEnvironment : public QRAPlugInEnvironment
{
public:
    QRAImplementationHandle loadImplementationFile (QRARuntimeArchitecture architecture, const char* path) override
    {
        loads.push_back ({ architecture, path != nullptr ? path : "" });
        return implementation;
    }

    QRAMetadataHandle parseMetadata (const char* text) override
    {
        parsed.push_back (text != nullptr ? text : "<null>");
        return metadata;
    }

    void releaseMetadata (QRAMetadataHandle handle) override { released.push_back (handle); }

    std::vector<std::pair<QRARuntimeArchitecture, std::string>> loads;
    std::vector<std::string> parsed;
    std::vector<QRAMetadataHandle> released;
    QRAImplementationHandle implementation = nullptr;
    QRAMetadataHandle metadata = nullptr;
};

/** A type group with its mono and stereo types, in an environment that records. */
struct TypeRig
{
    RecordingEnvironment environment;
    TestTypeGroup group { &environment };
    TestProductType mono { &group, &environment, kMonoTypeCode };
    TestProductType stereo { &group, &environment, kStereoTypeCode };
};
} // namespace KXTest
