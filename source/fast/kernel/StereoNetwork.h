#pragma once
// Networks on two lanes: each lane through its own network (or the same one) with the one-channel
// evaluation, the two side by side so that their latencies overlap. Sums in the scalar evaluator's
// order. Part of the per-instruction-set build of StereoKernel.h.
#ifndef RAVLIN_KERNEL_NS
#error "define RAVLIN_KERNEL_NS before including StereoNetwork.h"
#endif

#include "dsp/ForceInline.h"
#include "fast/kernel/KernelNetwork.h"
#include "fast/kernel/LaneVectors.h"
#include "fast/network/NetworkLayout.h"

namespace ravlin::RAVLIN_KERNEL_NS {

using lanes::splat2;
using lanes::v2d;

/// Both lanes' networks (the same network or two others) on their lane values: side by side
/// through the one-channel evaluation where the two have the same shape, else one after the other.
/// `inputs` and `slots` count the lane vectors of x and out.
RAVLIN_FORCE_INLINE void evaluateLanes(const NetworkLayout& left, const NetworkLayout& right, const v2d* x, v2d* out,
                                       int inputs, int slots) noexcept
{
    double xl[4] = {}, xr[4] = {}, ol[4] = {}, orr[4] = {};
    for (int k = 0; k < inputs; ++k)
    {
        xl[k] = x[k][0];
        xr[k] = x[k][1];
    }
    for (int q = 0; q < slots; ++q)
    {
        ol[q] = out[q][0];
        orr[q] = out[q][1];
    }
    if (sameShape(left, right))
    {
        const NetworkLayout* const layouts[2] = {&left, &right};
        const double* const xs[2] = {xl, xr};
        double* const outs[2] = {ol, orr};
        evaluateChannels<2>(layouts, xs, outs);
    }
    else
    {
        evaluate(left, xl, ol);
        evaluate(right, xr, orr);
    }
    for (int q = 0; q < slots; ++q)
        out[q] = v2d{ol[q], orr[q]};
}

} // namespace ravlin::RAVLIN_KERNEL_NS
