#pragma once
// Four doubles as one value of the vector chain step: one AVX register where the unit is compiled
// for AVX, else two SSE2 registers. Part of the per-instruction-set build of ChainKernel.h.
#ifndef RAVLIN_KERNEL_NS
#error "define RAVLIN_KERNEL_NS before including KernelQuad.h"
#endif

#include <cstdint>

#include "dsp/ForceInline.h"
#include "fast/kernel/LaneVectors.h"

namespace ravlin::RAVLIN_KERNEL_NS {

using lanes::load4;
using lanes::store4;
using lanes::v2d;
using lanes::v4d;

/// Four doubles: one AVX register where the unit is compiled for AVX, else two SSE2 registers
/// (GCC would otherwise spread some 32-byte vector operations over scalar code).
#if defined(__AVX__)
struct Quad
{
    v4d v;
};
RAVLIN_FORCE_INLINE Quad qload(const double* p) noexcept { return {load4(p)}; }
RAVLIN_FORCE_INLINE void qstore(double* p, Quad q) noexcept { store4(p, q.v); }
RAVLIN_FORCE_INLINE Quad qsplat(double x) noexcept { return {lanes::splat4(x)}; }
RAVLIN_FORCE_INLINE Quad operator+(Quad a, Quad b) noexcept { return {a.v + b.v}; }
RAVLIN_FORCE_INLINE Quad operator*(Quad a, Quad b) noexcept { return {a.v * b.v}; }
/// t / (|t| + 1), |t| by clearing the sign bit: one AND instead of a compare, a negation and
/// a blend. |t| + 1 equals the scalar code's (t < 0 ? -t : t) + 1 for every t (-0 and +0 give
/// the same sum), so the results do too.
RAVLIN_FORCE_INLINE Quad softsign(Quad t) noexcept
{
    typedef std::int64_t v4i __attribute__((vector_size(32)));
    const v4i magnitude = {INT64_MAX, INT64_MAX, INT64_MAX, INT64_MAX};
    const v4d a = reinterpret_cast<v4d>(reinterpret_cast<v4i>(t.v) & magnitude);
    return {t.v / (a + lanes::splat4(1.0))};
}
/// low if v < low, 1 if v > 1, else v (a NaN passes).
RAVLIN_FORCE_INLINE Quad clamp(Quad v, double low) noexcept
{
    const v4d lo = lanes::splat4(low), one = lanes::splat4(1.0);
    return {v.v < lo ? lo : (v.v > one ? one : v.v)};
}
/// Rows a, b, c, d become columns: a = {a0, b0, c0, d0}, b = {a1, b1, c1, d1}, and so on.
RAVLIN_FORCE_INLINE void transpose(Quad& a, Quad& b, Quad& c, Quad& d) noexcept
{
    const v4d t0 = __builtin_shufflevector(a.v, b.v, 0, 4, 2, 6);
    const v4d t1 = __builtin_shufflevector(a.v, b.v, 1, 5, 3, 7);
    const v4d t2 = __builtin_shufflevector(c.v, d.v, 0, 4, 2, 6);
    const v4d t3 = __builtin_shufflevector(c.v, d.v, 1, 5, 3, 7);
    a.v = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
    b.v = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
    c.v = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
    d.v = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}
#else
struct Quad
{
    v2d lo, hi;
};
RAVLIN_FORCE_INLINE Quad qload(const double* p) noexcept { return {lanes::load2(p), lanes::load2(p + 2)}; }
RAVLIN_FORCE_INLINE void qstore(double* p, Quad q) noexcept
{
    lanes::store2(p, q.lo);
    lanes::store2(p + 2, q.hi);
}
RAVLIN_FORCE_INLINE Quad qsplat(double x) noexcept { return {lanes::splat2(x), lanes::splat2(x)}; }
RAVLIN_FORCE_INLINE Quad operator+(Quad a, Quad b) noexcept { return {a.lo + b.lo, a.hi + b.hi}; }
RAVLIN_FORCE_INLINE Quad operator*(Quad a, Quad b) noexcept { return {a.lo * b.lo, a.hi * b.hi}; }
/// t / (|t| + 1), |t| by clearing the sign bit (as the four-wide form).
RAVLIN_FORCE_INLINE v2d softsign2(v2d t) noexcept
{
    typedef std::int64_t v2i __attribute__((vector_size(16)));
    const v2i magnitude = {INT64_MAX, INT64_MAX};
    const v2d a = reinterpret_cast<v2d>(reinterpret_cast<v2i>(t) & magnitude);
    return t / (a + lanes::splat2(1.0));
}
RAVLIN_FORCE_INLINE Quad softsign(Quad t) noexcept { return {softsign2(t.lo), softsign2(t.hi)}; }
RAVLIN_FORCE_INLINE v2d clamp2(v2d v, v2d lo) noexcept
{
    const v2d one = lanes::splat2(1.0);
    return v < lo ? lo : (v > one ? one : v);
}
RAVLIN_FORCE_INLINE Quad clamp(Quad v, double low) noexcept
{
    const v2d lo = lanes::splat2(low);
    return {clamp2(v.lo, lo), clamp2(v.hi, lo)};
}
/// Rows a, b, c, d become columns: a = {a0, b0, c0, d0}, b = {a1, b1, c1, d1}, and so on.
RAVLIN_FORCE_INLINE void transpose(Quad& a, Quad& b, Quad& c, Quad& d) noexcept
{
    const Quad ta = {__builtin_shufflevector(a.lo, b.lo, 0, 2), __builtin_shufflevector(c.lo, d.lo, 0, 2)};
    const Quad tb = {__builtin_shufflevector(a.lo, b.lo, 1, 3), __builtin_shufflevector(c.lo, d.lo, 1, 3)};
    const Quad tc = {__builtin_shufflevector(a.hi, b.hi, 0, 2), __builtin_shufflevector(c.hi, d.hi, 0, 2)};
    const Quad td = {__builtin_shufflevector(a.hi, b.hi, 1, 3), __builtin_shufflevector(c.hi, d.hi, 1, 3)};
    a = ta;
    b = tb;
    c = tc;
    d = td;
}
#endif

} // namespace ravlin::RAVLIN_KERNEL_NS
