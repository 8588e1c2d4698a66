/*
 * Turns parsed MIDI messages into listener events and lets the message thread edit which messages
 * count. A handler stores the message with record as the last event, then sends an event whose
 * kind follows the assigned mode, except for pitch bend and SysEx, where it is fixed. sendEvent in
 * the base calls matchesAssignment, which compares that stored event with the assignment.
 * mStateMutex guards both and is not recursive, so handlers call sendEvent without holding it.
 * Construction reads the JSON completely before the parser is registered with the device manager,
 * and the destructor unregisters it before any member is destroyed.
 */
#include "core/control/events/KXMidiEventSource.h"

#include "core/control/midi/KXMidiDeviceManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
const char* const kAnyPort = "Any";
// Indexed by MessageType, so the order must follow that enum; getTypeName and the Type options
// rely on seven entries.
const char* const kTypeNames[] { "Note", "After Touch", "CC", "Program Change", "Channel Pressure", "Pitch Wheel", "SysEx" };
const char* const kModeNames[] { "Set", "Momentary", "Toggle", "Mackie VPOT", "Trigger" };

using json = nlohmann::json;

/** The member key of obj; null when obj is no object or lacks it, so that reading it as a
    required value raises the library's type error. */
const json& member (const json& obj, const char* key)
{
    static const json null;
    if (obj.is_object())
        if (auto it = obj.find (key); it != obj.end())
            return *it;
    return null;
}

[[noreturn]] void throwOutOfRange (const char* name, const json& value)
{
    throw json::out_of_range::create (406, std::string (name) + " out of range: " + value.dump(), nullptr);
}

/** A JSON number (or boolean) as an integer in lo..hi; a fractional number is truncated. */
int64_t readInteger (const json& value, const char* name, int64_t lo, int64_t hi)
{
    int64_t result = 0;
    if (value.is_boolean())
        result = value.get<bool>() ? 1 : 0;
    else if (value.is_number_unsigned())
    {
        // The unsigned case comes before the integer one because is_number_integer is true for
        // unsigned numbers too; comparing before the cast keeps a value above the int64_t maximum
        // from wrapping negative.
        const auto u = value.get<uint64_t>();
        if (u > (uint64_t) hi)
            throwOutOfRange (name, value);
        result = (int64_t) u;
    }
    else if (value.is_number_integer())
        result = value.get<int64_t>();
    else if (value.is_number_float())
    {
        // Converting a double outside the integer's range is undefined; check it first.
        const double d = std::trunc (value.get<double>());
        // Truncation has already happened, so for Channel 15.9 becomes 15 and passes, -0.5 becomes
        // 0, and 16.0 is refused.
        if (! std::isfinite (d) || d < (double) lo || d > (double) hi)
            throwOutOfRange (name, value);
        result = (int64_t) d;
    }
    else
        (void) value.get<int>(); // throws the library's "type must be number, but is ..." error

    if (result < lo || result > hi)
        throwOutOfRange (name, value);
    return result;
}

// What parseSource has read, kept apart from the source until all of it is valid. The has flags
// tell a missing part from one given with default values, so the constructor can leave its own
// defaults alone.
struct ParsedSource
{
    bool hasTransformer = false;
    KXEventTransformer transformer;
    bool hasEnabled = false;
    bool enabled = true;
    bool hasAssignment = false;
    KXMidiEventSource::Event assignment;
};

