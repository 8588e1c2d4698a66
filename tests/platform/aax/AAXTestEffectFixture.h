#pragma once

#include "platform/aax/AAX_CString.h"
#include "platform/aax/AAX_IEffectParameters.h"
#include "tests/platform/aax/effect/KXTestAAXLayout.h"
#include "tests/platform/aax/harness/AAXHarnessCollection.h"
#include "tests/platform/aax/harness/AAXHarnessEffect.h"
#include "tests/platform/aax/harness/AAXHarnessHostServices.h"
#include "tests/platform/aax/harness/AAXHostLibrary.h"

#include <gtest/gtest.h>

#include <memory>

namespace KXTest
{
/** Loads and describes the test effect once per test; insert() makes effects from it. */
class AAXTestEffectFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (library.isLoaded()) << library.error();
        ASSERT_EQ (AAX_SUCCESS, library.startup (&services));
        ASSERT_EQ (AAX_SUCCESS, library.registerPlugin (&collection));
        descriptor = collection.FindEffect (KXTestAAX::kEffectId);
        ASSERT_NE (nullptr, descriptor);
    }

    /** A new effect on the mono (0) or stereo (1) component, initialised. */
    std::unique_ptr<AAXHarnessEffect> insert (size_t component = 0)
    {
        auto effect = std::make_unique<AAXHarnessEffect> (*descriptor, component);
        EXPECT_NE (nullptr, effect->parameters());
        EXPECT_EQ (AAX_SUCCESS, effect->initResult());
        return effect;
    }

    static double normalized (AAXHarnessEffect& effect, const char* id)
    {
        double value = -1.0;
        EXPECT_EQ (AAX_SUCCESS, effect.parameters()->GetParameterNormalizedValue (id, &value));
        return value;
    }

    static std::string valueText (AAXHarnessEffect& effect, const char* id, int32_t maxLength = 32)
    {
        AAX_CString text;
        EXPECT_EQ (AAX_SUCCESS, effect.parameters()->GetParameterValueString (id, &text, maxLength));
        return text.StdString();
    }

    AAXHostLibrary library { KX_AAX_TEST_EFFECT_BINARY };
    AAXHarnessHostServices services;
    AAXHarnessCollection collection;
    const AAX_CEffectDescriptor* descriptor = nullptr;
};
} // namespace KXTest
