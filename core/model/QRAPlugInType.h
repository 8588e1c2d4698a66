#pragma once

#include "core/model/IQRAPlugInType.h"
#include "core/parameters/KXParameterDescriptor.h"
#include "core/parameters/KXParameterNameGroup.h"
#include "core/parameters/KXParameterSetAuxEntry.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class IQRAPlugInEnvironment;
class IQRAPlugInTypeGroup;

/**
    The base implementation of a plug-in type.

    A product derives from it: its constructor fills the names and codes below, calls
    setIOConfiguration, sets the parameter set (owned from then on) and the per-architecture
    tables, calls addDefaultLinks, and it overrides createPlugIn.

    The type never owns its group or environment; both must outlive it. Names, codes, layout and
    tables are set up in the product's constructor and only read afterwards, so the getters may
    be called from any thread. The built-in id lookups are built on first use under a lock.

    Resources (metadata, processing-object files, documentation) are looked up with
    getPathForResource in the bundle's "Contents/Resources/" folder; a resource that is missing
    leaves the out objects untouched and every implementation handle null.
*/
class QRAPlugInType : public IQRAPlugInType
{
public:
    /** Default names and product strings. */
    static constexpr const char* kDefaultName = "Undefined Plugin";
    static constexpr const char* kDefaultDescription = "Undefined Plugin Description";
    static constexpr const char* kDefaultProductGroup = "+DSP";

    /** The side-chain input's channel role, appended by setIOConfiguration. */
    static constexpr uint32_t kSideChainRole = 22;

    /** The number of I/O configurations setIOConfiguration knows. */
    static constexpr int32_t kNumIOConfigurations = 17;

    /** The answer for a channel outside the layout (the layout tables' "no role"). */
    static constexpr uint32_t kNoChannelRole = 0xFFFFFFFFu;

    /** A type of group (its index in the group is taken now) in environment; neither is owned. */
    QRAPlugInType (IQRAPlugInTypeGroup* group, IQRAPlugInEnvironment* environment, uint32_t typeCode);

    /** Deletes the parameter set and gives the metadata handle back to the environment. */
    ~QRAPlugInType() override;

    QRAPlugInType (const QRAPlugInType&) = delete;
    QRAPlugInType& operator= (const QRAPlugInType&) = delete;

    //==============================================================================
    IQRAPlugIn* createPlugIn() override;
    int32_t unregisterPlugIn (IQRAPlugIn* plugIn) override;
    QRAImplementationHandle loadSharcImplementation() override;
    QRAImplementationHandle loadSharcImplementationAlt() override;
    QRAImplementationHandle loadNativeImplementation (QRARuntimeArchitecture architecture) override;
    QRAImplementationHandle loadImplementation (QRARuntimeArchitecture architecture) override;
    int32_t getGroupTypeIndex() override;
    bool wantsSamplePosition() override;
    uint8_t getOptionByteB() override;
    int32_t getInputLayout() override;
    int32_t getOutputLayout() override;
    int32_t getExtraLayout() override;
    void setDataBlockA (const std::vector<uint8_t>& block) override;
    void setDataBlockB (const std::vector<uint8_t>& block) override;
    const std::vector<uint8_t>& getDataBlockA() override;
    const std::vector<uint8_t>& getDataBlockB() override;
    uint32_t getTypeID() override;
    uint8_t getOptionByteE() override;
    KX::IKXParameterValues* createParameterValues() override;

    /** Reads "metadata/<type code>.pluginmd" into text; nothing is assigned (and no file is
        opened) when the resource does not resolve or holds no text. */
    void readMetadata (KX::PortableString& text) override;
    void getMetadataPath (KX::PortableString& path) override;

    /** The environment's parse of the metadata, kept once it is not null (tried again on every
        call until then). */
    QRAMetadataHandle getMetadataHandle() override;

    bool hasSideInput() override;
    IQRAPlugIn* createPlugInInstance() override;

    /** 2 for a null or foreign instance, 6 without a host, else the host's instantiatePlugIn
        status; any status but 0 and -2003 is logged. */
    QRAErrorCode instantiate (IQRAPlugIn* plugIn, IQRAPlugInProcessingHost* host) override;

    IQRAPlugIn* getPlugIn (uint32_t index) override;
    void forEachPlugIn (std::function<void (IQRAPlugIn*)> fn) override;
    void findPlugIn (std::function<bool (IQRAPlugIn*)> fn) override;
    std::vector<IQRAPlugIn*> getPlugIns() override;
    void plugInListChanged (int32_t kind, IQRAPlugIn* plugIn) override;
    int32_t getCustomUICount() override;
    const char* getUIName() override;

    /** The environment's generic editor for plugIn; null without an environment. */
    IKXPlugInUI* createPlugInUI (int32_t kind, IQRAPlugIn* plugIn) override;

