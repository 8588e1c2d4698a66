// The remaining services of the instance: undo, variations, properties, options and curves
// forward to the parameter values; the channel name and info strings are kept and announced;
// the MIDI map lives in parameter targets and in the property "parameterMap"; joining an
// instance group takes over the state of the group's other members.

#include "core/model/QRAPlugIn.h"

#include "core/control/events/KXGenericEventSource.h"
#include "core/control/targets/KXPluginParameterTarget.h"
#include "core/model/IKXPlugInUI.h"
#include "core/model/IQRAPlugInType.h"
#include "core/parameters/IKXParameterValues.h"
#include "core/parameters/KXParameterVariation.h"
#include "core/presets/KXGenericPreset.h"
#include "core/support/KXCodes.h"

#include <nlohmann/json.hpp>

//==============================================================================
// Instance group
uint32_t QRAPlugIn::getInstanceGroup()
{
    // An instance without parameter values reports group 0, the same number setInstanceGroup
    // treats as "no group".
    return mParameterValues != nullptr ? mParameterValues->getInstanceGroup() : 0;
}

// Stores the group, copies the state of the members already in it, then announces the change.
// Setting the current group again returns early, so a repeated call neither reloads state nor
// notifies.
void QRAPlugIn::setInstanceGroup (uint32_t group)
{
    if (mParameterValues == nullptr || getInstanceGroup() == group)
        return;

    mParameterValues->setInstanceGroup (group);

    // Group 0 has no members to follow, so moving to it keeps the present state and goes straight
    // to the notification.
    if (group != 0)
    {
        // The walk does not stop at the first match: each other instance of this type in the group
        // is captured and loaded in turn.
        mPlugInType->forEachPlugIn ([this, group] (IQRAPlugIn* member) {
            // This instance already carries the new group number, so it would match the test too
            // and must be excluded by pointer. The cast makes both sides pointers to the same
            // interface before they are compared.
            if (member == nullptr || member == static_cast<IQRAPlugIn*> (this) || member->getInstanceGroup() != group)
                return;

            KXGenericPreset preset;
            member->getCurrentPreset (preset, true);

            // The loaded state comes from the group, so it must not travel back to it; the guard
            // restores the flag even when the load throws.
            struct SyncingScope
            {
                // The earlier value is kept and put back instead of a plain 0, so an outer scope
                // that had already raised the flag does not lose it when this one ends.
                explicit SyncingScope (uint8_t& flag) : mFlag (flag), mPrevious (flag) { mFlag = 1; }
                ~SyncingScope() { mFlag = mPrevious; }
                uint8_t& mFlag;
                const uint8_t mPrevious;
            } syncing (mSyncingFromGroup);

            // The hook receives the captured preset by reference before it is loaded, so whatever
            // it changes there ends up in the loaded state. It already runs with the syncing flag
            // raised.
            willJoinInstanceGroup (preset);
            loadPreset (preset, 0, nullptr);
        });
    }

    // Sent after the loads, so listeners that query the instance see the new group together with
    // the state taken over from it.
    mPlugInType->plugInListChanged (6, this);
}

std::string QRAPlugIn::getInstanceGroupComment()
{
    return mParameterValues != nullptr ? mParameterValues->getInstanceGroupComment() : std::string();
}

// An unchanged comment is not announced again. Without parameter values there is nowhere to keep
// the text, so the call has no effect at all.
void QRAPlugIn::setInstanceGroupComment (const std::string& comment)
{
    if (mParameterValues == nullptr || comment == getInstanceGroupComment())
        return;

    mParameterValues->setInstanceGroupComment (comment);
    mPlugInType->plugInListChanged (5, this);
}

// Empty hook, called by setInstanceGroup once per matching member with the state about to be
// loaded.
void QRAPlugIn::willJoinInstanceGroup (KXGenericPreset&) {}

//==============================================================================
// Channel name and info strings
namespace
{
// Field and value types are deduced separately, so the one macro body below works for the string
// members as well as for the integer channel index.
template <typename Field, typename Value>
void storeInfo (Field& field, const Value& value)
{
    field = value;
}
} // namespace

