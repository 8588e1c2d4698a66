/*
 * Provides small local servers for network tests, plus a decoder for the form bodies they receive.
 * Both servers listen on a port picked by the system and run a thread that accepts connections
 * until the destructor sets mStopping. The plain HTTP server records requests and then sends a
 * fixed reply or stalls; the TLS server presents a self-signed certificate and counts completed
 * handshakes. Destructors join the thread before closing what it uses.
 */
#include "tests/shell/panels/LoopbackServers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cctype>

namespace KXTest
{
namespace
{
/** A listening socket on 127.0.0.1 and a port of the system's choice. */
int listenOnLoopback (int& port)
{
    // Close-on-exec keeps child processes from inheriting the socket.
    const int fd = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port, and getsockname reads back which one it was. On
    // failure port is left as it was.
    address.sin_port = 0;
    socklen_t length = sizeof (address);
    if (::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0 || ::listen (fd, 8) != 0
        || ::getsockname (fd, reinterpret_cast<sockaddr*> (&address), &length) != 0)
    {
        ::close (fd);
        return -1;
    }
    port = ntohs (address.sin_port);
    return fd;
}

/** The next connection, or -1 once stopping is set (checked every 20 ms). */
int acceptUnlessStopping (int listener, const std::atomic<bool>& stopping)
{
    while (! stopping.load())
    {
        // The short poll keeps the thread from blocking in accept, where it would not notice the
        // flag. A stop is seen after about 20 ms at most.
        pollfd p { listener, POLLIN, 0 };
        if (::poll (&p, 1, 20) > 0)
        {
            const int c = ::accept4 (listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (c >= 0)
            {
                // A read on the connection fails after 5 seconds of silence, so a client that
                // sends nothing cannot hold up a destructor's join for good.
                timeval timeout { 5, 0 };
                ::setsockopt (c, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof (timeout));
                return c;
            }
        }
    }
    return -1;
}

std::string lower (std::string s)
{
    // Taking unsigned char matters: tolower must not be given a negative value.
    std::transform (s.begin(), s.end(), s.begin(), [] (unsigned char c) { return (char) std::tolower (c); });
    return s;
}

std::string headerValue (const std::string& head, const std::string& name)
{
    const auto lowered = lower (head);
    // The name must be passed in lower case. The leading line break keeps it from matching inside
    // the request line or another header's value.
    const auto at = lowered.find ("\r\n" + name + ":");
    if (at == std::string::npos)
        return {};
    // Skips the line break, the name and the colon (2 + name + 1), then spaces. The search uses
    // the original head, so the value keeps its case. For the last header no line break follows,
    // and substr runs to the end.
    const auto start = head.find_first_not_of (' ', at + name.size() + 3);
    return head.substr (start, head.find ("\r\n", start) - start);
}
} // namespace

std::string LoopbackHttpServer::okResponse (const std::string& body, const std::string& contentType)
{
    // The length counts bytes, so the body "abc" gives 3. The connection is announced as closing
    // because serve() closes it after one reply.
    return "HTTP/1.1 200 OK\r\nContent-Type: " + contentType + "\r\nContent-Length: " + std::to_string (body.size())
           + "\r\nConnection: close\r\n\r\n" + body;
}

LoopbackHttpServer::LoopbackHttpServer (Mode mode, std::string reply) : mMode (mode), mReply (std::move (reply))
{
    mListener = listenOnLoopback (mPort);
    if (mListener >= 0)
        mThread = std::thread ([this] { serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    {
        // Setting the flag under the lock prevents a stalled handler from testing it, missing the
        // notification and then sleeping for ever.
        std::lock_guard<std::mutex> lock (mMutex);
        mStopping = true;
    }
    mStopped.notify_all();
    if (mThread.joinable())
        mThread.join();
    if (mListener >= 0)
        ::close (mListener);
}

std::string LoopbackHttpServer::getUrl (const std::string& path) const { return "http://127.0.0.1:" + std::to_string (mPort) + path; }

std::vector<RecordedRequest> LoopbackHttpServer::getRequests()
{
    // Handler threads may still be adding requests, so the caller gets a copy made under the lock.
    std::lock_guard<std::mutex> lock (mMutex);
    return mRequests;
}

void LoopbackHttpServer::serve()
{
    // One thread per connection: a stalled one must not hold up the next.
    std::vector<std::thread> connections;
    for (int c; (c = acceptUnlessStopping (mListener, mStopping)) >= 0;)
        connections.emplace_back ([this, c] {
            handle (c);
            ::close (c);
        });
    // The handlers use this object, so they all finish before serve() returns and the destructor
    // goes on.
    for (auto& t : connections)
        t.join();
}

void LoopbackHttpServer::handle (int connection)
{
    std::string data;
    char buffer[4096];
    size_t headEnd = std::string::npos;
    // Reads until the blank line that ends the head. A client that leaves or times out before that
    // is not recorded.
    while (headEnd == std::string::npos)
    {
        const auto n = ::recv (connection, buffer, sizeof (buffer), 0);
        if (n <= 0)
            return;
        data.append (buffer, (size_t) n);
        headEnd = data.find ("\r\n\r\n");
    }
    const std::string head = data.substr (0, headEnd);
    // The added "0" makes a missing header parse as 0 and leaves others unchanged: "012" is read
    // as 12.
    const size_t length = std::stoul ("0" + headerValue (head, "content-length"));
    // Part of the body may have come with the head, so the total is what counts. A 100 byte head
    // and a length of 20 need 124 bytes, 4 being the blank line. If the client stops early, what
    // came is recorded.
    while (data.size() < headEnd + 4 + length)
    {
        const auto n = ::recv (connection, buffer, sizeof (buffer), 0);
        if (n <= 0)
            break;
        data.append (buffer, (size_t) n);
    }
    RecordedRequest r;
    r.method = head.substr (0, head.find (' '));
    // In "POST /check HTTP/1.1" the path starts at 5 and the next space is at 11, giving the 6
    // characters "/check".
    const auto pathStart = head.find (' ') + 1;
    r.path = head.substr (pathStart, head.find (' ', pathStart) - pathStart);
    r.contentType = headerValue (head, "content-type");
    r.body = data.substr (headEnd + 4, length);

    std::unique_lock<std::mutex> lock (mMutex);
    // Recorded before replying, so a client that has its answer can already find its request in
    // getRequests().
    mRequests.push_back (r);
    if (mMode == Mode::kStall)
    {
        // Says nothing until the test ends.
        mStopped.wait (lock, [this] { return mStopping.load(); });
        return;
    }
    // Sending happens without the lock, so a slow client blocks nobody else. MSG_NOSIGNAL turns a
    // closed connection into an error instead of a signal that would end the process.
    lock.unlock();
    ::send (connection, mReply.data(), mReply.size(), MSG_NOSIGNAL);
}

//==============================================================================
SelfSignedTlsServer::SelfSignedTlsServer()
{
    EVP_PKEY* key = EVP_EC_gen ("P-256");
    X509* certificate = X509_new();
    auto* context = SSL_CTX_new (TLS_server_method());
    if (key != nullptr && certificate != nullptr && context != nullptr)
    {
        // Versions count from zero, so 2 means X.509 v3, which extensions require.
        X509_set_version (certificate, 2);
        ASN1_INTEGER_set (X509_get_serialNumber (certificate), 1);
        // Valid from an hour ago until an hour from now, which allows for small clock differences.
        X509_gmtime_adj (X509_getm_notBefore (certificate), -3600);
        X509_gmtime_adj (X509_getm_notAfter (certificate), 3600);
        X509_set_pubkey (certificate, key);
        auto* name = X509_get_subject_name (certificate);
        X509_NAME_add_entry_by_txt (name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*> ("127.0.0.1"), -1, -1, 0);
        // Using the subject as issuer, and signing with the certificate's own key, is what makes
        // it self-signed.
        X509_set_issuer_name (certificate, name);
        // The right address: the only fault is that nobody trusted signed it.
        X509V3_CTX v3;
        X509V3_set_ctx_nodb (&v3);
        X509V3_set_ctx (&v3, certificate, certificate, nullptr, nullptr, 0);
        if (auto* san = X509V3_EXT_conf_nid (nullptr, &v3, NID_subject_alt_name, "IP:127.0.0.1"))
        {
            // The certificate takes its own copy of the extension, so this one is freed.
            X509_add_ext (certificate, san, -1);
            X509_EXTENSION_free (san);
        }
        mReady = X509_sign (certificate, key, EVP_sha256()) > 0 && SSL_CTX_use_certificate (context, certificate) == 1
                 && SSL_CTX_use_PrivateKey (context, key) == 1;
    }
    // The context holds its own references to both, so they can be released here. The free
    // functions accept null.
    X509_free (certificate);
    EVP_PKEY_free (key);
    mContext = context;
    // Listens only once the certificate is in place; mReady ends up true only if both succeeded.
    mListener = mReady ? listenOnLoopback (mPort) : -1;
    mReady = mReady && mListener >= 0;
    if (mReady)
        mThread = std::thread ([this] { serve(); });
}

SelfSignedTlsServer::~SelfSignedTlsServer()
{
    mStopping = true;
    // serve() uses the listener and the context, so both are released after the thread has ended.
    if (mThread.joinable())
        mThread.join();
    if (mListener >= 0)
        ::close (mListener);
    SSL_CTX_free (static_cast<SSL_CTX*> (mContext));
}

std::string SelfSignedTlsServer::getUrl() const { return "https://127.0.0.1:" + std::to_string (mPort) + "/check"; }

void SelfSignedTlsServer::serve()
{
    for (int c; (c = acceptUnlessStopping (mListener, mStopping)) >= 0;)
    {
        SSL* ssl = SSL_new (static_cast<SSL_CTX*> (mContext));
        SSL_set_fd (ssl, c);
        // Clients are handled one at a time. One that rejects the certificate makes this fail, so
        // it gets no reply and is not counted.
        if (SSL_accept (ssl) == 1)
        {
            ++mHandshakes;
            const std::string reply = LoopbackHttpServer::okResponse ("{\"updateAvailable\": true}");
            SSL_write (ssl, reply.data(), (int) reply.size());
            SSL_shutdown (ssl);
        }
        // OpenSSL's error queue belongs to the thread, so leftovers from a failed handshake are
        // cleared before the next connection.
        ERR_clear_error();
        SSL_free (ssl);
        ::close (c);
    }
}

std::vector<std::pair<std::string, std::string>> decodeForm (const std::string& body)
{
    const auto decode = [] (const std::string& s) {
        std::string out;
        for (size_t i = 0; i < s.size(); ++i)
        {
            if (s[i] == '+')
                out += ' ';
            else if (s[i] == '%' && i + 2 < s.size())
            {
                // "%2B" becomes "+". A "%" without two characters after it is copied as it stands.
                out += (char) std::stoi (s.substr (i + 1, 2), nullptr, 16);
                i += 2;
            }
            else
                out += s[i];
        }
        return out;
    };
    std::vector<std::pair<std::string, std::string>> fields;
    size_t start = 0;
    while (start < body.size())
    {
        auto end = body.find ('&', start);
        if (end == std::string::npos)
            end = body.size();
        // Splitting comes before decoding, so an encoded "&" or "=" stays part of its value:
        // "a=1&b&c=x%3Dy" gives a with "1", b with an empty value and c with "x=y". Repeated names
        // are kept in order.
        const auto pair = body.substr (start, end - start);
        const auto eq = pair.find ('=');
        fields.emplace_back (decode (pair.substr (0, eq)), eq == std::string::npos ? std::string() : decode (pair.substr (eq + 1)));
        start = end + 1;
    }
    return fields;
}
} // namespace KXTest
