#pragma once

#include "core/model/KXRect.h"
#include "core/presets/library/KXPresetLocation.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class IKXParameterController;
class IKXPlugInUIHost;
class IQRAPlugIn;
class IQRAPlugInType;
class KXGenericPreset;
class QRAPlugInSnapshot;

/** Extra entries a plug-in UI can offer its host: a callback and records of two texts and one
    64-bit value. Empty in every UI of this system. */
struct KXPlugInUIExtensionRecord
{
    struct Entry
    {
        std::string first;
        std::string second;
        uint64_t value = 0;
    };

    std::function<void()> callback;
    std::vector<Entry> entries;
};

/**
    The editor object (plug-in UI) of one plug-in instance.

    Editors are made by the plug-in type (IQRAPlugInType::createPlugInUI) or, as the generic
    parameter editor, by the environment (IQRAPlugInEnvironment::createGenericPlugInUI). The
    editor shell owns each one and deletes it through this interface. An implementation's
    destructor first calls IQRAPlugIn::plugInUIClosed (this) on the instance that made it, so
    that the instance forgets its pointer before the editor dies.

    "Plug-in" below is the UI's current instance (getPlugIn); an operation that forwards to it
    does nothing, and answers 0, false, null or an empty record, when there is none. Parameter
    ids are four-character codes, indices positions in the instance's parameter table.

    Called on the message thread.
*/
class IKXPlugInUI
{
public:
    virtual ~IKXPlugInUI() = default;

    /** Gives the UI back: a shown UI leaves its host, which deletes it later; one that no host
        shows deletes itself. */
    virtual void release() = 0;

    /** The host's available size changed. */
    virtual void availableSizeChanged() = 0;

    /** The instance's channel name, channel index or one of its info strings changed. */
    virtual void plugInInfoChanged() = 0;

    /** A change of the instance list or of one instance (kinds: 0 added, 1 removed, 2 info,
        3 parameters, 4 major or bypass change, 5 instance-group comment, 6 instance group). */
    virtual void plugInListChanged (int32_t kind, IQRAPlugIn* plugIn) = 0;

    /** A widget edit is under way (the use counter is above 0). */
    virtual bool isInUse() = 0;

    virtual void* getStoredUIValues() = 0;
    virtual void applyStoredUIValue (const void* entry, bool flag) = 0;
    virtual void resetPreferences() = 0;

    /** The controller every widget of the UI reports through (not owned; null allowed). */
    virtual void setParameterController (IKXParameterController* controller) = 0;

    virtual void setOptionFlag (bool flag) = 0;
    virtual IQRAPlugInType* getPlugInType() = 0;
    virtual bool hasHelp() = 0;
    virtual bool hasDisplayModes() = 0;
    virtual KXPlugInUIExtensionRecord* getExtensionRecord() = 0;
    virtual bool hasMagnificationChoices() = 0;
    virtual bool hasAdvancedUI() = 0;
    virtual void showAdvancedUI() = 0;
    virtual std::string getDisplayModeTooltip() = 0;
    virtual bool isHelpEnabled() = 0;
    virtual void setHelpEnabled (bool enabled) = 0;
    virtual int getNumDisplayModes() = 0;
    virtual int getDisplayMode() = 0;
    virtual void setDisplayMode (int mode) = 0;
    virtual std::vector<int> getMagnificationChoices() = 0;

    /** Magnification in percent. */
    virtual int getMagnification() = 0;
    virtual void setMagnification (int percent) = 0;

    virtual int getMaxOversamplingExponent() = 0;
    virtual int getOversamplingExponent() = 0;

    /** Shows another instance; false when it is the current one. */
    virtual bool setPlugIn (IQRAPlugIn* plugIn) = 0;
    virtual IQRAPlugIn* getPlugIn() = 0;

    /** The instance the UI was made for. */
    virtual IQRAPlugIn* getOwnerPlugIn() = 0;

    virtual bool buildUI() = 0;
    virtual bool isBuilt() = 0;
    virtual void setSampleRate (const double& sampleRate) = 0;
    virtual KXRect getUIBounds() = 0;
    virtual KXRect getDesignBounds() = 0;

    /** The view's periodic tick (30 Hz). */
    virtual void idle() = 0;