// The value is stored before anyone is told, because infoChanged, the editor and the list
// listeners may read it back through the getters. There is no comparison with the old value, so
// setting the same text twice notifies twice. The editor is optional, whereas mPlugInType must be
// set.
#define KX_INFO_SETTER(Setter, Member, Type)                  \
    void QRAPlugIn::Setter (Type value)                       \
    {                                                         \
        storeInfo (Member, value);                            \
        infoChanged();                                        \
        if (mPlugInUI != nullptr)                             \
            mPlugInUI->plugInInfoChanged();                   \
        mPlugInType->plugInListChanged (2, this);             \
    }

// These setters all announce the same kind, 2, so a listener cannot tell from the kind which field
// has changed.
KX_INFO_SETTER (setChannelName, mChannelName, const std::string&)
KX_INFO_SETTER (setInfoString2, mInfoString2, const std::string&)
KX_INFO_SETTER (setInfoString3, mInfoString3, const std::string&)
KX_INFO_SETTER (setInfoString4, mInfoString4, const std::string&)
KX_INFO_SETTER (setInfoString5, mInfoString5, const std::string&)
KX_INFO_SETTER (setChannelIndex, mChannelIndex, int64_t)

#undef KX_INFO_SETTER

std::string QRAPlugIn::getChannelName() { return mChannelName; }
// The string getters return copies, so a text already fetched does not change when a setter runs
// later.
std::string QRAPlugIn::getInfoString2() { return mInfoString2; }
std::string QRAPlugIn::getInfoString3() { return mInfoString3; }
std::string QRAPlugIn::getInfoString4() { return mInfoString4; }
std::string QRAPlugIn::getInfoString5() { return mInfoString5; }
int64_t QRAPlugIn::getChannelIndex() { return mChannelIndex; }

// Joins three info strings for display. With "A", "B" and "C" the result is "A > B C"; with the
// middle one empty it is "A > C". The " > " is present even when the strings around it are empty.
std::string QRAPlugIn::getInfoPath()
{
    std::string path = mInfoString3 + " > " + mInfoString4;
    // The space goes in only between two non-empty strings, which avoids a trailing blank when the
    // last is empty and a double blank when the middle one is.
    if (! mInfoString4.empty() && ! mInfoString5.empty())
        path += ' ';
    return path + mInfoString5;
}

// Empty hook that the setters above call right after storing, before the editor and the list
// listeners hear of the change.
void QRAPlugIn::infoChanged() {}
void QRAPlugIn::plugInListChangedHook (int32_t, IQRAPlugIn*) {}
void QRAPlugIn::stateRestored() {}

//==============================================================================
// MIDI map
namespace
{
// The writer and the reader of the map share this key; maps saved under another name would no
// longer be found.
constexpr const char* kParameterMapProperty = "parameterMap";
constexpr const char* kMapListenerName = "QRAPlugIn::updateParameterControllerMapFromProperty::EventListener";
} // namespace

// Deleting needs the complete target type, which this file includes; a user of the owning pointer
// can do with a forward declaration.
void QRAPlugIn::ParameterTargetDeleter::operator() (KXPluginParameterTarget* target) const noexcept
{
    delete target;
}

// The signed cast lets an id that was not found show up as -1, which becomes a null target.
KXPluginParameterTarget* QRAPlugIn::getParameterTargetById (uint32_t id)
{
    const auto index = static_cast<int32_t> (findParameterIndex (id));
    return index == -1 ? nullptr : getParameterTarget (index);
}

// Creates the target on first request and returns the same one afterwards. The instance keeps
// ownership: the pointer is good until deleteParameterTargets runs or
// updateParameterControllerMapFromProperty installs a new set.
KXPluginParameterTarget* QRAPlugIn::getParameterTarget (int32_t index)
{
    const int32_t count = getNumParameters();
    if (index < 0 || index >= count)
        return nullptr;

    const std::lock_guard<std::mutex> lock (mParameterTargetsLock);
    // The list grows when the parameter count has risen. Growing moves the owning pointers but not
    // the targets, so pointers handed out earlier stay valid.
    if (mOwnedParameterTargets.size() < static_cast<size_t> (count))
        mOwnedParameterTargets.resize (static_cast<size_t> (count));
    auto& target = mOwnedParameterTargets[static_cast<size_t> (index)];
    if (target == nullptr)
        target.reset (new KXPluginParameterTarget (this, static_cast<uint32_t> (index)));
    return target.get();
}

