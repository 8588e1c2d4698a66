#pragma once

#include "core/model/IQRAPlugIn.h"
#include "core/model/QRAAuxEntryState.h"
#include "core/model/flushers/KXIOConnectionController.h"
#include "core/parameters/KXEngineCheckpoint.h"
#include "core/parameters/undo/IKXParameterValuesUndoHandler.h"
#include "core/presets/library/KXPresetLocation.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace KX
{
class IKXParameterValues;
} // namespace KX

/**
    The base implementation of a plug-in instance (IQRAPlugIn); products derive from it.

    An instance is made through its type with the type's environment and no processing host;
    its host adapter then installs its parameter controller and calls setProcessingHost, which
    picks the coefficient flusher and the IO-connection controller by the host's runtime
    architecture and makes the values deliver a full coefficient set.

    Most operations forward to the instance's parameter values (the type's createParameterValues);
    without values they answer from the type's built-in parameter description or with a fixed
    value. Remote-memory, capture and packet operations go to the processing host and answer 6
    ("No host available") without one.

    Threads:
    - process and processContext run on the host's audio thread; they take no lock and
      allocate nothing (the base does no work there).
    - Parameter, preset and snapshot operations may come from any thread. Each holds the
      values' parameter lock across the store, the coefficient flush and the hand-over to the
      environment's parameter handlers, so handlers hear the changes of one operation as one
      and in store order. The lock is released before the change travels to the other members
      of the instance group and to the type, so two grouped instances changing at once on two
      threads never wait for each other.
    - Connection, channel routing and teardown are not guarded; the adapter serialises them.

    Lifetime: the instance registers with its environment as the last step of construction.
    Teardown first leaves the environment, the processing host and the type group and drops the
    values' change listener, so nothing reaches a half-destroyed instance; a derived class whose
    members the flusher or the handlers use calls leaveCollaborators() at the start of its own
    destructor.

    Undo, variations and properties forward to the values. Parameter targets (the MIDI map) are
    made on first use and kept in the values' JSON property "parameterMap"; MIDI events reach
    them through a listener that posts to the message thread, so MIDI-mapped parameter changes
    happen there. Joining an instance group takes over the state of the group's other members.
*/
class QRAPlugIn : public IQRAPlugIn, public KX::IKXParameterValuesUndoHandler
{
public:
    /** An instance of `type` (not owned, must outlive the instance), on `host` and in
        `environment` (both may be null, neither owned). */
    QRAPlugIn (IQRAPlugInType* type, IQRAPlugInProcessingHost* host, IQRAPlugInEnvironment* environment);

    QRAPlugIn (const QRAPlugIn&) = delete;
    QRAPlugIn& operator= (const QRAPlugIn&) = delete;

    //==============================================================================
    // Remote memory, host and environment
    uint64_t allocateRemoteBlock (uint32_t size, const char* name) override;
    void freeRemoteBlock (uint64_t address) override;
    int32_t processingHostSet (IQRAPlugInProcessingHost* host) override;
    void setEnvironment (IQRAPlugInEnvironment* environment) override;
    QRARuntimeArchitecture getRuntimeArchitecture() override;
    const KXParameterDescriptor* getBuiltInParameterDescriptors() override;

    //==============================================================================
    // Snapshot records (see QRAPlugInSnapshot)
    void swapSnapshotByteOrder (QRAPlugInSnapshot* snapshot) override;
    void ensureSnapshotNativeOrder (QRAPlugInSnapshot* snapshot) override;
    void prepareSnapshotForStorage (QRAPlugInSnapshot* snapshot) override;
    QRAPlugInSnapshot* cloneSnapshot (QRAPlugInSnapshot* snapshot) override;
    QRAPlugInSnapshot* cloneSnapshotForStorage (QRAPlugInSnapshot* snapshot) override;
    bool rejectsSnapshot (QRAPlugInSnapshot* snapshot) override;
    bool canRestoreSnapshot (QRAPlugInSnapshot* snapshot) override;
    int32_t writeRemoteBlock (uint64_t address, uint32_t offset, uint32_t length, const void* source) override;
    int32_t readRemoteBlock (uint64_t address, uint32_t offset, uint32_t length, void* destination) override;
    int32_t updateAuxEntryStates() override;
    bool isManufacturerCode (uint32_t code) override;
    bool isPlugInTypeCode (uint32_t code) override;
    bool isPresetFormatVersion (int32_t version) override;

