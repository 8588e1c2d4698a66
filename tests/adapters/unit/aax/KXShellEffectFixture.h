#pragma once

#include "adapters/aax/KXShell_EffectParameters.h"
#include "core/model/IQRAPlugIn.h"
#include "core/model/IQRAPlugInTypeGroup.h"
#include "core/model/QRAPlugInEnvironment.h"
#include "dsp/product/SorvikSoundStudiosDIPlugInTypeGroup.h"
#include "platform/aax/AAX_CString.h"
#include "support/MessageThreadHelpers.h"
#include "tests/platform/aax/harness/AAXHarnessAutomation.h"
#include "tests/platform/aax/harness/AAXHarnessController.h"
#include "tests/platform/aax/harness/AAXHarnessTransport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace KXTest
{
/** One inserted AAX effect on the DI product, with the host's controller (a 256-byte
    coefficient port on field 4), automation (answers set requests at once unless a test says
    otherwise) and transport. A test may delete the effect itself. */
struct KXShellInsertedEffect
{
    KXShellInsertedEffect (IQRAPlugInEnvironment& environment, IQRAPlugInTypeGroup* group, AAX_EStemFormat stem, float rate)
        : controller (stem, stem, rate),
          effect (std::make_unique<KXShell_EffectParameters> (environment, group))
    {
        controller.declarePort (KXShell_EffectParameters::kCoefficientField, 256);
        automation.setEffect (effect.get());
    }

    ~KXShellInsertedEffect()
    {
        if (effect != nullptr)
            effect->Uninitialize();
        automation.setEffect (nullptr);
        effect.reset();
    }

    AAX_Result initialise() { return effect->Initialize (&controller, &automation, &transport); }

    IQRAPlugIn* plugIn() const { return effect->getPlugIn(); }

    double plain (const char* id) const
    {
        const int32_t index = effect->findParameterIndex (id);
        return index >= 0 ? plugIn()->getParameterValue (index) : -1.0;
    }

    double normalized (const char* id) const
    {
        double value = -1.0;
        effect->GetParameterNormalizedValue (id, &value);
        return value;
    }

    std::string text (const char* id, double normalizedValue, int32_t maxLength = 32) const
    {
        AAX_CString shown;
        effect->GetParameterStringFromValue (id, normalizedValue, &shown, maxLength);
        return shown.StdString();
    }

    /** The state chunk as a host fetches it: size first, then a chunk with that much room. */
    AAX_SPlugInChunk chunk() const
    {
        uint32_t size = 0;
        EXPECT_EQ (AAX_SUCCESS, effect->GetChunkSize (KXShell_EffectParameters::kStateChunkID, &size));
        AAX_SPlugInChunk chunk;
        chunk.fSize = static_cast<int32_t> (size);
        EXPECT_EQ (AAX_SUCCESS, effect->GetChunk (KXShell_EffectParameters::kStateChunkID, &chunk));
        return chunk;
    }

    AAXHarnessController controller;
    AAXHarnessAutomation automation;
    AAXHarnessTransport transport;
    std::unique_ptr<KXShell_EffectParameters> effect;
};

/** An environment and a DI type group of the test's own; effects are inserted into them. */
class KXShellEffectFixture : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Replaced instances are deleted on the message thread; they must be gone before their
        // group and environment.
        flushMessageThread();
    }

    std::unique_ptr<KXShellInsertedEffect> insert (AAX_EStemFormat stem = AAX_eStemFormat_Stereo, float rate = 48000.0f)
    {
        auto inserted = std::make_unique<KXShellInsertedEffect> (environment, group.get(), stem, rate);
        initResult = inserted->initialise();
        return inserted;
    }

    QRAPlugInEnvironment environment;
    std::unique_ptr<IQRAPlugInTypeGroup> group { createPlugInTypeGroup (&environment) };
    AAX_Result initResult = AAX_ERROR_NULL_OBJECT;
};
} // namespace KXTest
