#pragma once

#include "core/presets/library/KXProcessLauncher.h"

#include <string>

/** A link we may hand to the desktop: "https://", a host, then only printable ASCII that a URL
    may hold (no blank, quote, angle bracket, backslash or control character), at most 2048
    characters. */
bool isWellFormedHttpsUrl (const std::string& url);

/** Opens a well-formed https link in the user's browser through "xdg-open" with an argument
    vector; false, starting nothing, for any other text or when the launcher fails. */
bool openLinkInBrowser (const std::string& url, const KXProcessLauncher& launcher = launchDetachedProcess);