    int32_t getReservedCount() override;
    int32_t getTypeIndex() override;
    void setTypeIndex (int32_t index) override;
    bool isReservedOptionA() override;
    bool isReservedOptionB() override;
    bool allowsSubsetChannelCounts() override;
    bool supportsChannelCounts (int32_t inputs, int32_t outputs) override;
    std::vector<QRAPlugInLink> getLinks() override;
    uint32_t getManufacturerCode() override;
    uint32_t getPlugInTypeCode() override;
    uint32_t getEffectiveManufacturerCode() override;
    uint32_t getEffectiveTypeCode() override;
    std::pair<double, uint32_t> getValueTagEntry (int32_t position) override;
    std::string getManufacturerName() override;
    std::string getNativeObjectFileName (QRARuntimeArchitecture architecture) override;
    std::string getTypeCodeText() override;
    std::string getPlugInIdentifier() override;
    std::vector<std::string> getLogoImageNames() override;
    std::vector<std::string> getStringList() override;
    std::string getProductName() override;
    std::string getProductCode() override;
    std::string getVersionString() override;
    int32_t getBuildNumber() override;
    std::string getProductGroup() override;
    std::string getProductSubgroup() override;
    std::string getUniqueIDString() override;
    std::string getName (int32_t length) override;
    std::string getShortName (int32_t length) override;
    std::string getAlternateName1 (int32_t length) override;
    std::string getAlternateName2 (int32_t length) override;
    std::string getFullName (int32_t length) override;
    std::string getDescription (int32_t length) override;
    std::vector<std::string> getAliases() override;
    std::string getSecondaryIdentifier() override;

    /** The cached implementation of an architecture, loaded when missing; a failure (or an
        architecture outside the table) is logged and answers null, and is tried again on the
        next query. */
    QRAImplementationHandle QueryImplementation (QRARuntimeArchitecture architecture) override;

    uint64_t getArchitectureWord1 (QRARuntimeArchitecture architecture) override;
    uint64_t getArchitectureWord2 (QRARuntimeArchitecture architecture) override;
    uint64_t getArchitectureWord3 (QRARuntimeArchitecture architecture) override;
    uint64_t getArchitectureWord4 (QRARuntimeArchitecture architecture) override;
    bool hasArchitectureFlag (QRARuntimeArchitecture architecture) override;
    int32_t getInputChannelCount() override;
    int32_t getOutputChannelCount() override;

    /** The channel's speaker code; kNoChannelRole outside the layout. */
    uint32_t getInputChannelRole (int32_t channel) override;
    uint32_t getOutputChannelRole (int32_t channel) override;
    const char* getInputChannelName (int32_t channel) override;
    const char* getOutputChannelName (int32_t channel) override;
    uint8_t getOptionByteC() override;
    uint8_t getOptionByteD() override;
    uint32_t getCategoryBits() override;

    int32_t getParameterCount() override;
    char* copyNameGroupName (int32_t group, char* buffer, uint32_t size) override;
    const char* getNameGroupMemberName (int32_t group, int32_t member, char* buffer, uint32_t size) override;
    char* copyParameterName (int32_t index, char* buffer, int32_t size) override;
    char* copyParameterFullName (int32_t index, char* buffer, int32_t size) override;
    char* copyParameterUnit (int32_t index, char* buffer, int32_t size) override;
    char* formatParameterValue (int32_t index, double value, char* buffer, int32_t size) override;
    char* formatParameterValueWithUnit (int32_t index, double value, char* buffer, int32_t size) override;
    uint32_t getParameterNameGroup (int32_t index) override;
    uint32_t getParameterNameGroupMember (int32_t index) override;
    double getParameterMax (int32_t index) override;
    double getParameterMin (int32_t index) override;
    double getParameterDefault (int32_t index) override;
    uint32_t getParameterTaper (int32_t index) override;
    uint32_t getParameterAuxWord (int32_t index) override;
    double getParameterStep (int32_t index) override;
    double getParameterScale (int32_t index) override;
    uint32_t getParameterId (int32_t index) override;
    uint32_t findParameterIndex (uint32_t id) override;
    KX::IKXParameterSet* getParameterSet() override;
    int32_t getNumAuxEntries() override;
    char* copyAuxEntryName (int32_t entry, char* buffer, int32_t size) override;
    uint32_t getAuxEntryId (int32_t entry) override;
    const KXParameterSetAuxEntry* getAuxEntry (int32_t entry) override;
    uint32_t findAuxEntryIndex (uint32_t id) override;
    bool isFourthOption() override;

    /** The resource path of "<full name, letters, digits, '(', ')' and '-' only>.dox": the
        resolved path, or the lookup's failure text. The text is the type's own and stays valid
        until the next call on this type. */
    const char* getDoxResourcePath() override;

    uint32_t getLatencySamples() override;
    uint32_t getTailSamples() override;
    const KXParameterDescriptor* getBuiltInParameterDescriptors() override;

    //==============================================================================
    /** Sets the channel layout from configuration (0..16, see the table in the source) and
        the side input: input and output layout and counts from the layout, roles from its
        channel order, and with sideInput one more input of role kSideChainRole. An index
        outside the table changes nothing. */
    void setIOConfiguration (int32_t configuration, bool sideInput);

