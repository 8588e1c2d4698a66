/*
 * Supplies a concrete, do-nothing body for the plug-in type interface, so that a test type such as
 * TestPlugInType writes only the answers it cares about. Most bodies return an empty brace, which
 * value-initializes whatever the return type is: 0, false, a null pointer or an empty string or
 * vector. Setters discard their argument, so a getter does not reflect an earlier set call.
 * Answers that depend on each other, such as a count and its lookups, have to be overridden
 * together. Each method is marked override, so a signature changed in the interface stops the
 * build here.
 */
#pragma once

// A plug-in type that answers zero, false, null or empty for everything. Tests derive from it
// and override what they need.

#include "core/model/IQRAPlugInType.h"
#include "core/model/QRAPlugInLink.h"
#include "core/support/KXCodes.h"

#include <functional>
#include <string>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace KXTest
{
class FakePlugInTypeBase : public IQRAPlugInType
{
public:
    // Null, as from createPlugInInstance below; a test that needs an instance has to construct it
    // or override these.
    IQRAPlugIn* createPlugIn() override { return {}; }
    // Returns 0 for any instance and keeps no list. TestPlugInType returns 0 only after removing
    // the instance and 2 when it was not listed, so a test about unknown instances needs such an
    // override.
    int32_t unregisterPlugIn (IQRAPlugIn* plugIn) override { return {}; }
    QRAImplementationHandle loadSharcImplementation() override { return {}; }
    QRAImplementationHandle loadSharcImplementationAlt() override { return {}; }
    QRAImplementationHandle loadNativeImplementation (QRARuntimeArchitecture architecture) override { return {}; }
    QRAImplementationHandle loadImplementation (QRARuntimeArchitecture architecture) override { return {}; }
    int32_t getGroupTypeIndex() override { return {}; }
    bool wantsSamplePosition() override { return {}; }
    uint8_t getOptionByteB() override { return {}; }
    int32_t getInputLayout() override { return {}; }
    int32_t getOutputLayout() override { return {}; }
    int32_t getExtraLayout() override { return {}; }
    void setDataBlockA (const std::vector<uint8_t>& block) override {}
    void setDataBlockB (const std::vector<uint8_t>& block) override {}
    // The return type is a reference, so an empty brace would refer to a temporary that is gone on
    // return. The static vector outlives the call and is shared by all objects of this class; a
    // caller that casts away const and changes it would affect later tests. setDataBlockA does not
    // write to it.
    const std::vector<uint8_t>& getDataBlockA() override { static std::vector<uint8_t> v; return v; }
    const std::vector<uint8_t>& getDataBlockB() override { static std::vector<uint8_t> v; return v; }
    uint32_t getTypeID() override { return {}; }
    uint8_t getOptionByteE() override { return {}; }
    // Null means that the type offers no parameter values; TestPlugInType gives the same answer
    // when mWithValues is false.
    KX::IKXParameterValues* createParameterValues() override { return {}; }
    // Leaves the caller's string as it was, so text already in it survives the call.
    void readMetadata (KX::PortableString& text) override {}
    void getMetadataPath (KX::PortableString& path) override {}
    QRAMetadataHandle getMetadataHandle() override { return {}; }
    bool hasSideInput() override { return {}; }
    IQRAPlugIn* createPlugInInstance() override { return {}; }
    QRAErrorCode instantiate (IQRAPlugIn* plugIn, IQRAPlugInProcessingHost* host) override { return {}; }
    IQRAPlugIn* getPlugIn (uint32_t index) override { return {}; }
    // The function is not called even once, which agrees with the empty list from getPlugIns and
    // the null from getPlugIn.
    void forEachPlugIn (std::function<void (IQRAPlugIn*)> fn) override {}
    void findPlugIn (std::function<bool (IQRAPlugIn*)> fn) override {}
    std::vector<IQRAPlugIn*> getPlugIns() override { return {}; }
    void plugInListChanged (int32_t kind, IQRAPlugIn* plugIn) override {}
    int32_t getCustomUICount() override { return {}; }
    // A null pointer, unlike the empty std::string of the name getters further down, so it must
    // not be used to construct a std::string.
    const char* getUIName() override { return {}; }
    IKXPlugInUI* createPlugInUI (int32_t kind, IQRAPlugIn* plugIn) override { return {}; }
    int32_t getReservedCount() override { return {}; }
    int32_t getTypeIndex() override { return {}; }
    // Dropped: after setTypeIndex (3), getTypeIndex still returns 0.
    void setTypeIndex (int32_t index) override {}
    bool isReservedOptionA() override { return {}; }
    bool isReservedOptionB() override { return {}; }
    bool allowsSubsetChannelCounts() override { return {}; }
    // Refuses every combination, even the 0 inputs and 0 outputs that the channel count getters
    // report. A test that negotiates channels must override this along with the counts.
    bool supportsChannelCounts (int32_t inputs, int32_t outputs) override { return {}; }
    std::vector<QRAPlugInLink> getLinks() override { return {}; }
    uint32_t getManufacturerCode() override { return {}; }
    uint32_t getPlugInTypeCode() override { return {}; }
    uint32_t getEffectiveManufacturerCode() override { return {}; }
    uint32_t getEffectiveTypeCode() override { return {}; }
    // Value-initialized to the pair 0.0 and 0 for any position.
    std::pair<double, uint32_t> getValueTagEntry (int32_t position) override { return {}; }
    std::string getManufacturerName() override { return {}; }
    std::string getNativeObjectFileName (QRARuntimeArchitecture architecture) override { return {}; }
    std::string getTypeCodeText() override { return {}; }
    std::string getPlugInIdentifier() override { return {}; }
    std::vector<std::string> getLogoImageNames() override { return {}; }
    std::vector<std::string> getStringList() override { return {}; }
    std::string getProductName() override { return {}; }
    std::string getProductCode() override { return {}; }
    std::string getVersionString() override { return {}; }
    int32_t getBuildNumber() override { return {}; }
    std::string getProductGroup() override { return {}; }
    std::string getProductSubgroup() override { return {}; }
    std::string getUniqueIDString() override { return {}; }
    // The length limit plays no part here, since an empty string fits any limit.
    std::string getName (int32_t length) override { return {}; }
    std::string getShortName (int32_t length) override { return {}; }
    std::string getAlternateName1 (int32_t length) override { return {}; }
    std::string getAlternateName2 (int32_t length) override { return {}; }
    std::string getFullName (int32_t length) override { return {}; }
    std::string getDescription (int32_t length) override { return {}; }
    std::vector<std::string> getAliases() override { return {}; }
    std::string getSecondaryIdentifier() override { return {}; }
    QRAImplementationHandle QueryImplementation (QRARuntimeArchitecture architecture) override { return {}; }
    uint64_t getArchitectureWord1 (QRARuntimeArchitecture architecture) override { return {}; }
    uint64_t getArchitectureWord2 (QRARuntimeArchitecture architecture) override { return {}; }
    uint64_t getArchitectureWord3 (QRARuntimeArchitecture architecture) override { return {}; }
    uint64_t getArchitectureWord4 (QRARuntimeArchitecture architecture) override { return {}; }
    bool hasArchitectureFlag (QRARuntimeArchitecture architecture) override { return {}; }
    int32_t getInputChannelCount() override { return {}; }
    int32_t getOutputChannelCount() override { return {}; }
    uint32_t getInputChannelRole (int32_t channel) override { return {}; }
    uint32_t getOutputChannelRole (int32_t channel) override { return {}; }
    const char* getInputChannelName (int32_t channel) override { return {}; }
    const char* getOutputChannelName (int32_t channel) override { return {}; }
    uint8_t getOptionByteC() override { return {}; }
    uint8_t getOptionByteD() override { return {}; }
    uint32_t getCategoryBits() override { return {}; }
    // Zero parameters, in line with the null parameter set and null descriptor table below.
    // Raising the count alone leaves each row with id 0 and an empty range.
    int32_t getParameterCount() override { return {}; }
    // Writes a terminator so that a caller reading its buffer finds an empty string and not stale
    // bytes. The check skips a null buffer or a size of 0, and the same pointer is handed back,
    // null included.
    char* copyNameGroupName (int32_t group, char* buffer, uint32_t size) override { if (buffer != nullptr && size > 0) buffer[0] = 0; return buffer; }
    // Returns null and leaves the buffer untouched, so only the returned pointer may be consulted.
    const char* getNameGroupMemberName (int32_t group, int32_t member, char* buffer, uint32_t size) override { return {}; }
    // Here the size is signed, so the check also turns away negative sizes: size 16 stores one
    // terminator, while 0 or -1 stores nothing.
    char* copyParameterName (int32_t index, char* buffer, int32_t size) override { if (buffer != nullptr && size > 0) buffer[0] = 0; return buffer; }
    char* copyParameterFullName (int32_t index, char* buffer, int32_t size) override { if (buffer != nullptr && size > 0) buffer[0] = 0; return buffer; }
    char* copyParameterUnit (int32_t index, char* buffer, int32_t size) override { if (buffer != nullptr && size > 0) buffer[0] = 0; return buffer; }
    // The value is ignored: 3.5 and 0.0 both come out as empty text.
    char* formatParameterValue (int32_t index, double value, char* buffer, int32_t size) override { if (buffer != nullptr && size > 0) buffer[0] = 0; return buffer; }
    char* formatParameterValueWithUnit (int32_t index, double value, char* buffer, int32_t size) override { if (buffer != nullptr && size > 0) buffer[0] = 0; return buffer; }
    uint32_t getParameterNameGroup (int32_t index) override { return {}; }
    uint32_t getParameterNameGroupMember (int32_t index) override { return {}; }
    // Maximum, minimum, step and scale are all 0, so code that divides by the range or the step
    // needs these overridden first.
    double getParameterMax (int32_t index) override { return {}; }
    double getParameterMin (int32_t index) override { return {}; }
    double getParameterDefault (int32_t index) override { return {}; }
    uint32_t getParameterTaper (int32_t index) override { return {}; }
    uint32_t getParameterAuxWord (int32_t index) override { return {}; }
    double getParameterStep (int32_t index) override { return {}; }
    double getParameterScale (int32_t index) override { return {}; }
    uint32_t getParameterId (int32_t index) override { return {}; }
    // Answers 0 for any id, which reads as the first row and not as a miss. TestPlugInType returns
    // 0xFFFFFFFF for an unknown id, so override this wherever a failed lookup matters.
    uint32_t findParameterIndex (uint32_t id) override { return {}; }
    KX::IKXParameterSet* getParameterSet() override { return {}; }
    int32_t getNumAuxEntries() override { return {}; }
    char* copyAuxEntryName (int32_t entry, char* buffer, int32_t size) override { if (buffer != nullptr && size > 0) buffer[0] = 0; return buffer; }
    uint32_t getAuxEntryId (int32_t entry) override { return {}; }
    const KXParameterSetAuxEntry* getAuxEntry (int32_t entry) override { return {}; }
    // As with parameter ids, 0 comes back for any id although there are no entries, so check
    // getNumAuxEntries before using it as an index.
    uint32_t findAuxEntryIndex (uint32_t id) override { return {}; }
    bool isFourthOption() override { return {}; }
    const char* getDoxResourcePath() override { return {}; }
    uint32_t getLatencySamples() override { return {}; }
    uint32_t getTailSamples() override { return {}; }
    const KXParameterDescriptor* getBuiltInParameterDescriptors() override { return {}; }
};
} // namespace KXTest

#pragma GCC diagnostic pop
