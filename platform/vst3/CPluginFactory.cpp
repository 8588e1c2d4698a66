/*
 * Serves a table of classes to a VST 3 host and creates objects from it through the function
 * registered with each class. Registration stores every class as a PClassInfo2, and the three info
 * getters derive their formats from that one record. The factory's life is governed by an atomic
 * reference count together with gPluginFactory, which does not own a reference.
 * acquireModuleFactory and the destructor share one lock, so a factory whose count has reached
 * zero is replaced and not revived.
 */
#include "platform/vst3/CPluginFactory.h"

#include <cstring>
#include <mutex>

namespace Steinberg
{
IPluginFactory* gPluginFactory = nullptr;

namespace
{
// Recursive: a make function that deletes a half-made factory runs its destructor under it.
std::recursive_mutex gModuleFactoryLock;
} // namespace

IPluginFactory* acquireModuleFactory (CPluginFactory* (*make)())
{
    // The lock covers both the look at the pointer and the creation, so two threads asking at once
    // cannot each make a factory.
    const std::lock_guard<std::recursive_mutex> lock (gModuleFactoryLock);
    // Only CPluginFactory objects are ever kept there.
    if (auto* current = static_cast<CPluginFactory*> (gPluginFactory); current != nullptr && current->addRefIfAlive())
        return current;

    // Reached when there is no factory or the current one is at count zero, with its destructor
    // perhaps waiting for this lock. If make throws or gives null, gPluginFactory keeps its value.
    CPluginFactory* made = make();
    if (made != nullptr)
        gPluginFactory = made;
    return made;
}

CPluginFactory::CPluginFactory (const PFactoryInfo& info) : mFactoryInfo (info) {}

CPluginFactory::~CPluginFactory()
{
    {
        const std::lock_guard<std::recursive_mutex> lock (gModuleFactoryLock);
        // The pointer may already name a successor made while this destructor waited for the lock;
        // clearing it without the comparison would lose that one.
        if (gPluginFactory == this)
            gPluginFactory = nullptr;
    }
    if (mHostContext != nullptr)
        mHostContext->release();
}

bool CPluginFactory::addRefIfAlive()
{
    // A plain increment could raise a count of 0 back to 1 while the object is being deleted. A
    // failed exchange reloads count: if 1 was read and another thread releases first, count
    // becomes 0 and the loop ends with false.
    uint32 count = mRefCount.load();
    while (count != 0)
        if (mRefCount.compare_exchange_weak (count, count + 1))
            return true;
    return false;
}

bool CPluginFactory::registerClass (const PClassInfo* info, CreateFunction createFunction, void* context)
{
    if (info == nullptr)
        return false;
    // Widens the short record so that the table holds a single format; the duplicate and null
    // function checks are left to the other overload.
    PClassInfo2 info2;
    std::memcpy (info2.cid, info->cid, sizeof (TUID));
    info2.cardinality = info->cardinality;
    std::memcpy (info2.category, info->category, sizeof (info2.category));
    std::memcpy (info2.name, info->name, sizeof (info2.name));
    return registerClass (&info2, createFunction, context);
}

bool CPluginFactory::registerClass (const PClassInfo2* info, CreateFunction createFunction, void* context)
{
    if (info == nullptr || createFunction == nullptr || isClassRegistered (FUID::fromTUID (info->cid)))
        return false;
    ClassEntry entry;
    entry.mInfo = *info;
    entry.mCreateFunction = createFunction;
    entry.mContext = context;
    mClasses.push_back (entry);
    return true;
}

bool CPluginFactory::isClassRegistered (const FUID& classId) const
{
    for (const ClassEntry& entry : mClasses)
        if (FUID::fromTUID (entry.mInfo.cid) == classId)
            return true;
    return false;
}

void CPluginFactory::removeAllClasses()
{
    mClasses.clear();
}

tresult PLUGIN_API CPluginFactory::queryInterface (const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    // Each macro line returns from the method on a match, after adding a reference for the caller;
    // the lines below run only when no id matched.
    QUERY_INTERFACE (iid, obj, FUnknown::iid, IPluginFactory)
    QUERY_INTERFACE (iid, obj, IPluginFactory::iid, IPluginFactory)
    QUERY_INTERFACE (iid, obj, IPluginFactory2::iid, IPluginFactory2)
    QUERY_INTERFACE (iid, obj, IPluginFactory3::iid, IPluginFactory3)
    *obj = nullptr;
    return kNoInterface;
}

uint32 PLUGIN_API CPluginFactory::addRef()
{
    return ++mRefCount;
}

uint32 PLUGIN_API CPluginFactory::release()
{
    // The count is kept in a local because the member no longer exists after the delete.
    const uint32 count = --mRefCount;
    if (count == 0)
        delete this;
    return count;
}

tresult PLUGIN_API CPluginFactory::getFactoryInfo (PFactoryInfo* info)
{
    if (info == nullptr)
        return kInvalidArgument;
    *info = mFactoryInfo;
    return kResultOk;
}

int32 PLUGIN_API CPluginFactory::countClasses()
{
    return static_cast<int32> (mClasses.size());
}

const CPluginFactory::ClassEntry* CPluginFactory::entryAt (int32 index) const
{
    if (index < 0 || index >= static_cast<int32> (mClasses.size()))
        return nullptr;
    // The pointer leads into the vector's storage, so it holds only until a class is added or the
    // table is cleared.
    return &mClasses[static_cast<size_t> (index)];
}

tresult PLUGIN_API CPluginFactory::getClassInfo (int32 index, PClassInfo* info)
{
    const ClassEntry* entry = entryAt (index);
    if (info == nullptr || entry == nullptr)
        return kInvalidArgument;
    *info = PClassInfo();
    std::memcpy (info->cid, entry->mInfo.cid, sizeof (TUID));
    info->cardinality = entry->mInfo.cardinality;
    std::memcpy (info->category, entry->mInfo.category, sizeof (info->category));
    std::memcpy (info->name, entry->mInfo.name, sizeof (info->name));
    return kResultOk;
}

tresult PLUGIN_API CPluginFactory::getClassInfo2 (int32 index, PClassInfo2* info)
{
    const ClassEntry* entry = entryAt (index);
    if (info == nullptr || entry == nullptr)
        return kInvalidArgument;
    *info = entry->mInfo;
    return kResultOk;
}

tresult PLUGIN_API CPluginFactory::getClassInfoUnicode (int32 index, PClassInfoW* info)
{
    const ClassEntry* entry = entryAt (index);
    if (info == nullptr || entry == nullptr)
        return kInvalidArgument;
    *info = PClassInfoW();
    // Converts the stored 8-bit texts to the wide ones of the Unicode record.
    info->fromAscii (entry->mInfo);
    return kResultOk;
}

tresult PLUGIN_API CPluginFactory::createInstance (FIDString classId, FIDString iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    *obj = nullptr;
    if (classId == nullptr || iid == nullptr)
        return kInvalidArgument;

    for (const ClassEntry& entry : mClasses)
    {
        // Class ids are compared as raw bytes over their full length; they are not text and may
        // contain zero bytes.
        if (std::memcmp (entry.mInfo.cid, classId, sizeof (TUID)) != 0)
            continue;

        FUnknown* instance = entry.mCreateFunction (entry.mContext);
        if (instance == nullptr)
            return kOutOfMemory;

        // The query adds the caller's reference; the creation reference is ours to drop, which
        // also deletes an object that does not offer the interface asked for.
        const tresult result = instance->queryInterface (reinterpret_cast<const char*> (iid), obj);
        instance->release();
        // Any failed query is reported as kNoInterface, whatever code the object gave, and the
        // host's pointer is reset in case the object wrote to it.
        if (result != kResultOk)
        {
            *obj = nullptr;
            return kNoInterface;
        }
        return kResultOk;
    }
    return kNoInterface;
}

tresult PLUGIN_API CPluginFactory::setHostContext (FUnknown* context)
{
    // The new reference is taken before the old one is dropped, so setting the same context again
    // cannot destroy it in between. Null just lets go of the current context.
    if (context != nullptr)
        context->addRef();
    if (mHostContext != nullptr)
        mHostContext->release();
    mHostContext = context;
    return kResultOk;
}
} // namespace Steinberg
