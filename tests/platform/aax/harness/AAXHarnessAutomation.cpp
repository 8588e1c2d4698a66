/*
 * Plays the host's side of automation: requests are logged, and set requests are answered by
 * calling back into the effect, either inline or from a worker thread that drains mDue. One mutex
 * guards the log, queue, effect pointer and flags, and it is released around effect calls and
 * probes because those may call back in. The worker starts when an answer is queued and none is
 * pending, ends when the queue is empty, and is joined before a successor starts or at
 * destruction.
 */
#include "tests/platform/aax/harness/AAXHarnessAutomation.h"

#include "platform/aax/AAX_IEffectParameters.h"

#include <cstdio>

namespace KXTest
{
namespace
{
    std::string idText (AAX_CParamID id) { return id != nullptr ? id : "(null)"; }

    std::string valueText (double value)
    {
        char text[32];
        // Six significant digits are kept, so 0.12345678 is logged as 0.123457.
        std::snprintf (text, sizeof (text), "%g", value);
        return text;
    }
}

void AAXHarnessAutomation::log (std::string line)
{
    const std::lock_guard<std::mutex> lock (mLock);
    mCalls.push_back (std::move (line));
}

void AAXHarnessAutomation::setRequestProbe (std::function<void()> probe)
{
    const std::lock_guard<std::mutex> lock (mLock);
    mProbe = std::move (probe);
}

void AAXHarnessAutomation::setAnswerProbe (std::function<void()> probe)
{
    const std::lock_guard<std::mutex> lock (mLock);
    mAnswerProbe = std::move (probe);
}

namespace
{
    void runProbe (std::mutex& lock, const std::function<void()>& stored)
    {
        // The probe is copied under the lock and run without it, so it may call this object or
        // replace itself.
        std::function<void()> probe;
        {
            const std::lock_guard<std::mutex> guard (lock);
            probe = stored;
        }
        if (probe)
            probe();
    }
}

void AAXHarnessAutomation::probe() const
{
    runProbe (mLock, mProbe);
}

void AAXHarnessAutomation::answered() const
{
    runProbe (mLock, mAnswerProbe);
}

AAX_Result AAXHarnessAutomation::RegisterParameter (AAX_CParamID id)
{
    log ("register " + idText (id));
    // log() takes the same non-recursive mutex, so it has to finish before the lock is taken here.
    const std::lock_guard<std::mutex> lock (mLock);
    mRegistered.insert (idText (id));
    return AAX_SUCCESS;
}

AAX_Result AAXHarnessAutomation::UnregisterParameter (AAX_CParamID id)
{
    log ("unregister " + idText (id));
    const std::lock_guard<std::mutex> lock (mLock);
    mRegistered.erase (idText (id));
    return AAX_SUCCESS;
}

AAXHarnessAutomation::~AAXHarnessAutomation()
{
    stopAnswering();
}

void AAXHarnessAutomation::setAnswer (Answer answer)
{
    const std::lock_guard<std::mutex> lock (mLock);
    mAnswer = answer;
}

void AAXHarnessAutomation::setEffect (AAX_IEffectParameters* effect)
{
    std::unique_lock<std::mutex> lock (mLock);
    // Setting the same effect again keeps its queued answers.
    if (effect != mEffect)
        mDue.clear();
    // The wait frees the lock so that the worker can finish its delivery. It must not be reached
    // from inside a later answer, which would wait for itself.
    mAnswersChanged.wait (lock, [this] { return ! mDelivering; });
    mEffect = effect;
    mAnswersChanged.notify_all();
}

void AAXHarnessAutomation::stopAnswering()
{
    std::thread answerer;
    {
        const std::lock_guard<std::mutex> lock (mLock);
        mStopping = true;
        mDue.clear();
        mAnswersChanged.notify_all();
        // The thread is moved out under the lock but joined without it, because the worker needs
        // the lock to end. mStopping stays set, so no new worker starts.
        answerer = std::move (mAnswerer);
    }
    if (answerer.joinable())
        answerer.join();
}

bool AAXHarnessAutomation::waitForAnswers (std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> lock (mLock);
    // An empty queue is not enough: the worker removes an answer before delivering it.
    return mAnswersChanged.wait_for (lock, limit, [this] { return mDue.empty() && ! mDelivering; });
}

void AAXHarnessAutomation::answerLater()
{
    std::unique_lock<std::mutex> lock (mLock);
    while (! mStopping && ! mDue.empty())
    {
        const auto at = mDue.front().at;
        if (std::chrono::steady_clock::now() < at)
        {
            // A wake may come from the deadline, a new request, a dropped queue or a stop, so
            // everything is checked again.
            mAnswersChanged.wait_until (lock, at);
            continue;
        }
        const Due due = mDue.front();
        mDue.pop_front();
        auto* effect = mEffect;
        if (effect == nullptr)
            continue;
        // Stands in for the lock while it is free, keeping setEffect and waitForAnswers waiting
        // until the answer probe has returned too.
        mDelivering = true;
        lock.unlock();
        effect->UpdateParameterNormalizedValue (due.id.c_str(), due.value, AAX_eUpdateSource_Parameter);
        answered();
        lock.lock();
        mDelivering = false;
        mAnswersChanged.notify_all();
    }
    // Wakes waiters when the queue ran empty without a delivery, as with a null effect.
    mAnswersChanged.notify_all();
}

AAX_Result AAXHarnessAutomation::PostSetValueRequest (AAX_CParamID id, double normalizedValue)
{
    probe();
    log ("set " + idText (id) + " " + valueText (normalizedValue));
    std::unique_lock<std::mutex> lock (mLock);
    auto* effect = mEffect;
    if (effect == nullptr)
        return AAX_SUCCESS;
    if (mAnswer == Answer::later)
    {
        // The delay is constant, so queue order is deadline order and the worker need only watch
        // the front: requests at 0 and 30 ms fall due at 100 and 130 ms.
        mDue.push_back ({ idText (id), normalizedValue, std::chrono::steady_clock::now() + kLaterDelay });
        // The thread that answers runs while answers are due; one that ran out of them has ended.
        if (mDue.size() == 1 && ! mDelivering && ! mStopping)
        {
            if (mAnswerer.joinable())
            {
                auto ended = std::move (mAnswerer);
                lock.unlock();
                ended.join();
                lock.lock();
            }
            // Checked again because the lock was free during the join, when another request may
            // have started a worker or a stop may have begun.
            if (! mAnswerer.joinable() && ! mStopping)
                mAnswerer = std::thread ([this] { answerLater(); });
        }
        mAnswersChanged.notify_all();
        return AAX_SUCCESS;
    }
    lock.unlock();
    // Delivered outside the lock: the effect answers with PostCurrentValue.
    const AAX_Result result = effect->UpdateParameterNormalizedValue (id, normalizedValue, AAX_eUpdateSource_Parameter);
    answered();
    return result;
}

AAX_Result AAXHarnessAutomation::PostCurrentValue (AAX_CParamID id, double normalizedValue)
{
    log ("current " + idText (id) + " " + valueText (normalizedValue));
    const std::lock_guard<std::mutex> lock (mLock);
    mCurrent[idText (id)] = normalizedValue;
    return AAX_SUCCESS;
}

AAX_Result AAXHarnessAutomation::PostTouchRequest (AAX_CParamID id)
{
    probe();
    log ("touch " + idText (id));
    return AAX_SUCCESS;
}

AAX_Result AAXHarnessAutomation::PostReleaseRequest (AAX_CParamID id)
{
    probe();
    log ("release " + idText (id));
    return AAX_SUCCESS;
}

std::vector<std::string> AAXHarnessAutomation::calls() const
{
    const std::lock_guard<std::mutex> lock (mLock);
    return mCalls;
}

void AAXHarnessAutomation::clearCalls()
{
    const std::lock_guard<std::mutex> lock (mLock);
    mCalls.clear();
}

bool AAXHarnessAutomation::isRegistered (const std::string& id) const
{
    const std::lock_guard<std::mutex> lock (mLock);
    return mRegistered.count (id) != 0;
}

double AAXHarnessAutomation::currentValue (const std::string& id) const
{
    const std::lock_guard<std::mutex> lock (mLock);
    const auto found = mCurrent.find (id);
    // -1 lies outside the normalized range of 0 to 1, so it cannot pass for a posted value.
    return found == mCurrent.end() ? -1.0 : found->second;
}
} // namespace KXTest
