#pragma once

#include "core/model/IQRAPlugInTypeGroup.h"
#include "core/model/KXPostedWorkGuard.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

class IQRAPlugInEnvironment;

/**
    The base implementation of a type group: the instance lists, their lock and the list-change
    notifications. A product derives from it, names the group and supplies its types; the base
    has no types (count 0, null types, index 0 for every code).

    Threads:
    - A recursive lock guards the instance lists. Every operation that reads or changes a list
      holds it, also while it tells instances of a change, so a told instance may call back
      into the group (walks go by position, so an instance may even add or remove instances).
    - Instances are always told on the message thread. A change reported on another thread is
      kept in a pending set of distinct (type code, kind, instance) reports; the first one
      posts a replay to the message thread, which tells every instance listed at replay time
      of each pending report, in ascending (code, kind, instance address) order. A report
      whose instance is no longer listed in the group by then (removed, perhaps deleted) is told
      with a null instance, so a replay hands out only live instances. When the
      message thread refuses the post (it is not running), the pending reports are dropped, so
      that later reports post again instead of waiting for a replay that never comes.
    - A replay posted before the group is destroyed reaches nothing.
*/
class QRAPlugInTypeGroup : public IQRAPlugInTypeGroup
{
public:
    /** A group for environment (not owned); the group is not registered with it. */
    explicit QRAPlugInTypeGroup (IQRAPlugInEnvironment* environment);

    /** Stops a pending replay from reaching the group; the instances are not deleted. */
    ~QRAPlugInTypeGroup() override;

    QRAPlugInTypeGroup (const QRAPlugInTypeGroup&) = delete;
    QRAPlugInTypeGroup& operator= (const QRAPlugInTypeGroup&) = delete;

    const std::string& getName() override;
    const std::string& getShortName() override;
    int32_t getPlugInTypeCount() override;
    uint32_t getPlugInTypeCode (int32_t index) override;
    int32_t getPlugInTypeIndex (uint32_t typeCode) override;
    IQRAPlugInType* getPlugInType (int32_t index) override;
    std::vector<IQRAPlugIn*> getPlugIns (uint32_t typeCode) override;
    bool containsPlugIn (uint32_t typeCode, IQRAPlugIn* plugIn) override;
    void forEachPlugIn (uint32_t typeCode, std::function<void (IQRAPlugIn*)> fn) override;
    void findPlugIn (uint32_t typeCode, std::function<bool (IQRAPlugIn*)> fn) override;
    void addPlugIn (uint32_t typeCode, IQRAPlugIn* plugIn) override;
    bool removePlugIn (uint32_t typeCode, IQRAPlugIn* plugIn) override;
    IQRAPlugIn* getPlugIn (uint32_t typeCode, uint32_t index) override;
    void plugInListChanged (uint32_t typeCode, int32_t kind, IQRAPlugIn* changed) override;
    uint32_t getManufacturerCode() override;
    std::string getManufacturerName() override;
    std::vector<std::string> getLogoImageNames() override;

    IQRAPlugInEnvironment* getEnvironment() const { return mEnvironment; }

protected:
    /** The list of a type code (created empty on first use). Hold mListLock. */
    std::vector<IQRAPlugIn*>& getList (uint32_t typeCode);

    IQRAPlugInEnvironment* mEnvironment;
    std::vector<std::string> mLogoImageNames;
    std::string mName;
    std::string mShortName;

    std::recursive_mutex mListLock;
    std::map<int32_t, std::vector<IQRAPlugIn*>> mPlugInLists;

private:
    using PendingChange = std::tuple<int32_t, int32_t, IQRAPlugIn*>;

    /** Type code, then kind, then instance address. */
    struct PendingOrder
    {
        bool operator() (const PendingChange& a, const PendingChange& b) const
        {
            if (std::get<0> (a) != std::get<0> (b))
                return std::get<0> (a) < std::get<0> (b);
            if (std::get<1> (a) != std::get<1> (b))
                return std::get<1> (a) < std::get<1> (b);
            return std::less<IQRAPlugIn*>() (std::get<2> (a), std::get<2> (b));
        }
    };

    using PendingSet = std::set<PendingChange, PendingOrder>;

    void tellPlugIns (uint32_t typeCode, int32_t kind, IQRAPlugIn* changed);
    void replayPendingChanges();
    bool isListed (IQRAPlugIn* plugIn);

    std::mutex mPendingLock;
    PendingSet mPendingChanges;

    KXPostedWorkGuard<QRAPlugInTypeGroup> mPostedWork { *this };
};
