// The chain's block loops for baseline x86-64 (SSE2 pairs).
#define RAVLIN_KERNEL_NS baseline
#define RAVLIN_KERNEL_NAME "baseline"
#include "fast/kernel/ChainKernel.h"
#include "fast/kernel/ChainKernels.h"
#include "fast/kernel/StereoKernel.h"

// Last: the table names the loops of both kernels above.
#include "fast/kernel/ChainKernelTable.inc"

namespace ravlin {

const ChainKernels& baselineChainKernels() noexcept { return baseline::table; }

} // namespace ravlin
