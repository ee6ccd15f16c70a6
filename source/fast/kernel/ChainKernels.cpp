/*
 * Picks the chain-kernel table at run time. A wider build is offered only when it is compiled in
 * and the processor reports its features, and chainKernels takes the last, widest one.
 */
#include "fast/kernel/ChainKernels.h"

namespace ravlin {

#if RAVLIN_HAVE_AVX2_KERNEL
const ChainKernels* avx2BuildChainKernels() noexcept;
#endif
#if RAVLIN_HAVE_AVX512_KERNEL
const ChainKernels* avx512BuildChainKernels() noexcept;
#endif

const ChainKernels* avx2ChainKernels() noexcept
{
#if RAVLIN_HAVE_AVX2_KERNEL && (defined(__GNUC__) || defined(__clang__))
    // Static, so the processor is queried once; without GCC or Clang builtins no wider build is
    // offered.
    static const bool available = __builtin_cpu_supports("avx2");
    return available ? avx2BuildChainKernels() : nullptr;
#else
    return nullptr;
#endif
}

const ChainKernels* avx512ChainKernels() noexcept
{
#if RAVLIN_HAVE_AVX512_KERNEL && (defined(__GNUC__) || defined(__clang__))
    static const bool available =
        __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq");
    return available ? avx512BuildChainKernels() : nullptr;
#else
    return nullptr;
#endif
}

KernelBuilds chainKernelBuilds() noexcept
{
    KernelBuilds b;
    // Baseline always goes first, so count is at least 1 and the widest present build ends up
    // last.
    b.build[b.count++] = &baselineChainKernels();
    for (const ChainKernels* wider : {avx2ChainKernels(), avx512ChainKernels()})
        if (wider != nullptr)
            b.build[b.count++] = wider;
    return b;
}

const ChainKernels& chainKernels() noexcept
{
    static const ChainKernels* chosen = [] {
        const KernelBuilds b = chainKernelBuilds();
        return b.build[b.count - 1];
    }();
    return *chosen;
}

} // namespace ravlin