// Reads the transformer, the enabled flag and the assignment. A null or empty value gives no
// assignment, but a non-empty object must hold fields with Port, Channel, Type and Index:
// {"enabled": true} alone throws, because member finds no fields and the read of Port meets null.
ParsedSource parseSource (const json& source)
{
    ParsedSource parsed;
    parsed.assignment.port = kAnyPort;

    if (source.is_object() && source.contains ("transformer"))
    {
        const auto& t = source["transformer"];
        parsed.hasTransformer = true;
        parsed.transformer.setMinimum (member (t, "min").get<double>());
        parsed.transformer.setMaximum (member (t, "max").get<double>());
        parsed.transformer.setScaler (member (t, "scaler").get<double>());
        parsed.transformer.setStep (member (t, "step").get<double>());
        parsed.transformer.setMode ((uint32_t) readInteger (member (t, "mode"), "mode", 0, std::numeric_limits<uint32_t>::max()));
    }
    if (source.is_object() && source.contains ("enabled"))
    {
        parsed.hasEnabled = true;
        parsed.enabled = source["enabled"].get<bool>();
    }

    if (source.is_object() && ! source.empty())
    {
        const auto& fields = member (source, "fields");
        auto& a = parsed.assignment;
        parsed.hasAssignment = true;
        a.port = member (fields, "Port").get<std::string>();
        // An empty port name is stored as Any, so isAssigned, which compares with that name alone,
        // does not take it for a chosen port.
        if (a.port.empty())
            a.port = kAnyPort;
        // Stored channels are 0 to 15 with -1 for any; the field editor and describe use numbers
        // one higher, so stored 9 is shown as 10.
        a.channel = (int32_t) readInteger (member (fields, "Channel"), "Channel", -1, 15);
        a.type = (int32_t) readInteger (member (fields, "Type"), "Type", -1, 6);
        a.index = (int32_t) readInteger (member (fields, "Index"), "Index", -1, 127);
        if (fields.contains ("SysEx"))
        {
            const auto& bytes = fields["SysEx"];
            if (! bytes.is_array())
                (void) bytes.get<std::vector<int>>(); // throws "type must be array, but is ..."
            for (const auto& byte : bytes)
                a.sysEx.push_back ((uint8_t) readInteger (byte, "SysEx", 0, 255));
        }
        if (fields.contains ("Mode"))
            a.mode = (uint32_t) readInteger (fields["Mode"], "Mode", 0, 4);
    }
    return parsed;
}
} // namespace

//==============================================================================
KXMidiEventSource::KXMidiEventSource (const nlohmann::json& source) : mParser (this)
{
    mParser.setPassRawControllers (true);
    mAssignment.port = kAnyPort;

    // Everything is read before the parser registers: a throw must leave nothing that MIDI
    // threads could still reach.
    auto parsed = parseSource (source);
    if (parsed.hasTransformer)
        mTransformer = parsed.transformer;
    if (parsed.hasEnabled)
        setEnabled (parsed.enabled);
    if (parsed.hasAssignment)
        mAssignment = std::move (parsed.assignment);

    auto& manager = KXMidiDeviceManager::getInstance();
    manager.refreshDevices();
    manager.addReceiver (&mParser);
}

KXMidiEventSource::~KXMidiEventSource()
{
    KXMidiDeviceManager::getInstance().removeReceiver (&mParser);
}

bool KXMidiEventSource::reconnect()
{
    auto& manager = KXMidiDeviceManager::getInstance();
    manager.refreshDevices();
    return manager.addReceiver (&mParser);
}

const char* KXMidiEventSource::getTypeName (int32_t type)
{
    return type >= 0 && type <= 6 ? kTypeNames[type] : "Any Event";
}

const char* KXMidiEventSource::getModeName (uint32_t mode)
{
    return mode <= 4 ? kModeNames[mode] : "";
}

KXMidiEventSource::Event KXMidiEventSource::getLastEvent() const
{
    std::lock_guard lock (mStateMutex);
    return mLastEvent;
}

KXMidiEventSource::Event KXMidiEventSource::getAssignment() const
{
    std::lock_guard lock (mStateMutex);
    return mAssignment;
}

