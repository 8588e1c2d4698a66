// The effect as the host harness inserts it from the describe step: the effect-parameters and
// direct-data objects from the described create procedures, algorithm instances whose private
// data the effect fills, and blocks rendered from the posted coefficients.
#include "adapters/aax/KXAAXDescribe.h"
#include "adapters/aax/KXShell_DirectData.h"
#include "adapters/aax/KXShell_EffectParameters.h"
#include "core/model/IQRAPlugIn.h"
#include "core/model/IQRAPlugInType.h"
#include "core/support/KXCodes.h"
#include "platform/aax/AAX_CCollection.h"
#include "support/ProductParameters.h"
#include "tests/adapters/unit/aax/KXAAXExpectedDescribe.h"
#include "tests/platform/aax/harness/AAXHarnessEffect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
using KXTest::AAXHarnessEffect;

TEST (KXShellEffectInHarness, InsertsOnMonoAndStereoTracksAndRendersThePostedCoefficients)
{
    AAX_CCollection collection;
    ASSERT_EQ (AAX_SUCCESS, GetEffectDescriptions (&collection));
    const auto* described = collection.FindEffect (KXAAXExpected::kEffectId);
    ASSERT_NE (nullptr, described);

    struct Case { AAX_EStemFormat stem; uint32_t typeCode; int32_t channels; };
    const Case cases[] = {
        { AAX_eStemFormat_Mono, KXFourCC ("ZKD1"), 1 },
        { AAX_eStemFormat_Stereo, KXFourCC ("ZKD2"), 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.channels);
        const size_t component = AAXHarnessEffect::findComponent (*described, c.stem);
        ASSERT_LT (component, described->GetComponents().size());
        AAXHarnessEffect host (*described, component);
        ASSERT_EQ (AAX_SUCCESS, host.initResult());
        auto* effect = dynamic_cast<KXShell_EffectParameters*> (host.parameters());
        ASSERT_NE (nullptr, effect);
        auto* plugIn = effect->getPlugIn();
        ASSERT_NE (nullptr, plugIn);
        EXPECT_EQ (c.typeCode, plugIn->getPlugInType()->getPlugInTypeCode());
        EXPECT_TRUE (host.automation().isRegistered ("driv"));

        // The host's first generation fills the 256-byte coefficient port.
        ASSERT_EQ (AAX_SUCCESS, effect->GenerateCoefficients());
        ASSERT_EQ (1, host.controller().packetCount (KXShell_EffectParameters::kCoefficientField));
        EXPECT_EQ (256u, host.controller().latestPacket (KXShell_EffectParameters::kCoefficientField).size());

        // An algorithm instance carries this effect's instance in its private data.
        auto* record = host.addAlgorithmInstance (256);
        ASSERT_NE (nullptr, record);
        IQRAPlugIn* owner = nullptr;
        std::memcpy (&owner, record->fieldData (KXShell_EffectParameters::kPlugInField), sizeof owner);
        EXPECT_EQ (plugIn, owner);

        // A sine block comes out of the render callback processed and finite.
        for (int32_t ch = 0; ch < c.channels; ++ch)
            for (int32_t i = 0; i < 256; ++i)
                record->input (ch)[i] = 0.25f * std::sin (0.05f * static_cast<float> (i));
        host.render (256);
        double energy = 0.0;
        for (int32_t ch = 0; ch < c.channels; ++ch)
            for (int32_t i = 0; i < 256; ++i)
            {
                ASSERT_TRUE (std::isfinite (record->output (ch)[i]));
                energy += std::fabs (record->output (ch)[i]);
            }
        EXPECT_GT (energy, 0.0);

        // The direct data serves this effect and finds nothing of the product's to copy.
        auto* data = dynamic_cast<KXShell_DirectData*> (host.directData());
        ASSERT_NE (nullptr, data);
        EXPECT_EQ (effect, data->getEffect());
        EXPECT_EQ (AAX_SUCCESS, host.directDataTimerWakeup());
    }
}

TEST (KXShellEffectInHarness, AResetAlgorithmInstanceRendersAsANewOne)
{
    // The host's reset of an algorithm instance (ResetFieldData for its private fields, then the
    // callback with "resetting") builds the engine in its memory again: the next render equals
    // the first, which a new instance made.
    AAX_CCollection collection;
    ASSERT_EQ (AAX_SUCCESS, GetEffectDescriptions (&collection));
    const auto* described = collection.FindEffect (KXAAXExpected::kEffectId);
    ASSERT_NE (nullptr, described);
    const size_t component = AAXHarnessEffect::findComponent (*described, AAX_eStemFormat_Stereo);
    AAXHarnessEffect host (*described, component);
    ASSERT_EQ (AAX_SUCCESS, host.initResult());
    auto* effect = dynamic_cast<KXShell_EffectParameters*> (host.parameters());
    ASSERT_NE (nullptr, effect);
    IQRAPlugIn* plugIn = effect->getPlugIn();
    plugIn->setParameterValue (KXTest::Product::kCompIndex, 20.0, true);
    plugIn->setParameterValue (KXTest::Product::kOversamplingIndex, 2.0, true);
    plugIn->setParameterValue (KXTest::Product::kDriveIndex, 18.0, true);
    ASSERT_EQ (AAX_SUCCESS, effect->GenerateCoefficients());

    constexpr int32_t kFrames = 512;
    auto* record = host.addAlgorithmInstance (kFrames);
    ASSERT_NE (nullptr, record);
    const auto render = [&] {
        std::vector<float> out;
        for (int b = 0; b < 16; ++b)
        {
            for (int32_t ch = 0; ch < 2; ++ch)
                for (int32_t i = 0; i < kFrames; ++i)
                    record->input (ch)[i] = 0.25f * float (std::sin (2.0 * M_PI * 110.0 * double (b * kFrames + i) / 48000.0));
            host.render (kFrames);
            for (int32_t ch = 0; ch < 2; ++ch)
                out.insert (out.end(), record->output (ch), record->output (ch) + kFrames);
        }
        return out;
    };

    const auto first = render();
    ASSERT_GT (*std::max_element (first.begin(), first.end()), 0.1f);
    ASSERT_EQ (AAX_SUCCESS, host.resetAlgorithmInstance (*record));
    const auto second = render();
    double worst = 0.0;
    for (size_t i = 0; i < first.size(); ++i)
        worst = std::max (worst, double (std::fabs (first[i] - second[i])));
    EXPECT_LE (worst, 1.0e-6);
}
} // namespace
