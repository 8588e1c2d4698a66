#pragma once

#include "core/presets/library/KXPresetLocation.h"
#include "core/model/QRAModelTypes.h"
#include "core/model/QRAPlugInLink.h"
#include "core/parameters/IKXParameterSet.h"
#include "core/parameters/KXParameterDescriptor.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class IKXParameterController;
class IKXPlugInUI;
class IQRAPlugInEnvironment;
class IQRAPlugInProcessingHost;
class IQRAPlugInType;
class KXGenericPreset;
class KXIOConnectionController;
class KXPluginParameterTarget;
class QRAPacket;
class QRAParameterChangeList;
class QRAPlugInSnapshot;
struct KXParameterSetAuxEntry;
struct KXParameterVariation;
struct QRAAudioBlock;
struct QRAAuxEntryState;

namespace KX
{
class KXParameterValuesCoefficientFlusher;
} // namespace KX

/**
    One plug-in instance: identity, parameters, presets and snapshots, undo, the processing
    entry points, meters and editor creation.

    An instance is created through its plug-in type (IQRAPlugInType::createPlugInInstance),
    registered with the type's environment, listed in the type's group, and connected by its
    host adapter to a processing host (setProcessingHost). QRAPlugIn is the base
    implementation. Most operations forward to the instance's parameter values; without them
    they answer from the type's built-in description or with a fixed value. Operations that
    reach the processing host answer 6 ("No host available") without one.

    Threads: process and processContext run on the host's audio thread and never lock or
    allocate; everything else runs on host threads or the message thread.

    Parameter "index" arguments are positions in the instance's parameter table; "id"
    arguments are four-character codes.
*/
class IQRAPlugIn
{
public:
    //==============================================================================
    /** @name Remote memory, host and environment */
    /** A block on the processing side, remembered by the instance until freed; 0 without a
        host. */
    virtual uint64_t allocateRemoteBlock (uint32_t size, const char* name) = 0;
    virtual void freeRemoteBlock (uint64_t address) = 0;

    /** Called by setProcessingHost after the host changed; with a host it initialises the
        processing. Its answer is setProcessingHost's. */
    virtual int32_t processingHostSet (IQRAPlugInProcessingHost* host) = 0;

    virtual void setEnvironment (IQRAPlugInEnvironment* environment) = 0;

    /** The host's runtime architecture; 0 without a host. */
    virtual QRARuntimeArchitecture getRuntimeArchitecture() = 0;

    /** The type's built-in parameter description. */
    virtual const KXParameterDescriptor* getBuiltInParameterDescriptors() = 0;

    //==============================================================================
    /** @name Snapshot records (see QRAPlugInSnapshot). Returned records are owned by the
        caller. */
    virtual void swapSnapshotByteOrder (QRAPlugInSnapshot* snapshot) = 0;
    virtual void ensureSnapshotNativeOrder (QRAPlugInSnapshot* snapshot) = 0;
    virtual void prepareSnapshotForStorage (QRAPlugInSnapshot* snapshot) = 0;
    virtual QRAPlugInSnapshot* cloneSnapshot (QRAPlugInSnapshot* snapshot) = 0;
    virtual QRAPlugInSnapshot* cloneSnapshotForStorage (QRAPlugInSnapshot* snapshot) = 0;
    virtual bool rejectsSnapshot (QRAPlugInSnapshot* snapshot) = 0;
    virtual bool canRestoreSnapshot (QRAPlugInSnapshot* snapshot) = 0;

    //==============================================================================
    /** The host's block operations; 6 without a host. */
    virtual int32_t writeRemoteBlock (uint64_t address, uint32_t offset, uint32_t length, const void* source) = 0;
    virtual int32_t readRemoteBlock (uint64_t address, uint32_t offset, uint32_t length, void* destination) = 0;

    /** Rebuilds the aux-entry states when the number of aux entries changed; answers it. */
    virtual int32_t updateAuxEntryStates() = 0;

    /** Identity checks against the type's codes and the preset format version. */
    virtual bool isManufacturerCode (uint32_t code) = 0;
    virtual bool isPlugInTypeCode (uint32_t code) = 0;
    virtual bool isPresetFormatVersion (int32_t version) = 0;

    //==============================================================================
    /** @name Connection to the processing side */
    virtual int32_t sendInputConnection (int32_t input, uint32_t slot) = 0;
    virtual int32_t sendOutputConnection (int32_t output, uint32_t slot) = 0;

