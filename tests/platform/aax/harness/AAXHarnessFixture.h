#pragma once

#include "platform/aax/AAX_CString.h"
#include "platform/aax/AAX_IEffectParameters.h"
#include "tests/platform/aax/harness/AAXHarnessCollection.h"
#include "tests/platform/aax/harness/AAXHarnessEffect.h"
#include "tests/platform/aax/harness/AAXHarnessHostServices.h"
#include "tests/platform/aax/harness/AAXHostLibrary.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace KXTest
{
/** A test that loads an AAX library the way a host does, describes it once per test and
    finds one effect of it; insert() makes initialised effects on a component. */
class AAXHarnessFixture : public ::testing::Test
{
protected:
    AAXHarnessFixture (const char* binary, std::string effectId)
        : library (binary), mEffectId (std::move (effectId))
    {
    }

    void SetUp() override
    {
        ASSERT_TRUE (library.isLoaded()) << library.error();
        ASSERT_EQ (AAX_SUCCESS, library.startup (&services));
        ASSERT_EQ (AAX_SUCCESS, library.registerPlugin (&collection));
        descriptor = collection.FindEffect (mEffectId.c_str());
        ASSERT_NE (nullptr, descriptor);
    }

    /** A new effect on the component given, initialised. */
    std::unique_ptr<AAXHarnessEffect> insertComponent (size_t component)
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

    AAXHostLibrary library;
    AAXHarnessHostServices services;
    AAXHarnessCollection collection;
    const AAX_CEffectDescriptor* descriptor = nullptr;

private:
    std::string mEffectId;
};
} // namespace KXTest
