#pragma once

#include "shell/panels/KXCallOutBox.h"

#include <atomic>

namespace KXTest
{
/** Whether the call-out boxes see this process in the foreground, while a ScopedForeground lives. */
inline std::atomic<bool> inForeground { true };

/** Points the boxes' foreground check at inForeground for one test. */
struct ScopedForeground
{
    explicit ScopedForeground (bool initially)
    {
        inForeground = initially;
        KXCallOutBox::setForegroundQuery ([] { return inForeground.load(); });
    }
    ~ScopedForeground() { KXCallOutBox::setForegroundQuery (nullptr); }

    ScopedForeground (const ScopedForeground&) = delete;
    ScopedForeground& operator= (const ScopedForeground&) = delete;
};
} // namespace KXTest