    /** Hook: 0 when the counts are acceptable, else a status. */
    virtual int32_t validateChannelCounts (int32_t inputs, int32_t outputs) = 0;

    /** Hook run on a new IO-connection controller before it is used. */
    virtual void configureIOConnectionController (KXIOConnectionController* controller) = 0;

    /** New objects for a runtime architecture (owned by the caller); null for an unknown one. */
    virtual KXIOConnectionController* createIOConnectionController (QRARuntimeArchitecture architecture) = 0;
    virtual KX::KXParameterValuesCoefficientFlusher* createCoefficientFlusher (QRARuntimeArchitecture architecture) = 0;

    /** Sends a packet to the processing side. */
    virtual int32_t sendPacket (QRAPacket& packet) = 0;

    /** Hook: the answer to a meter poll came back. */
    virtual void packetReceived (QRAPacket& packet) = 0;

    /** Words of a meter packet; 0 when the instance has no meters. */
    virtual uint32_t getMeterPacketWordCount() = 0;

    //==============================================================================
    /** Deletes the instance through its virtual destructor. */
    virtual void release() = 0;

    /** An instance leaves its environment, its processing host and its type group before any
        of its members die. */
    virtual ~IQRAPlugIn() = default;

    /** True (after telling the parameter controller) when coefficient changes are pending. */
    virtual bool checkCoefficientsChanged() = 0;

    /** 1.7. */
    virtual float getInterfaceVersion() = 0;

    virtual void reservedHookA() = 0;

    //==============================================================================
    /** @name Parameter changes from elsewhere and the parameter controller */
    /** Hook before a change list is applied or handed to the instance group. */
    virtual void willApplyParameterChanges (QRAParameterChangeList& changes) = 0;

    /** Applies a change made on another member of the instance group (one step only). */
    virtual void applyParameterChanges (const QRAParameterChangeList& changes) = 0;

    /** The channel to the host adapter (not owned). */
    virtual void setParameterController (IKXParameterController* controller) = 0;
    virtual IKXParameterController* getParameterController() = 0;

    //==============================================================================
    /** @name Instance group, flags, editor and list changes */
    virtual uint32_t getInstanceGroup() = 0;
    virtual void setInstanceGroup (uint32_t group) = 0;
    virtual void setInstanceGroupComment (const std::string& comment) = 0;
    virtual std::string getInstanceGroupComment() = 0;

    virtual void setInstanceFlag (uint8_t flag) = 0;
    virtual uint8_t getInstanceFlag() = 0;

    /** The editor ui is being deleted; the instance forgets it when it is its editor. */
    virtual void plugInUIClosed (IKXPlugInUI* ui) = 0;

    /** A change of the instance list or of the instance plugIn (kinds 0 to 6, see
        IKXPlugInUI::plugInListChanged); passed on to the editor. Message thread. */
    virtual void plugInListChanged (int32_t kind, IQRAPlugIn* plugIn) = 0;

    /** Writes every parameter to the log. */
    virtual void dumpParameters() = 0;

    virtual uint8_t getOptionByteE() = 0;

    //==============================================================================
    /** @name Channel name and info strings */
    virtual void setChannelName (const std::string& name) = 0;
    virtual void setInfoString2 (const std::string& text) = 0;
    virtual void setChannelIndex (int64_t index) = 0;
    virtual void setInfoString3 (const std::string& text) = 0;
    virtual void setInfoString4 (const std::string& text) = 0;
    virtual void setInfoString5 (const std::string& text) = 0;
    virtual std::string getChannelName() = 0;
    virtual std::string getInfoString2() = 0;
    virtual int64_t getChannelIndex() = 0;
    virtual std::string getInfoString3() = 0;
    virtual std::string getInfoString4() = 0;
    virtual std::string getInfoString5() = 0;

    /** Info string 3 + " > " + info string 4 (+ " " when 4 and 5 are set) + info string 5. */
    virtual std::string getInfoPath() = 0;

    //==============================================================================
    virtual const KX::KXParameterIdGroups& getParameterIdGroups() = 0;

    /** Connects the instance to a host (null disconnects); answers processingHostSet's status. */
    virtual int32_t setProcessingHost (IQRAPlugInProcessingHost* host) = 0;
    virtual IQRAPlugInProcessingHost* getProcessingHost() = 0;
    virtual IQRAPlugInEnvironment* getEnvironment() = 0;
    virtual IQRAPlugInType* getPlugInType() = 0;

