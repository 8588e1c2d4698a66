#pragma once

#include "core/parameters/IKXParameterFormatContext.h"
#include "core/parameters/KXParameterDescriptor.h"
#include "core/parameters/KXParameterSetAuxEntry.h"

#include <cstdint>
#include <map>
#include <vector>

namespace KX
{
class IKXParameterValues;
class KXParameterSet;

/** Parameter ids grouped under a four-character key. */
using KXParameterIdGroups = std::map<uint32_t, std::vector<uint32_t>>;

/** The index answered for an id or entry that is not there. */
constexpr uint32_t kKXNoParameterIndex = 0xFFFFFFFFu;

/**
    The parameter descriptors of one plug-in type.

    A set answers, for each parameter index 0..getNumParameters()-1, its name, unit, range,
    default, taper, step, ids and host flags; it converts values to and from the normalized
    0..1 range that hosts and widgets use, turns values into text and looks parameters up by
    four-character id. It also records which plug-in codes' presets and snapshots are accepted.

    Plain per-index getters do not check the index: callers pass 0..getNumParameters()-1.
    After the table is built the set is read-only apart from setParameterDefault, the id groups
    and the compatible codes, which belong to set-up; it may then be read from any thread.
*/
class IKXParameterSet : public IKXParameterFormatContext
{
public:
    ~IKXParameterSet() override = default;

    /** Stores the family code and accepts (family, plug-in code) as compatible. */
    virtual void setPluginFamilyCode (uint32_t familyCode) = 0;

    /** Builds the runtime table (once), stores the plug-in code and accepts (family, plug-in
        code) as compatible. */
    virtual void setPluginCode (uint32_t pluginCode) = 0;

    /** Accepts presets of (family, plug-in) unless either code is 0. */
    virtual void addCompatiblePluginCodes (int32_t familyCode, int32_t pluginCode) = 0;

    /** A new values object for one instance, owned by the caller; null in the base set. */
    virtual IKXParameterValues* createParameterValues() { return nullptr; }

    virtual const KXParameterIdGroups& getParameterIdGroups() = 0;

    virtual uint32_t getPluginFamilyCode() = 0;
    virtual uint32_t getPluginCode() = 0;

    /** Whether presets of (family, plug-in) are accepted. */
    virtual bool isCompatiblePluginCode (int32_t familyCode, int32_t pluginCode) = 0;

    virtual uint32_t getMaxOversamplingExponent() = 0;

    virtual bool isFirstOption() = 0;
    virtual bool isSecondOption() = 0;
    virtual bool isThirdOption() = 0;

    virtual int32_t getNumParameters() = 0;

    /** Copies the prefix of name group `group` (bounded, always terminated). */
    virtual char* copyNameGroupName (int32_t group, char* buffer, uint32_t size) = 0;

    /** The member name, copied into `buffer` when one is given (and then `buffer` is returned),
        otherwise returned directly; "" when the group or member does not exist. */
    virtual const char* getNameGroupMemberName (int32_t group, int32_t member, char* buffer, uint32_t size) = 0;

    virtual char* copyParameterName (int32_t index, char* buffer, int32_t size) = 0;
    virtual const char* getParameterName (int32_t index) = 0;

    /** "<prefix> <member> <name>", "<prefix> <name>" or "<name>", depending on which parts of
        the row's name group are empty. */
    virtual char* copyParameterFullName (int32_t index, char* buffer, int32_t size) = 0;

    virtual const char* getParameterUnit (int32_t index) = 0;
    char* copyParameterUnit (int32_t index, char* buffer, int32_t size) override = 0;

    /** The value's text: the row's formatter, else its value name, else a short number with a
        "k" for thousands. Nothing happens for a null buffer or an index out of range. */
    virtual char* formatParameterValue (IKXParameterFormatContext* context,
                                        int32_t index,
                                        double value,
                                        char* buffer,
                                        int32_t size) = 0;

    /** The value's text with unit through the row's unit formatter; nothing without one. */
    virtual char* formatParameterValueWithUnit (IKXParameterFormatContext* context,
                                                int32_t index,
                                                double value,
                                                char* buffer,
                                                int32_t size) = 0;

    virtual uint32_t getParameterNameGroup (int32_t index) = 0;
    virtual uint32_t getParameterNameGroupMember (int32_t index) = 0;

    /** Normalized 0..1 to a plain value through the row's taper (stepped and linear values are
        quantised to the step). 0.0 for an index not below the count. */
    virtual double normalizedToParameterValue (uint32_t index, double normalized) = 0;

    /** Plain value to normalized, always within 0..1. 0.0 for an index not below the count. */
    virtual double parameterValueToNormalized (uint32_t index, double value) = 0;

    virtual double getParameterMax (int32_t index) = 0;
    virtual double getParameterMin (int32_t index) = 0;
    virtual double getParameterDefault (int32_t index) = 0;

    /** Replaces the runtime row's default; ignored for an index out of range. */
    virtual void setParameterDefault (int32_t index, double value) = 0;

    virtual uint32_t getParameterTaper (int32_t index) = 0;
    virtual double getParameterStep (int32_t index) = 0;
    virtual double getParameterScale (int32_t index) = 0;

    /** The four-character id; 0xFFFFFFFF for an index out of range. */
    virtual uint32_t getParameterId (int32_t index) = 0;

    /** The index of the row with that id (the last one when ids repeat); 0xFFFFFFFF when no
        row has it. */
    virtual uint32_t findParameterIndex (uint32_t id) = 0;

    virtual int32_t getNumAuxEntries() = 0;
    virtual char* copyAuxEntryName (int32_t entry, char* buffer, int32_t size) = 0;

    /** 0 for an entry out of range. */
    virtual uint32_t getAuxEntryId (int32_t entry) = 0;

    /** 0xFFFFFFFF when absent. */
    virtual uint32_t findAuxEntryIndex (uint32_t id) = 0;

    /** Null for an entry out of range. */
    virtual const KXParameterSetAuxEntry* getAuxEntry (int32_t entry) = 0;

    virtual uint32_t getParameterAuxWord (int32_t index) = 0;

    /** Answers its argument. */
    virtual uint32_t mapParameterIndex (uint32_t index) = 0;

    virtual KXParameterSet* getImplementation() = 0;

    virtual bool isFourthOption() = 0;

    virtual bool isParameterAutomatable (int32_t index) = 0;
    virtual uint32_t getParameterUnitType (int32_t index) = 0;
    virtual const char* const* getParameterValueNames (int32_t index) = 0;
    virtual KXParameterParser getParameterParser (int32_t index) = 0;
    virtual KXParameterFormatter getParameterFormatter (int32_t index) = 0;
    virtual KXParameterFormatter getParameterFormatterWithUnit (int32_t index) = 0;

    /** Same answer as getParameterNameGroupMember. */
    virtual uint32_t getParameterNameGroupMemberIndex (int32_t index) = 0;

    virtual double getParameterExtraValue (int32_t index) = 0;
    virtual bool isParameterHidden (int32_t index) = 0;
};
} // namespace KX
