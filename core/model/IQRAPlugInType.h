#pragma once

#include "core/model/QRAModelTypes.h"
#include "core/model/QRAPlugInLink.h"
#include "core/parameters/IKXParameterFormatContext.h"
#include "core/support/KXCodes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class IKXPlugInUI;
class IQRAPlugIn;
class IQRAPlugInProcessingHost;
struct KXParameterDescriptor;
struct KXParameterSetAuxEntry;

namespace KX
{
class IKXParameterSet;
class IKXParameterValues;
} // namespace KX

/**
    One loadable variant of a product (in this system the mono and the stereo DI): its identity
    (type code, names, product strings, version), its channel layout, its parameter set (or a
    built-in parameter description when it has none), latency and tail, resources and links.
    It creates instances (listing them in its group) and their editors.

    A type belongs to one type group and one environment for its whole life and is itself the
    formatting context of its parameters' value texts (IKXParameterFormatContext).

    "Forwarding" parameter operations answer from the parameter set when the type has one,
    otherwise from the built-in description.
*/
class IQRAPlugInType : public KX::IKXParameterFormatContext
{
public:
    /** Makes an instance (null in the base). Use createPlugInInstance, which also lists it. */
    virtual IQRAPlugIn* createPlugIn() = 0;

    /** Takes plugIn out of the group's list: 0 when it was listed, else 2. */
    virtual int32_t unregisterPlugIn (IQRAPlugIn* plugIn) = 0;

    /** Loading of processing implementations per runtime architecture. */
    virtual QRAImplementationHandle loadSharcImplementation() = 0;
    virtual QRAImplementationHandle loadSharcImplementationAlt() = 0;
    virtual QRAImplementationHandle loadNativeImplementation (QRARuntimeArchitecture architecture) = 0;
    virtual QRAImplementationHandle loadImplementation (QRARuntimeArchitecture architecture) = 0;

    /** Deletes the parameter set and releases the metadata handle. */
    ~IQRAPlugInType() override = default;

    /** The type's index within its group. */
    virtual int32_t getGroupTypeIndex() = 0;

    /** Whether instances want the host's sample position each block. */
    virtual bool wantsSamplePosition() = 0;

    virtual uint8_t getOptionByteB() = 0;

    /** Channel layout codes of input, output and a third layout word (-1 when unset). */
    virtual int32_t getInputLayout() = 0;
    virtual int32_t getOutputLayout() = 0;
    virtual int32_t getExtraLayout() = 0;

    /** Two byte blocks kept for the product. */
    virtual void setDataBlockA (const std::vector<uint8_t>& block) = 0;
    virtual void setDataBlockB (const std::vector<uint8_t>& block) = 0;
    virtual const std::vector<uint8_t>& getDataBlockA() = 0;
    virtual const std::vector<uint8_t>& getDataBlockB() = 0;

    /** The four-character type code. */
    virtual uint32_t getTypeID() = 0;

    virtual uint8_t getOptionByteE() = 0;

    /** A new parameter values object for an instance (owned by the caller); null without a
        parameter set. */
    virtual KX::IKXParameterValues* createParameterValues() = 0;

    /** Metadata of the type (Resources: "metadata/<type code>.pluginmd"). */
    virtual void readMetadata (KX::PortableString& text) = 0;
    virtual void getMetadataPath (KX::PortableString& path) = 0;
    virtual QRAMetadataHandle getMetadataHandle() = 0;

    /** Whether the inputs include an extra side-chain input. */
    virtual bool hasSideInput() = 0;

    /** createPlugIn, then the group's addPlugIn (type code, instance). */
    virtual IQRAPlugIn* createPlugInInstance() = 0;

    /** Places plugIn (which must be listed in the group) on host; 2 for a missing or foreign
        instance, otherwise the host's status. */
    virtual QRAErrorCode instantiate (IQRAPlugIn* plugIn, IQRAPlugInProcessingHost* host) = 0;

