/*
 * Moves samples between the base rate and L times it around the chain step. upPush stores a
 * base-rate input, upNext yields the next interpolated sample, downPush feeds each chain output to
 * the decimator, and downOutput forms one base-rate output. Filter positions live behind the
 * view's pointers, so state carries across calls.
 */
#pragma once
// The interpolator and decimator of one oversampling factor around any chain step, on the plain
// pointers of an OversamplerView and the shared dot products (FilterDots.h). Part of the
// per-instruction-set build of ChainKernel.h.
#ifndef RAVLIN_KERNEL_NS
#error "define RAVLIN_KERNEL_NS before including KernelOversampling.h"
#endif

#include <cstdint>

#include "dsp/FilterDots.h"
#include "dsp/ForceInline.h"
#include "fast/chain/ChainView.h"
#include "fast/kernel/KernelBlockStep.h"

namespace ravlin::RAVLIN_KERNEL_NS {

// L of 2, 4 and 8 map to 0, 1 and 2; any other L, including 16, maps to 3.
template <unsigned L>
constexpr int factorIndex = L == 2   ? 0
                            : L == 4 ? 1
                            : L == 8 ? 2
                                     : 3;

RAVLIN_FORCE_INLINE void upPush(const OversamplerView& o, double x) noexcept
{
    o.upHistory[*o.upWrite] = x;
    *o.upWrite = static_cast<std::uint16_t>((*o.upWrite + 1u) & 15u);
}

// The row is advanced before use: with upMask 3 the rows run 1, 2, 3, 0, each of 16 coefficients
// against the 16-entry history.
RAVLIN_FORCE_INLINE double upNext(const OversamplerView& o) noexcept
{
    *o.upRow = static_cast<std::uint16_t>((*o.upRow + 1u) & o.upMask);
    return interpolationDot(o.upHistory, o.upCoefficients + static_cast<unsigned>(*o.upRow) * 16u);
}

RAVLIN_FORCE_INLINE void downPush(const OversamplerView& o, double s) noexcept
{
    o.downHistory[*o.downWrite] = s;
    *o.downWrite = static_cast<std::uint16_t>((*o.downWrite + 1u) & o.downMask);
    *o.downRow = static_cast<std::uint16_t>((*o.downRow + 1u) & o.downMask);
}

RAVLIN_FORCE_INLINE double downOutput(const OversamplerView& o) noexcept
{
    // n taps per row: downMask 31 gives 32 coefficients, and row r starts at r × 32.
    const unsigned n = o.downMask + 1u;
    return decimationDot(o.downHistory, o.downCoefficients + static_cast<unsigned>(*o.downRow) * n, n);
}

template <unsigned L>
RAVLIN_FORCE_INLINE double oversampledStep(ChainView& v, double x) noexcept
{
    const OversamplerView& o = v.oversamplers[factorIndex<L>];
    // The input goes in before the L interpolated samples are drawn, so each of them sees it.
    upPush(o, x);
    for (unsigned n = 0; n < L; ++n)
        downPush(o, chainStep(v, upNext(o)));
    return downOutput(o);
}

template <unsigned L>
RAVLIN_FORCE_INLINE double baseRateStep(ChainView& v, double x) noexcept
{
    if constexpr (L == 1)
        return chainStep(v, x);
    else
        return oversampledStep<L>(v, x);
}

} // namespace ravlin::RAVLIN_KERNEL_NS
