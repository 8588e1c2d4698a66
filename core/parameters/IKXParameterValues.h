#pragma once

#include "core/parameters/IKXParameterSet.h"
#include "core/parameters/KXParameterVariation.h"
#include "core/parameters/KXSnapshotBlendView.h"
#include "core/parameters/QRAParameterChangeList.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

class KXGenericPreset;
class QRAPlugInSnapshot;
class QRAPacket;

namespace KX
{
class IKXParameterValuesUndoHandler;
class KXHostParameterHandoff;
class KXParameterValuesCoefficientFlusher;

/**
    The live parameter state of one plug-in instance.

    Holds the current value of every parameter of a parameter set, a changed flag and an open
    gesture count per parameter, the sample rate and oversampling exponent, and a change
    listener (the coefficient flusher) that hears about stores. Parameter indices are those of
    the set; ids are its four-character codes.

    Stores of several values are bracketed by beginAccumulatingUpdates() and
    flushAccumulatedUpdates(); the listener then runs once, on the thread that closes the
    outermost bracket (KXScopedAccumulation closes a bracket even when an exception leaves the
    scope). A store outside any bracket notifies at once, on the storing thread.

    Every setter that takes a change list accepts null and otherwise appends (index, value) for
    each value it actually stores.

    Threads: every operation takes the object's recursive parameter lock, and holds it across
    the store, the flush and the listener call, so the object may be driven from the message
    thread, host automation threads and grouped instances at once. Callers that need several
    operations to appear as one hold getParameterLock() around them. The audio thread never
    calls into this object.
*/
class IKXParameterValues
{
public:
    virtual ~IKXParameterValues() = default;

    /** Does nothing. */
    virtual void reservedOperation() = 0;

    /** An opaque pointer the owner keeps here; never used by the values. */
    virtual void setUserData (void* userData) = 0;
    virtual void* getUserData() = 0;

    /** The parameter set's id groups. */
    virtual const KXParameterIdGroups& getParameterIdGroups() = 0;

    /** True when the instance should ask its host adapter to regenerate coefficients. */
    virtual bool needsCoefficientRefresh() = 0;

    //==============================================================================
    /** Snapshot registers: the count (2 after construction) and their populated flags. Index
        -1 (no register) answers true; -2 (the blend) answers true when A and B are both
        populated. */
    virtual void setNumSnapshots (int32_t count) = 0;
    virtual int32_t getNumSnapshots() = 0;
    virtual bool isSnapshotPopulated (int32_t index) = 0;

    /** -1 none, -2 blended, else the index of the active register. */
    virtual int32_t getActiveSnapshot() = 0;

    /** Moves the A/B blend to (x, y). Storing a value into "AB Blend" lands here. */
    virtual void setSnapshotBlend (float x, float y, QRAParameterChangeList* changes) = 0;

    /** The blend position: axis 0 answers x, any other axis y. */
    virtual float getSnapshotBlend (int32_t axis) = 0;

    /** @name The blend for threads that may not lock
        A host may move "AB Blend" where the parameter lock may not be taken; the engine then
        makes what the blend moves itself, from views taken under the lock beforehand, and the
        values store the same later. */
    /** The index of "AB Blend", -1 without it. Any thread, lock-free. */
    virtual int32_t getBlendParameterIndex() = 0;

    /** What a store into "AB Blend" would do, as the values stand. Takes the parameter lock. */
    virtual KXSnapshotBlendView getSnapshotBlendView() = 0;

    /** The registers' values of parameter `index`, when a blend moves it. Takes the parameter
        lock. */
    virtual KXSnapshotBlendEnds getSnapshotBlendEnds (int32_t index) = 0;

    /** The value the blend at `position` (0..1) stores into parameter `index` whose registers
        hold `ends` (which must move it): bit for bit what the values store. Any thread,
        lock-free. */
    virtual double blendParameterValue (int32_t index, const KXSnapshotBlendEnds& ends, float position) = 0;

    /** The blend's picture as an engine ran the host's values (see KXEngineCheckpoint): "AB
        Blend", the blend's position and the active register from `view`, and the two registers'
        values of the count parameters of `indices` whose `ends` move. Taken over where the values
        lost the host's points, not made by them: no undo step, and no change of the values' own;
        the caller sets the host's value index (setHostValueIndex) to "AB Blend" meanwhile. Takes
        the parameter lock. */
    virtual void adoptHostBlendPicture (const KXSnapshotBlendView& view, int32_t count, const int32_t* indices,
                                        const KXSnapshotBlendEnds* ends, QRAParameterChangeList* changes) = 0;

