// The filters' dot products keep the summation order every chain build relies on: two running sums
// (even and odd taps) for the interpolator, four (taps mod 4) combined as (s0 + s1) + (s2 + s3) for
// the decimator. Checked bit for bit against plain scalar loops written in that order, on values
// whose sums round differently in any other order.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "dsp/FilterDots.h"

using namespace ravlin;

namespace {

std::vector<double> spread(std::size_t n, unsigned seed)
{
    // Magnitudes over many octaves, so that reassociating a sum changes its last bits.
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-30, 30);
    std::vector<double> v(n);
    for (double& x : v)
        x = std::ldexp(mantissa(rng), exponent(rng));
    return v;
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

double interpolationInOrder(const double* h, const double* c)
{
    double even = 0.0, odd = 0.0;
    for (unsigned m = 0; m < 16; m += 2)
    {
        even += h[m] * c[m];
        odd += h[m + 1] * c[m + 1];
    }
    return even + odd;
}

double decimationInOrder(const double* h, const double* c, unsigned n)
{
    double s[4] = {0.0, 0.0, 0.0, 0.0};
    for (unsigned m = 0; m < n; ++m)
        s[m % 4] += h[m] * c[m];
    return (s[0] + s[1]) + (s[2] + s[3]);
}

double sequential(const double* h, const double* c, unsigned n)
{
    double s = 0.0;
    for (unsigned m = 0; m < n; ++m)
        s += h[m] * c[m];
    return s;
}

} // namespace

TEST(FilterDots, BothDotsKeepTheirSummationOrderBitForBit)
{
    int orderMatters = 0;
    for (unsigned seed = 1; seed <= 200; ++seed)
    {
        const auto h = spread(256, seed), c = spread(256, seed + 1000);
        const double up = interpolationDot(h.data(), c.data());
        ASSERT_TRUE(sameBits(up, interpolationInOrder(h.data(), c.data()))) << "seed " << seed;
        for (unsigned n : {4u, 16u, 32u, 64u, 128u, 256u})
        {
            const double down = decimationDot(h.data(), c.data(), n);
            ASSERT_TRUE(sameBits(down, decimationInOrder(h.data(), c.data(), n))) << "seed " << seed << " n " << n;
            orderMatters += sameBits(down, sequential(h.data(), c.data(), n)) ? 0 : 1;
        }
        orderMatters += sameBits(up, sequential(h.data(), c.data(), 16)) ? 0 : 1;
    }
    // The data can tell orders apart: otherwise the checks above would prove nothing.
    EXPECT_GT(orderMatters, 500);
}

TEST(FilterDots, ReadsOnlyTheGivenTaps)
{
    // Values past n would change the sum if read; NaN there must not reach the result.
    std::vector<double> h = spread(20, 7), c = spread(20, 8);
    for (std::size_t m = 16; m < 20; ++m)
        h[m] = c[m] = std::nan("");
    EXPECT_TRUE(std::isfinite(decimationDot(h.data(), c.data(), 16)));
    EXPECT_TRUE(std::isfinite(interpolationDot(h.data(), c.data())));
}