    //==============================================================================
    // Connection to the processing side
    int32_t sendInputConnection (int32_t input, uint32_t slot) override;
    int32_t sendOutputConnection (int32_t output, uint32_t slot) override;
    int32_t validateChannelCounts (int32_t inputs, int32_t outputs) override;
    void configureIOConnectionController (KXIOConnectionController* controller) override;
    KXIOConnectionController* createIOConnectionController (QRARuntimeArchitecture architecture) override;
    KX::KXParameterValuesCoefficientFlusher* createCoefficientFlusher (QRARuntimeArchitecture architecture) override;
    int32_t sendPacket (QRAPacket& packet) override;
    void packetReceived (QRAPacket& packet) override;
    uint32_t getMeterPacketWordCount() override;
    void release() override;
    ~QRAPlugIn() override;
    bool checkCoefficientsChanged() override;
    float getInterfaceVersion() override;
    void reservedHookA() override;

    //==============================================================================
    // Parameter changes from elsewhere and the parameter controller
    void willApplyParameterChanges (QRAParameterChangeList& changes) override;
    void applyParameterChanges (const QRAParameterChangeList& changes) override;
    void setParameterController (IKXParameterController* controller) override;
    IKXParameterController* getParameterController() override;

    //==============================================================================
    // Instance group, flags, editor and list changes
    uint32_t getInstanceGroup() override;
    void setInstanceGroup (uint32_t group) override;
    void setInstanceGroupComment (const std::string& comment) override;
    std::string getInstanceGroupComment() override;
    void setInstanceFlag (uint8_t flag) override;
    uint8_t getInstanceFlag() override;
    void plugInUIClosed (IKXPlugInUI* ui) override;
    void plugInListChanged (int32_t kind, IQRAPlugIn* plugIn) override;
    void dumpParameters() override;
    uint8_t getOptionByteE() override;

    //==============================================================================
    // Channel name and info strings
    void setChannelName (const std::string& name) override;
    void setInfoString2 (const std::string& text) override;
    void setChannelIndex (int64_t index) override;
    void setInfoString3 (const std::string& text) override;
    void setInfoString4 (const std::string& text) override;
    void setInfoString5 (const std::string& text) override;
    std::string getChannelName() override;
    std::string getInfoString2() override;
    int64_t getChannelIndex() override;
    std::string getInfoString3() override;
    std::string getInfoString4() override;
    std::string getInfoString5() override;
    std::string getInfoPath() override;
    const KX::KXParameterIdGroups& getParameterIdGroups() override;
    int32_t setProcessingHost (IQRAPlugInProcessingHost* host) override;
    IQRAPlugInProcessingHost* getProcessingHost() override;
    IQRAPlugInEnvironment* getEnvironment() override;
    IQRAPlugInType* getPlugInType() override;
    IKXPlugInUI* createPlugInUI (int32_t kind) override;

    //==============================================================================
    // Type forwarders
    std::vector<QRAPlugInLink> getLinks() override;
    std::string getManufacturerName() override;
    std::string getName (int32_t length) override;
    std::string getFullLengthName() override;
    std::string getProductName() override;
    std::string getProductCode() override;
    std::string getFullName (int32_t length) override;
    std::string getFullLengthFullName() override;
    std::string getDescription (int32_t length) override;
    std::string getFullLengthDescription() override;
    std::vector<std::string> getLogoImageNames() override;
    std::vector<std::string> getStringList() override;