    /** A new editor of a kind from the type (owned by the caller, remembered by the
        instance). */
    virtual IKXPlugInUI* createPlugInUI (int32_t kind) = 0;

    //==============================================================================
    /** @name Type forwarders. Names with a length give exactly that many bytes; 0 the whole
        text. */
    virtual std::vector<QRAPlugInLink> getLinks() = 0;
    virtual std::string getManufacturerName() = 0;
    virtual std::string getName (int32_t length) = 0;
    virtual std::string getFullLengthName() = 0;
    virtual std::string getProductName() = 0;
    virtual std::string getProductCode() = 0;
    virtual std::string getFullName (int32_t length) = 0;
    virtual std::string getFullLengthFullName() = 0;
    virtual std::string getDescription (int32_t length) = 0;
    virtual std::string getFullLengthDescription() = 0;
    virtual std::vector<std::string> getLogoImageNames() = 0;
    virtual std::vector<std::string> getStringList() = 0;

    //==============================================================================
    /** @name Host slot, sample rate, architecture and channels */
    /** The processing host's record of the instance (opaque). */
    virtual void setHostSlotRecord (void* record) = 0;
    virtual void* getHostSlotRecord() = 0;

    /** The host's sample rate. Set by the adapter's host threads and its watchdog; read from
        any thread (editors read it on the message thread while a host thread loads a state). */
    virtual void setSampleRate (const double& sampleRate) = 0;
    virtual double getSampleRate() = 0;

    /** The rate the processing runs at: the sample rate times the oversampling factor. */
    virtual double getProcessingSampleRate() = 0;

    virtual QRAImplementationHandle QueryImplementation (QRARuntimeArchitecture architecture) = 0;
    virtual uint64_t getArchitectureWord1 (QRARuntimeArchitecture architecture) = 0;
    virtual uint64_t getArchitectureWord2 (QRARuntimeArchitecture architecture) = 0;
    virtual uint64_t getArchitectureWord3 (QRARuntimeArchitecture architecture) = 0;
    virtual uint64_t getArchitectureWord4 (QRARuntimeArchitecture architecture) = 0;
    virtual bool hasArchitectureFlag (QRARuntimeArchitecture architecture) = 0;
    virtual bool allowsSubsetChannelCounts() = 0;
    virtual bool supportsChannelCounts (int32_t inputs, int32_t outputs) = 0;

    /** 0, 11 for an unsupported configuration, or validateChannelCounts' status. */
    virtual int32_t setChannelCounts (int32_t inputs, int32_t outputs) = 0;
    virtual void setBlockSize (uint32_t blockSize) = 0;
    virtual int32_t getNumInputs() = 0;
    virtual int32_t getNumOutputs() = 0;
    virtual uint32_t getInputChannelRole (int32_t channel) = 0;
    virtual uint32_t getOutputChannelRole (int32_t channel) = 0;
    virtual const char* getInputChannelName (int32_t channel) = 0;
    virtual const char* getOutputChannelName (int32_t channel) = 0;
    virtual uint8_t getOptionByteC() = 0;
    virtual uint8_t getOptionByteD() = 0;
    virtual uint32_t getCategoryBits() = 0;

    //==============================================================================
    /** @name Parameter queries */
    virtual int32_t getNumParameters() = 0;
    virtual void copyParameterName (int32_t index, char* buffer, int32_t size) = 0;
    virtual const char* getParameterName (int32_t index) = 0;
    virtual const char* getParameterUnit (int32_t index) = 0;
    virtual void copyParameterUnit (int32_t index, char* buffer, int32_t size) = 0;
    virtual void copyParameterValueText (int32_t index, char* buffer, int32_t size) = 0;
    virtual void copyParameterValueTextWithUnit (int32_t index, char* buffer, int32_t size) = 0;
    virtual void formatParameterValue (int32_t index, double value, char* buffer, int32_t size) = 0;
    virtual void formatParameterValueWithUnit (int32_t index, double value, char* buffer, int32_t size) = 0;
    virtual bool isParameterAutomatable (int32_t index) = 0;
    virtual uint32_t getParameterUnitType (int32_t index) = 0;
    virtual const char* const* getParameterValueNames (int32_t index) = 0;
    virtual KXParameterParser getParameterParser (int32_t index) = 0;
    virtual KXParameterFormatter getParameterFormatter (int32_t index) = 0;
    virtual KXParameterFormatter getParameterFormatterWithUnit (int32_t index) = 0;
    virtual int32_t getParameterNameGroupMemberIndex (int32_t index) = 0;
    virtual bool isParameterHidden (int32_t index) = 0;
    virtual double getParameterAuxValue (int32_t index) = 0;
    virtual int32_t getParameterNameGroup (int32_t index) = 0;
    virtual int32_t getParameterNameGroupMember (int32_t index) = 0;

