// The chain's block loops for processors with AVX-512 (F, VL and DQ). This unit alone is compiled
// with those instruction sets; its code runs only after the processor has been asked for them.
#define RAVLIN_KERNEL_NS avx512
#define RAVLIN_KERNEL_NAME "avx512"
#include "fast/kernel/ChainKernel.h"
#include "fast/kernel/ChainKernels.h"
#include "fast/kernel/StereoKernel.h"

// Last: the table names the loops of both kernels above.
#include "fast/kernel/ChainKernelTable.inc"

namespace ravlin {

const ChainKernels* avx512BuildChainKernels() noexcept { return &avx512::table; }

} // namespace ravlin