    //==============================================================================
    // Host slot, sample rate, architecture and channels
    void setHostSlotRecord (void* record) override;
    void* getHostSlotRecord() override;
    void setSampleRate (const double& sampleRate) override;
    double getSampleRate() override;
    double getProcessingSampleRate() override;
    QRAImplementationHandle QueryImplementation (QRARuntimeArchitecture architecture) override;
    uint64_t getArchitectureWord1 (QRARuntimeArchitecture architecture) override;
    uint64_t getArchitectureWord2 (QRARuntimeArchitecture architecture) override;
    uint64_t getArchitectureWord3 (QRARuntimeArchitecture architecture) override;
    uint64_t getArchitectureWord4 (QRARuntimeArchitecture architecture) override;
    bool hasArchitectureFlag (QRARuntimeArchitecture architecture) override;
    bool allowsSubsetChannelCounts() override;
    bool supportsChannelCounts (int32_t inputs, int32_t outputs) override;
    int32_t setChannelCounts (int32_t inputs, int32_t outputs) override;
    void setBlockSize (uint32_t blockSize) override;
    int32_t getNumInputs() override;
    int32_t getNumOutputs() override;
    uint32_t getInputChannelRole (int32_t channel) override;
    uint32_t getOutputChannelRole (int32_t channel) override;
    const char* getInputChannelName (int32_t channel) override;
    const char* getOutputChannelName (int32_t channel) override;
    uint8_t getOptionByteC() override;
    uint8_t getOptionByteD() override;
    uint32_t getCategoryBits() override;

    //==============================================================================
    // Parameter queries
    int32_t getNumParameters() override;
    void copyParameterName (int32_t index, char* buffer, int32_t size) override;
    const char* getParameterName (int32_t index) override;
    const char* getParameterUnit (int32_t index) override;
    void copyParameterUnit (int32_t index, char* buffer, int32_t size) override;
    void copyParameterValueText (int32_t index, char* buffer, int32_t size) override;
    void copyParameterValueTextWithUnit (int32_t index, char* buffer, int32_t size) override;
    void formatParameterValue (int32_t index, double value, char* buffer, int32_t size) override;
    void formatParameterValueWithUnit (int32_t index, double value, char* buffer, int32_t size) override;
    bool isParameterAutomatable (int32_t index) override;
    uint32_t getParameterUnitType (int32_t index) override;
    const char* const* getParameterValueNames (int32_t index) override;
    KXParameterParser getParameterParser (int32_t index) override;
    KXParameterFormatter getParameterFormatter (int32_t index) override;
    KXParameterFormatter getParameterFormatterWithUnit (int32_t index) override;
    int32_t getParameterNameGroupMemberIndex (int32_t index) override;
    bool isParameterHidden (int32_t index) override;
    double getParameterAuxValue (int32_t index) override;
    int32_t getParameterNameGroup (int32_t index) override;
    int32_t getParameterNameGroupMember (int32_t index) override;
    int32_t getGenericUIColumns() override;
    double normalizedToParameterValue (int32_t index, double normalized) override;
    double parameterValueToNormalized (int32_t index, double value) override;
    double getParameterMax (int32_t index) override;
    double getParameterMin (int32_t index) override;
    double getParameterDefault (int32_t index) override;
    double getParameterValue (int32_t index) override;
    double getParameterValueById (uint32_t id) override;
    uint32_t getParameterTaper (int32_t index) override;
    double getParameterStep (int32_t index) override;
    double getParameterScale (int32_t index) override;
    uint32_t getParameterId (int32_t index) override;
    int32_t findParameterIndex (uint32_t id) override;
    int32_t mapParameterIndex (int32_t index) override;

    //==============================================================================
    // Channel routing
    bool isInputConnected (int32_t input) override;
    bool isOutputConnected (int32_t output) override;
    uint32_t getInputSlot (int32_t input) override;
    uint32_t getOutputSlot (int32_t output) override;
    int32_t connectInput (int32_t input, uint32_t slot) override;
    int32_t connectOutput (int32_t output, uint32_t slot) override;

    //==============================================================================
    // Aux entries and meters
    int32_t getNumAuxEntries() override;
    uint32_t getAuxEntryId (int32_t entry) override;
    const KXParameterSetAuxEntry* getAuxEntry (int32_t entry) override;
    uint32_t findAuxEntryIndex (uint32_t id) override;
    void pollMeters() override;
    QRAAuxEntryState* getAuxEntryState (int32_t entry) override;
    int32_t readAnalysisData (void* buffer) override;
    int32_t readCaptureBuffers (uint32_t* buffer) override;

