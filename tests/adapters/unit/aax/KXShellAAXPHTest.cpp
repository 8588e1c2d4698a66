// The AAX effect's parameter handler: plug-in-made changes become set requests to the host,
// one push per parameter at a time; host-made changes are not sent back.
#include "adapters/aax/KXShellAAXPH.h"
#include "tests/adapters/unit/aax/KXShellEffectFixture.h"

#include "core/support/KXCodes.h"

#include <functional>

namespace
{
using namespace KXTest;

/** Automation that runs a hook inside each set request before answering it as a host does. */
class HookedAutomation : public AAXHarnessAutomation
{
public:
    AAX_Result PostSetValueRequest (AAX_CParamID id, double value) override
    {
        if (hook)
            std::exchange (hook, nullptr) (id);
        return AAXHarnessAutomation::PostSetValueRequest (id, value);
    }

    std::function<void (AAX_CParamID)> hook;
};

class KXShellAAXPHTest : public KXShellEffectFixture
{
protected:
    void SetUp() override
    {
        controller.declarePort (KXShell_EffectParameters::kCoefficientField, 256);
        effect = std::make_unique<KXShell_EffectParameters> (environment, group.get());
        automation.setEffect (effect.get());
        ASSERT_EQ (AAX_SUCCESS, effect->Initialize (&controller, &automation, nullptr));
        ASSERT_EQ (AAX_SUCCESS, effect->GenerateCoefficients());
        handler = std::make_unique<KXShellAAXPH> (effect->getPlugIn(), effect.get());
        automation.clearCalls();
    }

    void TearDown() override
    {
        handler.reset();
        effect->Uninitialize();
        automation.setEffect (nullptr);
        effect.reset();
        KXShellEffectFixture::TearDown();
    }

    int setRequests (const std::string& id) const
    {
        int n = 0;
        for (const auto& call : automation.calls())
            n += call.rfind ("set " + id + " ", 0) == 0 ? 1 : 0;
        return n;
    }

    AAXHarnessController controller { AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, 48000.0f };
    HookedAutomation automation;
    std::unique_ptr<KXShell_EffectParameters> effect;
    std::unique_ptr<KXShellAAXPH> handler;
};

TEST_F (KXShellAAXPHTest, PushesOnlyChangesThePlugInMadeItself)
{
    // A value the host sets comes back to no one.
    handler.reset(); // the effect's own handler is the one a host meets
    ASSERT_EQ (AAX_SUCCESS, effect->UpdateParameterNormalizedValue ("driv", 0.7, AAX_eUpdateSource_Parameter));
    EXPECT_EQ (0, setRequests ("driv"));
    handler = std::make_unique<KXShellAAXPH> (effect->getPlugIn(), effect.get());

    // Flagged (a preset, a snapshot) or not (an A/B switch, the blend, a MIDI controller).
    for (const bool flag : { true, false })
    {
        automation.clearCalls();
        handler->parameterChanged (1, flag ? 6.0 : -6.0, flag);
        EXPECT_EQ (1, setRequests ("driv"));
        EXPECT_NEAR (flag ? 0.625 : 0.375, automation.currentValue ("driv"), 1e-6);
        EXPECT_FALSE (handler->isPushing (1));
    }
}

// The instance's own unflagged changes reach the host: an A/B switch and the blend leave the
// host's value of Drive where the instance has it.
TEST_F (KXShellAAXPHTest, AnABSwitchAndTheBlendReachTheHostsValues)
{
    handler.reset();
    IQRAPlugIn* plugIn = effect->getPlugIn();
    ASSERT_EQ (AAX_SUCCESS, effect->UpdateParameterNormalizedValue ("driv", 0.2, AAX_eUpdateSource_Parameter));
    plugIn->selectSnapshot (0, 1);
    plugIn->selectSnapshot (1, 1);
    ASSERT_EQ (AAX_SUCCESS, effect->UpdateParameterNormalizedValue ("driv", 0.8, AAX_eUpdateSource_Parameter));

    const int32_t drive = plugIn->findParameterIndex (KXFourCC ("driv"));
    const auto instanceDrive = [&] { return plugIn->parameterValueToNormalized (drive, plugIn->getParameterValue (drive)); };
    automation.clearCalls();
    plugIn->selectSnapshot (0, 1);
    EXPECT_GE (setRequests ("driv"), 1);
    EXPECT_NEAR (automation.currentValue ("driv"), instanceDrive(), 1e-6);
    EXPECT_NEAR (instanceDrive(), 0.2, 1e-6);

    automation.clearCalls();
    plugIn->setSnapshotBlend (0.5f, 0.5f);
    EXPECT_GE (setRequests ("driv"), 1);
    EXPECT_NEAR (automation.currentValue ("driv"), instanceDrive(), 1e-6);
    EXPECT_NEAR (instanceDrive(), 0.5, 1e-6);
}

TEST_F (KXShellAAXPHTest, APushOfTheSameParameterInsideAPushIsDropped)
{
    automation.hook = [this] (AAX_CParamID)
    {
        EXPECT_TRUE (handler->isPushing (1));
        handler->parameterChanged (1, -6.0, true);   // the same parameter: dropped
        handler->parameterChanged (2, 10.0, true);   // another one: pushed
    };
    handler->parameterChanged (1, 6.0, true);

    EXPECT_EQ (1, setRequests ("driv"));
    EXPECT_EQ (1, setRequests ("thrs"));
    EXPECT_FALSE (handler->isPushing (1));
    EXPECT_FALSE (handler->isPushing (2));

    // Indices past the marks are still pushed; unknown ones reach nothing.
    handler->parameterChanged (KXShellAAXPH::kMaxMarkedParameters + 3, 1.0, true);
    EXPECT_FALSE (handler->isPushing (KXShellAAXPH::kMaxMarkedParameters + 3));
}

TEST_F (KXShellAAXPHTest, ABatchWithTheFlagRegeneratesTheCoefficients)
{
    const int before = controller.packetCount (KXShell_EffectParameters::kCoefficientField);
    const uint32_t indices[] = { 1, 2 };
    const double values[] = { 6.0, 10.0 };

    handler->parametersChanged (2, indices, values, false);
    EXPECT_EQ (before, controller.packetCount (KXShell_EffectParameters::kCoefficientField));
    EXPECT_EQ (1, setRequests ("driv")) << "the plug-in's own change reaches the host all the same";
    automation.clearCalls();

    handler->parametersChanged (2, indices, values, true);
    EXPECT_EQ (1, setRequests ("driv"));
    EXPECT_EQ (1, setRequests ("thrs"));
    EXPECT_EQ (before + 1, controller.packetCount (KXShell_EffectParameters::kCoefficientField));
    EXPECT_FALSE (effect->isDirty());
}
} // namespace
