// The AAX effect across host threads: coefficient generations that never lose a change, host
// deliveries whose re-entrance guard belongs to one thread, requests made where the edit is made
// whenever the host answers them, and the end of our calls into the host at Uninitialize.
#include "core/model/QRAPlugIn.h"
#include "core/parameters/IKXParameterValues.h"
#include "core/support/KXHeldLock.h"
#include "platform/aax/AAX_CString.h"
#include "support/ProductParameters.h"
#include "tests/adapters/unit/aax/KXShellEffectFixture.h"

#include <chrono>
#include <future>
#include <limits>
#include <optional>
#include <thread>

namespace
{
using namespace KXTest;
using namespace std::chrono_literals;

constexpr AAX_CFieldIndex kCoefficientPort = KXShell_EffectParameters::kCoefficientField;

/** A controller whose next packet post, once armed, stops until the test lets it go. */
class GatedController : public AAXHarnessController
{
public:
    using AAXHarnessController::AAXHarnessController;

    AAX_Result PostPacket (AAX_CFieldIndex field, const void* data, uint32_t size) override
    {
        if (mArmed.exchange (false))
        {
            mEntered.set_value();
            mRelease.wait();
        }
        return AAXHarnessController::PostPacket (field, data, size);
    }

    void arm() { mArmed = true; }
    void waitUntilEntered() { mEntered.get_future().wait(); }
    void release() { mGo.set_value(); }

private:
    std::atomic<bool> mArmed { false };
    std::promise<void> mEntered;
    std::promise<void> mGo;
    std::shared_future<void> mRelease { mGo.get_future().share() };
};

/** Automation whose confirmation of one id, once armed, stops until the test lets it go; and
    which can deliver a second value from inside a confirmation on the same thread. */
class GatedAutomation : public AAXHarnessAutomation
{
public:
    AAX_Result PostCurrentValue (AAX_CParamID id, double value) override
    {
        if (mArmed && std::string (id) == mGatedId && mArmed.exchange (false))
        {
            mEntered.set_value();
            mRelease.wait();
        }
        if (mNested != nullptr && std::string (id) == mGatedId)
        {
            auto* effect = std::exchange (mNested, nullptr);
            mNestedResult = effect->UpdateParameterNormalizedValue ("thrs", 0.5, AAX_eUpdateSource_Parameter);
        }
        return AAXHarnessAutomation::PostCurrentValue (id, value);
    }

    void arm (std::string id) { mGatedId = std::move (id); mArmed = true; }
    void deliverNestedFrom (std::string id, AAX_IEffectParameters* effect) { mGatedId = std::move (id); mNested = effect; }
    void waitUntilEntered() { mEntered.get_future().wait(); }
    void release() { mGo.set_value(); }
    AAX_Result nestedResult() const { return mNestedResult; }

private:
    std::string mGatedId;
    std::atomic<bool> mArmed { false };
    AAX_IEffectParameters* mNested = nullptr;
    AAX_Result mNestedResult = -1;
    std::promise<void> mEntered;
    std::promise<void> mGo;
    std::shared_future<void> mRelease { mGo.get_future().share() };
};

class KXShellEffectThreads : public KXShellEffectFixture
{
protected:
    /** An effect on a stereo track with the given host objects, initialised. */
    std::unique_ptr<KXShell_EffectParameters> make (AAXHarnessController& controller, AAXHarnessAutomation& automation)
    {
        controller.declarePort (kCoefficientPort, 256);
        auto effect = std::make_unique<KXShell_EffectParameters> (environment, group.get());
        automation.setEffect (effect.get());
        EXPECT_EQ (AAX_SUCCESS, effect->Initialize (&controller, &automation, &transport));
        return effect;
    }

    /** An effect inserted as insert() does, whose host answers set requests as given; null when
        it could not be initialised. */
    std::unique_ptr<KXShellInsertedEffect> insertAnswering (AAXHarnessAutomation::Answer answer)
    {
        auto inserted = insert();
        if (initResult != AAX_SUCCESS)
            return nullptr;
        inserted->automation.setAnswer (answer);
        return inserted;
    }

