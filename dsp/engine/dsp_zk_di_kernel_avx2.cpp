// The engine's block kernel built for AVX2. Every header is included before the target
// switch, so nothing shared with other translation units is compiled for AVX2; only the
// kernel below, which lives in its own namespace, is.
#include "dsp/engine/dsp_zk_di_kernels.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
 #include <immintrin.h>
#endif

#if defined(__x86_64__) || defined(__i386__)

 // FMA only where the kernel asks for it (the long filter sums): contraction stays off, so
 // the recursions (drive ramp, cross-fade, envelopes, filter sections) round exactly as the
 // baseline build does. g++ and clang spell the same switch differently; clang ignores
 // g++'s target pragma, which would leave the AVX2 builtins without their target.
 #if defined(__clang__)
  #pragma clang attribute push (__attribute__ ((target ("avx2,fma"))), apply_to = function)
  #pragma clang fp contract (off)
 #else
  #pragma GCC push_options
  #pragma GCC target("avx2,fma")
  #pragma GCC optimize("fp-contract=off")
 #endif

 #define DSP_ZK_DI_KERNEL_NAMESPACE dsp_zk_di_kernel_avx2
 #define DSP_ZK_DI_KERNEL_FMA 1
 #define DSP_ZK_DI_KERNEL_AVX 1
 #include "dsp/engine/dsp_zk_di_kernel_impl.h"

 #if defined(__clang__)
  #pragma clang attribute pop
 #else
  #pragma GCC pop_options
 #endif

#else

namespace dsp_zk_di_kernel_avx2
{
    void processBlock (dsp_zk_di_types::EngineState<1>& state, const dsp_zk_di_block& block) noexcept
    {
        dsp_zk_di_kernel_baseline::processBlock (state, block);
    }

    void processBlock (dsp_zk_di_types::EngineState<2>& state, const dsp_zk_di_block& block) noexcept
    {
        dsp_zk_di_kernel_baseline::processBlock (state, block);
    }
}

#endif