    /** The layout code of an I/O configuration; -1 outside the table. */
    static int32_t getIOConfigurationLayout (int32_t configuration);

    /** Appends the maker's site, support, FAQ, product page and user guide links. */
    void addDefaultLinks();

    /** "https://<link host>/l/?l=<key>&v=<version>&p=<productCode>". */
    static std::string makeLinkURL (const std::string& key, const std::string& version, const std::string& productCode);

    /** The host of the maker's link redirects. */
    static constexpr const char* kLinkRedirectHost = "go.vorlund.com";

    /** fileName = the code's four bytes (zero bytes too) + ".pluginmd"; path = its resource
        path under "metadata/". */
    static void makeMetadataPath (uint32_t typeCode, std::string& path, std::string& fileName);

    IQRAPlugInTypeGroup* getTypeGroup() const { return mGroup; }
    IQRAPlugInEnvironment* getEnvironment() const { return mEnvironment; }

protected:
    /** Sets the number of architectures of the per-architecture tables and sizes the
        implementation cache to it. */
    void setArchitectureCount (uint32_t count);

    /** A name resized to exactly length bytes (cut or NUL-padded); length < 1 keeps it whole. */
    static std::string fitToLength (std::string text, int32_t length);

    //==============================================================================
    // Built-in parameter description, used only while mParameterSet is null (static tables,
    // not owned).
    int32_t mBuiltInParameterCount = 0;
    const KXParameterDescriptor* mBuiltInDescriptors = nullptr;
    const KXParameterNameGroup* mBuiltInNameGroups = nullptr;
    int32_t mBuiltInNameGroupCount = 0;
    const KXParameterSetAuxEntry* mBuiltInAuxEntries = nullptr;
    int32_t mBuiltInAuxEntryCount = 0;

    uint32_t mTypeCode;

    // Channel layout.
    bool mAllowsSubsetChannelCounts = false;
    int32_t mInputChannelCount = 0;
    int32_t mOutputChannelCount = 0;
    std::vector<uint32_t> mInputChannelRoles;
    std::vector<uint32_t> mOutputChannelRoles;
    int32_t mInputLayout = -1;
    int32_t mOutputLayout = -1;
    int32_t mExtraLayout = -1;
    bool mHasSideInput = false;

    // Names and product strings.
    std::string mUniqueID;
    std::string mName = kDefaultName;
    std::string mShortName;
    std::string mAlternateName1;
    std::string mAlternateName2;
    std::string mFullName = kDefaultName;
    std::string mDescription = kDefaultDescription;
    std::string mProductName;
    std::string mProductCode;
    std::string mProductGroup = kDefaultProductGroup;
    std::string mProductSubgroup = kDefaultProductGroup;

    // Identifiers, byte blocks and lists.
    std::string mPlugInIdentifier;
    std::vector<std::string> mAliases;
    std::string mSecondaryIdentifier;
    std::vector<uint8_t> mDataBlockA;
    std::vector<uint8_t> mDataBlockB;
    std::vector<std::string> mStringList;
    std::vector<std::pair<double, uint32_t>> mValueTags;

    // Per-architecture tables (indexed by architecture; shorter tables read as absent).
    uint32_t mArchitectureCount = 0;
    std::vector<QRAImplementationHandle> mImplementationCache;
    std::vector<uint64_t> mArchitectureWords1;
    std::vector<uint64_t> mArchitectureWords2;
    std::vector<uint64_t> mArchitectureWords3;
    std::vector<uint64_t> mArchitectureWords4;
    std::vector<uint8_t> mArchitectureFlags;

    // Options.
    bool mWantsSamplePosition = false;
    uint8_t mOptionByteB = 0;
    uint8_t mOptionByteC = 0;
    uint8_t mOptionByteD = 0;
    uint8_t mOptionByteE = 1;
    uint32_t mCategoryBits = 0;

    QRAMetadataHandle mMetadataHandle = nullptr;

    /** Owned; deleted with the type. */
    KX::IKXParameterSet* mParameterSet = nullptr;

    IQRAPlugInTypeGroup* mGroup;
    IQRAPlugInEnvironment* mEnvironment;

    uint32_t mManufacturerCodeOverride = 0;
    uint32_t mTypeCodeOverride = 0;
    int32_t mTypeIndex = -1;
    int32_t mGroupTypeIndex = -1;

    uint32_t mLatencySamples = 0;
    uint32_t mTailSamples = 0;

    std::vector<QRAPlugInLink> mLinks;

private:
    using IdLookup = std::vector<std::pair<uint32_t, uint32_t>>; // (index, id), sorted by id

    bool isBuiltInParameter (int32_t index) const;
    const KXParameterDescriptor* getBuiltInRow (int32_t index) const;
    static uint32_t findInLookup (const IdLookup& lookup, uint32_t id);

    std::mutex mLookupLock;
    IdLookup mParameterLookup;
    IdLookup mAuxEntryLookup;
    bool mAuxEntryLookupBuilt = false;

    std::mutex mDoxPathLock;
    std::string mDoxResourcePath;
};