    /** Controls per row of the generic editor; 0 means its default. */
    virtual int32_t getGenericUIColumns() = 0;
    virtual double normalizedToParameterValue (int32_t index, double normalized) = 0;
    virtual double parameterValueToNormalized (int32_t index, double value) = 0;
    virtual double getParameterMax (int32_t index) = 0;
    virtual double getParameterMin (int32_t index) = 0;
    virtual double getParameterDefault (int32_t index) = 0;
    virtual double getParameterValue (int32_t index) = 0;
    virtual double getParameterValueById (uint32_t id) = 0;
    virtual uint32_t getParameterTaper (int32_t index) = 0;
    virtual double getParameterStep (int32_t index) = 0;
    virtual double getParameterScale (int32_t index) = 0;
    virtual uint32_t getParameterId (int32_t index) = 0;

    /** -1 when no parameter has the id. */
    virtual int32_t findParameterIndex (uint32_t id) = 0;
    virtual int32_t mapParameterIndex (int32_t index) = 0;

    //==============================================================================
    /** @name Channel routing */
    virtual bool isInputConnected (int32_t input) = 0;
    virtual bool isOutputConnected (int32_t output) = 0;

    /** The slot; 0xFFFFFFFF for an index at or past the count. */
    virtual uint32_t getInputSlot (int32_t input) = 0;
    virtual uint32_t getOutputSlot (int32_t output) = 0;

    /** Routes a channel to a slot; answers the count for an index at or past it. */
    virtual int32_t connectInput (int32_t input, uint32_t slot) = 0;
    virtual int32_t connectOutput (int32_t output, uint32_t slot) = 0;

    //==============================================================================
    /** @name Aux entries and meters */
    virtual int32_t getNumAuxEntries() = 0;
    virtual uint32_t getAuxEntryId (int32_t entry) = 0;
    virtual const KXParameterSetAuxEntry* getAuxEntry (int32_t entry) = 0;
    virtual uint32_t findAuxEntryIndex (uint32_t id) = 0;

    /** Fetches fresh meter values, at most once per 34 ms. */
    virtual void pollMeters() = 0;

    /** The live record of an entry; valid until the number of aux entries changes. */
    virtual QRAAuxEntryState* getAuxEntryState (int32_t entry) = 0;

    /** The host's read-outs (request/answer buffer); 6 without a host. */
    virtual int32_t readAnalysisData (void* buffer) = 0;
    virtual int32_t readCaptureBuffers (uint32_t* buffer) = 0;

    //==============================================================================
    /** @name Setting parameters */
    virtual void setParameterValueUnlinked (int32_t index, double value) = 0;
    virtual void setParameterValuesUnlinked (int32_t count, const uint32_t* indices, const double* values) = 0;
    virtual void invalidateAllParameters() = 0;

    /** Makes the processing side receive a full coefficient set. */
    virtual void initializeProcessing() = 0;
    virtual void beginAccumulatingUpdates() = 0;
    virtual void flushAccumulatedUpdates() = 0;

    /** Stores a value and dispatches the change; with fromUI and a parameter controller the
        value goes to the controller instead, which brings it back. */
    virtual void setParameterValue (int32_t index, double value, bool fromUI) = 0;
    virtual void setParameterValueById (uint32_t id, double value, bool fromUI) = 0;
    virtual void setParameterValues (int32_t count, const uint32_t* indices, const double* values) = 0;

    //==============================================================================
    /** @name Host values from threads that may not lock
        A host sets parameters on its audio thread while it plays automation, where the
        parameter lock may not be taken and nothing may be allocated. Such a value is handed
        over: the engine runs with it from its next block on, and the parameter values store it
        later, off that thread (see KX::KXHostParameterHandoff). */

    /** Any thread, lock-free and without allocation: value (plain) becomes the host's latest
        value of index, kept as a store keeps it (clamped to the range). The engine runs with it
        from its next block on where it takes that parameter there; the parameter values store
        it with the next applyHostParameterValues (or storeHostParameterValue). False, with
        nothing handed over, for an index out of range, a value that is not finite or an
        instance without parameter values. */
    virtual bool handOverHostParameterValue (int32_t index, double value) noexcept = 0;