    //==============================================================================
    // Setting parameters
    void setParameterValueUnlinked (int32_t index, double value) override;
    void setParameterValuesUnlinked (int32_t count, const uint32_t* indices, const double* values) override;
    void invalidateAllParameters() override;
    void initializeProcessing() override;
    void beginAccumulatingUpdates() override;
    void flushAccumulatedUpdates() override;
    void setParameterValue (int32_t index, double value, bool fromUI) override;
    void setParameterValueById (uint32_t id, double value, bool fromUI) override;
    void setParameterValues (int32_t count, const uint32_t* indices, const double* values) override;

    //==============================================================================
    // Host values from threads that may not lock
    bool handOverHostParameterValue (int32_t index, double value) noexcept override;
    bool handOverHostParameterValueToEngine (int32_t index, double value) noexcept override;
    bool isUnchangedLatestHostValue (int32_t index, double value) noexcept override;
    std::optional<bool> isEngineRunningHostValue (int32_t index, double value) noexcept override;
    uint64_t getLatestChangeNumber() noexcept override;
    int32_t getBlendParameterIndex() noexcept override;
    uint64_t getOwnChangeNumber (int32_t index) noexcept override;
    bool isUnchangedOneOfLastTwoHostValues (int32_t index, double value) noexcept override;
    bool isLatestHandedOverHostValue (int32_t index, double value) noexcept override;
    bool isEngineAheadOfValues() noexcept override;
    bool hasPendingHostParameterValue (int32_t index) noexcept override;
    double getLatestParameterValue (int32_t index) override;
    int32_t applyHostParameterValues (const std::function<void (int32_t index, double value)>& stored,
                                      const std::function<void (int32_t index, double value)>& willStore = nullptr) override;
    void storeHostParameterValue (int32_t index, double value) override;
    void storeHostWord (int32_t index, double value) override;

    //==============================================================================
    // Presets
    void writeStateDumpFile (const char* name) override;
    bool usesGenericPresetSnapshots() override;
    bool isPresetCompatible (const KXGenericPreset& preset) override;
    bool loadPreset (const KXGenericPreset& preset, uint8_t withInstanceGroup, QRAParameterChangeList* changes) override;
    bool restoreHostState (const KXGenericPreset& preset, uint8_t withInstanceGroup) override;
    void loadPresetMapped (const KXGenericPreset& preset, int32_t mapIndex) override;
    void getCurrentPreset (KXGenericPreset& preset, bool withSnapshots) override;
    void getDefaultPreset (KXGenericPreset& preset) override;
    KXGenericPreset createDefaultPreset() override;
    bool arePresetsEquivalent (const KXGenericPreset& a, const KXGenericPreset& b) override;
    bool currentStateMatchesPreset (const KXGenericPreset& preset) override;
    void reservedHookB (KXGenericPreset& preset) override;
    double convertLegacyParameterValue (uint32_t index, double value) override;

    //==============================================================================
    // Variations and JSON properties
    void randomizeVariations (uint32_t mode) override;
    void setVariationTolerance (double tolerance) override;
    double getVariationTolerance() override;
    void setVariationsEnabled (bool enabled) override;
    bool areVariationsEnabled() override;
    bool hasVariations() override;
    int32_t getNumVariationValues() override;
    const std::vector<KXParameterVariation>& getVariations() override;
    void setVariationEnabled (int32_t variation, bool enabled) override;
    bool isVariationEnabled (int32_t variation) override;
    void setVariationValue (int32_t variation, int32_t index, double value) override;
    double getVariationValue (int32_t variation, int32_t index) override;
    void setJsonProperty (const std::string& name, const nlohmann::json& value) override;
    nlohmann::json getJsonProperty (const std::string& name) override;

