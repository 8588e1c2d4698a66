// The engine's block kernel for the baseline x86-64 instruction set (and any other target).
#include "dsp/engine/dsp_zk_di_kernels.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#pragma GCC diagnostic ignored "-Wpsabi"

#define DSP_ZK_DI_KERNEL_NAMESPACE dsp_zk_di_kernel_baseline
#include "dsp/engine/dsp_zk_di_kernel_impl.h"
