#pragma once

#include <functional>
#include <string>
#include <vector>

/**
    Starts a helper program (the desktop's opener, xdg-open) from inside a host process.

    A launcher receives the whole argument vector, program name first, and answers whether the
    program was started. The preset library takes one so that tests can see what would run
    without starting anything.
*/
using KXProcessLauncher = std::function<bool (const std::vector<std::string>& arguments)>;

/** Starts arguments[0] (looked up in $PATH unless it holds a '/') with the arguments exactly as
    given: no shell, no word splitting, no expansion. The program runs detached (its own
    session, standard streams on /dev/null, none of the host's other descriptors) and is
    reaped by init, so the host is left with neither a zombie nor a child to wait for.
    False when the vector is empty, the program is not found or the process cannot be made. */
bool launchDetachedProcess (const std::vector<std::string>& arguments);
