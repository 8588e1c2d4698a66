// The engine's block kernel built for AVX2. Every header is included before the target
// switch, so nothing shared with other translation units is compiled for AVX2; only the
// kernel below, which lives in its own namespace, is.
#include "dsp/engine/dsp_zk_di_kernels.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)

 #pragma GCC diagnostic ignored "-Wpsabi"
 // No "fma": multiplies and adds stay separate, so this build gives the baseline's samples.
 #pragma GCC push_options
 #pragma GCC target("avx2")

 #define DSP_ZK_DI_KERNEL_NAMESPACE dsp_zk_di_kernel_avx2
 #include "dsp/engine/dsp_zk_di_kernel_impl.h"

 #pragma GCC pop_options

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
