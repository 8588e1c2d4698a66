#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace KXTest
{
/** One HTTP request as the loopback server read it. */
struct RecordedRequest
{
    std::string method;
    std::string path;
    std::string contentType;
    std::string body;
};

/**
    A small HTTP/1.1 server on 127.0.0.1 (a port the system picks) for the update check's
    tests: answers every request with one fixed reply, or holds the connection without a word
    until it is stopped. Records what it was sent.
*/
class LoopbackHttpServer
{
public:
    enum class Mode { kAnswer, kStall };

    /** reply: the whole HTTP response sent in kAnswer mode. */
    LoopbackHttpServer (Mode mode, std::string reply);
    ~LoopbackHttpServer();

    int getPort() const { return mPort; }
    std::string getUrl (const std::string& path = "/check") const;

    std::vector<RecordedRequest> getRequests();

    /** An HTTP 200 response carrying body. */
    static std::string okResponse (const std::string& body, const std::string& contentType = "application/json");

private:
    void serve();
    void handle (int connection);

    Mode mMode;
    std::string mReply;
    int mListener = -1;
    int mPort = 0;
    std::atomic<bool> mStopping { false };
    std::mutex mMutex;
    std::condition_variable mStopped;
    std::vector<RecordedRequest> mRequests;
    std::thread mThread;
};

/** A TLS server on 127.0.0.1 whose certificate is self-signed (made when it starts): every
    verifying client must refuse it. Counts the handshakes it completed. */
class SelfSignedTlsServer
{
public:
    SelfSignedTlsServer();
    ~SelfSignedTlsServer();

    bool isReady() const { return mReady; }
    std::string getUrl() const;
    int getCompletedHandshakes() const { return mHandshakes.load(); }

private:
    void serve();

    void* mContext = nullptr; // SSL_CTX
    int mListener = -1;
    int mPort = 0;
    bool mReady = false;
    std::atomic<bool> mStopping { false };
    std::atomic<int> mHandshakes { 0 };
    std::thread mThread;
};

/** Decodes a URL-encoded form body into its name/value pairs, in order. */
std::vector<std::pair<std::string, std::string>> decodeForm (const std::string& body);
} // namespace KXTest
