/*
 * Formats printf-style text in a fixed stack buffer, then either prints it as one flushed line or
 * returns it as a string. A failed check takes the printing path before it is stored.
 */
#include "Output.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace KXTestHost
{
namespace
{
std::atomic<bool> gStepLines { true };
}

void setStepLines (bool on) { gStepLines = on; }
bool stepLines() { return gStepLines.load(); }

void line (const char* format, ...)
{
    char buffer[2048];
    va_list args;
    va_start (args, format);
    // Text beyond 2047 characters is cut, and the result stays zero-terminated.
    std::vsnprintf (buffer, sizeof (buffer), format, args);
    va_end (args);
    std::fprintf (stdout, "%s\n", buffer);
    std::fflush (stdout);
}

std::string text (const char* format, ...)
{
    char buffer[2048];
    va_list args;
    va_start (args, format);
    std::vsnprintf (buffer, sizeof (buffer), format, args);
    va_end (args);
    return buffer;
}

void Checks::fail (const std::string& what)
{
    // Passing what through "%s" keeps percent signs in it literal.
    line ("FAILED: %s", what.c_str());
    mFailures.push_back (what);
}

bool Checks::expect (bool ok, const std::string& what)
{
    if (! ok)
        fail (what);
    return ok;
}
} // namespace KXTestHost
