// The chain's block loops for processors with AVX-512 (F, VL and DQ). The same four-wide code as
// the AVX2 build, with the AVX-512 register file: 32 vector registers instead of 16 (fewer values
// spilled around the block steps) and comparisons into mask registers. This unit alone is compiled
// for AVX-512; its code runs only after the processor has been asked for it.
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
