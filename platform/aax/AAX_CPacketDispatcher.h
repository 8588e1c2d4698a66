#pragma once

#include "platform/aax/AAX_Types.h"

#include <functional>
#include <mutex>
#include <set>
#include <string>

/** Dirty marks of the parameters whose packets must be sent again. Marks may come from any
    thread; one lock serialises them. */
class AAX_CPacketDispatcher
{
public:
    /** Sets or clears the mark of a parameter id. */
    void SetDirty (AAX_CParamID id, bool dirty);
    bool IsDirty (AAX_CParamID id) const;
    /** Calls handler once per marked id (outside the lock) and clears the marks. */
    void Dispatch (const std::function<void (const std::string&)>& handler);

private:
    mutable std::mutex mLock;
    std::set<std::string> mDirty;
};
