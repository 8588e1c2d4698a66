#include "core/parameters/KXScopedAccumulation.h"

#include "core/parameters/IKXParameterValues.h"
#include "core/support/KXLog.h"

#include <exception>

namespace KX
{
KXScopedAccumulation::KXScopedAccumulation (IKXParameterValues& values)
    : mValues (values), mLock (values.getParameterLock()), mOpen (false)
{
    mValues.beginAccumulatingUpdates();
    mOpen = true;
}

KXScopedAccumulation::~KXScopedAccumulation()
{
    if (! mOpen)
        return;

    mOpen = false;

    // Reached only when the scope is left early; the stores made so far still have to reach
    // the listener, but nothing may escape a destructor.
    try
    {
        mValues.flushAccumulatedUpdates();
    }
    catch (const std::exception& e)
    {
        logMessage (1, "Parameter update flush failed while unwinding (%s)\n", e.what());
    }
    catch (...)
    {
        logMessage (1, "Parameter update flush failed while unwinding\n");
    }
}

void KXScopedAccumulation::close()
{
    if (! mOpen)
        return;

    mOpen = false;
    mValues.flushAccumulatedUpdates();
    mLock.unlock();
}
} // namespace KX