    //==============================================================================
    /** Hooks that may add entries to a change list before the instance dispatches it; the
        answer says whether they did. */
    virtual bool collectChanges (QRAParameterChangeList* changes) = 0;
    virtual bool collectMoreChanges (QRAParameterChangeList* changes) = 0;

    /** The parameter set's option flags. */
    virtual bool isFirstOption() = 0;
    virtual bool isSecondOption() = 0;
    virtual bool isThirdOption() = 0;

    /** A meter reading for the editor (1.0 unless a product measures something). */
    virtual float getMeterValue() = 0;

    /** Curves for displays; false when the values offer none. Levels are dB. */
    virtual bool getEqCurveData (int32_t count, const float* inputs, float* outputs) = 0;
    virtual bool getEqCurveDisplayRange (float& xMin, float& xMax, float& yMin, float& yMax) = 0;
    virtual bool getCurveData (int32_t kind, int32_t count, const float* inputs, float* outputs) = 0;
    virtual bool getCurveDataDisplayRange (int32_t kind, float& xMin, float& xMax, float& yMin, float& yMax) = 0;

    //==============================================================================
    /** Runs the change listener's flush on this thread, unless a bracket is open or no
        listener is installed. */
    virtual void notifyParametersChanged() = 0;

    /** Installs the change listener (owned; null allowed). A different previous listener is
        deleted. */
    virtual void setChangeListener (KXParameterValuesCoefficientFlusher* listener) = 0;

    /** @name Host values from threads that may not lock
        The values a host handed over where the parameter lock may not be taken (see
        KXHostParameterHandoff), sized for every parameter; every store of these values is
        noted there. */
    virtual KXHostParameterHandoff& getHostParameterHandoff() = 0;

    /** Stores of parameter `index` are the host's value of it until the next call (-1: none
        is); see KXHostParameterHandoff::noteStored. A sequence other than 0 is the number the
        value was handed over with: the store is refused when the values changed the parameter
        after it. With the parameter lock held. */
    virtual void setHostValueIndex (int32_t index, uint64_t sequence = 0) = 0;

    /** The value a store of `value` into parameter `index` keeps: clamped to the parameter's
        range, as given for "AB Blend" and "OS Ratio". Any thread, lock-free. */
    virtual double toStoredValue (int32_t index, double value) = 0;

    /** @name Coefficient packets
        A flusher asks for the packets the current state requires, hands each to the processing
        side and gives the vector back to releaseCoefficientUpdates. A builder appends newly
        allocated packets (owned by the vector until they are released); the base builds none
        and releases whatever the vector held. getSharcCoefficientUpdates feeds the remote
        signal-processor flusher. */
    virtual void getCoefficientUpdates (std::vector<QRAPacket*>& packets) = 0;
    virtual void getSharcCoefficientUpdates (std::vector<QRAPacket*>& packets) = 0;

    /** Deletes every non-null packet of the vector and empties it. */
    virtual void releaseCoefficientUpdates (std::vector<QRAPacket*>& packets) = 0;

    //==============================================================================
    /** Forwarded to the parameter set. */
    virtual int32_t getNumParameters() = 0;
    virtual char* copyParameterName (int32_t index, char* buffer, int32_t size) = 0;
    virtual const char* getParameterName (int32_t index) = 0;
    virtual const char* getParameterUnit (int32_t index) = 0;
    virtual char* copyParameterUnit (int32_t index, char* buffer, int32_t size) = 0;
    virtual bool isParameterAutomatable (int32_t index) = 0;
    virtual uint32_t getParameterUnitType (int32_t index) = 0;
    virtual const char* const* getParameterValueNames (int32_t index) = 0;
    virtual KXParameterParser getParameterParser (int32_t index) = 0;
    virtual KXParameterFormatter getParameterFormatter (int32_t index) = 0;
    virtual KXParameterFormatter getParameterFormatterWithUnit (int32_t index) = 0;
    virtual uint32_t getParameterNameGroupMemberIndex (int32_t index) = 0;
    virtual double getParameterAuxValue (int32_t index) = 0;
    virtual bool isParameterHidden (int32_t index) = 0;
    virtual uint32_t getParameterNameGroup (int32_t index) = 0;
    virtual uint32_t getParameterNameGroupMember (int32_t index) = 0;