// Writes the current mappings into the property, the counterpart of
// updateParameterControllerMapFromProperty. Targets without an event source are left out.
void QRAPlugIn::updateParameterMapProperty()
{
    if (mParameterValues == nullptr)
        return;

    nlohmann::json map;
    {
        // The lock covers just the walk over the targets. The property is written after it is
        // released, so the parameter values are not called with it held.
        const std::lock_guard<std::mutex> lock (mParameterTargetsLock);
        for (const auto& target : mOwnedParameterTargets)
        {
            // Slots stay null until getParameterTarget is asked for them.
            if (target == nullptr)
                continue;
            auto* source = target->getEventSource();
            if (source == nullptr)
                continue;
            nlohmann::json sourceJson;
            source->toJSON (sourceJson);
            // Keyed by parameter id and not by index, so a stored mapping still finds its
            // parameter if the order of parameters changes.
            map[fourCharCodeToString (target->getParameterId())] = std::move (sourceJson);
        }
    }

    // With nothing mapped the JSON value is still null, and the property is removed instead of
    // being stored empty.
    if (map.is_null() || map.empty())
        mParameterValues->removeJsonProperty (kParameterMapProperty);
    else
        mParameterValues->setJsonProperty (kParameterMapProperty, map);
}

// Builds a complete new set of targets aside and swaps it in at the end. A usable map therefore
// replaces the old mappings as a whole: a parameter it does not mention ends up unmapped.
void QRAPlugIn::updateParameterControllerMapFromProperty()
{
    // A missing property arrives as JSON null and so fails the object test below.
    const nlohmann::json map = getJsonProperty (kParameterMapProperty);

    // The map comes from outside (presets, host state): anything but a non-empty object keeps
    // the current mappings rather than wiping them for nothing usable.
    if (! map.is_object() || map.empty())
        return;

    const int32_t count = getNumParameters();
    // A negative count is raised to 0 first, since the cast to size_t would turn it into an
    // enormous size.
    OwnedParameterTargets targets (static_cast<size_t> (std::max<int32_t> (count, 0)));

    for (const auto& [key, sourceJson] : map.items())
    {
        // A key names a four-character id; a shorter or longer one names no parameter.
        if (key.size() != 4)
            continue;

        uint32_t id = 0;
        // The first character becomes the highest byte: "Gain" gives 0x47, 0x61, 0x69, 0x6E and so
        // 0x4761696E. The cast to uint8_t keeps a character above 0x7F from being sign-extended
        // over the bytes already collected.
        for (const char c : key)
            id = (id << 8) | static_cast<uint8_t> (c);

        // Ids unknown to this instance are skipped, so a map holding foreign parameters still
        // applies for those that match.
        const auto index = static_cast<int32_t> (findParameterIndex (id));
        if (index < 0 || index >= count)
            continue;

        auto& target = targets[static_cast<size_t> (index)];
        if (target == nullptr)
            target.reset (new KXPluginParameterTarget (this, static_cast<uint32_t> (index)));

        std::unique_ptr<KXGenericEventSource> source;
        try
        {
            // Just JSON errors are caught here. Another exception leaves the method before the
            // swap, and the current mappings stay as they were.
            source = createEventSourceFromJSON (sourceJson);
        }
        catch (const nlohmann::json::exception&)
        {
            // A malformed source leaves its parameter unmapped; the other entries still apply.
            source.reset();
        }

        if (source != nullptr)
        {
            source->setName (target->getValueText());
            // The listener comes from the very target that takes over the source, and it is
            // attached while the source is still held here.
            source->setEventListener (target->makeEventListener(), kMapListenerName);
        }
        // A null source is passed on as well; its target then counts as unmapped when the property
        // is next written.
        target->setEventSource (std::move (source));
    }

    {
        // The finished set goes in with one swap, so getParameterTarget sees either the old
        // targets or the new ones, but not a half-filled list.
        const std::lock_guard<std::mutex> lock (mParameterTargetsLock);
        mOwnedParameterTargets.swap (targets);
    }
    // The replaced targets go here, with no lock held.
}

// The targets are moved into a local list and destroyed after the lock is released, so their
// destructors do not run under it. A later getParameterTarget call creates fresh ones.
void QRAPlugIn::deleteParameterTargets()
{
    OwnedParameterTargets targets;
    {
        const std::lock_guard<std::mutex> lock (mParameterTargetsLock);
        mOwnedParameterTargets.swap (targets);
    }
}