    //==============================================================================
    // Snapshots and the preset reference
    int32_t getPresetFormatVersion() override;
    QRAPlugInSnapshot* createSnapshot (bool withSnapshots) override;
    bool restoreSnapshot (QRAPlugInSnapshot* snapshot, uint8_t withInstanceGroup) override;
    void setCurrentPresetReference (uint64_t reference) override;
    uint64_t getCurrentPresetReference() override;
    QRAPlugInSnapshot* createDefaultSnapshot() override;
    QRAPlugInSnapshot* createDefaultSnapshotRecord() override;
    bool snapshotsAreEquivalent (QRAPlugInSnapshot* a, QRAPlugInSnapshot* b) override;
    bool snapshotMatchesCurrentValues (QRAPlugInSnapshot* snapshot) override;

    //==============================================================================
    // Linked setting, bypass and gestures
    void applyParameterValueLinked (int32_t index, double value) override;
    void applyParameterValuesLinked (int32_t count, const uint32_t* indices, const double* values) override;
    void setBypass (bool on) override;
    bool isBypassed() override;
    int32_t getBypassParameterIndex() override;
    void beginParameterGesture (int32_t index) override;
    void endParameterGesture (int32_t index) override;

    //==============================================================================
    // Processing
    void setSamplePosition (int64_t position) override;
    int32_t process (QRAAudioBlock& input, QRAAudioBlock& output) override;
    int32_t processContext (void* context) override;
    void hostNotification (void* context) override;
    int32_t initDSPStateInBuffer (void* buffer, uint32_t size) override;
    int32_t getCaptureFieldIndex (int32_t channel) override;
    int32_t getCaptureFieldSize (int32_t channel) override;
    bool hasPerChannelCapture() override;
    void* getExposedMemory() override;
    int32_t getAnalysisFieldIndex() override;
    int32_t getCounterFieldIndex() override;
    int32_t reservedQueryA() override;
    bool reservedQueryB() override;
    bool reservedQueryC() override;
    bool reservedQueryD() override;
    int32_t setMaxBlockSize (uint32_t maxBlockSize) override;
    int32_t prepareToProcess() override;
    int32_t releaseProcessing() override;
    int32_t resetProcessingDone() override;
    int32_t reservedQueryE() override;
    int32_t reservedQueryF() override;
    void resetProcessing() override;
    void restartProcessing() override;
    void receiveCoefficientPacket (QRAPacket& packet) override;
    void receiveRequestPacket (QRAPacket& packet) override;
    void getCoefficientUpdates (std::vector<QRAPacket*>& packets) override;
    void releaseCoefficientUpdates (std::vector<QRAPacket*>& packets) override;
    uint32_t getLatencySamples() override;
    int32_t getEngineLatencySamples() noexcept override;
    uint32_t getTailSamples() override;
    int32_t reservedQueryG() override;
    void setCurrentPresetRef (const KXPresetLocation& location) override;
    void getCurrentPresetRef (KXPresetLocation& location) override;
    void printDefaultValuesSource() override;
    KXPluginParameterTarget* getParameterTargetById (uint32_t id) override;
    KXPluginParameterTarget* getParameterTarget (int32_t index) override;
    int32_t readPlugInMemory (int32_t offset, uint32_t length, void* destination) override;
    bool usesIndexAsHostParameterId() override;

    //==============================================================================
    // Undo
    bool canUndo() override;
    bool canRedo() override;
    int32_t getUndoCount() override;
    int32_t getRedoCount() override;
    void beginUndoGroup() override;
    void endUndoGroup() override;
    void clearUndoStack() override;
    void clearRedoStack() override;
    void clearUndoHistory() override;
    void undo() override;
    void redo() override;
    std::string getUndoMenuText() override;
    std::string getRedoMenuText() override;

    //==============================================================================
    // Snapshot registers and blend
    void setNumSnapshots (int32_t count) override;
    int32_t getNumSnapshots() override;
    bool isSnapshotPopulated (int32_t index) override;
    void selectSnapshot (int32_t index, uint32_t mode) override;
    int32_t getActiveSnapshot() override;
    void storePresetInSnapshot (int32_t index, const KXGenericPreset& preset) override;
    void copySnapshot (int32_t from, int32_t to) override;
    void setSnapshotBlend (float x, float y) override;
    float getSnapshotBlend (int32_t axis) override;
    bool collectChanges() override;
    bool collectMoreChanges() override;

