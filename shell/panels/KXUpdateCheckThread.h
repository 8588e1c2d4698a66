#pragma once

#include "shell/panels/KXUpdateCheckAnswer.h"

#include <functional>
#include <memory>
#include <optional>
#include <thread>

/** How long an update check's owner waits for its worker to stop before it leaves it behind. */
inline constexpr int kUpdateCheckStopWaitMs = 3000;

/**
    One update request on a worker thread of its own ("KX Update Check"), for the update service
    and for each older update-check widget. The checked answer is posted by value to the message
    thread and handed to the owner's answer handler there.

    The worker owns everything it uses (the request with its inputs, the stop flag, where the
    answer goes) through a state it shares with this object, so it may outlive its owner. The
    destructor asks it to stop, drops the answer handler (nothing reaches the owner after that)
    and waits for it at most stopWaitMs: the transports stop within milliseconds of being asked,
    but closing an editor or unloading the library must not hang on one that does not. A worker
    left behind is logged, posts and logs nothing more, and ends when its transport returns;
    once one was left behind the library keeps itself loaded until the process ends, so a host's
    unload never takes the worker's code away under it.

    Made, waited for and destroyed on the message thread.
*/
class KXUpdateCheckThread
{
public:
    /** The request: its answer, or nothing when it failed or shouldStop answered true. Runs on
        the worker. */
    using Request = std::function<std::optional<KXUpdateCheckAnswer> (const std::function<bool()>& shouldStop)>;

    /** Receives the answer on the message thread while the owner lives. */
    using AnswerHandler = std::function<void (const KXUpdateCheckAnswer&)>;

    /** Starts the worker at once. */
    KXUpdateCheckThread (Request request, AnswerHandler onAnswer, int stopWaitMs = kUpdateCheckStopWaitMs);

    /** Asks the worker to stop and waits for it at most stopWaitMs. */
    ~KXUpdateCheckThread();

    /** Waits at most timeoutMs until the worker finished (its answer, if any, is posted by then);
        false when it still runs. */
    bool waitUntilFinished (int timeoutMs);

private:
    struct Shared;
    static void body (std::shared_ptr<Shared> shared);

    std::shared_ptr<Shared> mShared;
    std::thread mThread;
    int mStopWaitMs;

    KXUpdateCheckThread (const KXUpdateCheckThread&) = delete;
    KXUpdateCheckThread& operator= (const KXUpdateCheckThread&) = delete;
};
