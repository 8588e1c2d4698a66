/*
 * Posts a form with libcurl and turns the outcome into a KXFormPostResult. The address is checked
 * before libcurl is touched; then one easy handle is configured and driven through a multi handle,
 * so that the calling thread regains control between steps and can look at the stop request.
 * Received bytes collect in a Body on post's stack, which refuses data over its limit. When the
 * loop ends, the result is classified in a fixed order: stopped, unfinished, too large, transfer
 * error, HTTP status, success.
 */
#include "shell/panels/KXCurlFormPostTransport.h"

#include "core/support/KXOpenLink.h"

#include <curl/curl.h>

#include <cctype>
#include <memory>
#include <mutex>

namespace
{
constexpr const char* kLoopbackHttp = "http://127.0.0.1";

void initialiseCurlOnce()
{
    static std::once_flag once;
    // Never cleaned up: other code of the process (JUCE, the host) may use libcurl too.
    std::call_once (once, [] { curl_global_init (CURL_GLOBAL_DEFAULT); });
}

bool isLoopbackHttp (const std::string& url)
{
    const std::string prefix (kLoopbackHttp);
    if (url.compare (0, prefix.size(), prefix) != 0)
        return false;
    const char next = url.size() > prefix.size() ? url[prefix.size()] : '/';
    // Rewritten as https, the rest must still be a well-formed address.
    return (next == ':' || next == '/') && isWellFormedHttpsUrl ("https://127.0.0.1" + url.substr (prefix.size()));
}

struct Body
{
    std::string text;
    size_t limit = 0;
    bool tooLarge = false;
};

// Text never grows past limit, so the subtraction cannot wrap. With a limit of 10 and 8 bytes
// held, a chunk of 3 exceeds the 2 left and is refused whole.
size_t appendBody (char* data, size_t size, size_t count, void* user)
{
    auto& body = *static_cast<Body*> (user);
    const size_t n = size * count;
    if (n > body.limit - body.text.size())
    {
        body.tooLarge = true;
        return 0; // aborts the transfer
    }
    body.text.append (data, n);
    return n;
}

KXFormPostResult::Failure failureOf (CURLcode code)
{
    using F = KXFormPostResult::Failure;
    switch (code)
    {
        case CURLE_OK: return F::kNone;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT: return F::kConnect;
        case CURLE_OPERATION_TIMEDOUT: return F::kTimeout;
        case CURLE_PEER_FAILED_VERIFICATION: return F::kCertificate;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE: return F::kTls;
        // The scheme of the first address has already been checked, so a scheme that is not
        // allowed points to a redirect target.
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_TOO_MANY_REDIRECTS: return F::kRedirect;
        default: return F::kOther;
    }
}

struct EasyDeleter { void operator() (CURL* c) const { curl_easy_cleanup (c); } };
struct MultiDeleter { void operator() (CURLM* m) const { curl_multi_cleanup (m); } };
} // namespace

std::string KXCurlFormPostTransport::encodeForm (const KXFormFields& fields)
{
    static const char* hex = "0123456789ABCDEF";
    const auto encode = [] (const std::string& text, std::string& out) {
        // The bytes are read as unsigned because isalnum is undefined for negative values and the
        // hex lookup needs an index from 0 to 15. '/' is 0x2F and becomes "%2F"; a literal '+'
        // becomes "%2B", so it stays distinct from an encoded space.
        for (const unsigned char c : text)
        {
            if (std::isalnum (c) || c == '-' || c == '_' || c == '.' || c == '~')
                out += (char) c;
            else if (c == ' ')
                out += '+';
            else
            {
                out += '%';
                out += hex[c >> 4];
                out += hex[c & 15];
            }
        }
    };
    std::string body;
    for (const auto& f : fields)
    {
        if (! body.empty())
            body += '&';
        encode (f.name, body);
        body += '=';
        encode (f.value, body);
    }
    return body;
}

bool KXCurlFormPostTransport::isAllowedAddress (const std::string& url, const KXFormPostOptions& options)
{
    return isWellFormedHttpsUrl (url) || (options.allowLoopbackHttp && isLoopbackHttp (url));
}

