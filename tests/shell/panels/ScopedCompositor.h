#pragma once

#include <memory>

namespace KXTest
{
/** While it lives, a window on a connection of its own owns the default screen's
    _NET_WM_CM_S<n> selection, as a running compositing manager does. */
class ScopedCompositor
{
public:
    ScopedCompositor();
    ~ScopedCompositor();

    ScopedCompositor (const ScopedCompositor&) = delete;
    ScopedCompositor& operator= (const ScopedCompositor&) = delete;

    /** Whether the selection is ours (false without a display). */
    bool owns() const;

private:
    struct Connection;
    std::unique_ptr<Connection> mConnection;
};
} // namespace KXTest
