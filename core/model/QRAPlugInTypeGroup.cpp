/*
 * Keeps one list of instance pointers per type code and tells the listed instances when a list
 * changes. Adding or removing alters the list under mListLock and then reports the change. On the
 * message thread the report is told at once; from another thread it goes into a pending set that a
 * single posted replay empties later. mPendingLock guards just that set and is never held while
 * mListLock is being taken, so the two locks cannot block each other.
 */
#include "core/model/QRAPlugInTypeGroup.h"

#include "core/messaging/KXPortableMessage.h"
#include "core/messaging/KXPortableMessageDispatcher.h"
#include "core/model/IQRAPlugIn.h"
#include "core/support/KXCodes.h"

#include <algorithm>

QRAPlugInTypeGroup::QRAPlugInTypeGroup (IQRAPlugInEnvironment* environment)
    : mEnvironment (environment), mLogoImageNames { "KXLogo_128x128ForDark.png" }
{
}

QRAPlugInTypeGroup::~QRAPlugInTypeGroup()
{
    // Members are destroyed after this body, so the detach happens while the lists, the locks and
    // the pending set still exist.
    mPostedWork.detach();
}

const std::string& QRAPlugInTypeGroup::getName() { return mName; }
const std::string& QRAPlugInTypeGroup::getShortName() { return mShortName; }
int32_t QRAPlugInTypeGroup::getPlugInTypeCount() { return 0; }
uint32_t QRAPlugInTypeGroup::getPlugInTypeCode (int32_t) { return 0; }
int32_t QRAPlugInTypeGroup::getPlugInTypeIndex (uint32_t) { return 0; }
IQRAPlugInType* QRAPlugInTypeGroup::getPlugInType (int32_t) { return nullptr; }

std::vector<IQRAPlugIn*>& QRAPlugInTypeGroup::getList (uint32_t typeCode)
{
    // A code with its top bit set becomes a negative key, so 0x80000000 sorts before code 1. Map
    // references survive the insertion of other codes, so a walk may hold this list while a
    // callback uses a new code.
    return mPlugInLists[int32_t (typeCode)];
}

std::vector<IQRAPlugIn*> QRAPlugInTypeGroup::getPlugIns (uint32_t typeCode)
{
    std::lock_guard<std::recursive_mutex> lock (mListLock);
    // The copy is complete before the lock is released. It is a snapshot, so an instance in it may
    // be unlisted by the time the caller looks at it.
    return getList (typeCode);
}

bool QRAPlugInTypeGroup::containsPlugIn (uint32_t typeCode, IQRAPlugIn* plugIn)
{
    std::lock_guard<std::recursive_mutex> lock (mListLock);
    const auto& list = getList (typeCode);
    return std::find (list.begin(), list.end(), plugIn) != list.end();
}

// The walks go by position and re-read the size after every call: a called function may add or
// remove instances of the same list without invalidating the walk.
void QRAPlugInTypeGroup::forEachPlugIn (uint32_t typeCode, std::function<void (IQRAPlugIn*)> fn)
{
    std::lock_guard<std::recursive_mutex> lock (mListLock);
    auto& list = getList (typeCode);
    // New instances are appended, so one added by fn is visited in the same walk.
    for (size_t i = 0; i < list.size(); ++i)
        fn (list[i]);
}

// Nothing is returned, so fn has to keep the match itself before it answers true to stop the walk.
void QRAPlugInTypeGroup::findPlugIn (uint32_t typeCode, std::function<bool (IQRAPlugIn*)> fn)
{
    std::lock_guard<std::recursive_mutex> lock (mListLock);
    auto& list = getList (typeCode);
    for (size_t i = 0; i < list.size(); ++i)
        if (fn (list[i]))
            return;
}

void QRAPlugInTypeGroup::addPlugIn (uint32_t typeCode, IQRAPlugIn* plugIn)
{
    if (plugIn == nullptr)
        return;

    std::lock_guard<std::recursive_mutex> lock (mListLock);
    // Duplicates are not filtered: an instance added twice is listed and told twice. The push
    // comes before the report, so a new instance is also told of its own arrival, with kind 0.
    getList (typeCode).push_back (plugIn);
    plugInListChanged (typeCode, 0, plugIn);
}

