#pragma once

#include "core/messaging/KXPortableMessage.h"

#include <memory>

/** Runs KXPortableMessage objects on the message thread: at once when the caller already is the
    message thread, otherwise by posting them to JUCE's message queue. Safe from any thread.

    The dispatcher never creates JUCE's message manager itself: the library's message thread
    (KX::KXMessageThread) does that, on the thread it chose.
*/
class KXPortableMessageDispatcher
{
public:
    virtual ~KXPortableMessageDispatcher();

    static KXPortableMessageDispatcher& getInstance();

    /** Whether the calling thread is the message thread (false while none runs). */
    static bool isMessageThread();

    /** Takes ownership of message. On the message thread and without forceAsync the message is
        delivered and deleted before this returns, and the result is null. Otherwise it is
        posted: the result is the message when the queue accepted it, null when the queue refused
        (no message thread, or it is shutting down), in which case the message has already been
        destroyed undelivered. */
    KXPortableMessage* dispatch (KXPortableMessage* message, bool forceAsync);

    /** dispatch (message, false). */
    KXPortableMessage* post (KXPortableMessage* message) { return dispatch (message, false); }

    /** Always posts, never delivers inline: for callers that must not be re-entered. */
    KXPortableMessage* postAsync (KXPortableMessage* message) { return dispatch (message, true); }

    class KXPortableMessageDispatcherImpl;

private:
    KXPortableMessageDispatcher();
    std::unique_ptr<KXPortableMessageDispatcherImpl> mImpl;
};
