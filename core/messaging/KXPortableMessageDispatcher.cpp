/*
 * Hands a message over by one of two paths, each ending in its deletion. Inline delivery deletes
 * it directly; a posted one belongs to a JUCE callback whose destructor deletes it. The singleton
 * holds no queue of its own.
 */
#include "core/messaging/KXPortableMessageDispatcher.h"

#include <juce_events/juce_events.h>

class KXPortableMessageDispatcher::KXPortableMessageDispatcherImpl
{
public:
    /** JUCE's reference-counted queue entry; it owns the wrapped message. */
    class KXPortableMessageCallback : public juce::CallbackMessage
    {
    public:
        explicit KXPortableMessageCallback (KXPortableMessage* message) : mMessage (message) {}
        // Runs whether or not messageCallback() did, so an undelivered message is freed too.
        ~KXPortableMessageCallback() override { delete mMessage; }
        void messageCallback() override { mMessage->deliver(); }

    private:
        KXPortableMessage* mMessage;
    };
};

KXPortableMessageDispatcher::KXPortableMessageDispatcher()
    : mImpl (std::make_unique<KXPortableMessageDispatcherImpl>())
{
}

// Defaulted here because unique_ptr needs the complete Impl type to delete it.
KXPortableMessageDispatcher::~KXPortableMessageDispatcher() = default;

KXPortableMessageDispatcher& KXPortableMessageDispatcher::getInstance()
{
    static KXPortableMessageDispatcher instance;
    return instance;
}

bool KXPortableMessageDispatcher::isMessageThread()
{
    // getInstance() would create the manager and bind it to the calling thread.
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm != nullptr && mm->isThisTheMessageThread();
}

KXPortableMessage* KXPortableMessageDispatcher::dispatch (KXPortableMessage* message, bool forceAsync)
{
    if (message == nullptr)
        return nullptr;

    if (! forceAsync && isMessageThread())
    {
        message->deliver();
        delete message;
        return nullptr;
    }

    // post() deletes a refused wrapper (and with it the message) before returning false.
    auto* callback = new KXPortableMessageDispatcherImpl::KXPortableMessageCallback (message);
    // The queue may already have delivered and deleted the message: test the result for null,
    // don't dereference it.
    return callback->post() ? message : nullptr;
}
