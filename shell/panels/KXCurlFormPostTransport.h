#pragma once

#include "shell/panels/IKXFormPostTransport.h"

/**
    The form post over libcurl: https:// only (a plain http:// address on 127.0.0.1 only when the
    options allow it), certificate and host verification on, redirects to https:// only and at
    most options.maxRedirects of them, the connect and total time limits, and a cap on the
    answer's size. The caller's stop request is checked every few milliseconds, so a post ends
    soon after it, whatever the peer does. Proxies from the environment are honoured except for
    the loopback address.
*/
class KXCurlFormPostTransport : public IKXFormPostTransport
{
public:
    KXFormPostResult post (const std::string& url, const KXFormFields& fields, const KXFormPostOptions& options,
                           const std::function<bool()>& shouldStop) override;

    /** The URL-encoded body of fields: name=value pairs joined by '&'. */
    static std::string encodeForm (const KXFormFields& fields);

    /** Whether url may be posted to under options. */
    static bool isAllowedAddress (const std::string& url, const KXFormPostOptions& options);

    /** Milliseconds between two looks at the stop request. */
    static constexpr int kStopPollMs = 20;
};
