/*
 * Implements the plug-in interface with inline bodies that neither keep their arguments nor call
 * another object, so code under test can hold a plug-in with no engine, host or UI behind it. The
 * class adds no data members: a setter leaves no trace, its getter goes on giving the same fixed
 * answer, and calls may come in any order. Arguments passed by pointer or reference come back as
 * they went in, so a caller that reads them afterwards finds its own earlier contents. Because the
 * answers are independent of one another, a test that needs two methods to agree overrides both.
 */
#pragma once

// A plug-in instance that does nothing: every operation answers zero, false, null or an empty
// value. Tests derive from it and override what they observe.

#include "core/model/IQRAPlugIn.h"
#include "core/model/QRAAudioBlock.h"
#include "core/parameters/KXParameterVariation.h"
#include "core/presets/KXGenericPreset.h"

#include <nlohmann/json.hpp>

namespace KXTest
{
// The override keyword on each method ties it to the interface: a signature changed there stops
// the build here. Derived tests should use it too, because a slip in a parameter list would
// otherwise add a new function while the empty body below still answers. Methods marked noexcept
// need overrides that are noexcept as well.
class FakePlugInBase : public IQRAPlugIn
{
public:
    // Empty braces value-initialise the declared return type, here to address 0 whatever the size.
    // No memory is reserved, so freeRemoteBlock has nothing to give back, and readRemoteBlock
    // returns 0 without filling its destination.
    uint64_t allocateRemoteBlock (uint32_t size, const char* name) override { return {}; }
    void freeRemoteBlock (uint64_t address) override {}
    int32_t processingHostSet (IQRAPlugInProcessingHost* host) override { return {}; }
    void setEnvironment (IQRAPlugInEnvironment* environment) override {}
    QRARuntimeArchitecture getRuntimeArchitecture() override { return {}; }
    const KXParameterDescriptor* getBuiltInParameterDescriptors() override { return nullptr; }
    void swapSnapshotByteOrder (QRAPlugInSnapshot* snapshot) override {}
    void ensureSnapshotNativeOrder (QRAPlugInSnapshot* snapshot) override {}
    void prepareSnapshotForStorage (QRAPlugInSnapshot* snapshot) override {}
    // No copy is made even for a non-null snapshot: the caller gets null and has nothing to free.
    // The same holds for cloneSnapshotForStorage.
    QRAPlugInSnapshot* cloneSnapshot (QRAPlugInSnapshot* snapshot) override { return nullptr; }
    QRAPlugInSnapshot* cloneSnapshotForStorage (QRAPlugInSnapshot* snapshot) override { return nullptr; }
    // This and canRestoreSnapshot both answer false for the same snapshot, so here they are not
    // opposites: a snapshot is not rejected, yet cannot be restored either. A test that steers a
    // restore overrides whichever of them its code path asks.
    bool rejectsSnapshot (QRAPlugInSnapshot* snapshot) override { return {}; }
    bool canRestoreSnapshot (QRAPlugInSnapshot* snapshot) override { return {}; }
    int32_t writeRemoteBlock (uint64_t address, uint32_t offset, uint32_t length, const void* source) override { return {}; }
    int32_t readRemoteBlock (uint64_t address, uint32_t offset, uint32_t length, void* destination) override { return {}; }
    int32_t updateAuxEntryStates() override { return {}; }
    bool isManufacturerCode (uint32_t code) override { return {}; }
    bool isPlugInTypeCode (uint32_t code) override { return {}; }
    // False for every version, including the 0 that getPresetFormatVersion returns, so a test that
    // checks versions overrides the two together.
    bool isPresetFormatVersion (int32_t version) override { return {}; }
    int32_t sendInputConnection (int32_t input, uint32_t slot) override { return {}; }
    int32_t sendOutputConnection (int32_t output, uint32_t slot) override { return {}; }
    int32_t validateChannelCounts (int32_t inputs, int32_t outputs) override { return {}; }
    void configureIOConnectionController (KXIOConnectionController* controller) override {}
    KXIOConnectionController* createIOConnectionController (QRARuntimeArchitecture architecture) override { return nullptr; }
    KX::KXParameterValuesCoefficientFlusher* createCoefficientFlusher (QRARuntimeArchitecture architecture) override { return nullptr; }
    // The packet is neither read nor changed, nor does it reach packetReceived. A test that
    // follows packet traffic has to record it in its own override.
    int32_t sendPacket (QRAPacket& packet) override { return {}; }
    void packetReceived (QRAPacket& packet) override {}
    uint32_t getMeterPacketWordCount() override { return {}; }
    // Does not destroy the object, so its lifetime stays with the test that created it, and an
    // instance on the stack can take this call. The object remains usable afterwards.
    void release() override {}
    bool checkCoefficientsChanged() override { return {}; }
    float getInterfaceVersion() override { return {}; }
    void reservedHookA() override {}
    void willApplyParameterChanges (QRAParameterChangeList& changes) override {}
    void applyParameterChanges (const QRAParameterChangeList& changes) override {}
    void setParameterController (IKXParameterController* controller) override {}
    IKXParameterController* getParameterController() override { return nullptr; }
    uint32_t getInstanceGroup() override { return {}; }
    // The group is dropped: after setInstanceGroup (3), getInstanceGroup still returns 0. The
    // comment, flag, channel name and info string setters below behave in the same way towards
    // their getters.
    void setInstanceGroup (uint32_t group) override {}
    void setInstanceGroupComment (const std::string& comment) override {}
    std::string getInstanceGroupComment() override { return {}; }
    void setInstanceFlag (uint8_t flag) override {}
    uint8_t getInstanceFlag() override { return {}; }
    void plugInUIClosed (IKXPlugInUI* ui) override {}
    void plugInListChanged (int32_t kind, IQRAPlugIn* plugIn) override {}
    void dumpParameters() override {}
    uint8_t getOptionByteE() override { return {}; }
    void setChannelName (const std::string& name) override {}
    void setInfoString2 (const std::string& text) override {}
    void setChannelIndex (int64_t index) override {}
    void setInfoString3 (const std::string& text) override {}
    void setInfoString4 (const std::string& text) override {}
    void setInfoString5 (const std::string& text) override {}
    std::string getChannelName() override { return {}; }
    std::string getInfoString2() override { return {}; }
    int64_t getChannelIndex() override { return {}; }
    std::string getInfoString3() override { return {}; }
    std::string getInfoString4() override { return {}; }
    std::string getInfoString5() override { return {}; }
    std::string getInfoPath() override { return {}; }
    // The return type is a reference, so the object must outlive the call; a temporary would
    // dangle. The static is built on the first call and shared by all instances, also across
    // source files, since a method defined inside the class is inline. An override that needs
    // groups of its own should return a member or another object that lives long enough.
    const KX::KXParameterIdGroups& getParameterIdGroups() override { static KX::KXParameterIdGroups groups; return groups; }
    // The pointer is not kept, so getProcessingHost stays null after a host was set, although the
    // result is 0 as for any other argument.
    int32_t setProcessingHost (IQRAPlugInProcessingHost* host) override { return {}; }
    IQRAPlugInProcessingHost* getProcessingHost() override { return nullptr; }
    IQRAPlugInEnvironment* getEnvironment() override { return nullptr; }
    IQRAPlugInType* getPlugInType() override { return nullptr; }
    IKXPlugInUI* createPlugInUI (int32_t kind) override { return nullptr; }
    std::vector<QRAPlugInLink> getLinks() override { return {}; }
    std::string getManufacturerName() override { return {}; }
    std::string getName (int32_t length) override { return {}; }
    std::string getFullLengthName() override { return {}; }
    std::string getProductName() override { return {}; }
    std::string getProductCode() override { return {}; }
    std::string getFullName (int32_t length) override { return {}; }
    std::string getFullLengthFullName() override { return {}; }
    std::string getDescription (int32_t length) override { return {}; }
    std::string getFullLengthDescription() override { return {}; }
    std::vector<std::string> getLogoImageNames() override { return {}; }
    std::vector<std::string> getStringList() override { return {}; }
    void setHostSlotRecord (void* record) override {}
    void* getHostSlotRecord() override { return nullptr; }
    // Has no effect on the two rates below: after 48000.0 is set, both getSampleRate and
    // getProcessingSampleRate return 0.0. Code that divides by a rate needs overrides with a
    // nonzero value, one for each method it reads.
    void setSampleRate (const double& sampleRate) override {}
    double getSampleRate() override { return {}; }
    double getProcessingSampleRate() override { return {}; }
    QRAImplementationHandle QueryImplementation (QRARuntimeArchitecture architecture) override { return {}; }
    uint64_t getArchitectureWord1 (QRARuntimeArchitecture architecture) override { return {}; }
    uint64_t getArchitectureWord2 (QRARuntimeArchitecture architecture) override { return {}; }
    uint64_t getArchitectureWord3 (QRARuntimeArchitecture architecture) override { return {}; }
    uint64_t getArchitectureWord4 (QRARuntimeArchitecture architecture) override { return {}; }
    bool hasArchitectureFlag (QRARuntimeArchitecture architecture) override { return {}; }
    bool allowsSubsetChannelCounts() override { return {}; }
    // For 2 inputs and 2 outputs this says false, while setChannelCounts returns 0 for the same
    // pair and getNumInputs and getNumOutputs stay 0. The answers do not follow from each other,
    // so a test of channel set-up overrides them as a group.
    bool supportsChannelCounts (int32_t inputs, int32_t outputs) override { return {}; }
    int32_t setChannelCounts (int32_t inputs, int32_t outputs) override { return {}; }
    void setBlockSize (uint32_t blockSize) override {}
    int32_t getNumInputs() override { return {}; }
    int32_t getNumOutputs() override { return {}; }
    uint32_t getInputChannelRole (int32_t channel) override { return {}; }
    uint32_t getOutputChannelRole (int32_t channel) override { return {}; }
    // Null rather than an empty string. A std::string must not be built from it, so a test whose
    // code does that overrides the name getters.
    const char* getInputChannelName (int32_t channel) override { return nullptr; }
    const char* getOutputChannelName (int32_t channel) override { return nullptr; }
    uint8_t getOptionByteC() override { return {}; }
    uint8_t getOptionByteD() override { return {}; }
    uint32_t getCategoryBits() override { return {}; }
    // With a count of 0, a loop over the parameters runs no pass, and the per-index methods below
    // are reached only by direct calls. They do not check the index: -1 and 1000 get the same
    // answer as 0. A test that raises the count should also override the per-index methods its
    // code reads.
    int32_t getNumParameters() override { return {}; }
    // Writes nothing to the buffer, not even a terminating zero. A caller that reads it afterwards
    // must have initialised it; with char text[32] = {} the result reads as an empty string. The
    // other copy and format methods with a buffer follow the same rule.
    void copyParameterName (int32_t index, char* buffer, int32_t size) override {}
    const char* getParameterName (int32_t index) override { return nullptr; }
    const char* getParameterUnit (int32_t index) override { return nullptr; }
    void copyParameterUnit (int32_t index, char* buffer, int32_t size) override {}
    void copyParameterValueText (int32_t index, char* buffer, int32_t size) override {}
    void copyParameterValueTextWithUnit (int32_t index, char* buffer, int32_t size) override {}
    void formatParameterValue (int32_t index, double value, char* buffer, int32_t size) override {}
    void formatParameterValueWithUnit (int32_t index, double value, char* buffer, int32_t size) override {}
    bool isParameterAutomatable (int32_t index) override { return {}; }
    uint32_t getParameterUnitType (int32_t index) override { return {}; }
    // Null itself, not a pointer to an empty list, so it must be tested before the first element
    // is read.
    const char* const* getParameterValueNames (int32_t index) override { return nullptr; }
    KXParameterParser getParameterParser (int32_t index) override { return {}; }
    KXParameterFormatter getParameterFormatter (int32_t index) override { return {}; }
    KXParameterFormatter getParameterFormatterWithUnit (int32_t index) override { return {}; }
    int32_t getParameterNameGroupMemberIndex (int32_t index) override { return {}; }
    bool isParameterHidden (int32_t index) override { return {}; }
    double getParameterAuxValue (int32_t index) override { return {}; }
    int32_t getParameterNameGroup (int32_t index) override { return {}; }
    int32_t getParameterNameGroupMember (int32_t index) override { return {}; }
    int32_t getGenericUIColumns() override { return {}; }
    // Both directions give 0.0 for every input, so a round trip does not hold: 0.75 becomes 0.0,
    // and that comes back as 0.0. A test that compares normalised and plain values overrides this
    // and parameterValueToNormalized as a pair.
    double normalizedToParameterValue (int32_t index, double normalized) override { return {}; }
    double parameterValueToNormalized (int32_t index, double value) override { return {}; }
    // Maximum, minimum and default are all 0.0, a range of width zero. Scaling by (value - min) /
    // (max - min) would give 0.0 / 0.0, which is not a number, so code that does this needs an
    // override with two different limits.
    double getParameterMax (int32_t index) override { return {}; }
    double getParameterMin (int32_t index) override { return {}; }
    double getParameterDefault (int32_t index) override { return {}; }
    double getParameterValue (int32_t index) override { return {}; }
    double getParameterValueById (uint32_t id) override { return {}; }
    uint32_t getParameterTaper (int32_t index) override { return {}; }
    double getParameterStep (int32_t index) override { return {}; }
    double getParameterScale (int32_t index) override { return {}; }
    uint32_t getParameterId (int32_t index) override { return {}; }
    // Returns 0 for every id, not a negative "not found". That 0 says nothing about a match, as
    // getNumParameters is 0 as well and no index is valid.
    int32_t findParameterIndex (uint32_t id) override { return {}; }
    int32_t mapParameterIndex (int32_t index) override { return {}; }
    bool isInputConnected (int32_t input) override { return {}; }
    bool isOutputConnected (int32_t output) override { return {}; }
    // Slot 0 comes back although isInputConnected is false, and stays 0 after connectInput (0, 5).
    // Only the connection query tells that nothing is attached.
    uint32_t getInputSlot (int32_t input) override { return {}; }
    uint32_t getOutputSlot (int32_t output) override { return {}; }
    int32_t connectInput (int32_t input, uint32_t slot) override { return {}; }
    int32_t connectOutput (int32_t output, uint32_t slot) override { return {}; }
    int32_t getNumAuxEntries() override { return {}; }
    uint32_t getAuxEntryId (int32_t entry) override { return {}; }
    const KXParameterSetAuxEntry* getAuxEntry (int32_t entry) override { return nullptr; }
    // As with findParameterIndex, 0 is returned for any id and is no sign of a hit: getAuxEntry
    // gives null for that index.
    uint32_t findAuxEntryIndex (uint32_t id) override { return {}; }
    void pollMeters() override {}
    QRAAuxEntryState* getAuxEntryState (int32_t entry) override { return nullptr; }
    int32_t readAnalysisData (void* buffer) override { return {}; }
    int32_t readCaptureBuffers (uint32_t* buffer) override { return {}; }
    void setParameterValueUnlinked (int32_t index, double value) override {}
    // Neither array is read, so the count does not have to match them here. An override that walks
    // them takes on that precondition: count elements in both indices and values.
    void setParameterValuesUnlinked (int32_t count, const uint32_t* indices, const double* values) override {}
    void invalidateAllParameters() override {}
    void initializeProcessing() override {}
    // Opens no state, so a missing or repeated flushAccumulatedUpdates goes unnoticed. A test that
    // cares about the pairing counts the calls in overrides.
    void beginAccumulatingUpdates() override {}
    void flushAccumulatedUpdates() override {}
    void setParameterValue (int32_t index, double value, bool fromUI) override {}
    void setParameterValueById (uint32_t id, double value, bool fromUI) override {}
    void setParameterValues (int32_t count, const uint32_t* indices, const double* values) override {}
    // Always false, and the value is not held, which fits hasPendingHostParameterValue answering
    // false below. The comparisons in between are false for every value too, even for 0.0, which
    // getLatestParameterValue returns. An override that hands values over should keep these
    // methods in step.
    bool handOverHostParameterValue (int32_t index, double value) noexcept override { return {}; }
    bool isUnchangedLatestHostValue (int32_t index, double value) noexcept override { return {}; }
    bool isUnchangedOneOfLastTwoHostValues (int32_t index, double value) noexcept override { return {}; }
    bool isLatestHandedOverHostValue (int32_t index, double value) noexcept override { return {}; }
    bool hasPendingHostParameterValue (int32_t index) noexcept override { return {}; }
    double getLatestParameterValue (int32_t index) override { return {}; }
    // Calls neither callback and returns 0, in line with there being no handed-over values. The
    // default for willStore is repeated because default arguments are taken from the static type
    // of the call: without it, a call through this class would have to pass both. A test that
    // wants to see the callbacks run must call them from its override, checking willStore first as
    // it may be empty.
    int32_t applyHostParameterValues (const std::function<void (int32_t, double)>& stored, const std::function<void (int32_t, double)>& willStore = nullptr) override
    {
        return {};
    }
    void storeHostParameterValue (int32_t index, double value) override {}
    void writeStateDumpFile (const char* name) override {}
    bool usesGenericPresetSnapshots() override { return {}; }
    bool isPresetCompatible (const KXGenericPreset& preset) override { return {}; }
    // Reports failure for every preset and leaves the change list alone, so changes may be null
    // here. A test that expects a successful load overrides this and fills the list itself if its
    // code reads it.
    bool loadPreset (const KXGenericPreset& preset, uint8_t withInstanceGroup, QRAParameterChangeList* changes) override { return false; }
    bool restoreHostState (const KXGenericPreset& preset, uint8_t withInstanceGroup) override { return false; }
    void loadPresetMapped (const KXGenericPreset& preset, int32_t mapIndex) override {}
    // The preset keeps whatever the caller had in it; it is not cleared. createDefaultPreset
    // differs in returning a newly value-initialised preset.
    void getCurrentPreset (KXGenericPreset& preset, bool withSnapshots) override {}
    void getDefaultPreset (KXGenericPreset& preset) override {}
    KXGenericPreset createDefaultPreset() override { return {}; }
    // False even when both arguments are the same object, so code that skips work for an unchanged
    // preset never takes that shortcut here. The snapshot comparisons further down answer
    // likewise.
    bool arePresetsEquivalent (const KXGenericPreset& a, const KXGenericPreset& b) override { return {}; }
    bool currentStateMatchesPreset (const KXGenericPreset& preset) override { return {}; }
    void reservedHookB (KXGenericPreset& preset) override {}
    double convertLegacyParameterValue (uint32_t index, double value) override { return {}; }
    void randomizeVariations (uint32_t mode) override {}
    void setVariationTolerance (double tolerance) override {}
    double getVariationTolerance() override { return {}; }
    void setVariationsEnabled (bool enabled) override {}
    bool areVariationsEnabled() override { return {}; }
    bool hasVariations() override { return {}; }
    int32_t getNumVariationValues() override { return {}; }
    // Static for the same reason as the groups in getParameterIdGroups: the returned reference
    // must stay valid after the call. Being const, the shared vector cannot be filled by one test
    // and seen by another.
    const std::vector<KXParameterVariation>& getVariations() override { static const std::vector<KXParameterVariation> none; return none; }
    void setVariationEnabled (int32_t variation, bool enabled) override {}
    bool isVariationEnabled (int32_t variation) override { return {}; }
    void setVariationValue (int32_t variation, int32_t index, double value) override {}
    double getVariationValue (int32_t variation, int32_t index) override { return {}; }
    void setJsonProperty (const std::string& name, const nlohmann::json& value) override {}
    // A default-constructed nlohmann::json is the JSON value null, not an empty object, so
    // is_null() is true. This is also the answer after setJsonProperty was called with the same
    // name.
    nlohmann::json getJsonProperty (const std::string& name) override { return {}; }
    int32_t getPresetFormatVersion() override { return {}; }
    // Null means there is no snapshot to own or release. Passing it on to restoreSnapshot gives
    // false, as any other snapshot would.
    QRAPlugInSnapshot* createSnapshot (bool withSnapshots) override { return nullptr; }
    bool restoreSnapshot (QRAPlugInSnapshot* snapshot, uint8_t withInstanceGroup) override { return false; }
    void setCurrentPresetReference (uint64_t reference) override {}
    uint64_t getCurrentPresetReference() override { return {}; }
    QRAPlugInSnapshot* createDefaultSnapshot() override { return nullptr; }
    QRAPlugInSnapshot* createDefaultSnapshotRecord() override { return nullptr; }
    bool snapshotsAreEquivalent (QRAPlugInSnapshot* a, QRAPlugInSnapshot* b) override { return {}; }
    bool snapshotMatchesCurrentValues (QRAPlugInSnapshot* snapshot) override { return {}; }
    void applyParameterValueLinked (int32_t index, double value) override {}
    void applyParameterValuesLinked (int32_t count, const uint32_t* indices, const double* values) override {}
    void setBypass (bool on) override {}
    bool isBypassed() override { return {}; }
    int32_t getBypassParameterIndex() override { return {}; }
    void beginParameterGesture (int32_t index) override {}
    void endParameterGesture (int32_t index) override {}
    void setSamplePosition (int64_t position) override {}
    // Returns 0 without touching the output block: the samples are neither cleared nor copied from
    // the input. A test that checks audio must set the output beforehand or write it in an
    // override.
    int32_t process (QRAAudioBlock& input, QRAAudioBlock& output) override { return {}; }
    int32_t processContext (void* context) override { return {}; }
    void hostNotification (void* context) override {}
    int32_t initDSPStateInBuffer (void* buffer, uint32_t size) override { return {}; }
    int32_t getCaptureFieldIndex (int32_t channel) override { return {}; }
    int32_t getCaptureFieldSize (int32_t channel) override { return {}; }
    bool hasPerChannelCapture() override { return {}; }
    void* getExposedMemory() override { return nullptr; }
    int32_t getAnalysisFieldIndex() override { return {}; }
    int32_t getCounterFieldIndex() override { return {}; }
    int32_t reservedQueryA() override { return {}; }
    bool reservedQueryB() override { return {}; }
    bool reservedQueryC() override { return {}; }
    bool reservedQueryD() override { return {}; }
    int32_t setMaxBlockSize (uint32_t maxBlockSize) override { return {}; }
    int32_t prepareToProcess() override { return {}; }
    int32_t releaseProcessing() override { return {}; }
    int32_t resetProcessingDone() override { return {}; }
    int32_t reservedQueryE() override { return {}; }
    int32_t reservedQueryF() override { return {}; }
    void resetProcessing() override {}
    void restartProcessing() override {}
    void receiveCoefficientPacket (QRAPacket& packet) override {}
    void receiveRequestPacket (QRAPacket& packet) override {}
    // Adds nothing to the list and does not clear it, so an empty vector stays empty and a reused
    // one keeps its old pointers. releaseCoefficientUpdates leaves the list and the packets alone
    // too.
    void getCoefficientUpdates (std::vector<QRAPacket*>& packets) override {}
    void releaseCoefficientUpdates (std::vector<QRAPacket*>& packets) override {}
    uint32_t getLatencySamples() override { return {}; }
    // The one numeric answer in this class that is not zero: -1 keeps it distinct from
    // getLatencySamples, which returns 0. Replacing it with empty braces would make the two equal.
    int32_t getEngineLatencySamples() noexcept override { return -1; }
    uint32_t getTailSamples() override { return {}; }
    int32_t reservedQueryG() override { return {}; }
    void setCurrentPresetRef (const KXPresetLocation& location) override {}
    void getCurrentPresetRef (KXPresetLocation& location) override {}
    void printDefaultValuesSource() override {}
    KXPluginParameterTarget* getParameterTargetById (uint32_t id) override { return nullptr; }
    KXPluginParameterTarget* getParameterTarget (int32_t index) override { return nullptr; }
    // The destination is not written even though the result is 0, so its contents are whatever the
    // caller put there.
    int32_t readPlugInMemory (int32_t offset, uint32_t length, void* destination) override { return {}; }
    bool usesIndexAsHostParameterId() override { return {}; }
    bool canUndo() override { return {}; }
    bool canRedo() override { return {}; }
    int32_t getUndoCount() override { return {}; }
    int32_t getRedoCount() override { return {}; }
    void beginUndoGroup() override {}
    void endUndoGroup() override {}
    void clearUndoStack() override {}
    void clearRedoStack() override {}
    void clearUndoHistory() override {}
    // Harmless to call without asking canUndo first: there is no history, and both counts remain
    // 0. An override that reports canUndo as true should also supply the count and menu text its
    // code reads.
    void undo() override {}
    void redo() override {}
    std::string getUndoMenuText() override { return {}; }
    std::string getRedoMenuText() override { return {}; }
    void setNumSnapshots (int32_t count) override {}
    int32_t getNumSnapshots() override { return {}; }
    bool isSnapshotPopulated (int32_t index) override { return {}; }
    void selectSnapshot (int32_t index, uint32_t mode) override {}
    // Index 0 although getNumSnapshots is 0, and isSnapshotPopulated (0) is false. The active
    // index alone therefore does not show that a snapshot exists, and selectSnapshot does not move
    // it.
    int32_t getActiveSnapshot() override { return {}; }
    void storePresetInSnapshot (int32_t index, const KXGenericPreset& preset) override {}
    void copySnapshot (int32_t from, int32_t to) override {}
    void setSnapshotBlend (float x, float y) override {}
    float getSnapshotBlend (int32_t axis) override { return {}; }
    bool collectChanges() override { return {}; }
    bool collectMoreChanges() override { return {}; }
    bool isSecondOption() override { return {}; }
    bool isFirstOption() override { return {}; }
    bool isThirdOption() override { return {}; }
    float getMeterValue (int32_t meter) override { return {}; }
    // False goes with outputs left unwritten, so a caller must check the result before it reads
    // the curve. computeTransferCurve works the same way.
    bool getEqCurveData (int32_t count, const float* inputs, float* outputs) override { return {}; }
    bool getEqCurveDisplayRange (float& xMin, float& xMax, float& yMin, float& yMax) override { return {}; }
    bool computeTransferCurve (int32_t kind, int32_t count, const float* inputs, float* outputs) override { return {}; }
    // The four limits are not assigned, as in getEqCurveDisplayRange. Variables declared without a
    // value stay indeterminate after the call, so they may be read only if the result is true or
    // they were initialised before.
    bool getTransferCurveRange (int32_t kind, float& xMin, float& xMax, float& yMin, float& yMax) override { return {}; }
    int32_t getMaxOversamplingExponent() override { return {}; }
    int32_t getOversamplingExponent() override { return {}; }
    // The value is dropped: after setOversamplingExponent (2), getOversamplingExponent still
    // returns 0, the same as getMaxOversamplingExponent. A test that changes it needs a field of
    // its own and overrides of setter and getter.
    void setOversamplingExponent (int32_t exponent) override {}
};
} // namespace KXTest