    /** Any thread, lock-free and without allocation: as handOverHostParameterValue, for the
        engine alone: the parameter values never store it, nor does anything answer it as the
        host's latest (a host's point of an older word it set, whose newer word the values keep
        or wait for). False as handOverHostParameterValue's, and without parameter values. */
    virtual bool handOverHostParameterValueToEngine (int32_t index, double value) noexcept
    {
        (void) index;
        (void) value;
        return false;
    }

    /** Any thread, lock-free: whether value (plain) is the latest value handed over for index
        and the parameter values have not changed it by themselves since: handing it over again
        changes nothing (a host's automation lane that holds still sends it every block). What
        the host's values moved besides (its "AB Blend" moving Drive) is no change by themselves. */
    virtual bool isUnchangedLatestHostValue (int32_t index, double value) noexcept = 0;

    /** Any thread, lock-free: the number of the instance's latest change of any value, and that
        of its latest change of index by itself (the editor, undo, a preset, A/B; not a host's
        value nor what it moved; for "AB Blend" a change of the registers too), on one scale: a change of index by itself numbered above what
        the first answered at some moment came after that moment (see
        KX::KXHostParameterHandoff). 0 without parameter values. */
    virtual uint64_t getLatestChangeNumber() noexcept { return 0; }
    virtual uint64_t getOwnChangeNumber (int32_t index) noexcept
    {
        (void) index;
        return 0;
    }

    /** Any thread, lock-free: whether value (plain) is one of the last two values handed over
        for index, and the parameter values have not changed it by themselves since: a host that
        repeats its own automation through another road says nothing new. */
    virtual bool isUnchangedOneOfLastTwoHostValues (int32_t index, double value) noexcept = 0;

    /** Any thread, lock-free: whether value (plain) is the latest value handed over for index,
        whatever the parameter values did since: an engine that runs it runs the host's own
        value (the host's controller may have brought a newer one that the host's queues are
        still to hand over at its sample). */
    virtual bool isLatestHandedOverHostValue (int32_t index, double value) noexcept = 0;

    /** Any thread, lock-free: whether a value handed over for index is newer than what the
        parameter values hold (not stored yet, nor changed by them since). */
    virtual bool hasPendingHostParameterValue (int32_t index) noexcept = 0;

    /** On the thread that runs process, after a block: the values the engine runs with that a
        host's "AB Blend" made of them (also one handed over after the block's last piece) and the
        parameter values did not hold when its record was built, at most max of them, as (index,
        plain value) pairs into indices and values.
        Answers how many. Lock-free and without allocation: an adapter tells its host in the block
        what the host's blend moved. None by default. */
    virtual int32_t getEngineHostValues (int32_t max, int32_t* indices, double* values) noexcept
    {
        (void) max;
        (void) indices;
        (void) values;
        return 0;
    }

    /** Any thread, lock-free: whether the engine lost host values it was handed (more than it
        keeps came between two of its reads) and runs what it made of the rest, which the
        parameter values are still to take with the next applyHostParameterValues: a host adapter
        wakes its parameter side then, as for a value handed over. None by default. */
    virtual bool isEngineAheadOfValues() noexcept { return false; }

    /** Any thread, lock-free: the index of "AB Blend", whose value moves others; -1 without it. */
    virtual int32_t getBlendParameterIndex() noexcept { return -1; }

    /** Any thread, lock-free: whether the engine takes the host's values of parameter index
        itself (getEngineValue answers it). None by default. */
    virtual bool isEngineParameter (int32_t index) noexcept
    {
        (void) index;
        return false;
    }

    /** On the thread that runs process: the value (plain) the engine runs parameter index with,
        every value handed over so far applied; nothing for a parameter whose host values the
        engine does not take itself. movedByHostBlend, when given, tells whether what the host's
        "AB Blend" moved set it last (news to the host). Lock-free and without allocation. None
        by default. */
    virtual std::optional<double> getEngineValue (int32_t index, bool* movedByHostBlend = nullptr) noexcept
    {
        (void) index;
        (void) movedByHostBlend;
        return std::nullopt;
    }

