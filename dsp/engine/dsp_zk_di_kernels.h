/*
  ==============================================================================

    The block kernels of dsp_zk_di, built once for the baseline x86-64
    instruction set and once for AVX2. Both builds run the same operations in the
    same order (neither contracts multiplies and adds), so they give the same
    samples; the engine picks one at run time.

    Internal to the engine: include dsp_zk_di.h instead.

  ==============================================================================
*/

#pragma once

#include "dsp/engine/dsp_zk_di_types.h"

/** Arguments of one block, already sanitised by the engine. */
struct dsp_zk_di_block
{
    const float* const* inputs;
    float* const* outputs;
    const dsp_zk_di_types::Coefficients* coefficients;
    int numFrames;     ///< > 0
    int factor;        ///< 1, 2, 4, 8 or 16
    float driveGain;   ///< positive and finite
};

namespace dsp_zk_di_kernel_baseline
{
    void processBlock (dsp_zk_di_types::EngineState<1>& state, const dsp_zk_di_block& block) noexcept;
    void processBlock (dsp_zk_di_types::EngineState<2>& state, const dsp_zk_di_block& block) noexcept;
}

namespace dsp_zk_di_kernel_avx2
{
    void processBlock (dsp_zk_di_types::EngineState<1>& state, const dsp_zk_di_block& block) noexcept;
    void processBlock (dsp_zk_di_types::EngineState<2>& state, const dsp_zk_di_block& block) noexcept;
}