//==============================================================================
std::vector<KXEventSourceFieldOption> KXMidiEventSource::getFieldOptions (const std::string& field)
{
    if (field == "Port")
    {
        // Menu values are codes that setFieldValue decodes: 0 is any, -2 the port saved by the
        // last describeAssignment, numbers from 2 the input devices, while -1 and 1 mark
        // separators. Until describeAssignment has run, the -2 entry has an empty label.
        std::vector<KXEventSourceFieldOption> options { { 0, "Any" }, { -1, "-" } };
        {
            std::lock_guard lock (mStateMutex);
            options.push_back ({ -2, mLastDescribedPort });
        }
        options.push_back ({ 1, "-" });
        int32_t value = 2;
        for (auto& name : KXMidiDeviceManager::getInstance().getInputDeviceNames())
            options.push_back ({ value++, std::move (name) });
        return options;
    }

    // These lists never change, so each is built once on first use and returned as a copy. Channel
    // offers 0 for any, whereas Type and Index use -1, the value their separator also carries.
    static const auto channels = [] {
        std::vector<KXEventSourceFieldOption> o { { 0, "Any" }, { -1, "-" } };
        for (int32_t i = 1; i <= 16; ++i)
            o.push_back ({ i, "Channel " + std::to_string (i) });
        return o;
    }();
    static const auto types = [] {
        std::vector<KXEventSourceFieldOption> o { { -1, "Any" }, { -1, "-" } };
        for (int32_t i = 0; i <= 6; ++i)
            o.push_back ({ i, kTypeNames[i] });
        return o;
    }();
    static const auto indices = [] {
        std::vector<KXEventSourceFieldOption> o { { -1, "Any" }, { -1, "-" } };
        for (int32_t i = 0; i <= 127; ++i)
            o.push_back ({ i, std::to_string (i) });
        return o;
    }();
    static const auto modes = [] {
        std::vector<KXEventSourceFieldOption> o;
        for (int32_t i = 0; i <= 4; ++i)
            o.push_back ({ i, kModeNames[i] });
        return o;
    }();

    if (field == "Channel")
        return channels;
    if (field == "Type")
        return types;
    if (field == "Index")
        return indices;
    if (field == "Mode")
        return modes;
    return {};
}

void KXMidiEventSource::setFieldValue (const std::string& field, int32_t value)
{
    if (field == "Port")
    {
        std::string port;
        if (value == -2)
        {
            // This lock must end with its block, because the one further down takes the same mutex
            // again.
            std::lock_guard lock (mStateMutex);
            port = mLastDescribedPort;
        }
        else if (value == 0 || value == -1)
            port = kAnyPort;
        else
        {
            // The menu value is used directly as an index into this list, the same list in which
            // describe looks up a port; a value past its end changes nothing.
            const auto names = KXMidiDeviceManager::getInstance().getPortMenuNames();
            if (value < 0 || value >= (int32_t) names.size())
                return;
            port = names[(size_t) value];
        }
        std::lock_guard lock (mStateMutex);
        mAssignment.port = port;
        return;
    }

    std::lock_guard lock (mStateMutex);
    // Values a field editor cannot offer are ignored rather than stored.
    if (field == "Channel" && value >= 0 && value <= 16)
        mAssignment.channel = value - 1;
    else if (field == "Type" && value >= -1 && value <= 6)
        mAssignment.type = value;
    else if (field == "Index" && value >= -1 && value <= 127)
        mAssignment.index = value;
    else if (field == "Mode" && value >= 0 && value <= 4)
        mAssignment.mode = (uint32_t) value;
}

// The mode and the last event are kept; besides the assignment's other fields only the received
// flag is reset, outside the lock since it is atomic.
void KXMidiEventSource::clearAssignment()
{
    {
        std::lock_guard lock (mStateMutex);
        mAssignment.port = kAnyPort;
        mAssignment.channel = -1;
        mAssignment.type = -1;
        mAssignment.index = -1;
        mAssignment.sysEx.clear();
    }
    setHasReceivedEvent (false);
}

void KXMidiEventSource::adoptLastEvent()
{
    std::lock_guard lock (mStateMutex);
    const auto& last = mLastEvent;
    // With a stepped transformer (mode 2), a note, program change or SysEx message switches the
    // assignment to toggle; in other cases the mode stays as it was.
    if (mTransformer.getMode() == 2 && (last.type == kNote || last.type == kProgramChange || last.type == kSysEx))
        mAssignment.mode = kModeToggle;
    mAssignment.type = last.type;
    mAssignment.port = last.port;
    mAssignment.index = last.index;
    mAssignment.channel = last.channel;
    // Other message types leave earlier SysEx bytes in place; matchesAssignment reads them only
    // when the last event is SysEx.
    if (last.type == kSysEx)
        mAssignment.sysEx = last.sysEx;
}

bool KXMidiEventSource::isAssigned()
{
    std::lock_guard lock (mStateMutex);
    return ! (mAssignment.type == -1 && mAssignment.channel == -1 && mAssignment.index == -1 && mAssignment.port == kAnyPort);
}

