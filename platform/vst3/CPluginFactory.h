#pragma once

#include "pluginterfaces/base/ipluginbase.h"

#include <atomic>
#include <vector>

namespace Steinberg
{
/** The plug-in factory of a VST 3 module: its factory information and a table of classes, each
    with the function that creates an object of it.

    createInstance answers with the interface the host asked for: it creates the object, queries
    it for that interface and drops the creation reference, so the host holds the only reference
    on success and nothing survives a failed query.

    Reference counted like any FUnknown: created with a count of one; the last release deletes
    it and clears gPluginFactory when that still points at it (under the module factory's lock,
    see acquireModuleFactory).
*/
class CPluginFactory : public IPluginFactory3
{
public:
    /** Creates an object of a class; its creation reference goes to the caller. Returns nullptr
        when the object cannot be made. */
    using CreateFunction = FUnknown* (*) (void* context);

    explicit CPluginFactory (const PFactoryInfo& info);
    virtual ~CPluginFactory();

    /** Adds a class. False for a null info or function and for a class id already registered. */
    bool registerClass (const PClassInfo* info, CreateFunction createFunction, void* context = nullptr);
    bool registerClass (const PClassInfo2* info, CreateFunction createFunction, void* context = nullptr);

    /** True when a class with this id is registered. */
    bool isClassRegistered (const FUID& classId) const;

    /** Forgets every class. */
    void removeAllClasses();

    //==============================================================================
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) SMTG_OVERRIDE;
    uint32 PLUGIN_API addRef() SMTG_OVERRIDE;
    uint32 PLUGIN_API release() SMTG_OVERRIDE;

    tresult PLUGIN_API getFactoryInfo (PFactoryInfo* info) SMTG_OVERRIDE;
    int32 PLUGIN_API countClasses() SMTG_OVERRIDE;
    tresult PLUGIN_API getClassInfo (int32 index, PClassInfo* info) SMTG_OVERRIDE;
    tresult PLUGIN_API createInstance (FIDString classId, FIDString iid, void** obj) SMTG_OVERRIDE;
    tresult PLUGIN_API getClassInfo2 (int32 index, PClassInfo2* info) SMTG_OVERRIDE;
    tresult PLUGIN_API getClassInfoUnicode (int32 index, PClassInfoW* info) SMTG_OVERRIDE;

    /** Keeps the host's context (with a reference) for the module's own use. */
    tresult PLUGIN_API setHostContext (FUnknown* context) SMTG_OVERRIDE;

    /** The host context last set, or nullptr. */
    FUnknown* getHostContext() const { return mHostContext; }

    /** addRef, unless the count has reached zero already (the last release is deleting the
        factory): then false and nothing changes. */
    bool addRefIfAlive();

private:
    struct ClassEntry
    {
        PClassInfo2 mInfo;
        CreateFunction mCreateFunction = nullptr;
        void* mContext = nullptr;
    };

    const ClassEntry* entryAt (int32 index) const;

    std::atomic<uint32> mRefCount { 1 };
    PFactoryInfo mFactoryInfo;
    std::vector<ClassEntry> mClasses;
    FUnknown* mHostContext = nullptr;

    CPluginFactory (const CPluginFactory&) = delete;
    CPluginFactory& operator= (const CPluginFactory&) = delete;
};

/** The module's factory, kept by the module's GetPluginFactory. A factory clears it when it is
    deleted, so a later GetPluginFactory makes a new one instead of answering a dead pointer.
    Read and written only under the module factory's lock (acquireModuleFactory). */
extern IPluginFactory* gPluginFactory;

/** What a module's GetPluginFactory answers, safe when host threads ask at once and when one
    asks while another releases the last reference: the module factory with a reference added
    for the caller, or else the factory that make returns (holding the caller's reference), which
    becomes the module factory. Null when make gives none. make runs under the lock, once per
    factory made, and may throw; the exception reaches the caller. */
IPluginFactory* acquireModuleFactory (CPluginFactory* (*make)());
} // namespace Steinberg