    /** The group's list of this type: one entry, a walk, a search and a copy. */
    virtual IQRAPlugIn* getPlugIn (uint32_t index) = 0;
    virtual void forEachPlugIn (std::function<void (IQRAPlugIn*)> fn) = 0;
    virtual void findPlugIn (std::function<bool (IQRAPlugIn*)> fn) = 0;
    virtual std::vector<IQRAPlugIn*> getPlugIns() = 0;

    /** Passes an instance's change report to the group (IQRAPlugInTypeGroup::plugInListChanged
        with this type's code). */
    virtual void plugInListChanged (int32_t kind, IQRAPlugIn* plugIn) = 0;

    /** Editors: how many the type makes itself, the editor's name, and a new editor of a kind
        for plugIn (owned by the caller). */
    virtual int32_t getCustomUICount() = 0;
    virtual const char* getUIName() = 0;
    virtual IKXPlugInUI* createPlugInUI (int32_t kind, IQRAPlugIn* plugIn) = 0;

    virtual int32_t getReservedCount() = 0;

    /** The type's index among the environment's types (-1 until a group is registered). */
    virtual int32_t getTypeIndex() = 0;
    virtual void setTypeIndex (int32_t index) = 0;

    virtual bool isReservedOptionA() = 0;
    virtual bool isReservedOptionB() = 0;

    /** Channel counts an instance may be set to. */
    virtual bool allowsSubsetChannelCounts() = 0;
    virtual bool supportsChannelCounts (int32_t inputs, int32_t outputs) = 0;

    /** Help and support links (a copy). */
    virtual std::vector<QRAPlugInLink> getLinks() = 0;

    /** Codes: the maker's, the type's, and both with their overrides applied. */
    virtual uint32_t getManufacturerCode() = 0;
    virtual uint32_t getPlugInTypeCode() = 0;
    virtual uint32_t getEffectiveManufacturerCode() = 0;
    virtual uint32_t getEffectiveTypeCode() = 0;

    /** Entry position - 1 of the (value, tag) list; (0.0, 0) outside it. */
    virtual std::pair<double, uint32_t> getValueTagEntry (int32_t position) = 0;

    virtual std::string getManufacturerName() = 0;

    /** File name of the native processing object of an architecture (10 or 11; any other
        throws std::invalid_argument). */
    virtual std::string getNativeObjectFileName (QRARuntimeArchitecture architecture) = 0;

    /** The type code as text, most significant character first. */
    virtual std::string getTypeCodeText() = 0;

    /** Identity and product strings. */
    virtual std::string getPlugInIdentifier() = 0;
    virtual std::vector<std::string> getLogoImageNames() = 0;
    virtual std::vector<std::string> getStringList() = 0;
    virtual std::string getProductName() = 0;
    virtual std::string getProductCode() = 0;
    virtual std::string getVersionString() = 0;
    virtual int32_t getBuildNumber() = 0;
    virtual std::string getProductGroup() = 0;
    virtual std::string getProductSubgroup() = 0;
    virtual std::string getUniqueIDString() = 0;

    /** Names. length >= 1 gives exactly length bytes (cut or NUL-padded), 0 the whole text;
        getName (9) answers the short name. */
    virtual std::string getName (int32_t length) = 0;
    virtual std::string getShortName (int32_t length) = 0;
    virtual std::string getAlternateName1 (int32_t length) = 0;
    virtual std::string getAlternateName2 (int32_t length) = 0;
    virtual std::string getFullName (int32_t length) = 0;
    virtual std::string getDescription (int32_t length) = 0;

    /** The aliases, or the name alone when there are none. */
    virtual std::vector<std::string> getAliases() = 0;
    virtual std::string getSecondaryIdentifier() = 0;

    /** The implementation of an architecture, loaded on first request and cached. */
    virtual QRAImplementationHandle QueryImplementation (QRARuntimeArchitecture architecture) = 0;