bool KXMidiEventSource::matchesAssignment()
{
    std::lock_guard lock (mStateMutex);
    const auto& last = mLastEvent;
    const auto& a = mAssignment;
    // SysEx is compared by type and bytes alone; port, channel and index play no part.
    if (last.type == kSysEx)
    {
        if (a.type != kSysEx && a.type != -1)
            return false;
        if (a.sysEx.empty())
            return true;
        // Heard messages are kept without their 0xF0 ... 0xF7 frame; an assignment written with
        // the frame (as the message appears on the wire) names the same message.
        auto begin = a.sysEx.begin();
        auto end = a.sysEx.end();
        // For example, F0 7E 01 F7 is compared as 7E 01. The begin != end test covers an
        // assignment of F0 alone, which leaves no last byte to look at.
        if (*begin == 0xF0)
            ++begin;
        if (begin != end && *(end - 1) == 0xF7)
            --end;
        return std::equal (begin, end, last.sysEx.begin(), last.sysEx.end());
    }
    // Port, channel, type and index must all agree, with Any or -1 as wildcard: port Any, channel
    // -1, type 2 and index 7 accept controller 7 on every channel and port.
    const bool port = a.port.empty() || a.port == kAnyPort || a.port == last.port;
    const auto same = [] (int32_t assigned, int32_t heard) { return assigned == -1 || assigned == heard; };
    return port && same (a.channel, last.channel) && same (a.type, last.type) && same (a.index, last.index);
}

//==============================================================================
KXEventSourceDescription KXMidiEventSource::describe (const Event& event, uint32_t mode)
{
    const auto names = KXMidiDeviceManager::getInstance().getPortMenuNames();
    // A port the menu does not list keeps -2, the value getFieldOptions gives to the last
    // described port, so its name can still be shown and chosen.
    int32_t portValue = -2;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == event.port)
        {
            portValue = (int32_t) i;
            break;
        }

    KXEventSourceDescription d;
    d.title = "MIDI";
    d.fields.push_back ({ "Port", portValue, event.port, 2 });
    d.fields.push_back ({ "Channel", event.channel + 1,
                          event.channel == -1 ? std::string ("Any Chan") : "Chan #" + std::to_string (event.channel + 1), 1 });
    d.fields.push_back ({ "Type", event.type, getTypeName (event.type), 2 });
    if (event.type != kChannelPressure && event.type != kPitchWheel && event.type != kSysEx)
        d.fields.push_back ({ "Index", event.index, event.index == -1 ? std::string ("Any #") : "#" + std::to_string (event.index), 1 });
    d.fields.push_back ({ "Mode", (int32_t) mode, getModeName (mode), 2 });
    return d;
}

KXEventSourceDescription KXMidiEventSource::describeLastEvent()
{
    const auto last = getLastEvent();
    return describe (last, getAssignedMode());
}

KXEventSourceDescription KXMidiEventSource::describeAssignment()
{
    Event assignment;
    {
        std::lock_guard lock (mStateMutex);
        assignment = mAssignment;
        // Saved for option -2 of the Port field, which getFieldOptions labels with it and
        // setFieldValue turns back into a port name.
        mLastDescribedPort = mAssignment.port;
    }
    return describe (assignment, assignment.mode);
}

void KXMidiEventSource::toJSON (nlohmann::json& out)
{
    KXGenericEventSourceBase::toJSON (out);
    const auto a = getAssignment();
    out["source_type"] = "MIDI";
    out["fields"] = {
        { "Channel", a.channel },
        { "Index", a.index },
        { "Mode", a.mode },
        { "Port", a.port },
        { "SysEx", nlohmann::json::array() },
        { "Type", a.type },
    };
    for (auto byte : a.sysEx)
        out["fields"]["SysEx"].push_back ((int) byte);
}

//==============================================================================
void KXMidiEventSource::record (int32_t channel, int32_t type, int32_t index, double value, std::vector<uint8_t> sysEx)
{
    auto port = mParser.getPortName();
    // One lock covers all the members, so a reader never sees the port of one message with the
    // number of another. The default empty sysEx clears the bytes of an earlier message.
    std::lock_guard lock (mStateMutex);
    mLastEvent.port = std::move (port);
    mLastEvent.channel = channel;
    mLastEvent.type = type;
    mLastEvent.index = index;
    mLastEvent.value = value;
    mLastEvent.sysEx = std::move (sysEx);
}

