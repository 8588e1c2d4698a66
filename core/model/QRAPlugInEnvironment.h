#pragma once

#include "core/model/IQRAPlugInEnvironment.h"
#include "core/model/KXPostedWorkGuard.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

/**
    The environment of one format adapter: see IQRAPlugInEnvironment.

    Constructed with the transport defaults (sample rate 1.0, tempo 120.0, 4/4, position words
    -1), callbacks disabled, no groups, types, handlers or instances.

    Threads:
    - The instance registry is guarded by a recursive lock. registerPlugIn, plugInGoingAway and
      the delivery of a sample-rate change hold it, the last two also while they call
      handlers; so once plugInGoingAway (instance) has returned, no sample-rate change reaches
      that instance's handlers any more.
    - Handlers may be added and removed on any thread while other threads walk them. A walk
      never holds a lock while it calls a handler; a handler may add or remove handlers, itself
      included, from inside any call. removeParameterHandler returns once no other thread is
      still inside a call of that handler, so the caller may delete it right afterwards (the
      caller must not hold a lock that the handler's calls wait for).
    - Sample-rate changes are delivered on the message thread: inline when the caller is the
      message thread, posted otherwise. A posted change that outlives its environment, or its
      instance's registration, reaches nobody.
    - The transport callbacks have one owner at a time and are installed and withdrawn under a
      lock of their own; getTransportInfo copies them under it and calls the getters (which
      ask the host) with no lock held.
    - The type registry takes no lock: adapters set it up before use.
*/
class QRAPlugInEnvironment : public IQRAPlugInEnvironment
{
public:
    QRAPlugInEnvironment();

    /** Stops posted work from reaching the environment, then deletes the registered groups. */
    ~QRAPlugInEnvironment() override;

    QRAPlugInEnvironment (const QRAPlugInEnvironment&) = delete;
    QRAPlugInEnvironment& operator= (const QRAPlugInEnvironment&) = delete;

    /** Makes the generic parameter editor for createGenericPlugInUI. The editor shell installs
        it at start-up; without one createGenericPlugInUI answers null. */
    using GenericPlugInUIFactory = std::function<IKXPlugInUI* (IQRAPlugIn*, IQRAPlugInEnvironment*)>;
    static void setGenericPlugInUIFactory (GenericPlugInUIFactory factory);

    /** Makes the editor of the plug-in types whose UI name (IQRAPlugInType::getUIName) is
        uiName. A product's own editor lives in the editor shell, which registers it at
        start-up; the product's type asks for it by name through createNamedPlugInUI, so that
        neither the core nor the signal processing ever links editor code. An empty factory
        removes the name. */
    static void setNamedPlugInUIFactory (const std::string& uiName, GenericPlugInUIFactory factory);

    /** A new editor for plugIn from the factory registered under uiName, owned by the caller;
        null when no factory is registered or it makes none. */
    static IKXPlugInUI* createNamedPlugInUI (const char* uiName, IQRAPlugIn* plugIn, IQRAPlugInEnvironment* environment);

    //==============================================================================
    QRATransportCallbacks getTransportCallbacks() override;
    void installTransportCallbacks (const void* owner, const QRATransportCallbacks& callbacks) override;
    bool withdrawTransportCallbacks (const void* owner) override;
    void getTransportInfo (QRATransportInfo& info) override;
    void setTransportWord (uint64_t word) override;
    void setPositionWord1 (int64_t word) override;
    void setPositionWord2 (int64_t word) override;
    void setPositionWord3 (int64_t word) override;
    void setPositionWords (int64_t word2, int64_t word3) override;
    void setTempo (double tempo) override;
    void setTimeSignature (int32_t numerator, int32_t denominator) override;
    void setTransportStateBit0 (bool on) override;
    void setTransportStateBit1 (bool on) override;
    void setTransportStateBit2 (bool on) override;
    void setTransportStateBit3 (bool on) override;
    void setTransportStateBit4 (bool on) override;

