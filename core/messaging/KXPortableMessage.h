#pragma once

#include <functional>
#include <utility>

/** Work handed to the message thread through KXPortableMessageDispatcher.

    A message is delivered at most once; whoever owns it deletes it afterwards (the dispatcher
    or the framework's queue), and subclasses run their completion in their destructor.
*/
class KXPortableMessage
{
public:
    virtual ~KXPortableMessage() = default;

    /** Does the message's work. */
    virtual void deliver() = 0;

    /** Makes a message that has not been delivered yet do nothing. */
    virtual void cancel() {}

    /** Work to run when the message is destroyed after it was valid; the base discards it. */
    virtual void setCompletion (std::function<void()>) {}
};

/** A message that runs a lambda, then (when it is destroyed) its completion, unless cancelled. */
template <typename Lambda>
class KXAsyncPortableLambdaMessage : public KXPortableMessage
{
public:
    explicit KXAsyncPortableLambdaMessage (Lambda lambda) : mLambda (std::move (lambda)) {}

    ~KXAsyncPortableLambdaMessage() override
    {
        if (mValid && mCompletion)
            mCompletion();
    }

    void deliver() override
    {
        if (mValid)
            mLambda();
    }

    void cancel() override { mValid = false; }

    void setCompletion (std::function<void()> completion) override { mCompletion = std::move (completion); }

private:
    Lambda mLambda;
    std::function<void()> mCompletion;
    bool mValid = true;
};

/** Convenience: new KXAsyncPortableLambdaMessage<L> (lambda). */
template <typename Lambda>
KXPortableMessage* makePortableLambdaMessage (Lambda&& lambda)
{
    return new KXAsyncPortableLambdaMessage<std::decay_t<Lambda>> (std::forward<Lambda> (lambda));
}