//==============================================================================
// Undo
bool QRAPlugIn::canUndo() { return mParameterValues != nullptr && mParameterValues->canUndo(); }
bool QRAPlugIn::canRedo() { return mParameterValues != nullptr && mParameterValues->canRedo(); }
// Without parameter values there is no history, so the counts are 0 and the queries above answer
// false.
int32_t QRAPlugIn::getUndoCount() { return mParameterValues != nullptr ? mParameterValues->getUndoCount() : 0; }
int32_t QRAPlugIn::getRedoCount() { return mParameterValues != nullptr ? mParameterValues->getRedoCount() : 0; }

// For operations without arguments or result, which simply do nothing when there are no parameter
// values.
#define KX_VALUES_FORWARD(Operation)          \
    void QRAPlugIn::Operation()               \
    {                                         \
        if (mParameterValues != nullptr)      \
            mParameterValues->Operation();    \
    }

KX_VALUES_FORWARD (beginUndoGroup)
KX_VALUES_FORWARD (endUndoGroup)
KX_VALUES_FORWARD (clearUndoStack)
KX_VALUES_FORWARD (clearRedoStack)
KX_VALUES_FORWARD (clearUndoHistory)
KX_VALUES_FORWARD (undo)
KX_VALUES_FORWARD (redo)
KX_VALUES_FORWARD (dumpParameters)

#undef KX_VALUES_FORWARD

std::string QRAPlugIn::getUndoMenuText()
{
    // A true result also proves that mParameterValues is set, which the call below relies on. An
    // undo name of "Cutoff" gives "Undo Cutoff".
    if (! canUndo())
        return "Nothing to Undo";
    std::string name;
    mParameterValues->getUndoName (name);
    return "Undo " + name;
}

std::string QRAPlugIn::getRedoMenuText()
{
    // As for undo, this test is what allows the unguarded use of mParameterValues below.
    if (! canRedo())
        return "Nothing to Redo";
    std::string name;
    mParameterValues->getRedoName (name);
    return "Redo " + name;
}

// With an editor, the editor applies the restored state as a user gesture so that the host hears
// it. Without one nobody would, and an undo would report success while changing nothing, so
// the instance applies the state itself the way the editor does: the gesture records the
// command that a later redo needs, and the host hears the value through its controller.
void QRAPlugIn::restoreParameterValue (int32_t index, double value)
{
    if (mPlugInUI != nullptr)
    {
        mPlugInUI->restoreParameterValue (index, value);
        return;
    }
    // The value has to be set between the two gesture calls; outside them the change would not
    // belong to the gesture.
    beginParameterGesture (index);
    setParameterValue (index, value, true);
    endParameterGesture (index);
}

// Loads a preset back and then marks it as the current one, through the editor if there is one.
// The flag and the change list are not used.
void QRAPlugIn::restorePreset (KXGenericPreset& preset, uint8_t, QRAParameterChangeList*)
{
    // Taken before the load, because the preset is handed on by non-const reference.
    const auto location = KXPresetLocation::fromUniqueId (preset.getUniqueId());
    if (mPlugInUI != nullptr)
    {
        mPlugInUI->loadPreset (preset, 1);
        mPlugInUI->setCurrentPresetLocation (location);
        return;
    }
    loadPreset (preset, 1, nullptr);
    setCurrentPresetRef (location);
}

void QRAPlugIn::restoreSnapshotBlend (float amount)
{
    setSnapshotBlend (amount, amount);
}

//==============================================================================
// Developer dumps
void QRAPlugIn::writeStateDumpFile (const char* name)
{
    // A null name is passed on as an empty string.
    if (mParameterValues != nullptr)
        mParameterValues->writeStateDumpFile (name != nullptr ? name : "");
}

void QRAPlugIn::printDefaultValuesSource()
{
    if (mParameterValues != nullptr)
        mParameterValues->printDefaultValuesSource (nullptr, nullptr);
}

//==============================================================================
// Variations and properties
void QRAPlugIn::randomizeVariations (uint32_t mode)
{
    if (mParameterValues != nullptr)
        mParameterValues->randomizeVariations (mode);
}

void QRAPlugIn::setVariationTolerance (double tolerance)
{
    if (mParameterValues != nullptr)
        mParameterValues->setVariationTolerance (tolerance);
}

