#pragma once

#include "core/support/KXLog.h"

#include <exception>

namespace KX
{
/** Runs `body` for an entry that takes outside input (host state, chunks, snapshot records)
    and answers its result. An exception escaping `body` is logged as one line naming `entry`
    and answered with `refused`: a host is C code or a foreign process, and an exception
    reaching it ends the whole process. The body is expected to validate before it changes
    anything, so that a refusal leaves the state as it was; this is the last line, not the
    check. */
template <typename Result, typename Body>
Result refuseOnException (const char* entry, Result refused, Body&& body) noexcept
{
    try
    {
        return body();
    }
    catch (const std::exception& e)
    {
        logMessage (1, "Error: %s refused the state: %s\n", entry, e.what());
    }
    catch (...)
    {
        logMessage (1, "Error: %s refused the state: unknown exception\n", entry);
    }
    return refused;
}
} // namespace KX
