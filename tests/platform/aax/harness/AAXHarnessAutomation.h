#pragma once

#include "platform/aax/AAX_IAutomationDelegate.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

class AAX_IEffectParameters;

namespace KXTest
{
/** The host's automation of one effect. It logs every call ("register id", "set id 0.5",
    "current id 0.5", "touch id", "release id", ...) and answers a set request the way a host
    does, with a value delivery to the effect (UpdateParameterNormalizedValue): at once, on the
    requesting thread, or (Answer::later) a while later, in the order asked, on a thread of its
    own. That thread runs only while answers are due and ends with the harness; setEffect drops
    the answers not yet begun and waits for one in progress. */
class AAXHarnessAutomation : public AAX_IAutomationDelegate
{
public:
    enum class Answer
    {
        atOnce, // on the requesting thread, before the request returns
        later   // kLaterDelay after the request, in order, on the harness's own thread
    };

    /** How long a later answer waits after its request. */
    static constexpr std::chrono::milliseconds kLaterDelay { 100 };

    AAXHarnessAutomation() = default;
    ~AAXHarnessAutomation() override;

    /** How set requests are answered from now on. */
    void setAnswer (Answer answer);

    /** Waits until every later answer asked for so far has been delivered; false when they were
        not within the limit. */
    bool waitForAnswers (std::chrono::milliseconds limit = std::chrono::seconds (10));


    AAX_Result RegisterParameter (AAX_CParamID id) override;
    AAX_Result UnregisterParameter (AAX_CParamID id) override;
    AAX_Result PostSetValueRequest (AAX_CParamID id, double normalizedValue) override;
    AAX_Result PostCurrentValue (AAX_CParamID id, double normalizedValue) override;
    AAX_Result PostTouchRequest (AAX_CParamID id) override;
    AAX_Result PostReleaseRequest (AAX_CParamID id) override;

    /** Runs at the start of each touch, set and release request, on the requesting thread, before
        the request is answered (empty: nothing): what the effect holds while the host hears it. */
    void setRequestProbe (std::function<void()> probe);

    /** Runs at the end of each answer to a set request, after its value delivery, on the
        answering thread (inside the request when the host answers at once; empty: nothing):
        what a host does next in its answer, such as uninitialising the effect. */
    void setAnswerProbe (std::function<void()> probe);

    /** The effect that receives value deliveries (null: none). Later answers not yet begun are
        dropped; one in progress ends before this returns. */
    void setEffect (AAX_IEffectParameters* effect);

    std::vector<std::string> calls() const;
    void clearCalls();
    bool isRegistered (const std::string& id) const;
    /** Last value posted with PostCurrentValue, or -1 when none. */
    double currentValue (const std::string& id) const;

    AAXHarnessAutomation (const AAXHarnessAutomation&) = delete;
    AAXHarnessAutomation& operator= (const AAXHarnessAutomation&) = delete;

private:
    struct Due
    {
        std::string id;
        double value;
        std::chrono::steady_clock::time_point at;
    };

    void log (std::string line);
    void probe() const;
    void answered() const;
    /** The later answers' thread: delivers what is due, in order, and ends when nothing is. */
    void answerLater();
    void stopAnswering();

    AAX_IEffectParameters* mEffect = nullptr;
    Answer mAnswer = Answer::atOnce;
    std::deque<Due> mDue;
    bool mDelivering = false;
    bool mStopping = false;
    std::condition_variable mAnswersChanged;
    std::thread mAnswerer;
    mutable std::mutex mLock;
    std::vector<std::string> mCalls;
    std::set<std::string> mRegistered;
    std::map<std::string, double> mCurrent;
    std::function<void()> mProbe;
    std::function<void()> mAnswerProbe;
};
} // namespace KXTest