bool QRAPlugInTypeGroup::removePlugIn (uint32_t typeCode, IQRAPlugIn* plugIn)
{
    std::lock_guard<std::recursive_mutex> lock (mListLock);
    auto& list = getList (typeCode);
    const auto found = std::find (list.begin(), list.end(), plugIn);
    if (found == list.end())
        return false;

    // Takes out the first match only. Erasing before the report (kind 1) means an instance listed
    // once is not told of its own removal.
    list.erase (found);
    plugInListChanged (typeCode, 1, plugIn);
    return true;
}

IQRAPlugIn* QRAPlugInTypeGroup::getPlugIn (uint32_t typeCode, uint32_t index)
{
    std::lock_guard<std::recursive_mutex> lock (mListLock);
    const auto& list = getList (typeCode);
    return index < list.size() ? list[index] : nullptr;
}

void QRAPlugInTypeGroup::tellPlugIns (uint32_t typeCode, int32_t kind, IQRAPlugIn* changed)
{
    std::lock_guard<std::recursive_mutex> lock (mListLock);
    auto& list = getList (typeCode);
    for (size_t i = 0; i < list.size(); ++i)
        list[i]->plugInListChanged (kind, changed);
}

void QRAPlugInTypeGroup::plugInListChanged (uint32_t typeCode, int32_t kind, IQRAPlugIn* changed)
{
    if (KXPortableMessageDispatcher::isMessageThread())
    {
        tellPlugIns (typeCode, kind, changed);
        return;
    }

    bool replayOnItsWay = false;
    {
        std::lock_guard<std::mutex> lock (mPendingLock);
        // Must be read before the insert: a non-empty set means an earlier report has taken on the
        // posting. If a worker adds two instances before the replay runs, the first report posts
        // and the second just joins the set.
        replayOnItsWay = ! mPendingChanges.empty();
        mPendingChanges.emplace (int32_t (typeCode), kind, changed);
    }

    if (replayOnItsWay)
        return;

    // The message captures a handle instead of this, because it may run after the group is gone.
    auto group = mPostedWork.getHandle();
    auto* posted = KXPortableMessageDispatcher::getInstance().postAsync (makePortableLambdaMessage ([group] {
        group.run ([] (QRAPlugInTypeGroup& g) { g.replayPendingChanges(); });
    }));

    if (posted == nullptr)
    {
        // Other threads may have added reports since the insert above; they relied on this post,
        // so they are dropped with it.
        std::lock_guard<std::mutex> lock (mPendingLock);
        mPendingChanges.clear();
    }
}

void QRAPlugInTypeGroup::replayPendingChanges()
{
    PendingSet changes;
    {
        std::lock_guard<std::mutex> lock (mPendingLock);
        // Swapping empties the shared set in one step, so a report arriving from another thread
        // during the replay posts a new one.
        changes.swap (mPendingChanges);
    }

    // A report waited here while its instance may have been removed and deleted: it is told
    // with the instance only while that is still listed, else with none.
    std::lock_guard<std::recursive_mutex> lock (mListLock);
    // Listing is checked anew for each report, since an instance told earlier in the loop may have
    // removed others. If a worker adds and then removes X under code 5, the list of code 5 is told
    // kind 0, then kind 1, both with null.
    for (const auto& [code, kind, changed] : changes)
        tellPlugIns (uint32_t (code), kind, isListed (changed) ? changed : nullptr);
}

// Searches the lists of every code and compares addresses without dereferencing, because plugIn
// may already be deleted.
bool QRAPlugInTypeGroup::isListed (IQRAPlugIn* plugIn)
{
    std::lock_guard<std::recursive_mutex> lock (mListLock);
    for (const auto& [code, list] : mPlugInLists)
        if (std::find (list.begin(), list.end(), plugIn) != list.end())
            return true;
    return false;
}

uint32_t QRAPlugInTypeGroup::getManufacturerCode()
{
    return KXFourCC ("????");
}

std::string QRAPlugInTypeGroup::getManufacturerName()
{
    return "Vorlund";
}

std::vector<std::string> QRAPlugInTypeGroup::getLogoImageNames()
{
    return mLogoImageNames;
}
