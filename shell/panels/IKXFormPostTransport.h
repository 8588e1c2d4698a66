#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

/** One field of a URL-encoded form, in the order sent. */
struct KXFormField
{
    std::string name;
    std::string value;

    bool operator== (const KXFormField&) const = default;
};

using KXFormFields = std::vector<KXFormField>;

/** Limits of one form post. */
struct KXFormPostOptions
{
    int connectTimeoutMs = 10000;           ///< to have a connection (TLS included)
    int totalTimeoutMs = 30000;             ///< for the whole exchange
    size_t maxResponseBytes = 64 * 1024;    ///< a longer answer is refused
    int maxRedirects = 3;                   ///< each to an https:// address only
    bool allowLoopbackHttp = false;         ///< tests: a plain http:// address on 127.0.0.1
};

/** What came of one form post. */
struct KXFormPostResult
{
    enum class Failure
    {
        kNone,
        kRefusedAddress,  ///< the address is not one we may post to
        kConnect,         ///< no connection (name, route, refused)
        kTimeout,
        kCertificate,     ///< the peer's certificate or host name did not verify
        kTls,             ///< another TLS failure
        kRedirect,        ///< a redirect to an address we may not follow, or too many
        kHttpStatus,      ///< an answer other than 2xx
        kTooLarge,
        kCancelled,       ///< the caller asked to stop
        kOther
    };

    Failure failure = Failure::kOther;
    long status = 0;      ///< the HTTP status, 0 without an answer
    std::string body;     ///< the answer's body (only when it succeeded)
    std::string error;    ///< what went wrong, for the log

    bool succeeded() const { return failure == Failure::kNone; }
};

/**
    Posts a URL-encoded form and reads the answer: the update check's road to its service.
    Implementations verify certificates and host names, follow redirects only to https://,
    honour the time limits and return soon after shouldStop answers true. Called on a worker
    thread; post may run on several threads at once.
*/
class IKXFormPostTransport
{
public:
    virtual ~IKXFormPostTransport() = default;

    virtual KXFormPostResult post (const std::string& url, const KXFormFields& fields, const KXFormPostOptions& options,
                                   const std::function<bool()>& shouldStop) = 0;
};
