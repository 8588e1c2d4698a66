/*
 * Accepts or refuses a link by its text alone, then passes an accepted one to the launcher as a
 * single argument.
 */
#include "core/support/KXOpenLink.h"

#include <cctype>
#include <cstring>

bool isWellFormedHttpsUrl (const std::string& url)
{
    static constexpr const char* scheme = "https://";
    const size_t schemeLength = std::strlen (scheme);
    if (url.size() <= schemeLength || url.size() > 2048 || url.compare (0, schemeLength, scheme) != 0)
        return false;

    for (const char c : url)
    {
        const auto u = static_cast<unsigned char> (c);
        // The range test comes first because strchr would also find the terminator for a zero
        // byte.
        if (u <= 0x20 || u >= 0x7f || std::strchr ("\"<>\\^`{|}", c) != nullptr)
            return false;
    }

    // The host: letters, digits, dots and hyphens, not starting with a dot or hyphen.
    size_t i = schemeLength;
    const size_t hostStart = i;
    while (i < url.size() && (std::isalnum (static_cast<unsigned char> (url[i])) || url[i] == '.' || url[i] == '-'))
        ++i;
    if (i == hostStart || url[hostStart] == '.' || url[hostStart] == '-')
        return false;
    return i == url.size() || url[i] == '/' || url[i] == ':' || url[i] == '?' || url[i] == '#';
}

bool openLinkInBrowser (const std::string& url, const KXProcessLauncher& launcher)
{
    if (! isWellFormedHttpsUrl (url) || ! launcher)
        return false;
    return launcher ({ "xdg-open", url });
}
