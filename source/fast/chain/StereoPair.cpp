// The lockstep data of two chains: coefficients interleaved per lane and the parts the two chains
// share. Rebuilt on the audio thread at the start of a stereo block, only after either chain changed
// (a selection, a load, a rate change); allocation-free.
#include <cstring>

#include "fast/chain/ChainView.h"

namespace ravlin {

namespace {

// Writes the R·C values of two same-shaped matrices alternately, left then right, so the two lanes
// of each coefficient sit side by side. For a 2×2 pair, left lands at 0, 2, 4, 6 and right at 1,
// 3, 5, 7, and the returned pointer is at + 8, where the next matrix starts.
template <int R, int C>
double* interleave(const MatrixView<R, C>& left, const MatrixView<R, C>& right, double* at) noexcept
{
    for (int n = 0; n < R * C; ++n)
    {
        at[2 * n] = left.d[n];
        at[2 * n + 1] = right.d[n];
    }
    return at + 2 * R * C;
}

// Packs one block's eight matrices back to back in the order G, H, A, B, C, D, E, F, which fixes
// the layout of that block's interleaved region.
template <class View>
double* interleaveBlock(const View& l, const View& r, double* at) noexcept
{
    at = interleave(l.G, r.G, at);
    at = interleave(l.H, r.H, at);
    at = interleave(l.A, r.A, at);
    at = interleave(l.B, r.B, at);
    at = interleave(l.C, r.C, at);
    at = interleave(l.D, r.D, at);
    at = interleave(l.E, r.E, at);
    return interleave(l.F, r.F, at);
}

bool sameValues(const double* a, const double* b, std::size_t n) noexcept
{
    // An empty comparison succeeds without calling memcmp, whose pointer arguments must be valid
    // even for a zero length.
    return n == 0 || std::memcmp(a, b, n * sizeof(double)) == 0;
}

template <class View>
bool sameProjection(const View& a, const View& b) noexcept
{
    if (a.projectionEnabled != b.projectionEnabled || a.componentCount != b.componentCount)
        return false;
    // When projection is off on both sides, the two count as sharing it without comparing any
    // data.
    if (!a.projectionEnabled)
        return true;
    // Only flags equal to 1 count as features. The compared projection holds componentCount values
    // per feature, so 3 components with 2 enabled features compare 6 doubles.
    unsigned features = 0;
    for (int k = 0; k < 4; ++k)
    {
        if (a.featureEnabled[k] != b.featureEnabled[k])
            return false;
        features += a.featureEnabled[k] == 1 ? 1u : 0u;
    }
    return sameValues(a.projection, b.projection, static_cast<std::size_t>(a.componentCount) * features);
}

} // namespace

const StereoPair& refreshStereoPair(ChainView& left, const ChainView& right) noexcept
{
    StereoPair& pair = left.pair;
    // Cache hit: the partner is the same object and neither chain's generation has moved since the
    // last build, so the interleaved data is still current and nothing is rewritten.
    if (pair.partner == &right && pair.leftGeneration == left.generation && pair.rightGeneration == right.generation)
        return pair;
    // storage must be large enough for all four interleaved blocks. Each coefficients entry points
    // at the place where its block starts.
    double* at = pair.storage;
    pair.coefficients[0] = at;
    at = interleaveBlock(left.b1, right.b1, at);
    pair.coefficients[1] = at;
    at = interleaveBlock(left.b2, right.b2, at);
    pair.coefficients[2] = at;
    at = interleaveBlock(left.b3, right.b3, at);
    pair.coefficients[3] = at;
    interleaveBlock(left.b4, right.b4, at);

    PairSharing& s = pair.sharing;
    // Reset first, so every sharing flag not set below reads as its default.
    s = PairSharing{};
    s.projection[0] = sameProjection(left.b1, right.b1);
    s.projection[1] = sameProjection(left.b2, right.b2);
    s.projection[2] = sameProjection(left.b3, right.b3);
    // Recorded only after the data is complete, so the next call's check matches this build.
    pair.partner = &right;
    pair.leftGeneration = left.generation;
    pair.rightGeneration = right.generation;
    return pair;
}

} // namespace ravlin