    /** A parameter value reached the UI (message thread). */
    virtual void parameterChanged (int index, double value) = 0;
    virtual void parametersChanged (int count, const int* indices, const double* values) = 0;
    virtual void refreshAllParameters() = 0;

    /** Snapshot records returned are owned by the caller. */
    virtual QRAPlugInSnapshot* createDefaultSnapshot() = 0;
    virtual QRAPlugInSnapshot* createSnapshot() = 0;
    virtual void applySnapshot (QRAPlugInSnapshot* snapshot, bool flag) = 0;
    virtual void setCurrentPresetReference (uint64_t reference) = 0;
    virtual bool snapshotsEqual (QRAPlugInSnapshot* a, QRAPlugInSnapshot* b) = 0;
    virtual bool matchesCurrentState (QRAPlugInSnapshot* snapshot) = 0;
    virtual bool usesGenericPresets() = 0;

    /** Loads a preset into the instance (flag non-zero when an undo or redo puts a whole preset
        back); the UI's host then hears that every parameter changed (index -1). */
    virtual void loadPreset (const KXGenericPreset& preset, uint8_t flag) = 0;
    virtual void applyPresetRecord (const KXGenericPreset& preset, int flags) = 0;
    virtual void getCurrentPreset (KXGenericPreset& preset) = 0;
    virtual void getDefaultPreset (KXGenericPreset& preset) = 0;
    virtual bool currentStateMatchesPreset (const KXGenericPreset& preset) = 0;
    virtual bool isPresetCompatible (const KXGenericPreset& preset) = 0;

    /** Asks the host for a content size; false without a host. */
    virtual bool requestBounds (const KXRect& bounds) = 0;

    virtual void accumulateParameterUpdates() = 0;
    virtual void flushParameterUpdates() = 0;

    /** The display text of every whole value from the parameter's minimum to its maximum. */
    virtual std::vector<std::string> getParameterValueTexts (int index) = 0;

    /** Id of an index and index of an id; 0xFFFFFFFF without an instance. */
    virtual uint32_t getParameterID (int index) = 0;
    virtual int getParameterIndex (uint32_t id) = 0;

    /** A value set as one user gesture: begin, set from the UI, end. */
    virtual void performParameterChange (int index, double value) = 0;

    /** An undo or redo puts a parameter value back; applied as performParameterChange. */
    virtual void restoreParameterValue (int32_t index, double value) = 0;

    virtual void setSnapshotBlend (double position) = 0;
    virtual void setUIHost (IKXPlugInUIHost* host) = 0;
    virtual void beginParameterGesture (int index) = 0;
    virtual void endParameterGesture (int index) = 0;
    virtual void setParameterFromUI (int index, double value) = 0;
    virtual void setParameterFromUIById (uint32_t id, double value) = 0;
    virtual void setParameterValues (int count, const int* indices, const double* values) = 0;

    /** Brackets one widget value change; beginUse answers whether to go on (and may adjust
        the value), endUse is called only when it did. */
    virtual bool beginUse (uint32_t id, double* value) = 0;
    virtual void endUse (uint32_t id, double value) = 0;

    virtual void setBypassed (bool bypassed) = 0;
    virtual bool isBypassed() = 0;

    /** Passes the record to the instance's setCurrentPresetRef; nothing without an instance. */
    virtual void setCurrentPresetLocation (const KXPresetLocation& location) = 0;
    virtual KXPresetLocation getCurrentPresetLocation() = 0;

    /** Prints the layout table to standard output. */
    virtual void dumpLayout() = 0;

    virtual bool canRestoreSnapshot (QRAPlugInSnapshot* snapshot) = 0;
    virtual bool hasSideChainInput() = 0;
    virtual void willAttachToHost (IKXPlugInUIHost* host) = 0;
    virtual void willDetachFromHost (IKXPlugInUIHost* oldHost) = 0;
    virtual void didAttachToHost (IKXPlugInUIHost* host) = 0;
    virtual void didDetachFromHost() = 0;
    virtual int setParameterHighlight (uint32_t id, bool on, int colourCode) = 0;

    /** The instance goes away: the UI forgets it and its environment. */
    virtual int detachFromPlugIn() = 0;
};
