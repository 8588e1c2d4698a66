/*
 * Keeps a set of marked ids under one lock and hands them out in batches, so marking an id twice
 * before a dispatch gives one call.
 */
#include "platform/aax/AAX_CPacketDispatcher.h"

void AAX_CPacketDispatcher::SetDirty (AAX_CParamID id, bool dirty)
{
    if (id == nullptr)
        return;
    const std::lock_guard<std::mutex> lock (mLock);
    if (dirty)
        mDirty.insert (id);
    else
        mDirty.erase (id);
}

bool AAX_CPacketDispatcher::IsDirty (AAX_CParamID id) const
{
    const std::lock_guard<std::mutex> lock (mLock);
    return id != nullptr && mDirty.count (id) != 0;
}

void AAX_CPacketDispatcher::Dispatch (const std::function<void (const std::string&)>& handler)
{
    std::set<std::string> marked;
    {
        const std::lock_guard<std::mutex> lock (mLock);
        // Taking the whole set at once lets the handler call SetDirty without deadlock; such marks
        // wait for the next Dispatch.
        marked.swap (mDirty);
    }
    if (handler)
        for (const auto& id : marked)
            handler (id);
}
