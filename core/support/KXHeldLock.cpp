/*
 * Counts the open holds of each thread, so after nested holds the answer turns false only when the
 * outermost ends.
 */
#include "core/support/KXHeldLock.h"

namespace KX
{
namespace
{
thread_local int tHolds = 0;
} // namespace

KXHeldLock::KXHeldLock (std::recursive_mutex& mutex) : mLock (mutex)
{
    ++tHolds;
}

KXHeldLock::~KXHeldLock()
{
    --tHolds;
}

bool KXHeldLock::heldOnThisThread() noexcept
{
    return tHolds > 0;
}
} // namespace KX
