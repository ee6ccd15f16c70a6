#pragma once
// The dot products of the oversampling filters, in one fixed summation order that every build of
// the chain (scalar, vector, each instruction set) shares, so all paths give identical samples.
// The running sums are the lanes of two-double vectors: each lane adds its own terms in the same
// order as a scalar running sum would, so the vectors change the instruction count, not the result.
#include <cstring>

#include "dsp/ForceInline.h"

namespace ravlin {

namespace filterdots {
typedef double pair __attribute__((vector_size(16)));

RAVLIN_FORCE_INLINE pair load(const double* p) noexcept
{
    pair v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
} // namespace filterdots

/// Interpolator output: Σ history[m]·c[m] over the 16 ring slots, as two running sums (even and
/// odd m) added at the end.
RAVLIN_FORCE_INLINE double interpolationDot(const double* history, const double* c) noexcept
{
    using filterdots::load;
    filterdots::pair sums = {0.0, 0.0}; // {even, odd}
    for (unsigned m = 0; m < 16; m += 2)
        sums += load(history + m) * load(c + m);
    return sums[0] + sums[1];
}

/// Decimator output: Σ history[m]·c[m] over n slots (a multiple of 4), as four running sums over
/// m mod 4, combined as (s0 + s1) + (s2 + s3).
RAVLIN_FORCE_INLINE double decimationDot(const double* history, const double* c, unsigned n) noexcept
{
    using filterdots::load;
    filterdots::pair low = {0.0, 0.0};  // {s0, s1}
    filterdots::pair high = {0.0, 0.0}; // {s2, s3}
    for (unsigned m = 0; m < n; m += 4)
    {
        low += load(history + m) * load(c + m);
        high += load(history + m + 2) * load(c + m + 2);
    }
    return (low[0] + low[1]) + (high[0] + high[1]);
}

} // namespace ravlin
