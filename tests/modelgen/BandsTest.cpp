// Where an error lies in frequency: each band's share lands where the error's energy is.
#include <cmath>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

#include "Bands.h"

using namespace ravlin::modelgen;

TEST(Bands, AnOvertoneErrorLandsInItsBandAndTheSharesAddUpToTheEsr)
{
    // One second at 48 kHz: a 1 kHz tone, and an output that adds a 15 kHz overtone 40 dB down
    // and a slow 40 Hz drift 60 dB down (whole periods, so no energy leaks between bands).
    // The first 0.1 s are settling and carry a large error that must not count.
    const double rate = 48000.0, pi = 3.14159265358979323846;
    const std::size_t settle = 4800, n = settle + 48000;
    std::vector<double> reference(n), output(n);
    for (std::size_t k = 0; k < n; ++k)
    {
        const double t = static_cast<double>(k) / rate;
        reference[k] = std::sin(2.0 * pi * 1000.0 * t);
        output[k] = reference[k] + 0.01 * std::sin(2.0 * pi * 15000.0 * t) + 0.001 * std::sin(2.0 * pi * 40.0 * t)
                    + (k < settle ? 5.0 : 0.0);
    }
    const BandShares s = bandShares(reference, output, rate, settle);
    ASSERT_EQ(s.signal.size(), bandEdges().size());
    ASSERT_EQ(s.error.size(), bandEdges().size());
    // Bands: 0-100, 100-500, 500-2000, 2000-5000, 5000-10000, 10000-24000 Hz.
    EXPECT_NEAR(s.signal[2], 1.0, 1e-9);
    EXPECT_NEAR(s.error[5], 1e-4, 1e-9);
    EXPECT_NEAR(s.error[0], 1e-6, 1e-10);
    for (int b : {1, 2, 3, 4})
        EXPECT_LT(s.error[static_cast<std::size_t>(b)], 1e-12) << b;
    // The shares add up to the span's error-to-signal ratio.
    double num = 0.0, den = 0.0;
    for (std::size_t k = settle; k < n; ++k)
    {
        num += (output[k] - reference[k]) * (output[k] - reference[k]);
        den += reference[k] * reference[k];
    }
    EXPECT_NEAR(std::accumulate(s.error.begin(), s.error.end(), 0.0), num / den, 1e-9);
}
