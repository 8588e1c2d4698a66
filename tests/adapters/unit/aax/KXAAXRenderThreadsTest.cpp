// The render callback on the host's audio thread while the host's automation thread moves Drive
// and posts new coefficient blocks: every block renders finite audio from a whole block.
#include "adapters/aax/KXAAXDescribe.h"
#include "platform/aax/AAX_CCollection.h"
#include "platform/aax/AAX_IEffectParameters.h"
#include "tests/adapters/unit/aax/KXAAXExpectedDescribe.h"
#include "tests/platform/aax/harness/AAXHarnessEffect.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

TEST (KXAAXRenderThreads, RenderWhileAutomationPostsCoefficients)
{
    AAX_CCollection collection;
    ASSERT_EQ (AAX_SUCCESS, GetEffectDescriptions (&collection));
    const auto* descriptor = collection.FindEffect (KXAAXExpected::kEffectId);
    ASSERT_NE (nullptr, descriptor);

    for (size_t component : { size_t (0), size_t (1) })
    {
        KXTest::AAXHarnessEffect effect (*descriptor, component);
        ASSERT_NE (nullptr, effect.parameters());
        ASSERT_EQ (AAX_SUCCESS, effect.initResult());
        auto* record = effect.addAlgorithmInstance (128);
        ASSERT_NE (nullptr, record);
        ASSERT_EQ (AAX_SUCCESS, effect.parameters()->GenerateCoefficients());

        std::atomic<bool> done { false };
        std::thread automation ([&]
        {
            for (int i = 0; i < 200; ++i)
            {
                effect.parameters()->SetParameterNormalizedValue ("driv", 0.5 + 0.5 * std::sin (0.1 * i));
                effect.parameters()->GenerateCoefficients();
            }
            done = true;
        });

        // The audio thread renders for as long as the automation runs, and a while at least.
        bool finite = true;
        for (int block = 0; block < 100 || ! done.load(); ++block)
        {
            for (int c = 0; c < record->inputChannels(); ++c)
                for (int i = 0; i < 128; ++i)
                    record->input (c)[i] = 0.5f * std::sin (0.02f * float (block * 128 + i) + float (c));
            effect.render (128);
            for (int c = 0; c < record->outputChannels(); ++c)
                for (int i = 0; i < 128; ++i)
                    finite = finite && std::isfinite (record->output (c)[i]);
        }
        automation.join();
        EXPECT_TRUE (finite) << component;
        EXPECT_GT (effect.controller().packetCount (4), 1) << component;
    }
}
