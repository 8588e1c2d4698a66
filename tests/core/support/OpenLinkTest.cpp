/*
 * Checks which links are accepted and that a refused one starts no program. Each URL goes through
 * the check alone and then through the opening function.
 */
#include "core/support/KXOpenLink.h"

#include <gtest/gtest.h>

TEST (OpenLink, OnlyWellFormedHttpsLinksReachTheDesktop)
{
    struct Case
    {
        const char* url;
        bool ok;
    };
    // Only https with a host passes. A host starting with a dash, a blank, a quote or a line break
    // is refused.
    const Case cases[] = { { "https://example.com", true },
                           { "https://example.com/path?q=1#x", true },
                           { "https://example.com:8443/a", true },
                           { "http://example.com", false },
                           { "https://", false },
                           { "https:///path", false },
                           { "https://-rf/", false },
                           { "https://exa mple.com", false },
                           { "https://example.com/\"quoted\"", false },
                           { "https://example.com/\n", false },
                           { "file:///etc/passwd", false },
                           { "--help https://example.com", false },
                           { "javascript:alert(1)", false } };
    for (const auto& c : cases)
    {
        EXPECT_EQ (isWellFormedHttpsUrl (c.url), c.ok) << c.url;
        std::vector<std::string> started;
        // Stands in for the launcher, so no browser starts and the arguments can be compared. For
        // a refused link the list must stay empty.
        const bool opened = openLinkInBrowser (c.url, [&] (const std::vector<std::string>& args) {
            started = args;
            return true;
        });
        EXPECT_EQ (opened, c.ok) << c.url;
        const auto expected = c.ok ? std::vector<std::string> { "xdg-open", c.url } : std::vector<std::string> {};
        EXPECT_EQ (started, expected) << c.url;
    }
    // Made of valid characters, so its length of 3020 is what gets it refused.
    EXPECT_FALSE (isWellFormedHttpsUrl ("https://example.com/" + std::string (3000, 'a')));
}