    /** Product-specific information about a parameter; null unless a product has some.
        Asked with kInstanceExtraInfo it describes the instance as a whole: the pointer's own
        value (not what it points to) is the number of controls per row of the generic editor,
        and null leaves the editor its default. */
    virtual void* getParameterExtraInfo (int32_t index) = 0;
    static constexpr int32_t kInstanceExtraInfo = -1;

    /** Forwarded to the parameter set. */
    virtual double normalizedToParameterValue (int32_t index, double normalized) = 0;
    virtual double parameterValueToNormalized (int32_t index, double value) = 0;
    virtual double getParameterMax (int32_t index) = 0;
    virtual double getParameterMin (int32_t index) = 0;
    virtual double getParameterDefault (int32_t index) = 0;
    virtual void setParameterDefault (int32_t index, double value) = 0;

    /** The current value; 0.0 for an index out of range or an unknown id. */
    virtual double getParameterValue (int32_t index) = 0;
    virtual double getParameterValueById (uint32_t id) = 0;

    /** Forwarded to the parameter set. */
    virtual uint32_t getParameterTaper (int32_t index) = 0;
    virtual double getParameterStep (int32_t index) = 0;
    virtual double getParameterScale (int32_t index) = 0;
    virtual uint32_t getParameterId (int32_t index) = 0;
    virtual uint32_t findParameterIndex (uint32_t id) = 0;

    /** Answers its argument. */
    virtual int32_t mapParameterIndex (int32_t index) = 0;

    //==============================================================================
    /** Gestures (touch to release). The first begin on a parameter and the release of its last
        open gesture reach the gesture hooks; an end without an open gesture is ignored.
        Indices out of range are ignored. */
    virtual void beginParameterGesture (int32_t index) = 0;
    virtual void endParameterGesture (int32_t index) = 0;
    virtual bool isParameterInGesture (int32_t index) = 0;

    //==============================================================================
    /** Stores one value (clamped to its range; see KXParameterValues::storeParameterValue),
        then notifies, also for an index out of range. */
    virtual void setParameterValue (int32_t index, double value, QRAParameterChangeList* changes) = 0;

    /** Stores `count` (index, value) pairs in order, skipping indices out of range, then
        notifies once. */
    virtual void setParameterValues (int32_t count,
                                     const uint32_t* indices,
                                     const double* values,
                                     QRAParameterChangeList* changes) = 0;

    /** Stores values[k] into parameter first + k inside one bracket; nothing at all when the
        range does not lie inside the parameters. */
    virtual void setParameterValueRange (int32_t first,
                                         const double* values,
                                         int32_t count,
                                         QRAParameterChangeList* changes) = 0;

    /** Marks every parameter changed and notifies. */
    virtual void invalidateAllParameters() = 0;

    /** Opens a bracket (brackets nest). */
    virtual void beginAccumulatingUpdates() = 0;

    /** Closes a bracket; closing the outermost one notifies. Throws std::out_of_range
        ("Unbalanced Accumulate/Flush Parameter Updates") without an open bracket, changing
        nothing. */
    virtual void flushAccumulatedUpdates() = 0;

    /** setParameterValue / setParameterValues as a user's change, passed on to parameter
        links. setParameterValueLinked ignores a negative index. */
    virtual void setParameterValueLinked (int32_t index, double value, QRAParameterChangeList* changes) = 0;
    virtual void setParameterValuesLinked (int32_t count,
                                           const uint32_t* indices,
                                           const double* values,
                                           QRAParameterChangeList* changes) = 0;

    /** Whether the instance keeps its snapshots as generic presets (the set's fourth option). */
    virtual bool usesGenericPresetSnapshots() = 0;

    /** The linked setters for values applied from elsewhere: links take note but propagate
        nothing. */
    virtual void applyParameterValueLinked (int32_t index, double value, QRAParameterChangeList* changes) = 0;
    virtual void applyParameterValuesLinked (int32_t count,
                                             const uint32_t* indices,
                                             const double* values,
                                             QRAParameterChangeList* changes) = 0;

    //==============================================================================
    /** Master bypass through the parameter 'mbyp'; without one, setBypassed does nothing and
        isBypassed answers false. getBypassParameterIndex answers -1 without one. */
    virtual void setBypassed (bool bypassed, QRAParameterChangeList* changes) = 0;
    virtual bool isBypassed() = 0;
    virtual int32_t getBypassParameterIndex() = 0;

    //==============================================================================
    /** The host's sample rate, kept within 8000..768000 Hz; a change marks every parameter
        changed, asks for a coefficient rebuild and notifies. A NaN is ignored. */
    virtual void setSampleRate (const double& sampleRate) = 0;