    //==============================================================================
    // Parameter-set options, meters, curves and oversampling
    bool isSecondOption() override;
    bool isFirstOption() override;
    bool isThirdOption() override;
    float getMeterValue (int32_t meter) override;
    bool getEqCurveData (int32_t count, const float* inputs, float* outputs) override;
    bool getEqCurveDisplayRange (float& xMin, float& xMax, float& yMin, float& yMax) override;
    bool computeTransferCurve (int32_t kind, int32_t count, const float* inputs, float* outputs) override;
    bool getTransferCurveRange (int32_t kind, float& xMin, float& xMax, float& yMin, float& yMax) override;
    int32_t getMaxOversamplingExponent() override;
    int32_t getOversamplingExponent() override;
    void setOversamplingExponent (int32_t exponent) override;

    //==============================================================================
    // Undo handler: the state an undo or redo puts back
    void restoreParameterValue (int32_t index, double value) override;
    void restorePreset (KXGenericPreset& preset, uint8_t flags, QRAParameterChangeList* changes) override;
    void restoreSnapshotBlend (float amount) override;

    //==============================================================================
    // Hooks of the base; a derived class overrides them
    /** The analysis block on the processing side (only when an analysis block size is set). */
    virtual void createAnalysisBuffer();
    virtual void releaseAnalysisBuffer();

    /** The channel name, channel index or an info string changed. Empty here. */
    virtual void infoChanged();

    /** Runs first in plugInListChanged. Empty here. */
    virtual void plugInListChangedHook (int32_t kind, IQRAPlugIn* plugIn);

    /** Whether a change list counts as a major change (change kind 4). False here. */
    virtual bool isMajorParameterChange (const QRAParameterChangeList& changes);

    /** A preset or snapshot was applied. Empty here. */
    virtual void stateRestored();

    /** The instance is about to take over `preset` from a member of its new group. Empty. */
    virtual void willJoinInstanceGroup (KXGenericPreset& preset);

    //==============================================================================
    /** Tells the environment's handlers about a change list (`flag` reaches them unchanged);
        then, unless the instance is syncing from its group, hands it to the other members of
        its instance group and reports change kind 3 or 4 to the type. */
    void dispatchParameterChanges (const QRAParameterChangeList& changes, bool flag);

    /** The parameter values; null when the type gave none. */
    KX::IKXParameterValues* getParameterValues() const { return mParameterValues; }

    /** Leaves the environment, the processing host and the type group and drops the values'
        change listener; runs once (the base destructor calls it too). */
    void leaveCollaborators();

    /** The added latency while oversampling is on. */
    static constexpr uint32_t kOversamplingLatency = 64;

    /** Polls closer together than this (ms, inclusive) do nothing. */
    static constexpr int64_t kMeterPollInterval = 33;

protected:
    /** The wall clock of the meter poll, in milliseconds. */
    virtual int64_t getCurrentTimeMillis();

    /** Gives back every remote block before the host pointer changes (logged when any were
        left). */
    void releaseAllRemoteBlocks();

    /** Holds the values' parameter lock (nothing without values). */
    std::unique_lock<std::recursive_mutex> lockParameters();

    /** dispatchParameterChanges for a caller holding `lock`: the handlers hear the list under
        the lock; the lock is released before the group and the type hear it. */
    void dispatchLocked (std::unique_lock<std::recursive_mutex>& lock, const QRAParameterChangeList& changes, bool flag);

    /** Stores a value (not from the editor) and dispatches the change; hostValue marks the store
        as the host's value of the parameter for the engine's handoff, handed over with
        hostSequence (0: not through the handoff). */
    /** applyHostParameterValues' part where the values lost the host's order: they take what
        the engine ran (see KXHostParameterHandoff::takePending); answers how many stores it made. */
    int32_t adoptEngineCheckpoint (const KX::KXEngineCheckpoint::State& engine, const std::function<void (int32_t, double)>& stored,
                                const std::function<void (int32_t, double)>& willStore);
    void storeAndDispatch (int32_t index, double value, bool hostValue, uint64_t hostSequence = 0);