KXFormPostResult KXCurlFormPostTransport::post (const std::string& url, const KXFormFields& fields, const KXFormPostOptions& options,
                                                const std::function<bool()>& shouldStop)
{
    using F = KXFormPostResult::Failure;
    KXFormPostResult result;
    if (! isAllowedAddress (url, options))
    {
        result.failure = F::kRefusedAddress;
        result.error = "not an https address";
        return result;
    }

    initialiseCurlOnce();
    std::unique_ptr<CURL, EasyDeleter> easy (curl_easy_init());
    std::unique_ptr<CURLM, MultiDeleter> multi (curl_multi_init());
    if (easy == nullptr || multi == nullptr)
    {
        result.error = "libcurl could not start";
        return result;
    }

    Body body;
    body.limit = options.maxResponseBytes;
    char errorText[CURL_ERROR_SIZE] = {};
    const std::string form = encodeForm (fields);
    CURL* e = easy.get();
    const bool loopback = isLoopbackHttp (url);
    curl_easy_setopt (e, CURLOPT_URL, url.c_str());
    // The first request may use only the scheme that was checked; redirects may go to https only,
    // even from the loopback address.
    curl_easy_setopt (e, CURLOPT_PROTOCOLS_STR, loopback ? "http" : "https");
    curl_easy_setopt (e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    // With no redirects allowed, a 302 is not followed and ends below as a kHttpStatus failure.
    curl_easy_setopt (e, CURLOPT_FOLLOWLOCATION, options.maxRedirects > 0 ? 1L : 0L);
    curl_easy_setopt (e, CURLOPT_MAXREDIRS, (long) options.maxRedirects);
    curl_easy_setopt (e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt (e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt (e, CURLOPT_CONNECTTIMEOUT_MS, (long) options.connectTimeoutMs);
    curl_easy_setopt (e, CURLOPT_TIMEOUT_MS, (long) options.totalTimeoutMs);
    // Keeps libcurl from using signals for its timeouts, which would affect the whole process when
    // post runs on a worker thread.
    curl_easy_setopt (e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt (e, CURLOPT_NOPROXY, "127.0.0.1");
    // This can refuse an announced length early; appendBody still counts what really arrives, for
    // answers that announce none.
    curl_easy_setopt (e, CURLOPT_MAXFILESIZE_LARGE, (curl_off_t) options.maxResponseBytes);
    // The size must be set before COPYPOSTFIELDS, which copies that many bytes at the moment it is
    // set.
    curl_easy_setopt (e, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t) form.size());
    curl_easy_setopt (e, CURLOPT_COPYPOSTFIELDS, form.c_str());
    curl_easy_setopt (e, CURLOPT_USERAGENT, "KXShell");
    curl_easy_setopt (e, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt (e, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt (e, CURLOPT_ERRORBUFFER, errorText);

    curl_multi_add_handle (multi.get(), e);
    int running = 1;
    bool cancelled = false;
    while (running > 0)
    {
        if (curl_multi_perform (multi.get(), &running) != CURLM_OK)
            break;
        // Checked before the stop request, so a transfer that has just finished is not reported as
        // cancelled.
        if (running == 0)
            break;
        if (shouldStop && shouldStop())
        {
            cancelled = true;
            break;
        }
        // Sleeps until there is socket activity or kStopPollMs has passed, which bounds the wait
        // before the next look at shouldStop.
        curl_multi_poll (multi.get(), nullptr, 0, kStopPollMs, nullptr);
    }

    CURLcode code = CURLE_OK;
    // Needed because code starts as CURLE_OK: without done, a loop left early by a multi error
    // would pass for a successful transfer.
    bool done = false;
    int left = 0;
    while (auto* message = curl_multi_info_read (multi.get(), &left))
        if (message->msg == CURLMSG_DONE && message->easy_handle == e)
        {
            code = message->data.result;
            done = true;
        }
    curl_easy_getinfo (e, CURLINFO_RESPONSE_CODE, &result.status);
    curl_multi_remove_handle (multi.get(), e);

    if (cancelled)
    {
        result.failure = F::kCancelled;
        result.error = "stopped";
    }
    else if (! done)
        result.error = "the transfer did not finish";
    else if (body.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
    {
        // Tested ahead of the general error case, since a transfer aborted by appendBody ends with
        // a write error that failureOf would map to kOther.
        result.failure = F::kTooLarge;
        result.error = "the answer is too long";
    }
    else if (code != CURLE_OK)
    {
        result.failure = failureOf (code);
        // libcurl does not fill the buffer for every error, so the generic text for the code
        // stands in when it is empty.
        result.error = errorText[0] != 0 ? errorText : curl_easy_strerror (code);
    }
    else if (result.status < 200 || result.status > 299)
    {
        result.failure = F::kHttpStatus;
        result.error = "HTTP status " + std::to_string (result.status);
    }
    else
    {
        result.failure = F::kNone;
        result.body = std::move (body.text);
    }
    return result;
}