    /** The sample rate times the oversampling factor: the rate the processing runs at. */
    virtual double getProcessingSampleRate() = 0;
    virtual double getSampleRate() = 0;

    /** Oversampling: factor = 2^exponent, exponent limited to the set's maximum. A change
        marks every parameter changed, asks for a coefficient rebuild and notifies. */
    virtual uint32_t getMaxOversamplingExponent() = 0;
    virtual uint32_t getMaxOversamplingFactor() = 0;
    virtual void setOversamplingExponent (uint32_t exponent) = 0;
    virtual uint32_t getOversamplingExponent() = 0;
    virtual uint32_t getOversamplingFactor() = 0;
    virtual uint32_t clampOversamplingExponent (uint32_t exponent) = 0;

    /** Set by construction, sample-rate and oversampling changes; cleared by the builder. */
    virtual bool coefficientsNeedRebuild() = 0;
    virtual void clearCoefficientsNeedRebuild() = 0;

    //==============================================================================
    /** Changed flags, one per parameter. Unknown ids and indices out of range are ignored
        (queries answer false). */
    virtual bool isParameterChangedById (uint32_t id) = 0;
    virtual bool isParameterChanged (int32_t index) = 0;
    virtual void clearParameterChangedById (uint32_t id) = 0;
    virtual void clearParameterChanged (int32_t index) = 0;
    virtual void markParameterChangedById (uint32_t id) = 0;
    virtual void markParameterChanged (int32_t index) = 0;

    /** The listener's host status, or the stored one without a listener (1024 initially). */
    virtual uint32_t getHostStatus() = 0;

    virtual IKXParameterSet* getParameterSet() = 0;

    virtual void setHostStatus (uint32_t status) = 0;

    virtual void markAllParametersChanged() = 0;
    virtual void clearAllParametersChanged() = 0;

    //==============================================================================
    /** @name Snapshot registers: selecting, filling and the preset unique id
        A change of the registers that alters what a host's "AB Blend" would make of the values
        (getSnapshotBlendView, getSnapshotBlendEnds) reaches the change listener even when no
        value changed, once, so that the engine blends a value handed over with the registers
        as they are now. */
    /** Makes register `index` active. Mode 1 recalls a populated register (recording an undo
        step) or captures the live values into an empty one; mode 0 only changes the active
        index. -2 applies the blend anew; -1 (with mode 0) makes no register active. A capture
        on -1, an index below -2 or beyond the registers does nothing. */
    virtual void selectSnapshot (int32_t index, uint32_t mode, QRAParameterChangeList* changes) = 0;

    /** Writes a compatible preset's values into register `index` (applied at once, with an
        undo step, when it is the active register). */
    virtual void storePresetInSnapshot (int32_t index, const KXGenericPreset& preset, QRAParameterChangeList* changes) = 0;

    /** Copies populated register `from` into `to` (applied when `to` is active). */
    virtual void copySnapshot (int32_t from, int32_t to, QRAParameterChangeList* changes) = 0;

    /** The unique id of the preset the live state came from (also kept for the active
        register). */
    virtual void setCurrentPresetUniqueId (uint64_t uniqueId) = 0;
    virtual uint64_t getCurrentPresetUniqueId() = 0;

    //==============================================================================
    /** @name Snapshot records (QRAPlugInSnapshot). Records returned belong to the caller, who
        frees them with QRAPlugInSnapshot::destroy; records passed in stay the caller's. */
    /** The live state as a record: the values, the preset unique id and the JSON state (with
        the register keys when `withSnapshots`). */
    virtual QRAPlugInSnapshot* createSnapshot (bool withSnapshots) = 0;

    /** A record of every parameter's default with the product's custom state. */
    virtual QRAPlugInSnapshot* createDefaultSnapshot() = 0;
    virtual QRAPlugInSnapshot* makeDefaultSnapshot() = 0;

    /** Whether a record is valid, in native order, from a compatible plug-in and of a format
        version these values can load. */
    virtual bool canRestoreSnapshot (QRAPlugInSnapshot* snapshot) = 0;

    /** Applies a record as one undo step inside one bracket (the instance group too when
        `withInstanceGroup` is non-zero). Answers whether it applied: a record that cannot be
        restored, or whose JSON state does not validate, changes nothing and answers false. */
    virtual bool applySnapshot (QRAPlugInSnapshot* snapshot, uint8_t withInstanceGroup, QRAParameterChangeList* changes) = 0;