double QRAPlugIn::getVariationTolerance() { return mParameterValues != nullptr ? mParameterValues->getVariationTolerance() : 0.0; }

void QRAPlugIn::setVariationsEnabled (bool enabled)
{
    if (mParameterValues != nullptr)
        mParameterValues->setVariationsEnabled (enabled);
}

bool QRAPlugIn::areVariationsEnabled() { return mParameterValues != nullptr && mParameterValues->areVariationsEnabled(); }
bool QRAPlugIn::hasVariations() { return mParameterValues != nullptr && mParameterValues->hasVariations(); }
int32_t QRAPlugIn::getNumVariationValues() { return mParameterValues != nullptr ? mParameterValues->getNumVariationValues() : 0; }

// Returns a reference, so the fallback must outlive the call; the shared static empty list does,
// where a temporary would dangle.
const std::vector<KXParameterVariation>& QRAPlugIn::getVariations()
{
    static const std::vector<KXParameterVariation> kNone;
    return mParameterValues != nullptr ? mParameterValues->getVariations() : kNone;
}

void QRAPlugIn::setVariationEnabled (int32_t variation, bool enabled)
{
    if (mParameterValues != nullptr)
        mParameterValues->setVariationEnabled (variation, enabled);
}

bool QRAPlugIn::isVariationEnabled (int32_t variation)
{
    return mParameterValues != nullptr && mParameterValues->isVariationEnabled (variation);
}

// The variation and parameter index are passed on unchecked, here and in the getter; range
// handling is left to the parameter values.
void QRAPlugIn::setVariationValue (int32_t variation, int32_t index, double value)
{
    if (mParameterValues != nullptr)
        mParameterValues->setVariationValue (variation, index, value);
}

double QRAPlugIn::getVariationValue (int32_t variation, int32_t index)
{
    return mParameterValues != nullptr ? mParameterValues->getVariationValue (variation, index) : 0.0;
}

// Without parameter values the property is dropped silently, and reading it back yields JSON null.
void QRAPlugIn::setJsonProperty (const std::string& name, const nlohmann::json& value)
{
    if (mParameterValues != nullptr)
        mParameterValues->setJsonProperty (name, value);
}

// JSON null stands for "no parameter values" and "no such property" alike, so a caller cannot tell
// these apart from a stored null.
nlohmann::json QRAPlugIn::getJsonProperty (const std::string& name)
{
    nlohmann::json value;
    if (mParameterValues == nullptr || ! mParameterValues->getJsonProperty (name, value))
        return nullptr;
    return value;
}

//==============================================================================
// Options, meters and curves
bool QRAPlugIn::isFirstOption() { return mParameterValues != nullptr && mParameterValues->isFirstOption(); }
bool QRAPlugIn::isSecondOption() { return mParameterValues != nullptr && mParameterValues->isSecondOption(); }
bool QRAPlugIn::isThirdOption() { return mParameterValues != nullptr && mParameterValues->isThirdOption(); }
float QRAPlugIn::getMeterValue (int32_t) { return mParameterValues != nullptr ? mParameterValues->getMeterValue() : 1.0f; }

// Without parameter values this returns false and leaves the outputs untouched, so the result must
// be checked before they are used. The other curve and range queries below behave alike.
bool QRAPlugIn::getEqCurveData (int32_t count, const float* inputs, float* outputs)
{
    return mParameterValues != nullptr && mParameterValues->getEqCurveData (count, inputs, outputs);
}

bool QRAPlugIn::getEqCurveDisplayRange (float& xMin, float& xMax, float& yMin, float& yMax)
{
    return mParameterValues != nullptr && mParameterValues->getEqCurveDisplayRange (xMin, xMax, yMin, yMax);
}

bool QRAPlugIn::computeTransferCurve (int32_t kind, int32_t count, const float* inputs, float* outputs)
{
    return mParameterValues != nullptr && mParameterValues->getCurveData (kind, count, inputs, outputs);
}

// Takes the same kind number as computeTransferCurve and gives the display range for that curve.
bool QRAPlugIn::getTransferCurveRange (int32_t kind, float& xMin, float& xMax, float& yMin, float& yMax)
{
    return mParameterValues != nullptr && mParameterValues->getCurveDataDisplayRange (kind, xMin, xMax, yMin, yMax);
}
