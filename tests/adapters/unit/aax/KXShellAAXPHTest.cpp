// The AAX effect's parameter handler: plug-in-made changes become set requests to the host,
// one push per parameter at a time; host-made changes are not sent back.
#include "adapters/aax/KXShellAAXPH.h"
#include "tests/adapters/unit/aax/KXShellEffectFixture.h"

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
    handler->parameterChanged (1, 6.0, false);
    EXPECT_TRUE (automation.calls().empty());

    handler->parameterChanged (1, 6.0, true);
    EXPECT_EQ (1, setRequests ("driv"));
    EXPECT_NEAR (0.625, automation.currentValue ("driv"), 1e-6);
    EXPECT_FALSE (handler->isPushing (1));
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

    handler->parametersChanged (2, indices, values, true);
    EXPECT_EQ (1, setRequests ("driv"));
    EXPECT_EQ (1, setRequests ("thrs"));
    EXPECT_EQ (before + 1, controller.packetCount (KXShell_EffectParameters::kCoefficientField));
    EXPECT_FALSE (effect->isDirty());
}
} // namespace
