#pragma once

#include "pluginterfaces/gui/iplugview.h"

#include <atomic>

namespace KX
{
/** The counting and interface answers of a handler that a host's Linux run loop holds (an
    event handler or a timer handler). Hosts may keep a reference past unregistering, so a
    handler lives as long as anyone holds it: it starts with one reference (its creator's) and
    deletes itself with the last. */
template <typename Interface>
class KXCountedRunLoopHandler : public Interface
{
public:
    virtual ~KXCountedRunLoopHandler() = default;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override
    {
        QUERY_INTERFACE (iid, obj, Steinberg::FUnknown::iid, Interface)
        QUERY_INTERFACE (iid, obj, Interface::iid, Interface)
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }

    Steinberg::uint32 PLUGIN_API addRef() override { return ++mReferences; }

    Steinberg::uint32 PLUGIN_API release() override
    {
        const Steinberg::uint32 left = --mReferences;
        if (left == 0)
            delete this;
        return left;
    }

private:
    std::atomic<Steinberg::uint32> mReferences { 1 };
};

using KXCountedEventHandler = KXCountedRunLoopHandler<Steinberg::Linux::IEventHandler>;
using KXCountedTimerHandler = KXCountedRunLoopHandler<Steinberg::Linux::ITimerHandler>;
} // namespace KX
