#pragma once

#include "tests/platform/aax/effect/KXTestAAXLayout.h"
#include "tests/platform/aax/harness/AAXHarnessFixture.h"

namespace KXTest
{
/** Loads and describes the test effect once per test; insert() makes effects from it. */
class AAXTestEffectFixture : public AAXHarnessFixture
{
protected:
    AAXTestEffectFixture() : AAXHarnessFixture (KX_AAX_TEST_EFFECT_BINARY, KXTestAAX::kEffectId) {}

    /** A new effect on the mono (0) or stereo (1) component, initialised. */
    std::unique_ptr<AAXHarnessEffect> insert (size_t component = 0) { return insertComponent (component); }
};
} // namespace KXTest