    /** Comparisons within 0.0001, skipping the bypass and parameters that are not comparable.
        Records of different lengths are not equal. */
    virtual bool matchesCurrentState (QRAPlugInSnapshot* snapshot) = 0;
    virtual bool snapshotsEqual (QRAPlugInSnapshot* a, QRAPlugInSnapshot* b) = 0;

    /** Hooks: whether a parameter takes part in comparisons (true in the base).
        upgradeSnapshot takes a record and answers the one to compare (the same record in the
        base; an implementation that answers another frees the one given).
        applySnapshotValuesOverride applies a record's values in place of the base and answers
        true, or answers false (the base) to leave it to applySnapshot. */
    virtual bool isParameterComparable (int32_t index) = 0;
    virtual QRAPlugInSnapshot* upgradeSnapshot (QRAPlugInSnapshot* snapshot) = 0;
    virtual bool applySnapshotValuesOverride (QRAPlugInSnapshot* snapshot, QRAParameterChangeList* changes) = 0;

    /** The record operations of QRAPlugInSnapshot, as the values offer them to their users:
        swapSnapshotByteOrder swaps in place; ensureSnapshotNativeOrder and
        prepareSnapshotForStorage swap only a record in foreign order; cloneSnapshot and
        cloneSnapshotForStorage answer a native-order copy (null for null or an invalid
        record). */
    virtual void swapSnapshotByteOrder (QRAPlugInSnapshot* snapshot) = 0;
    virtual void ensureSnapshotNativeOrder (QRAPlugInSnapshot* snapshot) = 0;
    virtual void prepareSnapshotForStorage (QRAPlugInSnapshot* snapshot) = 0;
    virtual QRAPlugInSnapshot* cloneSnapshot (QRAPlugInSnapshot* snapshot) = 0;
    virtual QRAPlugInSnapshot* cloneSnapshotForStorage (QRAPlugInSnapshot* snapshot) = 0;

    //==============================================================================
    /** @name Presets */
    /** Fills `preset` with the whole state: identity words, one value per parameter and the
        JSON extra state (with the snapshot registers when asked). */
    virtual void getCurrentPreset (KXGenericPreset& preset, bool withSnapshots) = 0;

    /** Fills `preset` with the identity words and every parameter's default. */
    virtual void getDefaultPreset (KXGenericPreset& preset) = 0;
    virtual void createDefaultPreset (KXGenericPreset& preset) = 0;

    /** Whether the preset's plug-in codes and format version can be loaded. */
    virtual bool isPresetCompatible (const KXGenericPreset& preset) = 0;
    virtual bool isPluginFamilyCode (uint32_t code) = 0;
    virtual bool isPluginCode (uint32_t code) = 0;
    virtual bool canLoadPresetFormatVersion (uint32_t version) = 0;
    virtual uint32_t getPresetFormatVersion() = 0;

    /** Applies a preset as one undo step: every parameter (defaults where the preset has no
        value, "AB Blend" never), the extra state, the instance group when
        `withInstanceGroup` is non-zero, and the unique id. An incompatible preset or an extra
        state that cannot be read changes nothing and answers false. */
    virtual bool loadPreset (const KXGenericPreset& preset, uint8_t withInstanceGroup, QRAParameterChangeList* changes) = 0;

    /** Gives "AB Blend" the value a compatible preset holds for it, as a value only: no blend
        is applied and the registers and the blend position stay as they are. For a state a
        host saved, after `loadPreset`: the loaded values already are the sound, and the blend
        value is what the host reads back. A preset without a finite value for it changes
        nothing; the value is limited to the parameter's range. */
    virtual void restoreBlendParameterValue (const KXGenericPreset& preset, QRAParameterChangeList* changes) = 0;

    /** Applies the values of a preset through id map `mapIndex`; nothing without such a map. */
    virtual void loadPresetMapped (const KXGenericPreset& preset, int32_t mapIndex, QRAParameterChangeList* changes) = 0;

    /** Value comparisons that ignore Master Bypass and "AB Blend". */
    virtual bool presetsEqual (const KXGenericPreset& a, const KXGenericPreset& b) = 0;
    virtual bool presetMatchesCurrentState (const KXGenericPreset& preset) = 0;

    /** Hooks around a load; empty in the base. */
    virtual void presetExtrasLoaded() = 0;
    virtual void presetLoadBegan() = 0;
    virtual void presetLoadEnded() = 0;

