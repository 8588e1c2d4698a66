#pragma once

#include "core/parameters/IKXParameterSet.h"
#include "core/parameters/KXParameterNameGroup.h"
#include "core/support/KXCodes.h"

#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

namespace KX
{
/** The master bypass parameter's id (every product has one). */
inline constexpr uint32_t kBypassParameterId = KXFourCC ("mbyp");
/** The ids of the rows every parameter set adds after the product's: "AB Blend" and "OS Ratio". */
inline constexpr uint32_t kBlendParameterId = KXFourCC ("abBl");
inline constexpr uint32_t kOversamplingParameterId = KXFourCC ("sOSe");

/**
    The parameter set of a plug-in type, built from a product's static tables.

    The constructor only keeps the static tables; setPluginCode builds the runtime table: the
    product's rows in order, then the built-in "AB Blend" ('abBl') and, when the maximum
    oversampling exponent is not 0, "OS Ratio" ('sOSe'). The id group 'abBl' lists the ids of the
    product's rows. The id lookup maps are built together with the table, so lookups never
    change the set and may run on any thread once the table exists.

    A product derives from it, sets mMaxOversamplingExponent and mFourthOption in its
    constructor (before setPluginCode) and creates its values object in createParameterValues.
*/
class KXParameterSet : public IKXParameterSet
{
public:
    /** Keeps the static tables (not owned, must outlive the set). When both codes are not 0
        the pair is accepted as compatible. */
    KXParameterSet (const KXParameterDescriptor* descriptors,
                    int32_t numDescriptors,
                    const KXParameterNameGroup* nameGroups,
                    int32_t numNameGroups,
                    const KXParameterSetAuxEntry* auxEntries,
                    int32_t numAuxEntries,
                    uint32_t familyCode,
                    uint32_t pluginCode);

    ~KXParameterSet() override;

    KXParameterSet (const KXParameterSet&) = delete;
    KXParameterSet& operator= (const KXParameterSet&) = delete;

    void setPluginFamilyCode (uint32_t familyCode) override;
    void setPluginCode (uint32_t pluginCode) override;
    void addCompatiblePluginCodes (int32_t familyCode, int32_t pluginCode) override;
    const KXParameterIdGroups& getParameterIdGroups() override;
    uint32_t getPluginFamilyCode() override;
    uint32_t getPluginCode() override;
    bool isCompatiblePluginCode (int32_t familyCode, int32_t pluginCode) override;
    uint32_t getMaxOversamplingExponent() override;
    bool isFirstOption() override;
    bool isSecondOption() override;
    bool isThirdOption() override;
    int32_t getNumParameters() override;
    char* copyNameGroupName (int32_t group, char* buffer, uint32_t size) override;
    const char* getNameGroupMemberName (int32_t group, int32_t member, char* buffer, uint32_t size) override;
    char* copyParameterName (int32_t index, char* buffer, int32_t size) override;
    const char* getParameterName (int32_t index) override;
    char* copyParameterFullName (int32_t index, char* buffer, int32_t size) override;
    const char* getParameterUnit (int32_t index) override;
    char* copyParameterUnit (int32_t index, char* buffer, int32_t size) override;
    char* formatParameterValue (IKXParameterFormatContext* context,
                                int32_t index,
                                double value,
                                char* buffer,
                                int32_t size) override;
    char* formatParameterValueWithUnit (IKXParameterFormatContext* context,
                                        int32_t index,
                                        double value,
                                        char* buffer,
                                        int32_t size) override;
    uint32_t getParameterNameGroup (int32_t index) override;
    uint32_t getParameterNameGroupMember (int32_t index) override;
    double normalizedToParameterValue (uint32_t index, double normalized) override;
    double parameterValueToNormalized (uint32_t index, double value) override;
    double getParameterMax (int32_t index) override;
    double getParameterMin (int32_t index) override;
    double getParameterDefault (int32_t index) override;
    void setParameterDefault (int32_t index, double value) override;
    uint32_t getParameterTaper (int32_t index) override;
    double getParameterStep (int32_t index) override;
    double getParameterScale (int32_t index) override;
    uint32_t getParameterId (int32_t index) override;
    uint32_t findParameterIndex (uint32_t id) override;
    int32_t getNumAuxEntries() override;
    char* copyAuxEntryName (int32_t entry, char* buffer, int32_t size) override;
    uint32_t getAuxEntryId (int32_t entry) override;
    uint32_t findAuxEntryIndex (uint32_t id) override;
    const KXParameterSetAuxEntry* getAuxEntry (int32_t entry) override;
    uint32_t getParameterAuxWord (int32_t index) override;
    uint32_t mapParameterIndex (uint32_t index) override;
    KXParameterSet* getImplementation() override;
    bool isFourthOption() override;
    bool isParameterAutomatable (int32_t index) override;
    uint32_t getParameterUnitType (int32_t index) override;
    const char* const* getParameterValueNames (int32_t index) override;
    KXParameterParser getParameterParser (int32_t index) override;
    KXParameterFormatter getParameterFormatter (int32_t index) override;
    KXParameterFormatter getParameterFormatterWithUnit (int32_t index) override;
    uint32_t getParameterNameGroupMemberIndex (int32_t index) override;
    double getParameterExtraValue (int32_t index) override;
    bool isParameterHidden (int32_t index) override;

    /** Hook run by the table build after the static tables were copied and before the
        built-ins are appended; empty here. */
    virtual void didBuildParameterTable() {}

    /** The group of `key` becomes a copy of `ids` (created when absent). */
    virtual void setParameterIdGroup (uint32_t key, const std::vector<uint32_t>& ids);

    /** Whether setPluginCode has built the runtime table. */
    bool isParameterTableBuilt() const { return mParameterTableBuilt; }

    /** The value names of the built-in "OS Ratio" row, one per exponent 0..8, null-ended. */
    static const char* const kOversamplingValueNames[];

protected:
    /** Copies the static tables, appends the built-ins and builds the lookup maps; later
        calls do nothing. */
    void buildParameterTable();

    const KXParameterDescriptor* mStaticDescriptors;
    int32_t mNumStaticDescriptors;
    const KXParameterNameGroup* mStaticNameGroups;
    int32_t mNumStaticNameGroups;
    const KXParameterSetAuxEntry* mStaticAuxEntries;
    int32_t mNumStaticAuxEntries;
    uint32_t mPluginFamilyCode;
    uint32_t mPluginCode;
    /** The row of index, or a neutral row for an index outside the table. */
    const KXParameterDescriptor& descriptorAt (int32_t index) const;

    std::vector<KXParameterDescriptor> mDescriptors;
    std::vector<KXParameterNameGroup> mNameGroups;
    std::vector<KXParameterSetAuxEntry> mAuxEntries;
    bool mParameterTableBuilt = false;
    uint32_t mMaxOversamplingExponent = 0;
    std::set<std::pair<uint32_t, uint32_t>> mCompatiblePluginCodes;
    std::unordered_map<uint32_t, uint32_t> mParameterIndexById;
    std::unordered_map<uint32_t, uint32_t> mAuxEntryIndexById;
    KXParameterIdGroups mParameterIdGroups;
    bool mFourthOption = false;

private:
    /** The name group and member of a row, or "" when the row names one that does not exist. */
    const char* findNameGroupPrefix (uint32_t group) const;
    const char* findNameGroupMember (uint32_t group, uint32_t member) const;
};
} // namespace KX
