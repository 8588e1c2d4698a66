#pragma once

#include "core/parameters/IKXParameterValues.h"
#include "core/parameters/KXHostParameterHandoff.h"
#include "core/parameters/links/LinkManager.h"
#include "core/parameters/undo/VNQUndoManager.h"

#include <functional>
#include <optional>
#include <set>
#include <utility>

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace KX
{
/** (parameter index, value) pairs, in the order they are to be applied. */
using KXIndexValueList = std::vector<std::pair<int32_t, double>>;

/**
    The base implementation of a plug-in instance's parameter values.

    Built over a parameter set (not owned) with the host's sample rate. A new object holds every
    parameter's default, has every changed flag set, two empty snapshot registers, no active
    register, the blend at (0.5, 0.5) and asks for a coefficient rebuild.

    Stores are clamped to the parameter's range, except for the built-ins: a store into
    "AB Blend" ('abBl') moves the snapshot blend, one into "OS Ratio" ('sOSe') sets the
    oversampling exponent. Values that are not finite are never stored.

    Products derive from it to build their coefficient packets; the snapshot, JSON state, undo,
    link and preset operations build on the protected state below.
*/
class KXParameterValues : public IKXParameterValues
{
public:
    /** The values of `parameterSet` (not owned, must outlive the object) at `sampleRate`. */
    KXParameterValues (IKXParameterSet* parameterSet, double sampleRate);
    ~KXParameterValues() override;

    KXParameterValues (const KXParameterValues&) = delete;
    KXParameterValues& operator= (const KXParameterValues&) = delete;

    void reservedOperation() override;
    void setUserData (void* userData) override;
    void* getUserData() override;
    const KXParameterIdGroups& getParameterIdGroups() override;
    bool needsCoefficientRefresh() override;

    void setNumSnapshots (int32_t count) override;
    int32_t getNumSnapshots() override;
    bool isSnapshotPopulated (int32_t index) override;
    int32_t getActiveSnapshot() override;
    void setSnapshotBlend (float x, float y, QRAParameterChangeList* changes) override;
    float getSnapshotBlend (int32_t axis) override;
    int32_t getBlendParameterIndex() override { return mBlendIndex; }
    KXSnapshotBlendView getSnapshotBlendView() override;
    KXSnapshotBlendEnds getSnapshotBlendEnds (int32_t index) override;
    double blendParameterValue (int32_t index, const KXSnapshotBlendEnds& ends, float position) override;
    void adoptHostBlendPicture (const KXSnapshotBlendView& view, int32_t count, const int32_t* indices, const KXSnapshotBlendEnds* ends,
                                QRAParameterChangeList* changes) override;

    bool collectChanges (QRAParameterChangeList* changes) override;
    bool collectMoreChanges (QRAParameterChangeList* changes) override;
    bool isFirstOption() override;
    bool isSecondOption() override;
    bool isThirdOption() override;
    float getMeterValue() override;
    bool getEqCurveData (int32_t count, const float* inputs, float* outputs) override;
    bool getEqCurveDisplayRange (float& xMin, float& xMax, float& yMin, float& yMax) override;
    bool getCurveData (int32_t kind, int32_t count, const float* inputs, float* outputs) override;
    bool getCurveDataDisplayRange (int32_t kind, float& xMin, float& xMax, float& yMin, float& yMax) override;

    void notifyParametersChanged() override;
    void setChangeListener (KXParameterValuesCoefficientFlusher* listener) override;
    KXHostParameterHandoff& getHostParameterHandoff() override { return mHostHandoff; }
    void setHostValueIndex (int32_t index, uint64_t sequence = 0) override;
    double toStoredValue (int32_t index, double value) override;
    void getCoefficientUpdates (std::vector<QRAPacket*>& packets) override;
    void getSharcCoefficientUpdates (std::vector<QRAPacket*>& packets) override;
    void releaseCoefficientUpdates (std::vector<QRAPacket*>& packets) override;

    int32_t getNumParameters() override;
    char* copyParameterName (int32_t index, char* buffer, int32_t size) override;
    const char* getParameterName (int32_t index) override;
    const char* getParameterUnit (int32_t index) override;
    char* copyParameterUnit (int32_t index, char* buffer, int32_t size) override;
    bool isParameterAutomatable (int32_t index) override;
    uint32_t getParameterUnitType (int32_t index) override;
    const char* const* getParameterValueNames (int32_t index) override;
    KXParameterParser getParameterParser (int32_t index) override;
    KXParameterFormatter getParameterFormatter (int32_t index) override;
    KXParameterFormatter getParameterFormatterWithUnit (int32_t index) override;
    uint32_t getParameterNameGroupMemberIndex (int32_t index) override;
    double getParameterAuxValue (int32_t index) override;
    bool isParameterHidden (int32_t index) override;
    uint32_t getParameterNameGroup (int32_t index) override;
    uint32_t getParameterNameGroupMember (int32_t index) override;
    void* getParameterExtraInfo (int32_t index) override;
    double normalizedToParameterValue (int32_t index, double normalized) override;
    double parameterValueToNormalized (int32_t index, double value) override;
    double getParameterMax (int32_t index) override;
    double getParameterMin (int32_t index) override;
    double getParameterDefault (int32_t index) override;
    void setParameterDefault (int32_t index, double value) override;
    double getParameterValue (int32_t index) override;
    double getParameterValueById (uint32_t id) override;
    uint32_t getParameterTaper (int32_t index) override;
    double getParameterStep (int32_t index) override;
    double getParameterScale (int32_t index) override;
    uint32_t getParameterId (int32_t index) override;
    uint32_t findParameterIndex (uint32_t id) override;
    int32_t mapParameterIndex (int32_t index) override;

    void beginParameterGesture (int32_t index) override;
    void endParameterGesture (int32_t index) override;
    bool isParameterInGesture (int32_t index) override;

    void setParameterValue (int32_t index, double value, QRAParameterChangeList* changes) override;
    void setParameterValues (int32_t count,
                             const uint32_t* indices,
                             const double* values,
                             QRAParameterChangeList* changes) override;
    void setParameterValueRange (int32_t first,
                                 const double* values,
                                 int32_t count,
                                 QRAParameterChangeList* changes) override;
    void invalidateAllParameters() override;
    void beginAccumulatingUpdates() override;
    void flushAccumulatedUpdates() override;
    void setParameterValueLinked (int32_t index, double value, QRAParameterChangeList* changes) override;
    void setParameterValuesLinked (int32_t count,
                                   const uint32_t* indices,
                                   const double* values,
                                   QRAParameterChangeList* changes) override;
    bool usesGenericPresetSnapshots() override;
    void applyParameterValueLinked (int32_t index, double value, QRAParameterChangeList* changes) override;
    void applyParameterValuesLinked (int32_t count,
                                     const uint32_t* indices,
                                     const double* values,
                                     QRAParameterChangeList* changes) override;

    void setBypassed (bool bypassed, QRAParameterChangeList* changes) override;
    bool isBypassed() override;
    int32_t getBypassParameterIndex() override;

    void setSampleRate (const double& sampleRate) override;
    double getProcessingSampleRate() override;
    double getSampleRate() override;

    uint32_t getMaxOversamplingExponent() override;
    uint32_t getMaxOversamplingFactor() override;
    void setOversamplingExponent (uint32_t exponent) override;
    uint32_t getOversamplingExponent() override;
    uint32_t getOversamplingFactor() override;
    uint32_t clampOversamplingExponent (uint32_t exponent) override;

    bool coefficientsNeedRebuild() override;
    void clearCoefficientsNeedRebuild() override;

    bool isParameterChangedById (uint32_t id) override;
    bool isParameterChanged (int32_t index) override;
    void clearParameterChangedById (uint32_t id) override;
    void clearParameterChanged (int32_t index) override;
    void markParameterChangedById (uint32_t id) override;
    void markParameterChanged (int32_t index) override;

    uint32_t getHostStatus() override;
    IKXParameterSet* getParameterSet() override;
    void setHostStatus (uint32_t status) override;
    void markAllParametersChanged() override;
    void clearAllParametersChanged() override;

    std::recursive_mutex& getParameterLock() override;

    void selectSnapshot (int32_t index, uint32_t mode, QRAParameterChangeList* changes) override;
    void storePresetInSnapshot (int32_t index, const KXGenericPreset& preset, QRAParameterChangeList* changes) override;
    void copySnapshot (int32_t from, int32_t to, QRAParameterChangeList* changes) override;
    void setCurrentPresetUniqueId (uint64_t uniqueId) override;
    uint64_t getCurrentPresetUniqueId() override;

    QRAPlugInSnapshot* createSnapshot (bool withSnapshots) override;
    QRAPlugInSnapshot* createDefaultSnapshot() override;
    QRAPlugInSnapshot* makeDefaultSnapshot() override;
    bool canRestoreSnapshot (QRAPlugInSnapshot* snapshot) override;
    bool applySnapshot (QRAPlugInSnapshot* snapshot, uint8_t withInstanceGroup, QRAParameterChangeList* changes) override;
    bool matchesCurrentState (QRAPlugInSnapshot* snapshot) override;
    bool snapshotsEqual (QRAPlugInSnapshot* a, QRAPlugInSnapshot* b) override;
    bool isParameterComparable (int32_t index) override;
    QRAPlugInSnapshot* upgradeSnapshot (QRAPlugInSnapshot* snapshot) override;
    bool applySnapshotValuesOverride (QRAPlugInSnapshot* snapshot, QRAParameterChangeList* changes) override;
    void swapSnapshotByteOrder (QRAPlugInSnapshot* snapshot) override;
    void ensureSnapshotNativeOrder (QRAPlugInSnapshot* snapshot) override;
    void prepareSnapshotForStorage (QRAPlugInSnapshot* snapshot) override;
    QRAPlugInSnapshot* cloneSnapshot (QRAPlugInSnapshot* snapshot) override;
    QRAPlugInSnapshot* cloneSnapshotForStorage (QRAPlugInSnapshot* snapshot) override;

    void getCurrentPreset (KXGenericPreset& preset, bool withSnapshots) override;
    void getDefaultPreset (KXGenericPreset& preset) override;
    void createDefaultPreset (KXGenericPreset& preset) override;
    bool isPresetCompatible (const KXGenericPreset& preset) override;
    bool isPluginFamilyCode (uint32_t code) override;
    bool isPluginCode (uint32_t code) override;
    bool canLoadPresetFormatVersion (uint32_t version) override;
    uint32_t getPresetFormatVersion() override;
    bool loadPreset (const KXGenericPreset& preset, uint8_t withInstanceGroup, QRAParameterChangeList* changes) override;
    void restoreBlendParameterValue (const KXGenericPreset& preset, QRAParameterChangeList* changes) override;
    void loadPresetMapped (const KXGenericPreset& preset, int32_t mapIndex, QRAParameterChangeList* changes) override;
    bool presetsEqual (const KXGenericPreset& a, const KXGenericPreset& b) override;
    bool presetMatchesCurrentState (const KXGenericPreset& preset) override;
    void presetExtrasLoaded() override;
    void presetLoadBegan() override;
    void presetLoadEnded() override;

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
    void getUndoName (std::string& name) override;
    void getRedoName (std::string& name) override;
    void setUndoHandler (IKXParameterValuesUndoHandler* handler) override;

    void setJsonProperty (const std::string& name, const nlohmann::json& value) override;
    void setDataProperty (const std::string& name, const std::vector<uint8_t>& bytes) override;
    void setStringProperty (const std::string& name, const std::string& text) override;
    bool getJsonProperty (const std::string& name, nlohmann::json& value) override;
    bool getDataProperty (const std::string& name, std::vector<uint8_t>& bytes) override;
    bool getStringProperty (const std::string& name, std::string& text) override;
    void removeJsonProperty (const std::string& name) override;
    void removeDataProperty (const std::string& name) override;
    void removeStringProperty (const std::string& name) override;
    nlohmann::json getCustomState() override;

    void randomizeVariations (uint32_t mode) override;
    void setVariationTolerance (double tolerance) override;
    double getVariationTolerance() override;
    void setVariationsEnabled (bool enabled) override;
    bool areVariationsEnabled() override;
    bool hasVariations() override;
    int32_t getNumVariationValues() override;
    std::vector<KXParameterVariation>& getVariations() override;
    void setVariationEnabled (int32_t variation, bool enabled) override;
    bool isVariationEnabled (int32_t variation) override;
    void setVariationValue (int32_t variation, int32_t position, double value) override;
    double getVariationValue (int32_t variation, int32_t position) override;

    void setInstanceGroup (uint32_t group) override;
    uint32_t getInstanceGroup() override;
    void setInstanceGroupComment (const std::string& comment) override;
    std::string getInstanceGroupComment() override;

    void dumpParameters() override;
    bool writeStateDumpFile (const std::string& name) override;
    void printDefaultValuesSource (const char* name, std::FILE* file) override;

    //==============================================================================
    /** Hook that sees the pairs of a preset about to be applied; empty here. */
    virtual void willApplyPresetValues (const KXIndexValueList& pairs, QRAParameterChangeList* changes);

    /** Copies every field of a preset record. */
    virtual void copyPresetRecord (KXGenericPreset& destination, const KXGenericPreset& source);

    /** Leaves only 'mbyp' in the comparison exclusions. */
    virtual void resetComparisonExclusions();

    /** One pair per parameter for a compatible preset (its value, else the default); nothing
        for an incompatible one. */
    void presetToIndexValueList (const KXGenericPreset& preset, KXIndexValueList& pairs, QRAParameterChangeList* changes);

    /** A record with the source's identity words and its values under their aliased ids. */
    void translatePresetIds (KXGenericPreset& destination, const KXGenericPreset& source);

    void addComparisonExclusion (uint32_t id);

    /** Applies a register's values, touching only those that differ from the live ones and
        never "AB Blend"; the change listener hears once. */
    void applySnapshotValues (const std::vector<double>& snapshot, QRAParameterChangeList* changes);

    /** Makes `index` the active register without touching any value or blending: -1, -2 or
        an existing register (anything else counts as -1). Used to restore the active
        register from undo history. */
    void restoreActiveSnapshot (int32_t index);

    /** The active register an undo step recorded now should restore (see
        KXSetPluginPresetCommand). */
    int32_t getActiveSnapshotForUndo();

    /** While set, steps recorded take `index` as the active register to restore. */
    void setUndoActiveSnapshotOverride (std::optional<int32_t> index);

    /** The undo forwarders: they hand remembered state to the undo handler and do nothing
        without one. applyUndoSnapshotBlend first arms the blend command so that the restoring
        blend records the opposite step. */
    void applyUndoParameterValue (int32_t index, double value);
    void applyUndoPreset (const KXGenericPreset& preset);
    void applyUndoSnapshotBlend (float x);

    //==============================================================================
    /** Sets every variation offset to 0.0, the tolerance to 0.0 and disables variations
        (enable flags and nicknames stay). */
    virtual void resetVariations();

    /** Hooks around an instance-group change; empty here. */
    virtual void willChangeInstanceGroup (uint32_t oldGroup, uint32_t newGroup);
    virtual void didChangeInstanceGroup (uint32_t oldGroup, uint32_t newGroup);

    /** Writers of the state keys into a JSON object being built (a null `state` becomes an
        object): the registers and blend ("mSnapshots", "mSnapshotsUIDs",
        "mSnapshotPopulated", "mActiveSnapshot", "mBlendX", "mBlendY",
        "mParameterNicknames"), "variation_data" and "instance_group_data". */
    void writeSnapshotsJson (nlohmann::json& state);
    void writeVariationsJson (nlohmann::json& state);
    void writeInstanceGroupJson (nlohmann::json& state);

    /** The JSON state for a preset or snapshot being built: a copy of the properties with the
        register keys (when `withSnapshots`), the variation and the instance-group keys. */
    nlohmann::json buildStateJson (bool withSnapshots);

    /** Whether a built state is left out of a record: null, an empty object or array. */
    static bool isEmptyState (const nlohmann::json& state);

    /** Readers of the same keys from the current properties. The register keys are moved out
        of the properties; the register vectors are then reconciled to one count (at least
        2), each register as long as the values, and an active index that names no register
        becomes -1. A state without "variation_data" resets the variations. Keys of a wrong
        type throw the JSON library's type errors; validateState() finds them beforehand. */
    void readSnapshotsJson();
    void readVariationsJson();
    void readInstanceGroupJson();

    /** Whether `state` can be applied by the readers without a type error. A state that is
        not an object is acceptable (it counts as an empty object). */
    static bool validateState (const nlohmann::json& state, std::string& problem);

    /** The position of the variation with `nickname`, or -1. */
    int32_t findVariationIndex (uint32_t nickname);

    /** A C identifier made from a parameter or table name: ' ', '(', ')' and ',' become '_'
        (never two in a row), '+' becomes 'p', '-' becomes 'm'. */
    static std::string makeIdentifier (const std::string& name);

    /** Reseeds the process-wide variation generator, for reproducible variations. */
    static void seedVariationGenerator (uint32_t seed);

    /** The folder writeStateDumpFile writes into; empty when no per-user folder is known. */
    static std::string getStateDumpFolder();

    //==============================================================================
    /** Hooks run for the first touch of a parameter and for the release of its last open
        gesture: the touch opens an undo step that restores the value from before it (and
        leaves the blended state, restorably); the release closes it. */
    virtual void parameterGestureBegan (int32_t index);
    virtual void parameterGestureEnded (int32_t index);

    /** Stores one value without notifying; the caller passes 0 <= index < count.
        - Not finite: ignored (answers false).
        - "AB Blend": ignored while a blend result is being applied; otherwise a new value is
          stored as given and moves the blend to (value, value). Answers true.
        - "OS Ratio": a new value is stored as given; the exponent becomes the value limited to
          0..maximum, truncated. Answers true.
        - Any other parameter: the value is limited to the parameter's range and also written
          into the active snapshot register; answers whether the value changed (then its
          changed flag is set).
        Each value actually stored is appended to `changes`. */
    bool storeParameterValue (int32_t index, double value, QRAParameterChangeList* changes);

    /** Adds a link manager; the values own it and report every linked store to it, in the
        order the managers were added. */
    void addLinkManager (std::unique_ptr<LinkManager> manager);

    /** The lowest and highest sample rate accepted by setSampleRate. */
    static constexpr double kMinSampleRate = 8000.0;
    static constexpr double kMaxSampleRate = 768000.0;

protected:
    /** The key of the parameter nicknames in the instance state. */
    static constexpr const char* kNicknamesKey = "mParameterNicknames";

    /** The link managers, told of every linked store in order. None is made in this product. */
    std::vector<std::unique_ptr<LinkManager>> mLinkManagers;

    /** Hands a user's change (mode 0) or an applied value (mode 1) to the parameter links. */
    void propagateToLinks (int32_t index, double value, uint8_t mode, QRAParameterChangeList* changes);
    void storeValueLinked (int32_t index, double value, uint8_t mode, QRAParameterChangeList* changes);
    void storeValuesLinked (int32_t count, const uint32_t* indices, const double* values, uint8_t mode, QRAParameterChangeList* changes);

    bool isValidIndex (int32_t index) const { return index >= 0 && index < mNumParameters; }

    IKXParameterSet* mParameterSet;
    void* mUserData = nullptr;
    KXParameterValuesCoefficientFlusher* mChangeListener = nullptr;
    bool mCoefficientsNeedRebuild = true;
    int32_t mAccumulateDepth = 0;
    int32_t mNumParameters;
    std::vector<double> mValues;
    std::vector<std::vector<double>> mSnapshots;
    std::vector<uint64_t> mSnapshotsUIDs;
    std::vector<bool> mSnapshotPopulated;
    int32_t mActiveSnapshot = -1;
    bool mApplyingBlend = false;
    float mBlendX = 0.5f;
    float mBlendY = 0.5f;
    std::vector<bool> mChangedFlags;
    std::vector<uint32_t> mGestureCounts;
    int32_t mBypassIndex = -2;
    double mSampleRate;
    uint32_t mHostStatus = 1024;
    int32_t mBlendIndex = -1;
    int32_t mOversamplingIndex = -1;
    uint32_t mOversamplingExponent = 0;
    uint32_t mMaxOversamplingExponent;

    /** Moves the blend to (x, y); `force` applies it even when the position is unchanged. */
    void blendSnapshots (float x, float y, QRAParameterChangeList* changes, bool force);
    void recordPresetCommand();
    void recordBlendCommand();

    nlohmann::json mProperties;
    uint64_t mPresetUniqueId = 0;
    bool mBlendCommandPending = false;
    VNQUndoManager mUndoManager;
    IKXParameterValuesUndoHandler* mUndoHandler = nullptr;
    std::optional<int32_t> mUndoActiveSnapshotOverride;

    uint32_t mFamilyCodeOverride = 0;
    uint32_t mPluginCodeOverride = 0;
    std::vector<uint32_t> mParameterOrder;
    std::map<uint32_t, uint32_t> mIdAliases;
    std::vector<std::map<uint32_t, uint32_t>> mIdMapGroups;
    std::set<uint32_t> mComparisonExclusions;
    std::function<double (uint32_t, double)> mPresetValueTransform;
    std::vector<KXParameterVariation> mVariations;
    std::map<uint32_t, int32_t> mVariationIndexCache;
    double mTolerance = 0.0;
    bool mEnableVariation = false;
    uint32_t mInstanceGroup = 0;
    std::string mInstanceGroupComment;

    std::recursive_mutex mParameterLock;

private:
    /** storeParameterValue without its note in the host handoff. */
    bool storeParameterValueUnnoted (int32_t index, double value, QRAParameterChangeList* changes);

    /** What the blend makes of a host's "AB Blend": the view and every parameter's ends. */
    struct BlendPicture
    {
        KXSnapshotBlendView view;
        std::vector<KXSnapshotBlendEnds> ends;

        bool operator== (const BlendPicture&) const = default;
    };

    BlendPicture getBlendPicture();

    /** Runs edit, a change of the registers, under the parameter lock. The engine's records
        carry the registers' values for a blend a host hands over later, so when the edit
        changed them and no flush since carried the change, the values flush once more. */
    template <typename Edit>
    void editRegisters (Edit&& edit);

    KXHostParameterHandoff mHostHandoff;
    int32_t mHostValueIndex = -1;     // under mParameterLock
    uint64_t mHostValueSequence = 0; // under mParameterLock
    uint64_t mFlushCount = 0;         // under mParameterLock: the flushes the listener heard
    BlendPicture mFlushedPicture;     // under mParameterLock: the registers as the last flush had them
};
} // namespace KX