    //==============================================================================
    /** @name Undo history */
    virtual bool canUndo() = 0;
    virtual bool canRedo() = 0;
    virtual int32_t getUndoCount() = 0;
    virtual int32_t getRedoCount() = 0;

    /** Everything recorded until the matching endUndoGroup is one step. */
    virtual void beginUndoGroup() = 0;
    virtual void endUndoGroup() = 0;
    virtual void clearUndoStack() = 0;
    virtual void clearRedoStack() = 0;
    virtual void clearUndoHistory() = 0;
    virtual void undo() = 0;
    virtual void redo() = 0;

    /** The name of the step undo() / redo() would take; "Unknown" when there is none. */
    virtual void getUndoName (std::string& name) = 0;
    virtual void getRedoName (std::string& name) = 0;

    /** The receiver of the state an undo or redo puts back (not owned; null allowed). */
    virtual void setUndoHandler (IKXParameterValuesUndoHandler* handler) = 0;

    //==============================================================================
    /** @name Named properties
        Kept in the JSON extra state under a type prefix: "j_" + name for JSON values, "s_" +
        name for strings, "d_" + name for byte arrays (an array of unsigned numbers). A get
        answers false and empties its output when the property is absent; removing from an
        empty state does nothing. */
    virtual void setJsonProperty (const std::string& name, const nlohmann::json& value) = 0;
    virtual void setDataProperty (const std::string& name, const std::vector<uint8_t>& bytes) = 0;
    virtual void setStringProperty (const std::string& name, const std::string& text) = 0;
    virtual bool getJsonProperty (const std::string& name, nlohmann::json& value) = 0;
    virtual bool getDataProperty (const std::string& name, std::vector<uint8_t>& bytes) = 0;
    virtual bool getStringProperty (const std::string& name, std::string& text) = 0;
    virtual void removeJsonProperty (const std::string& name) = 0;
    virtual void removeDataProperty (const std::string& name) = 0;
    virtual void removeStringProperty (const std::string& name) = 0;

    /** Product-specific state carried by presets and snapshots; null in the base. */
    virtual nlohmann::json getCustomState() = 0;

    //==============================================================================
    /** @name Variations
        Offsets per parameter position, saved in the state under "variation_data". Indices out
        of range are ignored (queries answer false or 0.0). Changes that matter to the
        processing notify the change listener. */
    /** Gives every variation random offsets in [-1, 1): one per position, or, with mode
        0xFFFFFFFF, one value for all positions of a variation. */
    virtual void randomizeVariations (uint32_t mode) = 0;
    virtual void setVariationTolerance (double tolerance) = 0;
    virtual double getVariationTolerance() = 0;
    virtual void setVariationsEnabled (bool enabled) = 0;
    virtual bool areVariationsEnabled() = 0;
    virtual bool hasVariations() = 0;

    /** The offset count of the first variation; 0 without variations. */
    virtual int32_t getNumVariationValues() = 0;
    virtual std::vector<KXParameterVariation>& getVariations() = 0;
    virtual void setVariationEnabled (int32_t variation, bool enabled) = 0;
    virtual bool isVariationEnabled (int32_t variation) = 0;
    virtual void setVariationValue (int32_t variation, int32_t position, double value) = 0;
    virtual double getVariationValue (int32_t variation, int32_t position) = 0;

    //==============================================================================
    /** @name Instance group
        Group 0 is none. A change runs the will/did hooks of the implementation; nothing is
        notified. */
    virtual void setInstanceGroup (uint32_t group) = 0;
    virtual uint32_t getInstanceGroup() = 0;
    virtual void setInstanceGroupComment (const std::string& comment) = 0;
    virtual std::string getInstanceGroupComment() = 0;

    //==============================================================================
    /** @name Developer output */
    /** Logs every parameter's index, id, name and current value (level 1). */
    virtual void dumpParameters() = 0;

    /** Writes the current values as a C table into the per-user state folder
        ($XDG_STATE_HOME, else ~/.local/state, under "kx-parameter-dumps"), named after
        `name` reduced to a safe identifier. Answers whether the file was written. */
    virtual bool writeStateDumpFile (const std::string& name) = 0;

    /** Prints the current values as a C table named after `name` (kDefaultValues when null)
        to `file`, or to standard output when `file` is null. */
    virtual void printDefaultValuesSource (const char* name, std::FILE* file) = 0;

    //==============================================================================
    /** The lock that serialises this object. Recursive, so code already inside an operation
        (a listener, a hook) may call back in. */
    virtual std::recursive_mutex& getParameterLock() = 0;
};
} // namespace KX
