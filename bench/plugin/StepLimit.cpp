#include "StepLimit.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "fast/block/BlockStepFormulas.h"

namespace ravlin::bench {

namespace {

/// A number that counts the arithmetic done with it: the blocks' formulas run on it once.
struct Counted
{
    int* ops = nullptr;
};
Counted operator*(Counted a, Counted) noexcept
{
    ++*a.ops;
    return a;
}
Counted operator+(Counted a, Counted) noexcept
{
    ++*a.ops;
    return a;
}
Counted operator-(Counted a, Counted) noexcept
{
    ++*a.ops;
    return a;
}

template <int Rows, int Cols>
struct CountedMatrix
{
    int* ops = nullptr;
    Counted operator()(int, int) const noexcept { return {ops}; }
};

/// The multiplies and adds of one block's linear formulas (ports, then advance).
template <int Block, int NX, int NU, int NV, int NI>
int linearOps()
{
    int ops = 0;
    StepCoefficients<CountedMatrix, NX, NU, NV, NI> c;
    c.G.ops = c.H.ops = c.A.ops = c.B.ops = c.C.ops = c.D.ops = c.E.ops = c.F.ops = &ops;
    Counted x[NX], u[NU], p[NV], i[NI], y[1];
    const auto count = [&ops](auto& values) {
        for (Counted& v : values)
            v.ops = &ops;
    };
    count(x);
    count(u);
    count(p);
    count(i);
    count(y);
    using Formulas = typename stepformulas::ForBlock<Block>::type;
    Formulas::ports(c, x, u, p);
    Formulas::advance(c, x, u, i, y);
    return ops;
}

/// One network evaluation as the vector kernel does it (KernelNetwork.h).
StepWork networkWork(const NetworkLayout& l)
{
    StepWork w;
    w.divisions = l.groupCount;
    // Per group: a multiply and an add per input, the gain, |t| (compare, negate, select), + 1.
    w.arithmetic = l.groupCount * (2.0 * l.inputCount + 5.0);
    // Output sums: broadcast, multiply, add per step (shared); split: multiply, add per step and
    // a transpose (eight shuffles) per four steps. Then gain, clamp (two compares, two selects),
    // scale and offset.
    const double perStep = l.form == NetworkLayout::OutputForm::shared ? 3.0 : 4.0;
    w.arithmetic += l.outputSteps * perStep + 7.0;
    return w;
}

template <class View>
double projectionOps(const View& b)
{
    if (!b.projectionEnabled)
        return 0.0;
    int features = 0;
    for (int k = 0; k < 4; ++k)
        features += b.featureEnabled[k] == 1 ? 1 : 0;
    return 2.0 * b.componentCount * features;
}

void add(StepWork& to, const StepWork& w)
{
    to.divisions += w.divisions;
    to.arithmetic += w.arithmetic;
}

typedef double v4d __attribute__((vector_size(32)));
constexpr int chains = 12; // enough independent values to cover any latency of these operations

template <class Op>
double bestSecondsPerOp(int rounds, long iterations, int opsPerIteration, Op&& op)
{
    double best = HUGE_VAL;
    for (int r = 0; r < rounds; ++r)
    {
        const auto t0 = std::chrono::steady_clock::now();
        const double sink = op(iterations);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (!std::isfinite(sink))
            return HUGE_VAL;
        best = std::min(best, s / (static_cast<double>(iterations) * chains * opsPerIteration));
    }
    return best;
}

#if defined(__x86_64__) || defined(__i386__)
#define RAVLIN_WIDEST_TARGET __attribute__((target("avx2"), noinline))
#else
#define RAVLIN_WIDEST_TARGET __attribute__((noinline))
#endif

RAVLIN_WIDEST_TARGET double divisions(long n)
{
    v4d a[chains];
    for (int k = 0; k < chains; ++k)
        a[k] = v4d{1.0 + k, 2.0 + k, 3.0 + k, 4.0 + k};
    const v4d d = {1.0000000001, 1.0000000002, 1.0000000003, 1.0000000004};
    for (long i = 0; i < n; ++i)
        for (int k = 0; k < chains; ++k)
            a[k] = a[k] / d;
    double sum = 0.0;
    for (int k = 0; k < chains; ++k)
        sum += a[k][0] + a[k][3];
    return sum;
}

RAVLIN_WIDEST_TARGET double multiplyAdds(long n)
{
    v4d a[chains];
    for (int k = 0; k < chains; ++k)
        a[k] = v4d{1.0 + k, 2.0 + k, 3.0 + k, 4.0 + k};
    const v4d m = {0.9999999999, 0.9999999998, 0.9999999997, 0.9999999996};
    const v4d c = {1e-10, 2e-10, 3e-10, 4e-10};
    for (long i = 0; i < n; ++i)
        for (int k = 0; k < chains; ++k)
            a[k] = a[k] * m + c;
    double sum = 0.0;
    for (int k = 0; k < chains; ++k)
        sum += a[k][0] + a[k][3];
    return sum;
}

bool widestRuns()
{
#if defined(__x86_64__) || defined(__i386__)
    return __builtin_cpu_supports("avx2");
#else
    return true;
#endif
}

} // namespace

StepWork chainStepWork(const ChainView& v)
{
    StepWork w;
    add(w, networkWork(v.b1.layouts[0]));
    add(w, networkWork(v.b2.layouts[0]));
    add(w, networkWork(v.b3.layouts[0]));
    add(w, networkWork(v.b4.layouts[0]));
    w.arithmetic += linearOps<1, 5, 2, 4, 4>() + linearOps<2, 5, 3, 4, 4>() + linearOps<3, 2, 2, 4, 4>()
                    + linearOps<4, 3, 2, 2, 2>();
    w.arithmetic += projectionOps(v.b1) + projectionOps(v.b2) + projectionOps(v.b3);
    return w;
}

Throughput measureThroughput(int rounds)
{
    Throughput t;
    if (!widestRuns())
        return t;
    constexpr long iterations = 200000;
    t.secondsPerDivision = bestSecondsPerOp(rounds, iterations, 1, divisions);
    t.secondsPerArithmetic = bestSecondsPerOp(rounds, iterations, 2, multiplyAdds);
    return t;
}

} // namespace ravlin::bench
