// The engine's block kernel for the baseline x86-64 instruction set (and any other target).
#include "dsp/engine/dsp_zk_di_kernels.h"

#include <cmath>
#include <cstdint>
#include <cstring>

// g++ notes that the kernel's small helpers take and return 8-lane vectors by value, which
// without AVX travel differently than with it. They live in this file's own namespace and are
// inlined into the kernel: no function that is emitted passes a vector by value, and nothing
// compiled with other switches ever calls one.
#pragma GCC diagnostic ignored "-Wpsabi"

#define DSP_ZK_DI_KERNEL_NAMESPACE dsp_zk_di_kernel_baseline
#include "dsp/engine/dsp_zk_di_kernel_impl.h"