    /** The value the handoff keeps for a host's value of index (clamped as a store keeps it);
        nothing without parameter values, for a bad index or a value that is not finite. Any
        thread, lock-free. */
    std::optional<double> toHostHandoffValue (int32_t index, double value) noexcept;
    void notifyHandlers (const QRAParameterChangeList& changes, bool flag);
    void propagateChanges (const QRAParameterChangeList& changes);

    /** The 64-bit reference of a preset reference record. */
    static uint64_t toReference (const KXPresetLocation& location);

    /** Writes the event sources of the parameter targets into the property "parameterMap"
        (removed when no target has one). */
    void updateParameterMapProperty();

    /** Rebuilds the parameter targets from the property "parameterMap" after a state was
        applied; a missing, empty or malformed map keeps the current targets.

        Call it without the parameter lock: deleting a replaced target waits for a MIDI event
        that is being delivered to it, and that delivery waits for the parameter lock. */
    void updateParameterControllerMapFromProperty();

    /** Deletes every parameter target, outside any lock (see above). */
    void deleteParameterTargets();

    /** Resizes the routing arrays to the channel counts (new entries unconnected, slot 0). */
    void resizeRouting();

    std::atomic<double> mSampleRate { 44100.0 }; // read by threads that hold no lock of the instance
    IQRAPlugInProcessingHost* mProcessingHost;
    IQRAPlugInEnvironment* mEnvironment;
    IQRAPlugInType* mPlugInType;
    void* mHostSlotRecord = nullptr;
    int32_t mBypassIndex = -2;
    int32_t mRawParameterCount = 0;
    std::vector<double> mRawValues;
    int32_t mNumInputs = 0;
    int32_t mNumOutputs = 0;
    uint32_t mBlockSize = 0;
    uint32_t mMaxBlockSize = 0;
    std::vector<uint8_t> mInputConnected;
    std::vector<uint8_t> mOutputConnected;
    std::vector<uint32_t> mInputSlots;
    std::vector<uint32_t> mOutputSlots;
    uint8_t mReservedFlagA = 0;
    QRAPlugInSnapshot* mReferenceSnapshot = nullptr;
    KX::IKXParameterValues* mParameterValues = nullptr;
    KXIOConnectionController* mIOConnectionController = nullptr;
    KXPresetLocation mPresetReference;
    std::vector<QRAPacketSegment> mPacketSegments;
    int32_t mAuxEntryCount = 0;
    std::vector<QRAAuxEntryState> mAuxEntryStates;
    IKXPlugInUI* mPlugInUI = nullptr;
    IKXParameterController* mParameterController = nullptr;
    std::string mChannelName;
    std::string mInfoString2;
    std::string mInfoString3;
    std::string mInfoString4;
    std::string mInfoString5;
    int64_t mChannelIndex = 0;
    uint8_t mSyncingFromGroup = 0;
    int64_t mLastMeterPoll = 0;
    int64_t mSamplePosition = 0;
    uint8_t mInstanceFlag = 0;
    std::set<uint64_t> mRemoteBlocks;
    uint64_t mAnalysisBlock = 0;
    uint32_t mAnalysisBlockSize = 0;
    std::vector<KXPluginParameterTarget*> mParameterTargets;

    /** Deletes a parameter target where its type is complete. */
    struct ParameterTargetDeleter
    {
        void operator() (KXPluginParameterTarget* target) const noexcept;
    };

    /** The parameter targets by parameter index (an empty place has none); the instance owns
        them, so they are deleted with it. mParameterTargets above stays empty. */
    using OwnedParameterTargets = std::vector<std::unique_ptr<KXPluginParameterTarget, ParameterTargetDeleter>>;
    OwnedParameterTargets mOwnedParameterTargets;

    /** Guards the list above (not the targets): a state load on a host thread replaces it
        while the editor reads it on the message thread. Never held while a target is deleted
        or while the parameter lock is taken. */
    std::mutex mParameterTargetsLock;

private:
    /** loadPreset and restoreHostState: one bracket, one dispatch; asHostState also gives
        "AB Blend" the preset's value and clears the undo history before the dispatch. */
    bool applyPreset (const KXGenericPreset& preset, uint8_t withInstanceGroup, bool asHostState);

    bool mLeftCollaborators = false;
};