    void addPlugInTypeGroup (IQRAPlugInTypeGroup* group) override;
    IQRAPlugInType* findPlugInType (int32_t manufacturerCode, uint32_t typeCode) override;
    IQRAPlugInTypeGroup* findPlugInTypeGroup (const std::string& shortName) override;
    uint32_t getPlugInTypeCount() override;
    IQRAPlugInType* getPlugInType (uint32_t index) override;
    uint32_t getPlugInTypeGroupCount() override;
    IQRAPlugInTypeGroup* getPlugInTypeGroup (uint32_t index) override;
    std::vector<IQRAPlugInTypeGroup*> getTypeGroupsWithFirstOption() override;
    std::vector<IQRAPlugInTypeGroup*> getTypeGroupsWithSecondOption() override;

    void addParameterHandler (QRAParameterHandler* handler) override;
    void removeParameterHandler (QRAParameterHandler* handler) override;
    void registerPlugIn (IQRAPlugIn* plugIn) override;
    void plugInGoingAway (IQRAPlugIn* plugIn) override;
    bool isReservedFlagSet() override;
    void sampleRateChanged (IQRAPlugIn* plugIn, const double& sampleRate) override;
    void parameterTouched (IQRAPlugIn* plugIn, int32_t index) override;
    void parameterReleased (IQRAPlugIn* plugIn, int32_t index) override;
    void parameterChanged (IQRAPlugIn* plugIn, uint32_t index, double value, bool flag) override;
    void parametersChanged (IQRAPlugIn* plugIn,
                            int32_t count,
                            const uint32_t* indices,
                            const double* values,
                            bool flag) override;
    QRAImplementationHandle loadImplementationFile (QRARuntimeArchitecture architecture, const char* path) override;
    void blockSizeChanged (IQRAPlugIn* plugIn, int32_t blockSize) override;
    QRAMetadataHandle parseMetadata (const char* text) override;
    void releaseMetadata (QRAMetadataHandle metadata) override;
    IKXPlugInUI* createGenericPlugInUI (IQRAPlugIn* plugIn) override;
    void deletePlugInUI (IKXPlugInUI* ui) override;

    /** Whether plugIn is in the registry of live instances. */
    bool isPlugInRegistered (IQRAPlugIn* plugIn);

private:
    struct HandlerEntry
    {
        QRAParameterHandler* handler = nullptr;
        uint32_t activeCalls = 0;      // calls into the handler in progress, on any thread
        uint32_t waitingRemovers = 0;  // removers waiting for those calls to return
        bool removed = false;          // no new call starts; erased once nobody uses the entry
    };

    using HandlerMap = std::multimap<IQRAPlugIn*, HandlerEntry>;

    template <typename Call>
    void forEachHandler (IQRAPlugIn* plugIn, Call&& call);

    HandlerMap::iterator finishHandlerCall (HandlerMap::iterator entry);
    std::vector<IQRAPlugInTypeGroup*> getTypeGroupsWithOption (bool secondOption);
    void setTransportStateBit (int bit, bool on);
    void applySampleRate (IQRAPlugIn* plugIn, uint64_t registration, double sampleRate);

    /** Changes the kept transport state under its lock. */
    template <typename Change>
    void updateTransport (Change&& change)
    {
        const std::lock_guard<std::mutex> lock (mTransportLock);
        change (mTransportInfo);
    }

    std::vector<IQRAPlugInTypeGroup*> mTypeGroups;
    std::vector<IQRAPlugInType*> mTypes;
    uint32_t mTypeCount = 0;

    HandlerMap mHandlers;
    std::mutex mHandlerLock;
    std::condition_variable mHandlerCallsDone;

    // Instances map to the number of their registration, so that a posted sample-rate change
    // never reaches a later instance that happens to live at the same address.
    std::recursive_mutex mRegistryLock;
    std::map<IQRAPlugIn*, uint64_t> mRegistry;
    uint64_t mLastRegistration = 0;

    // The adapter's host thread, the audio thread and the message thread all write and read the
    // transport state; the lock is only ever held to copy it, never across a callback.
    QRATransportInfo mTransportInfo;
    std::mutex mTransportLock;

    // Replaced whole, never changed in place, so a caller's copy stays valid while it calls.
    std::mutex mCallbacksLock;
    std::shared_ptr<const QRATransportCallbacks> mTransportCallbacks;
    const void* mTransportCallbacksOwner = nullptr;

    KXPostedWorkGuard<QRAPlugInEnvironment> mPostedWork { *this };
};