    /** The coefficient block an effect posts for these Drive and Comp positions. */
    std::vector<uint8_t> reference (double drive, double comp)
    {
        auto inserted = insert();
        inserted->effect->SetParameterNormalizedValue ("driv", drive);
        inserted->effect->SetParameterNormalizedValue ("thrs", comp);
        inserted->effect->GenerateCoefficients();
        return inserted->controller.latestPacket (kCoefficientPort);
    }

    /** The plain value the effect's instance holds for the parameter code. */
    static double valueOf (KXShell_EffectParameters& effect, const char (&code)[5])
    {
        auto* plugIn = effect.getPlugIn();
        return plugIn->getParameterValue (plugIn->findParameterIndex (KXFourCC (code)));
    }

    AAXHarnessTransport transport;
};

TEST_F (KXShellEffectThreads, ChangeLandingDuringAGenerationIsPostedByTheNextOne)
{
    const auto expected = reference (0.75, 0.0);

    GatedController controller (AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, 48000.0f);
    AAXHarnessAutomation automation;
    auto effect = make (controller, automation);
    ASSERT_EQ (AAX_SUCCESS, effect->GenerateCoefficients());
    ASSERT_EQ (AAX_SUCCESS, effect->SetParameterNormalizedValue ("driv", 0.25));

    // One host thread generates and is held inside its post...
    controller.arm();
    std::thread generator ([&effect] { effect->GenerateCoefficients(); });
    controller.waitUntilEntered();

    // ...while automation on another thread delivers a new Drive: its store waits for the
    // generation's hold on the parameters, and the flag follows the store.
    std::thread automationThread ([&effect] { effect->UpdateParameterNormalizedValue ("driv", 0.75, AAX_eUpdateSource_Parameter); });
    std::this_thread::sleep_for (50ms);
    EXPECT_FALSE (effect->isDirty()); // nothing is flagged before the value is there to build from
    controller.release();
    generator.join();
    automationThread.join();

    // The generation in progress took the flag before it built its block; the change keeps it.
    EXPECT_TRUE (effect->isDirty());
    const int posted = controller.packetCount (kCoefficientPort);
    ASSERT_EQ (AAX_SUCCESS, effect->GenerateCoefficients());
    EXPECT_EQ (posted + 1, controller.packetCount (kCoefficientPort));
    EXPECT_EQ (expected, controller.latestPacket (kCoefficientPort));

    effect->Uninitialize();
}

TEST_F (KXShellEffectThreads, HostDeliveryOnOneThreadDoesNotHoldBackAnotherThreads)
{
    AAXHarnessController controller (AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, 48000.0f);
    GatedAutomation automation;
    auto effect = make (controller, automation);

    automation.arm ("driv");
    std::thread first ([&effect] { effect->UpdateParameterNormalizedValue ("driv", 0.75, AAX_eUpdateSource_Parameter); });
    automation.waitUntilEntered();

    // The first delivery is still in progress on its thread; this one is not nested in it.
    EXPECT_EQ (AAX_SUCCESS, effect->UpdateParameterNormalizedValue ("thrs", 0.5, AAX_eUpdateSource_Parameter));
    EXPECT_NEAR (20.0, valueOf (*effect, "thrs"), 1e-4);

    automation.release();
    first.join();
    EXPECT_NEAR (12.0, valueOf (*effect, "driv"), 1e-4);

    effect->Uninitialize();
}

TEST_F (KXShellEffectThreads, DeliveryNestedOnTheSameThreadIsDropped)
{
    AAXHarnessController controller (AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, 48000.0f);
    GatedAutomation automation;
    auto effect = make (controller, automation);

    automation.deliverNestedFrom ("driv", effect.get());
    ASSERT_EQ (AAX_SUCCESS, effect->UpdateParameterNormalizedValue ("driv", 0.75, AAX_eUpdateSource_Parameter));
    EXPECT_EQ (AAX_SUCCESS, automation.nestedResult());
    EXPECT_EQ (0.0, valueOf (*effect, "thrs"));

    // Once the outer delivery has returned, the guard is released.
    ASSERT_EQ (AAX_SUCCESS, effect->UpdateParameterNormalizedValue ("thrs", 0.5, AAX_eUpdateSource_Parameter));
    EXPECT_NEAR (20.0, valueOf (*effect, "thrs"), 1e-4);

    effect->Uninitialize();
}

TEST_F (KXShellEffectThreads, ConcurrentDeliveriesAndGenerationsEndOnTheLastValues)
{
    const auto expected = reference (1.0, 1.0);

    AAXHarnessController controller (AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, 48000.0f);
    AAXHarnessAutomation automation;
    auto effect = make (controller, automation);

    constexpr int kRounds = 200;
    std::thread drive ([&effect] {
        for (int i = 0; i <= kRounds; ++i)
            effect->UpdateParameterNormalizedValue ("driv", double (i) / kRounds, AAX_eUpdateSource_Parameter);
    });
    std::thread comp ([&effect] {
        for (int i = 0; i <= kRounds; ++i)
            effect->UpdateParameterNormalizedValue ("thrs", double (i) / kRounds, AAX_eUpdateSource_Parameter);
    });
    std::thread generator ([&effect] {
        for (int i = 0; i < kRounds; ++i)
            effect->GenerateCoefficients();
    });
    drive.join();
    comp.join();
    generator.join();

    // Whatever the interleaving, the last change is either posted or still pending.
    effect->GenerateCoefficients();
    EXPECT_FALSE (effect->isDirty());
    EXPECT_EQ (expected, controller.latestPacket (kCoefficientPort));

    effect->Uninitialize();
}
// How the harness answers a set request: at once on the requesting thread, or later, in order, on
// a thread of its own. Every row of the requests runs with both.
const AAXHarnessAutomation::Answer kAnswers[] = { AAXHarnessAutomation::Answer::atOnce, AAXHarnessAutomation::Answer::later };

const char* nameOf (AAXHarnessAutomation::Answer answer)
{
    return answer == AAXHarnessAutomation::Answer::atOnce ? "the host answers at once" : "the host answers later on its own thread";
}

// An undo or redo step asks for values inside a hold of the parameter lock: the requests are made
// there, at once and in order, and whenever the host answers them the instance and the host end on
// the last value asked for (0.7, then 0.3: 0.3).
TEST_F (KXShellEffectThreads, RequestsInsideAHoldAreMadeThereInOrderAndEndOnTheLastValue)
{
    for (const auto answer : kAnswers)
    {
        SCOPED_TRACE (nameOf (answer));
        auto inserted = insertAnswering (answer);
        ASSERT_NE (inserted, nullptr);
        auto& effect = *inserted->effect;
        auto* values = dynamic_cast<QRAPlugIn&> (*effect.getPlugIn()).getParameterValues();
        ASSERT_NE (values, nullptr);
        const auto plainOf = [&] (double normalized) {
            return double (float (effect.getPlugIn()->normalizedToParameterValue (KXTest::Product::kDriveIndex, normalized)));
        };
        std::atomic<int> outsideHold { 0 };
        inserted->automation.setRequestProbe ([&] {
            if (! KX::KXHeldLock::heldOnThisThread())
                ++outsideHold;
        });
        inserted->automation.clearCalls();
        ASSERT_TRUE (runOnMessageThread ([&] {
            const KX::KXHeldLock hold (values->getParameterLock());
            ASSERT_EQ (AAX_SUCCESS, effect.SetParameterNormalizedValue ("driv", 0.7));
            ASSERT_EQ (AAX_SUCCESS, effect.SetParameterNormalizedValue ("driv", 0.3));
            EXPECT_EQ (valueOf (effect, "driv"), plainOf (0.3)) << "the instance holds the hold's last value at once";
        }));
        ASSERT_TRUE (inserted->automation.waitForAnswers());
        inserted->automation.setRequestProbe (nullptr);
        EXPECT_EQ (outsideHold.load(), 0) << "a request made after the hold";

        std::vector<std::string> heard { "touch driv", "set driv 0.7", "release driv", "touch driv", "set driv 0.3", "release driv" };
        if (answer == AAXHarnessAutomation::Answer::atOnce)
        {
            heard.insert (heard.begin() + 5, "current driv 0.3");
            heard.insert (heard.begin() + 2, "current driv 0.7");
        }
        else
        {
            heard.push_back ("current driv 0.7");
            heard.push_back ("current driv 0.3");
        }
        EXPECT_EQ (inserted->automation.calls(), heard);
        EXPECT_EQ (valueOf (effect, "driv"), plainOf (0.3));
        EXPECT_DOUBLE_EQ (inserted->automation.currentValue ("driv"), 0.3);
    }
}

// A value outside 0..1 is taken at its nearest end on every way in, as the host's delivery takes
// it, and NaN is no value on any: asked for inside a hold or outside, by the host's interface or
// by a plain value from the editor.
TEST_F (KXShellEffectThreads, ValuesOutsideTheRangeAreTakenAtTheNearestEndOnEveryWayIn)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row
    {
        const char* name;
        bool inHold;
        bool plain;          // setParameterFromGUI with a plain value; else SetParameterNormalizedValue
        double value;        // as passed
        AAX_Result result;   // what the call answers
        double expected;     // the normalised value asked for and held after; -1: nothing asked
    };
    const Row rows[] = {
        { "above 1 inside a hold", true, false, 1.5, AAX_SUCCESS, 1.0 },
        { "below 0 inside a hold", true, false, -0.5, AAX_SUCCESS, 0.0 },
        { "NaN inside a hold", true, false, nan, AAX_ERROR_INVALID_ARGUMENT, -1.0 },
        { "above 1 outside a hold", false, false, 7.0, AAX_SUCCESS, 1.0 },
        { "NaN outside a hold", false, false, nan, AAX_ERROR_INVALID_ARGUMENT, -1.0 },
        { "a plain value above the range inside a hold", true, true, 99.0, AAX_SUCCESS, 1.0 },
        { "a plain value below the range", false, true, -99.0, AAX_SUCCESS, 0.0 },
        { "a plain NaN inside a hold", true, true, nan, AAX_ERROR_INVALID_ARGUMENT, -1.0 },
    };
    for (const auto answer : kAnswers)
        for (const auto& row : rows)
        {
            SCOPED_TRACE (std::string (nameOf (answer)) + ": " + row.name);
            auto inserted = insertAnswering (answer);
            ASSERT_NE (inserted, nullptr);
            auto& effect = *inserted->effect;
            auto* values = dynamic_cast<QRAPlugIn&> (*effect.getPlugIn()).getParameterValues();
            const double before = valueOf (effect, "driv");
            inserted->automation.clearCalls();
            AAX_Result result = AAX_ERROR_NULL_OBJECT;
            ASSERT_TRUE (runOnMessageThread ([&] {
                std::optional<KX::KXHeldLock> hold;
                if (row.inHold)
                    hold.emplace (values->getParameterLock());
                result = row.plain ? effect.setParameterFromGUI (KXTest::Product::kDriveId, row.value)
                                   : effect.SetParameterNormalizedValue ("driv", row.value);
            }));
            ASSERT_TRUE (inserted->automation.waitForAnswers());
            EXPECT_EQ (result, row.result);
            const auto calls = inserted->automation.calls();
            if (row.expected < 0.0)
            {
                EXPECT_EQ (calls, std::vector<std::string> {}) << "a request for no value";
                EXPECT_EQ (valueOf (effect, "driv"), before);
                continue;
            }
            const std::string value = row.expected == 1.0 ? "1" : "0";
            ASSERT_EQ (calls.size(), 4u);
            EXPECT_EQ (calls[1], "set driv " + value);
            EXPECT_DOUBLE_EQ (inserted->automation.currentValue ("driv"), row.expected);
            EXPECT_EQ (valueOf (effect, "driv"), double (float (effect.getPlugIn()->normalizedToParameterValue (KXTest::Product::kDriveIndex, row.expected))));
        }
}

