#pragma once

#include "pluginterfaces/gui/iplugview.h"

#include <atomic>

namespace KX
{
/** The counting and interface answers of an event handler that a host's Linux run loop holds.
    Hosts may keep a reference past unregistering, so a handler lives as long as anyone holds it:
    it starts with one reference (its creator's) and deletes itself with the last. */
class KXCountedEventHandler : public Steinberg::Linux::IEventHandler
{
public:
    virtual ~KXCountedEventHandler() = default;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override
    {
        QUERY_INTERFACE (iid, obj, Steinberg::FUnknown::iid, Steinberg::Linux::IEventHandler)
        QUERY_INTERFACE (iid, obj, Steinberg::Linux::IEventHandler::iid, Steinberg::Linux::IEventHandler)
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
} // namespace KX
