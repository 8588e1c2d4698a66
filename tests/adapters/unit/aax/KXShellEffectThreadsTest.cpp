// The AAX effect across host threads: coefficient generations that never lose a change, host
// deliveries whose re-entrance guard belongs to one thread, and requests made under the
// instance's parameter lock that the host hears once it is let go.
#include "core/model/QRAPlugIn.h"
#include "core/parameters/IKXParameterValues.h"
#include "core/support/KXHeldLock.h"
#include "support/ProductParameters.h"
#include "tests/adapters/unit/aax/KXShellEffectFixture.h"

#include <chrono>
#include <future>
#include <limits>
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
// Set requests made inside a hold of the parameter lock on the message thread (as an undo step
// makes them) wait for its next turn; the instance takes their values at once as the host would
// deliver them (NaN is no value). Once the hold is over the host hears every gesture in order,
// and a set request only for the value the instance holds: its answer to an older one would put
// that back.
TEST_F (KXShellEffectThreads, RequestsMadeUnderTheLockReachTheHostAfterItWithTheValueTheInstanceHolds)
{
    auto inserted = insert();
    ASSERT_EQ (AAX_SUCCESS, initResult);
    auto& effect = *inserted->effect;
    auto* values = dynamic_cast<QRAPlugIn&> (*effect.getPlugIn()).getParameterValues();
    ASSERT_NE (values, nullptr);
    const auto plainOf = [&] (double normalized) {
        return double (float (effect.getPlugIn()->normalizedToParameterValue (KXTest::Product::kDriveIndex, normalized)));
    };
    inserted->automation.clearCalls();
    ASSERT_TRUE (runOnMessageThread ([&] {
        const KX::KXHeldLock hold (values->getParameterLock());
        ASSERT_EQ (AAX_SUCCESS, effect.SetParameterNormalizedValue ("driv", 0.25));
        EXPECT_EQ (valueOf (effect, "driv"), plainOf (0.25));
        ASSERT_EQ (AAX_SUCCESS, effect.SetParameterNormalizedValue ("driv", std::numeric_limits<double>::quiet_NaN()));
        EXPECT_EQ (valueOf (effect, "driv"), plainOf (0.25)) << "NaN is no value";
        ASSERT_EQ (AAX_SUCCESS, effect.SetParameterNormalizedValue ("driv", 0.75));
        EXPECT_EQ (valueOf (effect, "driv"), plainOf (0.75));
        EXPECT_EQ (inserted->automation.calls(), std::vector<std::string> {}) << "a request under the lock";
    }));
    ASSERT_TRUE (flushMessageThread());
    const std::vector<std::string> heard { "touch driv", "release driv", "touch driv", "release driv",
                                           "touch driv", "set driv 0.75", "current driv 0.75", "release driv" };
    EXPECT_EQ (inserted->automation.calls(), heard);
    EXPECT_EQ (valueOf (effect, "driv"), plainOf (0.75));
}
} // namespace