// A host call of ours in progress on another thread when the host uninitialises and deletes the
// effect: Uninitialize waits for that gesture to end (touch, set request, release: the host hears
// no touch without its release), no call of ours reaches the host once it returned (not from that
// thread, not from a later edit, not from an answer the host delivers after it), and the deletion
// that follows waits for nothing. The caller is a host thread, or our message thread (the edits
// an editor or the instance make there).
TEST_F (KXShellEffectThreads, UninitializeEndsOurHostCallsAndNoneComesAfterIt)
{
    for (const auto answer : kAnswers)
        for (const bool fromMessageThread : { false, true })
        {
            SCOPED_TRACE (std::string (nameOf (answer)) + (fromMessageThread ? ", from our message thread" : ", from a host thread"));
            auto inserted = insertAnswering (answer);
            ASSERT_NE (inserted, nullptr);
            auto& effect = *inserted->effect;

            // The first touch request stops in the host until the test lets it go.
            auto entered = std::make_shared<std::promise<void>>();
            std::promise<void> go;
            std::shared_future<void> released = go.get_future().share();
            std::atomic<bool> armed { true };
            inserted->automation.setRequestProbe ([&, entered] {
                if (armed.exchange (false))
                {
                    entered->set_value();
                    released.wait();
                }
            });
            inserted->automation.clearCalls();
            const auto edit = [&effect] { effect.SetParameterNormalizedValue ("driv", 0.6); };
            std::thread host;
            if (fromMessageThread)
                juce::MessageManager::callAsync (edit);
            else
                host = std::thread (edit);
            ASSERT_EQ (entered->get_future().wait_for (5s), std::future_status::ready);

            auto uninitialised = std::async (std::launch::async, [&effect] { return effect.Uninitialize(); });
            EXPECT_EQ (uninitialised.wait_for (100ms), std::future_status::timeout) << "Uninitialize returned while our host call ran";
            go.set_value();
            ASSERT_EQ (uninitialised.wait_for (5s), std::future_status::ready);
            EXPECT_EQ (uninitialised.get(), AAX_SUCCESS);
            if (host.joinable())
                host.join();
            const auto atReturn = inserted->automation.calls();
            ASSERT_GE (atReturn.size(), 3u);
            EXPECT_EQ (atReturn[0], "touch driv");
            EXPECT_EQ (atReturn[1], "set driv 0.6");
            EXPECT_NE (std::find (atReturn.begin(), atReturn.end(), "release driv"), atReturn.end()) << "a touch with no release";
            EXPECT_EQ (atReturn.back().rfind ("unregister ", 0), 0u) << "a call after the parameters were unregistered";

            // Edits and answers after the return reach nothing of the host's.
            effect.SetParameterNormalizedValue ("driv", 0.2);
            effect.TouchParameter ("thrs");
            ASSERT_TRUE (runOnMessageThread ([&effect] { effect.setParameterFromGUI (KXTest::Product::kDriveId, 3.0); }));
            effect.UpdateParameterNormalizedValue ("driv", 0.4, AAX_eUpdateSource_Parameter);
            effect.GenerateCoefficients();
            ASSERT_TRUE (inserted->automation.waitForAnswers());
            ASSERT_TRUE (flushMessageThread());
            EXPECT_EQ (inserted->automation.calls(), atReturn);

            inserted->automation.setRequestProbe (nullptr);
            inserted->automation.setEffect (nullptr);
            EXPECT_TRUE (returnsWithin ([&inserted] { inserted->effect.reset(); }, 5s, "deleting the effect"));
        }
}

