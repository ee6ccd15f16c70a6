// The clouds a fit learns from: runs at a higher rate reach what the 44.1 kHz runs do not, and
// beyondExtent keeps exactly those points.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "Clouds.h"

using namespace ravlin;
using namespace ravlin::modelgen;

namespace {

PortCloud cloudOf(std::initializer_list<std::array<double, 2>> points)
{
    PortCloud c;
    c.ports = 2;
    for (const auto& p : points)
        c.add(p.data());
    return c;
}

bool outsideOf(const PortCloud& base, const double* x)
{
    for (int c = 0; c < base.ports; ++c)
    {
        double lo = HUGE_VAL, hi = -HUGE_VAL;
        for (std::size_t k = 0; k < base.size(); ++k)
        {
            lo = std::min(lo, base.point(k)[c]);
            hi = std::max(hi, base.point(k)[c]);
        }
        if (x[c] < lo || x[c] > hi)
            return true;
    }
    return false;
}

} // namespace

TEST(Clouds, BeyondExtentKeepsThePointsOutsideTheBaseInAnyPortAndThinsThem)
{
    const PortCloud base = cloudOf({{0.0, 0.0}, {1.0, 2.0}, {0.5, 1.0}});
    // Inside, edge, below in port 0, above in port 1, both, inside again, beyond again.
    const PortCloud played =
        cloudOf({{0.5, 0.5}, {1.0, 2.0}, {-0.1, 1.0}, {0.5, 2.5}, {3.0, -1.0}, {0.2, 0.2}, {1.5, 1.0}});
    const PortCloud out = beyondExtent(played, base, 100);
    ASSERT_EQ(out.ports, 2);
    ASSERT_EQ(out.size(), 4u);
    const double expected[4][2] = {{-0.1, 1.0}, {0.5, 2.5}, {3.0, -1.0}, {1.5, 1.0}};
    for (std::size_t k = 0; k < 4; ++k)
    {
        EXPECT_EQ(out.point(k)[0], expected[k][0]);
        EXPECT_EQ(out.point(k)[1], expected[k][1]);
    }
    // Asked for two of the four, it keeps every second one.
    const PortCloud two = beyondExtent(played, base, 2);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two.point(1)[0], 3.0);
    // Nothing outside: an empty cloud of the same width.
    const PortCloud none = beyondExtent(base, played, 10);
    EXPECT_EQ(none.ports, 2);
    EXPECT_EQ(none.size(), 0u);
}

TEST(Clouds, ARunAtFourTimesTheRateDrivesBlockThreePastTheBaseRunsExtentAndNeedsNoBlockFour)
{
    // At Gain 16 the second stage's fast edges reach block 3's grid: the trapezoidal step at
    // 44.1 kHz smooths them, a run at 176.4 kHz does not. The same phrase at both rates.
    CloudOptions o;
    o.seconds = 0.2;
    const GainClouds base = collectClouds(ValveSet::fresh, 16, o);
    const GainClouds fast = collectClouds(ValveSet::fresh, 16, o, 176400.0);
    ASSERT_EQ(base.solveFailures + fast.solveFailures, 0);
    // Every kept step of the run: a quarter of the rate's samples each.
    EXPECT_NEAR(static_cast<double>(fast.block[2].size()) / static_cast<double>(base.block[2].size()), 4.0, 0.01);
    const PortCloud beyond = beyondExtent(fast.block[2], base.block[2], 1 << 20);
    EXPECT_GT(beyond.size(), 10u);
    for (std::size_t k = 0; k < beyond.size(); ++k)
        ASSERT_TRUE(outsideOf(base.block[2], beyond.point(k))) << k;

    // The builder steps only blocks 1 to 3 for those runs: block 3's points are the same, point
    // for point, and block 4 collects nothing.
    const GainClouds three = collectClouds(ValveSet::fresh, 16, o, 176400.0, 3);
    EXPECT_EQ(three.solveFailures, 0);
    EXPECT_EQ(three.block[3].size(), 0u);
    ASSERT_EQ(three.block[2].size(), fast.block[2].size());
    for (std::size_t k = 0; k < fast.block[2].size(); ++k)
        for (int c = 0; c < fast.block[2].ports; ++c)
            ASSERT_EQ(three.block[2].point(k)[c], fast.block[2].point(k)[c]) << k << " port " << c;
}