uint32_t KXMidiEventSource::getAssignedMode() const
{
    std::lock_guard lock (mStateMutex);
    return mAssignment.mode;
}

// Sends a 0..1 level in the form the assigned mode asks for. Mackie VPOT and trigger modes send
// nothing here; handleController and handleNoteOn deal with them before calling.
void KXMidiEventSource::sendLevelEvent (double value, bool toggleOnNoteMode)
{
    switch (getAssignedMode())
    {
        case kModeSet: sendEvent (kEventSet, value); break;
        case kModeMomentary: sendEvent (kEventToggle, value > 0.0 ? 1.0 : 0.0); break;
        case kModeToggle:
            if (toggleOnNoteMode)
                sendEvent (kEventToggle, value);
            break;
        default: break;
    }
}

void KXMidiEventSource::handleNoteOn (int32_t channel, double note, double velocity)
{
    const double value = velocity / 127.0;
    record (channel, kNote, (int32_t) note, value);
    if (getAssignedMode() == kModeTrigger)
        sendEvent (kEventTrigger, value);
    else
        sendLevelEvent (value, true);
}

void KXMidiEventSource::handleNoteOff (int32_t channel, double note, double)
{
    record (channel, kNote, (int32_t) note, 0.0);
    // Toggle and trigger modes ignore the release; otherwise letting go of a key would act a
    // second time.
    const auto mode = getAssignedMode();
    if (mode == kModeSet)
        sendEvent (kEventSet, 0.0);
    else if (mode == kModeMomentary)
        sendEvent (kEventToggle, 0.0);
}

void KXMidiEventSource::handlePolyPressure (int32_t channel, double note, double pressure)
{
    const double value = pressure / 127.0;
    record (channel, kAfterTouch, (int32_t) note, value);
    sendLevelEvent (value, true);
}

void KXMidiEventSource::handleController (int32_t channel, int32_t controller, double value)
{
    const double level = value / 127.0;
    record (channel, kControlChange, controller, level);
    if (getAssignedMode() != kModeMackieVPot)
    {
        sendLevelEvent (level, true);
        return;
    }

    // Relative encoder: bit 6 is the direction, the low four bits the number of ticks.
    const int32_t r = (int32_t) value;
    // One tick gives 0.1 / 15, about 0.0067, and fifteen give 0.1. Value 0x43 has bit 6 set and 3
    // in the low bits, so it steps down by 0.02.
    const float amount = (float) (r & 15) * 0.1f / 15.0f;
    sendEvent ((r & 0x40) != 0 ? kEventStepDown : kEventStepUp, (double) amount);
}

void KXMidiEventSource::handleProgramChange (int32_t channel, int32_t program)
{
    // A program change carries no level, so the value is a fixed small one; the program number is
    // matched as the index. Set and momentary modes send nothing for it.
    const double value = 1.0 / 127.0;
    record (channel, kProgramChange, program, value);
    const auto mode = getAssignedMode();
    if (mode == kModeToggle)
        sendEvent (kEventToggle, value);
    else if (mode == kModeTrigger)
        sendEvent (kEventTrigger, value);
}

void KXMidiEventSource::handleChannelPressure (int32_t channel, double pressure)
{
    const double value = pressure / 127.0;
    record (channel, kChannelPressure, 0, value);
    sendLevelEvent (value, true);
}

void KXMidiEventSource::handlePitchBend (int32_t channel, double value)
{
    // Bends are 14-bit: 16383 gives 1.0 and the centre 8192 about 0.50003. A set event goes out in
    // whichever mode is assigned.
    const double level = value / 16383.0;
    record (channel, kPitchWheel, 0, level);
    sendEvent (kEventSet, level);
}

void KXMidiEventSource::handleSysEx (int32_t count, const uint8_t* bytes)
{
    // The bytes are copied, so the caller's buffer need not outlive the call, and a negative count
    // yields an empty message. SysEx has no channel, hence -1.
    record (-1, kSysEx, 0, 1.0, std::vector<uint8_t> (bytes, bytes + std::max (0, count)));
    sendEvent (kEventTrigger, 1.0);
}