// A host that uninitialises the effect inside its answer to a set request, right after the value's
// delivery: at once, on the requesting thread (from inside our request), or later, on its own
// thread. Once Uninitialize returns no call of ours reaches the host, and the gesture's touch is
// released once: by the gesture when the host answers later, by Uninitialize when the host
// answers at once (the gesture's own release would come after the parameters were unregistered).
// The edit is the host's own request from its thread, the editor's on our message thread, or an
// undo step's inside the instance's hold there.
TEST_F (KXShellEffectThreads, AHostThatUninitialisesInsideItsAnswerHearsNothingAfterTheReturn)
{
    struct Row
    {
        const char* name;
        bool onMessageThread;
        bool inHold;
    };
    const Row rows[] = {
        { "the host's request on its thread", false, false },
        { "the editor's edit on our message thread", true, false },
        { "an undo step inside the instance's hold", true, true },
    };
    for (const auto answer : kAnswers)
        for (const auto& row : rows)
        {
            SCOPED_TRACE (std::string (nameOf (answer)) + ": " + row.name);
            auto inserted = insertAnswering (answer);
            ASSERT_NE (inserted, nullptr);
            auto& effect = *inserted->effect;
            std::vector<std::string> unregistered;
            for (int32_t i = 0; i < effect.getPlugIn()->getNumParameters(); ++i)
            {
                AAX_CString id;
                ASSERT_EQ (AAX_SUCCESS, effect.GetParameterIDFromIndex (i, &id));
                unregistered.push_back ("unregister " + id.StdString());
            }

            // The host's answer runs on the answering thread; the test reads what it kept after
            // the answers and the message thread are done.
            std::vector<std::string> atReturn;
            int uninitialisations = 0;
            inserted->automation.setAnswerProbe ([&] {
                if (uninitialisations++ > 0)
                    return;
                EXPECT_EQ (effect.Uninitialize(), AAX_SUCCESS);
                atReturn = inserted->automation.calls();
            });
            inserted->automation.clearCalls();
            const auto edit = [&] {
                if (! row.onMessageThread)
                {
                    EXPECT_EQ (effect.SetParameterNormalizedValue ("driv", 0.6), AAX_SUCCESS);
                    return;
                }
                auto* values = dynamic_cast<QRAPlugIn&> (*effect.getPlugIn()).getParameterValues();
                std::optional<KX::KXHeldLock> hold;
                if (row.inHold)
                    hold.emplace (values->getParameterLock());
                const double plain = effect.getPlugIn()->normalizedToParameterValue (KXTest::Product::kDriveIndex, 0.6);
                EXPECT_EQ (effect.setParameterFromGUI (KXTest::Product::kDriveId, plain), AAX_SUCCESS);
            };
            if (row.onMessageThread)
                ASSERT_TRUE (runOnMessageThread (edit));
            else
                edit();
            ASSERT_TRUE (inserted->automation.waitForAnswers());
            ASSERT_TRUE (flushMessageThread());
            inserted->automation.setAnswerProbe (nullptr);

            EXPECT_EQ (uninitialisations, 1);
            std::vector<std::string> heard { "touch driv", "set driv 0.6", "current driv 0.6", "release driv" };
            if (answer == AAXHarnessAutomation::Answer::later)
                std::swap (heard[2], heard[3]);
            heard.insert (heard.end(), unregistered.begin(), unregistered.end());
            EXPECT_EQ (atReturn, heard);
            EXPECT_EQ (inserted->automation.calls(), atReturn) << "a call of ours after Uninitialize returned";
        }
}

// A gesture the effect began and the host never heard end (an editor's drag cut short) is
// released when the effect is uninitialised.
TEST_F (KXShellEffectThreads, UninitializeReleasesATouchLeftOpen)
{
    auto inserted = insert();
    ASSERT_EQ (AAX_SUCCESS, initResult);
    auto& effect = *inserted->effect;
    inserted->automation.clearCalls();
    ASSERT_EQ (AAX_SUCCESS, effect.TouchParameter ("driv"));
    ASSERT_EQ (AAX_SUCCESS, effect.TouchParameter ("thrs"));
    ASSERT_EQ (AAX_SUCCESS, effect.ReleaseParameter ("thrs"));
    ASSERT_EQ (AAX_SUCCESS, effect.Uninitialize());
    const auto calls = inserted->automation.calls();
    ASSERT_GE (calls.size(), 4u);
    EXPECT_EQ (std::vector<std::string> (calls.begin(), calls.begin() + 4),
               (std::vector<std::string> { "touch driv", "touch thrs", "release thrs", "release driv" }));
    EXPECT_EQ (std::count (calls.begin(), calls.end(), "release thrs"), 1);
}
} // namespace
