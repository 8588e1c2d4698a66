#pragma once

#include <memory>
#include <mutex>

/**
    Lets work posted to the message thread reach an object only while the object lives.

    The object owns a guard; posted work holds a Handle instead of a raw pointer. The object's
    destructor calls detach() first thing: it waits for work that is running on the object at
    that moment and makes every later run() a no-op.
*/
template <typename Target>
class KXPostedWorkGuard
{
    struct State
    {
        explicit State (Target* t) : target (t) {}
        std::recursive_mutex lock;
        Target* target;
    };

public:
    explicit KXPostedWorkGuard (Target& target) : mState (std::make_shared<State> (&target)) {}

    ~KXPostedWorkGuard() { detach(); }

    KXPostedWorkGuard (const KXPostedWorkGuard&) = delete;
    KXPostedWorkGuard& operator= (const KXPostedWorkGuard&) = delete;

    /** From now on no work reaches the target; returns once work in progress has finished. */
    void detach()
    {
        std::lock_guard<std::recursive_mutex> lock (mState->lock);
        mState->target = nullptr;
    }

    /** A weak reference for posted work. */
    class Handle
    {
    public:
        /** Runs fn (target) while the target lives and answers true; false otherwise. The
            target cannot be detached while fn runs. */
        template <typename Fn>
        bool run (Fn&& fn) const
        {
            auto state = mState.lock();
            if (state == nullptr)
                return false;

            std::lock_guard<std::recursive_mutex> lock (state->lock);
            if (state->target == nullptr)
                return false;

            fn (*state->target);
            return true;
        }

    private:
        friend class KXPostedWorkGuard;
        explicit Handle (std::weak_ptr<State> state) : mState (std::move (state)) {}
        std::weak_ptr<State> mState;
    };

    Handle getHandle() const { return Handle (mState); }

private:
    std::shared_ptr<State> mState;
};
