#pragma once
// Networks on one channel, or on two channels side by side, four hidden units or four outputs per
// vector, evaluated from their vector layouts (NetworkLayout.h) with every sum in the scalar
// evaluator's order. Two channels go through the same instructions interleaved, each channel's
// values exactly as it would get alone, so the processor overlaps the two channels' latencies.
// Part of the per-instruction-set build of ChainKernel.h.
#ifndef RAVLIN_KERNEL_NS
#error "define RAVLIN_KERNEL_NS before including KernelNetwork.h"
#endif

#include "dsp/ForceInline.h"
#include "fast/kernel/KernelQuad.h"
#include "fast/network/NetworkLayout.h"

namespace ravlin::RAVLIN_KERNEL_NS {

/// Hidden values of the largest network the layouts allow: 255 units per output, 4 outputs.
constexpr int hiddenCapacity = 4 * 256;

/// The hidden activations of every group of C channels' networks (of equal shape): unit j of group
/// g of channel c at hidden[c][4g + j]. The input count is a compile-time constant here, so the sum
/// over the inputs is written out in full.
template <int C, int Inputs>
RAVLIN_FORCE_INLINE void hiddenGroups(const NetworkLayout* const* l, const double* const* x,
                                      double (*hidden)[hiddenCapacity]) noexcept
{
    const double* w[C];
    Quad gain[C];
    Quad xs[C][Inputs];
    for (int c = 0; c < C; ++c)
    {
        w[c] = l[c]->hiddenWeights;
        gain[c] = qsplat(l[c]->hiddenGain);
        for (int k = 0; k < Inputs; ++k)
            xs[c][k] = qsplat(x[c][k]);
    }
    const int groups = l[0]->groupCount;
    for (int g = 0; g < groups; ++g)
    {
        Quad s[C];
        for (int c = 0; c < C; ++c)
            s[c] = qload(l[c]->hiddenBias + 4 * g);
        for (int k = 0; k < Inputs; ++k)
            for (int c = 0; c < C; ++c)
                s[c] = s[c] + xs[c][k] * qload(w[c] + 4 * k);
        for (int c = 0; c < C; ++c)
        {
            w[c] += 4 * Inputs;
            qstore(hidden[c] + 4 * g, softsign(gain[c] * s[c]));
        }
    }
}

template <int C>
RAVLIN_FORCE_INLINE void hiddenLayer(const NetworkLayout* const* l, const double* const* x,
                                     double (*hidden)[hiddenCapacity]) noexcept
{
    switch (l[0]->inputCount)
    {
    case 1: hiddenGroups<C, 1>(l, x, hidden); break;
    case 2: hiddenGroups<C, 2>(l, x, hidden); break;
    case 3: hiddenGroups<C, 3>(l, x, hidden); break;
    default: hiddenGroups<C, 4>(l, x, hidden); break;
    }
}

/// Gained, clamped and mapped outputs of C channels' networks into their slots of out[c].
template <int C>
RAVLIN_FORCE_INLINE void outputLayer(const NetworkLayout* const* l, double (*hidden)[hiddenCapacity],
                                     double* const* out) noexcept
{
    Quad s[C];
    const double* w[C];
    for (int c = 0; c < C; ++c)
    {
        s[c] = qload(l[c]->outputBias);
        w[c] = l[c]->outputWeights;
    }
    const int steps = l[0]->outputSteps;
    if (l[0]->form == NetworkLayout::OutputForm::shared)
    {
        for (int k = 0; k < steps; ++k)
            for (int c = 0; c < C; ++c)
                s[c] = s[c] + qsplat(hidden[c][k]) * qload(w[c] + 4 * k);
    }
    else
    {
        // Four steps per pass: group b of every run, transposed so that step 4b + j reads unit j
        // of each run; a run that has ended reads zeros (its weights make every product -0).
        alignas(32) static constexpr double zeros[4] = {};
        for (int b = 0; 4 * b < steps; ++b)
        {
            Quad h[C][4];
            for (int c = 0; c < C; ++c)
            {
                for (int u = 0; u < 4; ++u)
                    h[c][u] = qload(b < l[c]->runGroups[u] ? hidden[c] + 4 * (l[c]->runStart[u] + b) : zeros);
                transpose(h[c][0], h[c][1], h[c][2], h[c][3]);
            }
            for (int j = 0; j < 4; ++j)
                for (int c = 0; c < C; ++c)
                    s[c] = s[c] + h[c][j] * qload(w[c] + 16 * b + 4 * j);
        }
    }
    for (int c = 0; c < C; ++c)
    {
        const Quad v = clamp(qsplat(l[c]->outputGain) * s[c], l[c]->clampLow);
        alignas(32) double mapped[4];
        qstore(mapped, qload(l[c]->outputScale) * v + qload(l[c]->outputMin));
        for (int u = 0; u < l[c]->usedOutputs; ++u)
            out[c][l[c]->slot[u]] = mapped[u];
    }
}

/// C channels' networks side by side; their layouts must have the same shape (sameShape).
template <int C>
RAVLIN_FORCE_INLINE void evaluateChannels(const NetworkLayout* const* l, const double* const* x,
                                          double* const* out) noexcept
{
    alignas(32) double hidden[C][hiddenCapacity];
    hiddenLayer<C>(l, x, hidden);
    outputLayer<C>(l, hidden, out);
}

RAVLIN_FORCE_INLINE void evaluate(const NetworkLayout& l, const double* x, double* out) noexcept
{
    const NetworkLayout* const layouts[1] = {&l};
    const double* const xs[1] = {x};
    double* const outs[1] = {out};
    evaluateChannels<1>(layouts, xs, outs);
}

/// Whether two layouts can go side by side: every loop bound and the output form agree.
RAVLIN_FORCE_INLINE bool sameShape(const NetworkLayout& a, const NetworkLayout& b) noexcept
{
    return a.inputCount == b.inputCount && a.groupCount == b.groupCount && a.outputSteps == b.outputSteps
           && a.form == b.form;
}

} // namespace ravlin::RAVLIN_KERNEL_NS