    /** On the thread that runs process: whether the engine runs parameter index at value (plain)
        already (kept as a store keeps it), and the parameter values hold no word the host set
        since without a hand-over, so that a host's point of it changes nothing;
        nothing for a parameter whose host values the engine does not take itself. A lane that
        holds still says nothing new while the engine runs its value, and sets it again once
        something else moved the parameter (the host's blend, the plug-in itself). */
    virtual std::optional<bool> isEngineRunningHostValue (int32_t index, double value) noexcept
    {
        (void) index;
        (void) value;
        return std::nullopt;
    }

    /** The value of index the parameter values hold once they stored every value handed over:
        the host's latest value of it, or what the host's latest "AB Blend" makes of it, when
        that came after their own; else theirs. What the engine runs with, and what a host
        reading its values back must hear (one that hears an older value sends it back). Takes
        the parameter lock. */
    virtual double getLatestParameterValue (int32_t index) = 0;

    /** Parameter side: stores every value handed over and not stored yet, in the order they were
        handed over, as storeHostParameterValue does; calls willStore (index, value) right before
        each store and stored (index, value) after it (either may be empty). Answers how many were
        stored. */
    virtual int32_t applyHostParameterValues (const std::function<void (int32_t index, double value)>& stored,
                                              const std::function<void (int32_t index, double value)>& willStore = nullptr) = 0;

    /** Parameter side: stores value, which a host set by a road that hands nothing over to the
        engine (a VST3 controller call, whose sample the host's queues give), as
        setParameterValue (index, value, false) does, as the host's word: newer than every value
        handed over before it, and no change of the instance by itself (getOwnChangeNumber), nor
        is what it moves besides; the engine takes it once it is handed over. */
    virtual void storeHostWord (int32_t index, double value) { setParameterValue (index, value, false); }

    /** Parameter side: stores value as the host's value of index, as setParameterValue (index,
        value, false) does. The engine leaves a value handed over for its own once the parameter
        values stored that value, and keeps a newer one handed over meanwhile. */
    virtual void storeHostParameterValue (int32_t index, double value) = 0;

    //==============================================================================
    /** @name Presets. Records passed in stay the caller's. */
    virtual void writeStateDumpFile (const char* name) = 0;
    virtual bool usesGenericPresetSnapshots() = 0;
    virtual bool isPresetCompatible (const KXGenericPreset& preset) = 0;

    /** Applies a preset as one undoable step inside one accumulate bracket; the third
        argument is not used by the base. Answers whether the preset was applied: a preset the
        instance refuses (another product's, a format it cannot read, a state that does not
        validate) changes nothing and answers false, so that a host hears of the failure. */
    virtual bool loadPreset (const KXGenericPreset& preset, uint8_t withInstanceGroup, QRAParameterChangeList* changes) = 0;

    /** Applies a state that a host saved and hands back (a state or program chunk, or the state
        an instance carries into its successor): `loadPreset`, and then "AB Blend" reads back the
        value the state holds. A preset load leaves that parameter alone; here it takes the
        saved value without a blend being applied, since the loaded values already are the
        sound. The host keeps its own undo: the instance is left with nothing to undo or redo.
        Answers as `loadPreset`. */
    virtual bool restoreHostState (const KXGenericPreset& preset, uint8_t withInstanceGroup) = 0;

    virtual void loadPresetMapped (const KXGenericPreset& preset, int32_t mapIndex) = 0;
    virtual void getCurrentPreset (KXGenericPreset& preset, bool withSnapshots) = 0;
    virtual void getDefaultPreset (KXGenericPreset& preset) = 0;
    virtual KXGenericPreset createDefaultPreset() = 0;
    virtual bool arePresetsEquivalent (const KXGenericPreset& a, const KXGenericPreset& b) = 0;
    virtual bool currentStateMatchesPreset (const KXGenericPreset& preset) = 0;

    /** Called with a chunk's preset just before it is loaded; does nothing in the base. */
    virtual void reservedHookB (KXGenericPreset& preset) = 0;
    virtual double convertLegacyParameterValue (uint32_t index, double value) = 0;

    //==============================================================================
    /** @name Variations and JSON properties */
    virtual void randomizeVariations (uint32_t mode) = 0;
    virtual void setVariationTolerance (double tolerance) = 0;
    virtual double getVariationTolerance() = 0;
    virtual void setVariationsEnabled (bool enabled) = 0;
    virtual bool areVariationsEnabled() = 0;
    virtual bool hasVariations() = 0;
    virtual int32_t getNumVariationValues() = 0;
    virtual const std::vector<KXParameterVariation>& getVariations() = 0;
    virtual void setVariationEnabled (int32_t variation, bool enabled) = 0;
    virtual bool isVariationEnabled (int32_t variation) = 0;
    virtual void setVariationValue (int32_t variation, int32_t index, double value) = 0;
    virtual double getVariationValue (int32_t variation, int32_t index) = 0;
    virtual void setJsonProperty (const std::string& name, const nlohmann::json& value) = 0;

