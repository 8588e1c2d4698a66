#pragma once

#include "core/model/QRAModelTypes.h"
#include "core/model/QRATransportCallbacks.h"
#include "core/model/QRATransportInfo.h"

#include <cstdint>
#include <string>
#include <vector>

class IKXPlugInUI;
class IQRAPlugIn;
class IQRAPlugInType;
class IQRAPlugInTypeGroup;
class QRAParameterHandler;

/**
    The per-adapter context of the plug-in model.

    Each format adapter of the library has one (a static object built when the library loads).
    It keeps the registry of live instances, fans the parameter events of an instance out to
    the QRAParameterHandler objects registered for it, posts sample-rate changes to the message
    thread, keeps a transport record with callbacks, keeps an optional registry of type groups
    and types, and makes the generic editor for instances whose type has none of its own.

    Every operation may be called from any thread; see QRAPlugInEnvironment for the guarantees.
*/
class IQRAPlugInEnvironment
{
public:
    /** Deletes the registered type groups; handlers and instances are not owned. */
    virtual ~IQRAPlugInEnvironment() = default;

    //==============================================================================
    /** A copy of the transport callbacks installed now (disabled and empty when none are). */
    virtual QRATransportCallbacks getTransportCallbacks() = 0;

    /** Installs callbacks (the enabled flag and every getter) as owner's, in place of whatever
        was installed; owner identifies the adapter object that may withdraw them again. */
    virtual void installTransportCallbacks (const void* owner, const QRATransportCallbacks& callbacks) = 0;

    /** Withdraws the installed callbacks when owner installed them (afterwards disabled and
        empty) and answers true; otherwise changes nothing and answers false. Returns at once: a
        getter another thread is calling at that moment finishes on its own copy, so what a
        getter reaches must outlive its withdrawal or know when it is gone. */
    virtual bool withdrawTransportCallbacks (const void* owner) = 0;

    /** Refreshes the stored record through the enabled callbacks (as info's request bits ask),
        then copies the whole stored record into info, its flags included. */
    virtual void getTransportInfo (QRATransportInfo& info) = 0;

    /** Setters of the stored transport record; a state-bit setter replaces one bit. */
    virtual void setTransportWord (uint64_t word) = 0;
    virtual void setPositionWord1 (int64_t word) = 0;
    virtual void setPositionWord2 (int64_t word) = 0;
    virtual void setPositionWord3 (int64_t word) = 0;
    virtual void setPositionWords (int64_t word2, int64_t word3) = 0;
    virtual void setTempo (double tempo) = 0;
    virtual void setTimeSignature (int32_t numerator, int32_t denominator) = 0;
    virtual void setTransportStateBit0 (bool on) = 0;
    virtual void setTransportStateBit1 (bool on) = 0;
    virtual void setTransportStateBit2 (bool on) = 0;
    virtual void setTransportStateBit3 (bool on) = 0;
    virtual void setTransportStateBit4 (bool on) = 0;

    //==============================================================================
    /** Registers a group (owned from then on) and its types, giving each type its index among
        the environment's types. */
    virtual void addPlugInTypeGroup (IQRAPlugInTypeGroup* group) = 0;

    /** The type with typeCode in the first registered group of that maker that knows it. */
    virtual IQRAPlugInType* findPlugInType (int32_t manufacturerCode, uint32_t typeCode) = 0;

    /** The first registered group whose short name equals shortName byte for byte. */
    virtual IQRAPlugInTypeGroup* findPlugInTypeGroup (const std::string& shortName) = 0;

    virtual uint32_t getPlugInTypeCount() = 0;

    /** Null when index >= getPlugInTypeCount(). */
    virtual IQRAPlugInType* getPlugInType (uint32_t index) = 0;

    virtual uint32_t getPlugInTypeGroupCount() = 0;

    /** Null past the end. */
    virtual IQRAPlugInTypeGroup* getPlugInTypeGroup (uint32_t index) = 0;

    /** The registered groups whose first type's parameter set has the first / second option. */
    virtual std::vector<IQRAPlugInTypeGroup*> getTypeGroupsWithFirstOption() = 0;
    virtual std::vector<IQRAPlugInTypeGroup*> getTypeGroupsWithSecondOption() = 0;

    //==============================================================================
    /** Registers handler under its instance (handler->getPlugIn()), after any handlers already
        registered for that instance. Not owned. */
    virtual void addParameterHandler (QRAParameterHandler* handler) = 0;

    /** Unregisters one registration of handler; nothing when it is not registered. Does not
        delete it. */
    virtual void removeParameterHandler (QRAParameterHandler* handler) = 0;

    /** Adds plugIn to the registry of live instances (nothing when present). */
    virtual void registerPlugIn (IQRAPlugIn* plugIn) = 0;

    /** plugIn is being destroyed: it leaves the registry and each of its handlers hears
        plugInGoingAway. */
    virtual void plugInGoingAway (IQRAPlugIn* plugIn) = 0;

    /** Answers false. */
    virtual bool isReservedFlagSet() = 0;

    /** Posts the new rate to the message thread, where it is stored in the transport record
        and, while plugIn is still registered, reaches its handlers. */
    virtual void sampleRateChanged (IQRAPlugIn* plugIn, const double& sampleRate) = 0;

    /** Fan-out of one instance's events to its handlers, on the caller's thread. */
    virtual void parameterTouched (IQRAPlugIn* plugIn, int32_t index) = 0;
    virtual void parameterReleased (IQRAPlugIn* plugIn, int32_t index) = 0;
    virtual void parameterChanged (IQRAPlugIn* plugIn, uint32_t index, double value, bool flag) = 0;
    virtual void parametersChanged (IQRAPlugIn* plugIn,
                                    int32_t count,
                                    const uint32_t* indices,
                                    const double* values,
                                    bool flag) = 0;

    /** Answers null: no processing-object file is ever loaded. */
    virtual QRAImplementationHandle loadImplementationFile (QRARuntimeArchitecture architecture, const char* path) = 0;

    /** Fan-out of a block-size change to plugIn's handlers. */
    virtual void blockSizeChanged (IQRAPlugIn* plugIn, int32_t blockSize) = 0;

    /** Metadata parsing: parseMetadata answers null, releaseMetadata does nothing. */
    virtual QRAMetadataHandle parseMetadata (const char* text) = 0;
    virtual void releaseMetadata (QRAMetadataHandle metadata) = 0;

    /** A new generic parameter editor for plugIn, owned by the caller; null when none can be
        made. */
    virtual IKXPlugInUI* createGenericPlugInUI (IQRAPlugIn* plugIn) = 0;

    /** Deletes an editor through its virtual destructor; null allowed. */
    virtual void deletePlugInUI (IKXPlugInUI* ui) = 0;
};