    /** Per-architecture table entries; 0 / false outside the table. */
    virtual uint64_t getArchitectureWord1 (QRARuntimeArchitecture architecture) = 0;
    virtual uint64_t getArchitectureWord2 (QRARuntimeArchitecture architecture) = 0;
    virtual uint64_t getArchitectureWord3 (QRARuntimeArchitecture architecture) = 0;
    virtual uint64_t getArchitectureWord4 (QRARuntimeArchitecture architecture) = 0;
    virtual bool hasArchitectureFlag (QRARuntimeArchitecture architecture) = 0;

    /** Channel layout: counts, speaker codes and speaker names per channel. */
    virtual int32_t getInputChannelCount() = 0;
    virtual int32_t getOutputChannelCount() = 0;
    virtual uint32_t getInputChannelRole (int32_t channel) = 0;
    virtual uint32_t getOutputChannelRole (int32_t channel) = 0;
    virtual const char* getInputChannelName (int32_t channel) = 0;
    virtual const char* getOutputChannelName (int32_t channel) = 0;

    virtual uint8_t getOptionByteC() = 0;
    virtual uint8_t getOptionByteD() = 0;

    /** Category bits (mapped to host categories by the AAX describe step). */
    virtual uint32_t getCategoryBits() = 0;

    //==============================================================================
    /** Parameter description (forwarding). */
    virtual int32_t getParameterCount() = 0;
    virtual char* copyNameGroupName (int32_t group, char* buffer, uint32_t size) = 0;
    virtual const char* getNameGroupMemberName (int32_t group, int32_t member, char* buffer, uint32_t size) = 0;
    virtual char* copyParameterName (int32_t index, char* buffer, int32_t size) = 0;
    virtual char* copyParameterFullName (int32_t index, char* buffer, int32_t size) = 0;
    char* copyParameterUnit (int32_t index, char* buffer, int32_t size) override = 0;
    virtual char* formatParameterValue (int32_t index, double value, char* buffer, int32_t size) = 0;
    virtual char* formatParameterValueWithUnit (int32_t index, double value, char* buffer, int32_t size) = 0;
    virtual uint32_t getParameterNameGroup (int32_t index) = 0;
    virtual uint32_t getParameterNameGroupMember (int32_t index) = 0;
    virtual double getParameterMax (int32_t index) = 0;
    virtual double getParameterMin (int32_t index) = 0;
    virtual double getParameterDefault (int32_t index) = 0;
    virtual uint32_t getParameterTaper (int32_t index) = 0;
    virtual uint32_t getParameterAuxWord (int32_t index) = 0;
    virtual double getParameterStep (int32_t index) = 0;
    virtual double getParameterScale (int32_t index) = 0;
    virtual uint32_t getParameterId (int32_t index) = 0;

    /** 0xFFFFFFFF when no parameter has the id. */
    virtual uint32_t findParameterIndex (uint32_t id) = 0;

    /** The type's parameter set (owned by the type); null when it has none. */
    virtual KX::IKXParameterSet* getParameterSet() = 0;

    /** Aux entries (meter sources) (forwarding). */
    virtual int32_t getNumAuxEntries() = 0;
    virtual char* copyAuxEntryName (int32_t entry, char* buffer, int32_t size) = 0;
    virtual uint32_t getAuxEntryId (int32_t entry) = 0;
    virtual const KXParameterSetAuxEntry* getAuxEntry (int32_t entry) = 0;
    virtual uint32_t findAuxEntryIndex (uint32_t id) = 0;
    virtual bool isFourthOption() = 0;

    /** Path of the type's documentation resource; null when it does not resolve. */
    virtual const char* getDoxResourcePath() = 0;

    /** Base latency of an instance, in samples. */
    virtual uint32_t getLatencySamples() = 0;

    /** How long an instance keeps sounding after its input fell silent, in seconds, whatever
        the name says: every adapter multiplies it by its sample rate and reports it in its
        host's unit (VST3 and VST2 in samples). */
    virtual uint32_t getTailSamples() = 0;

    /** The built-in parameter description (getParameterCount rows) that instances use when
        the type has no parameter set; null when it has none. */
    virtual const KXParameterDescriptor* getBuiltInParameterDescriptors() = 0;
};