    /** Null when absent. */
    virtual nlohmann::json getJsonProperty (const std::string& name) = 0;

    //==============================================================================
    /** @name Snapshots and the preset reference */
    virtual int32_t getPresetFormatVersion() = 0;
    virtual QRAPlugInSnapshot* createSnapshot (bool withSnapshots) = 0;
    /** Applies a snapshot record (or a generic preset handed in as one). Answers whether it
        was applied; a record that is refused, or whose application throws, is logged and
        answers false. Nothing thrown leaves the call. */
    virtual bool restoreSnapshot (QRAPlugInSnapshot* snapshot, uint8_t withInstanceGroup) = 0;
    virtual void setCurrentPresetReference (uint64_t reference) = 0;
    virtual uint64_t getCurrentPresetReference() = 0;
    virtual QRAPlugInSnapshot* createDefaultSnapshot() = 0;
    virtual QRAPlugInSnapshot* createDefaultSnapshotRecord() = 0;
    virtual bool snapshotsAreEquivalent (QRAPlugInSnapshot* a, QRAPlugInSnapshot* b) = 0;
    virtual bool snapshotMatchesCurrentValues (QRAPlugInSnapshot* snapshot) = 0;

    //==============================================================================
    /** @name Linked setting, bypass and gestures */
    virtual void applyParameterValueLinked (int32_t index, double value) = 0;
    virtual void applyParameterValuesLinked (int32_t count, const uint32_t* indices, const double* values) = 0;
    virtual void setBypass (bool on) = 0;
    virtual bool isBypassed() = 0;

    /** -1 when the instance has no bypass parameter ('mbyp'). */
    virtual int32_t getBypassParameterIndex() = 0;
    virtual void beginParameterGesture (int32_t index) = 0;
    virtual void endParameterGesture (int32_t index) = 0;

    //==============================================================================
    /** @name Processing */
    /** The host's sample position of the next block. */
    virtual void setSamplePosition (int64_t position) = 0;

    /** One audio block (audio thread; no lock, no allocation). */
    virtual int32_t process (QRAAudioBlock& input, QRAAudioBlock& output) = 0;

    /** One audio block from the AAX algorithm's context record (audio thread). */
    virtual int32_t processContext (void* context) = 0;

    /** An algorithm instance of the host was added or reset. */
    virtual void hostNotification (void* context) = 0;

    /** Builds the processing state in place in host memory of size bytes. */
    virtual int32_t initDSPStateInBuffer (void* buffer, uint32_t size) = 0;

    /** Capture, analysis and counter fields of the processing state; -1 when absent. */
    virtual int32_t getCaptureFieldIndex (int32_t channel) = 0;
    virtual int32_t getCaptureFieldSize (int32_t channel) = 0;
    virtual bool hasPerChannelCapture() = 0;

    /** Memory the instance lets the host read (readPlugInMemory); null when none. */
    virtual void* getExposedMemory() = 0;
    virtual int32_t getAnalysisFieldIndex() = 0;
    virtual int32_t getCounterFieldIndex() = 0;
    virtual int32_t reservedQueryA() = 0;
    virtual bool reservedQueryB() = 0;
    virtual bool reservedQueryC() = 0;
    virtual bool reservedQueryD() = 0;
    virtual int32_t setMaxBlockSize (uint32_t maxBlockSize) = 0;

    /** Builds / frees the processing state (outside processing). */
    virtual int32_t prepareToProcess() = 0;
    virtual int32_t releaseProcessing() = 0;
    virtual int32_t resetProcessingDone() = 0;
    virtual int32_t reservedQueryE() = 0;
    virtual int32_t reservedQueryF() = 0;
    virtual void resetProcessing() = 0;

    /** The host restarts processing (VST3 setActive (true) or setProcessing (false), VST2
        resume): the next block starts as a new instance's first block would, its values and
        state untouched. Any thread, lock-free and allocation-free; the restart itself runs on
        the audio thread before that block, never beside one. */
    virtual void restartProcessing() = 0;

