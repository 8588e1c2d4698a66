#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class IQRAPlugIn;
class IQRAPlugInType;

/**
    One product: the plug-in types it offers (one per channel layout) and the lists of live
    instances of each type, keyed by type code.

    Instances are listed by their type when they are created and leave when they are destroyed;
    the group never owns them. Every change of a list, and every change an instance reports
    through its type, reaches the instances of that type on the message thread
    (plugInListChanged).
*/
class IQRAPlugInTypeGroup
{
public:
    /** Destroys the lists; the instances themselves are not deleted. */
    virtual ~IQRAPlugInTypeGroup() = default;

    /** Display name and short name (the environment finds a group by its short name). */
    virtual const std::string& getName() = 0;
    virtual const std::string& getShortName() = 0;

    /** The types of the group: their number, the type code at an index, the index of a type
        code (-1 for a code the product does not know) and the type at an index (created on
        first use and owned by the group; null outside the group). */
    virtual int32_t getPlugInTypeCount() = 0;
    virtual uint32_t getPlugInTypeCode (int32_t index) = 0;
    virtual int32_t getPlugInTypeIndex (uint32_t typeCode) = 0;
    virtual IQRAPlugInType* getPlugInType (int32_t index) = 0;

    /** A copy of the list of typeCode (empty for an unknown code). */
    virtual std::vector<IQRAPlugIn*> getPlugIns (uint32_t typeCode) = 0;

    /** Whether the list of typeCode holds plugIn. */
    virtual bool containsPlugIn (uint32_t typeCode, IQRAPlugIn* plugIn) = 0;

    /** Calls fn for every instance of typeCode's list, in order, with the list locked; fn may
        call back into the group. An empty fn with a non-empty list throws
        std::bad_function_call. */
    virtual void forEachPlugIn (uint32_t typeCode, std::function<void (IQRAPlugIn*)> fn) = 0;

    /** As forEachPlugIn, but stops after the first call that answers true. */
    virtual void findPlugIn (uint32_t typeCode, std::function<bool (IQRAPlugIn*)> fn) = 0;

    /** Appends plugIn to typeCode's list and reports change kind 0 (added); nothing for null. */
    virtual void addPlugIn (uint32_t typeCode, IQRAPlugIn* plugIn) = 0;

    /** Takes the first occurrence of plugIn out of typeCode's list and reports change kind 1
        (removed). False (and no report) when it was not listed. */
    virtual bool removePlugIn (uint32_t typeCode, IQRAPlugIn* plugIn) = 0;

    /** Entry index of typeCode's list; null past its end. */
    virtual IQRAPlugIn* getPlugIn (uint32_t typeCode, uint32_t index) = 0;

    /** Tells every instance of typeCode's list IQRAPlugIn::plugInListChanged (kind, changed):
        at once on the message thread, otherwise batched into one later replay on the message
        thread (each distinct report once; there changed is null when it is no longer listed in
        the group, as it may have been deleted since). */
    virtual void plugInListChanged (uint32_t typeCode, int32_t kind, IQRAPlugIn* changed) = 0;

    /** The maker's four-character code and name. */
    virtual uint32_t getManufacturerCode() = 0;
    virtual std::string getManufacturerName() = 0;

    /** Names of the logo images of the product. */
    virtual std::vector<std::string> getLogoImageNames() = 0;
};