    /** Packets from the coefficient flusher or the processing host (caller's thread). */
    virtual void receiveCoefficientPacket (QRAPacket& packet) = 0;
    virtual void receiveRequestPacket (QRAPacket& packet) = 0;

    /** The coefficient packets the current state requires (owned until released). */
    virtual void getCoefficientUpdates (std::vector<QRAPacket*>& packets) = 0;
    virtual void releaseCoefficientUpdates (std::vector<QRAPacket*>& packets) = 0;
    virtual uint32_t getLatencySamples() = 0;

    /** Audio thread, right after a block: the latency the engine ran that block with, when no
        coefficients of another latency were made after the ones the block ran; -1 while such
        coefficients are on their way to the engine, before the first coefficients arrived, and
        for an instance without an engine of its own. Lock-free and allocation-free: a host's record of the
        latency follows the engine with it, block by block, whenever the parameter side's own
        thread gets to write it. */
    virtual int32_t getEngineLatencySamples() noexcept = 0;

    /** The type's tail: seconds, not samples (see IQRAPlugInType::getTailSamples). */
    virtual uint32_t getTailSamples() = 0;
    virtual int32_t reservedQueryG() = 0;

    //==============================================================================
    virtual void setCurrentPresetRef (const KXPresetLocation& location) = 0;
    virtual void getCurrentPresetRef (KXPresetLocation& location) = 0;
    virtual void printDefaultValuesSource() = 0;

    /** The MIDI target of a parameter (made on first use, owned by the instance); null for an
        unknown parameter. */
    virtual KXPluginParameterTarget* getParameterTargetById (uint32_t id) = 0;
    virtual KXPluginParameterTarget* getParameterTarget (int32_t index) = 0;

    /** The host's copy out of getExposedMemory; 6 without a host. */
    virtual int32_t readPlugInMemory (int32_t offset, uint32_t length, void* destination) = 0;
    virtual bool usesIndexAsHostParameterId() = 0;

    //==============================================================================
    /** @name Undo */
    virtual bool canUndo() = 0;
    virtual bool canRedo() = 0;
    virtual int32_t getUndoCount() = 0;
    virtual int32_t getRedoCount() = 0;
    virtual void beginUndoGroup() = 0;
    virtual void endUndoGroup() = 0;
    virtual void clearUndoStack() = 0;
    virtual void clearRedoStack() = 0;
    virtual void clearUndoHistory() = 0;
    virtual void undo() = 0;
    virtual void redo() = 0;

    /** "Undo <name>" / "Redo <name>", or "Nothing to Undo" / "Nothing to Redo". */
    virtual std::string getUndoMenuText() = 0;
    virtual std::string getRedoMenuText() = 0;

    //==============================================================================
    /** @name Snapshot registers and blend */
    virtual void setNumSnapshots (int32_t count) = 0;
    virtual int32_t getNumSnapshots() = 0;
    virtual bool isSnapshotPopulated (int32_t index) = 0;
    virtual void selectSnapshot (int32_t index, uint32_t mode) = 0;
    virtual int32_t getActiveSnapshot() = 0;
    virtual void storePresetInSnapshot (int32_t index, const KXGenericPreset& preset) = 0;
    virtual void copySnapshot (int32_t from, int32_t to) = 0;
    virtual void setSnapshotBlend (float x, float y) = 0;
    virtual float getSnapshotBlend (int32_t axis) = 0;
    virtual bool collectChanges() = 0;
    virtual bool collectMoreChanges() = 0;

    //==============================================================================
    /** @name Parameter-set options, meters, curves and oversampling */
    virtual bool isSecondOption() = 0;
    virtual bool isFirstOption() = 0;
    virtual bool isThirdOption() = 0;
    virtual float getMeterValue (int32_t meter) = 0;
    virtual bool getEqCurveData (int32_t count, const float* inputs, float* outputs) = 0;
    virtual bool getEqCurveDisplayRange (float& xMin, float& xMax, float& yMin, float& yMax) = 0;
    virtual bool computeTransferCurve (int32_t kind, int32_t count, const float* inputs, float* outputs) = 0;
    virtual bool getTransferCurveRange (int32_t kind, float& xMin, float& xMax, float& yMin, float& yMax) = 0;
    virtual int32_t getMaxOversamplingExponent() = 0;
    virtual int32_t getOversamplingExponent() = 0;
    virtual void setOversamplingExponent (int32_t exponent) = 0;
};
