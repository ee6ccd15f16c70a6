/*
 * Turns reference-chain runs into training data. A seeded eight-part signal is played through a
 * configured chain, and each block's port voltages are recorded at every keepEvery-th step as a
 * flat cloud of points. The helpers below then reshape a cloud: they keep every stride-th point,
 * keep only the points outside another cloud's per-port range, or append randomly perturbed copies
 * scaled by each port's range. Every random draw comes from a seeded Rng, so the same arguments
 * give the same clouds.
 */
#include "Clouds.h"

#include <algorithm>
#include <cmath>

#include "Rng.h"
#include "circuit/ReferenceChain.h"

namespace ravlin::modelgen {

namespace {

/// Each port's smallest and largest value over the cloud.
void extentOf(const PortCloud& cloud, std::vector<double>& lo, std::vector<double>& hi)
{
    // On an empty cloud the bounds stay at +inf and -inf, so beyondExtent then counts every point
    // as outside.
    lo.assign(static_cast<std::size_t>(cloud.ports), HUGE_VAL);
    hi.assign(static_cast<std::size_t>(cloud.ports), -HUGE_VAL);
    for (std::size_t k = 0; k < cloud.size(); ++k)
        for (int c = 0; c < cloud.ports; ++c)
        {
            lo[static_cast<std::size_t>(c)] = std::min(lo[static_cast<std::size_t>(c)], cloud.point(k)[c]);
            hi[static_cast<std::size_t>(c)] = std::max(hi[static_cast<std::size_t>(c)], cloud.point(k)[c]);
        }
}

} // namespace

Signal trainingSignal(double sampleRate, const CloudOptions& options, std::uint64_t seed)
{
    Rng rng(seed);
    // Eight equal pieces: with the default 0.6 s each lasts 0.075 s, and the levels run from 5 %
    // of maxInput up to the full maxInput.
    const double piece = options.seconds / 8.0;
    const double top = options.maxInput;
    Signal s;
    // Each seeded piece takes the next rng draw in this order, so reordering or inserting a piece
    // changes every later piece's seed; the sweeps take no draw.
    append(s, pluckedPhrase(sampleRate, piece, 0.05 * top, rng.next()));
    append(s, strummedChords(sampleRate, piece, 0.2 * top, rng.next()));
    append(s, pluckedPhrase(sampleRate, piece, 0.5 * top, rng.next()));
    append(s, sineSweep(sampleRate, piece, 100.0, 5000.0, 0.3 * top));
    append(s, toneBursts(sampleRate, piece, top, rng.next()));
    append(s, strummedChords(sampleRate, piece, 0.8 * top, rng.next()));
    append(s, pluckedPhrase(sampleRate, piece, top, rng.next()));
    append(s, sineSweep(sampleRate, piece, 60.0, 3000.0, top));
    return s;
}

GainClouds collectClouds(ValveSet set, unsigned gain, const CloudOptions& options, double rate, int blocks)
{
    ReferenceChain chain;
    // Block 4's tone walks the tone space across the runs.
    const ChainSetting setting{set, rate, gain, (gain * 211u + 7u * 225u) % 3375u};
    chain.configure(setting);
    const Signal signal =
        trainingSignal(setting.rate, options, 0x5EEDull * 131u + gain * 7919u + static_cast<unsigned>(set));
    GainClouds out;
    // Blocks 1 to 3 record four port voltages per point, block 4 two; a block that is not stepped
    // keeps an empty cloud.
    out.block[0].ports = out.block[1].ports = out.block[2].ports = 4;
    out.block[3].ports = 2;
    for (std::size_t n = 0; n < signal.size(); ++n)
    {
        // Every step is played, recorded or not, because the chain's state must advance through
        // the whole signal; only the recording is thinned.
        chain.step(signal[n], blocks);
        // With keepEvery 3, steps 0, 3, 6 and so on are kept, so a 0.6 s run at 44100 Hz gives
        // about 8820 points per block.
        if (n % static_cast<std::size_t>(options.keepEvery) != 0)
            continue;
        // These are read after the step, so each point holds the voltages that step solved for.
        const double* const v[4] = {chain.b1.model.v.data(), chain.b2.model.v.data(), chain.b3.model.v.data(),
                                    chain.b4.model.v.data()};
        for (int b = 0; b < blocks; ++b)
            out.block[static_cast<std::size_t>(b)].add(v[b]);
    }
    // A run returns its clouds even when some steps failed to converge; the count is only passed
    // on.
    out.solveFailures = chain.failures();
    return out;
}

PortCloud beyondExtent(const PortCloud& cloud, const PortCloud& base, int points)
{
    std::vector<double> lo, hi;
    extentOf(base, lo, hi);
    PortCloud outside;
    outside.ports = cloud.ports;
    for (std::size_t k = 0; k < cloud.size(); ++k)
        for (int c = 0; c < cloud.ports; ++c)
            if (cloud.point(k)[c] < lo[static_cast<std::size_t>(c)]
                || cloud.point(k)[c] > hi[static_cast<std::size_t>(c)])
            {
                outside.add(cloud.point(k));
                // The break adds a point once, even when several of its ports lie outside.
                break;
            }
    // Example: 10001 points outside with points 2000 gives stride 5 and keeps 2001. Fewer outside
    // points than asked gives stride 0, which thinned treats as 1, keeping all of them.
    return thinned(outside, outside.size() / static_cast<std::size_t>(std::max(1, points)));
}

PortCloud thinned(const PortCloud& cloud, std::size_t stride)
{
    PortCloud out;
    out.ports = cloud.ports;
    // A stride of 0 acts as 1, and point 0 is kept whenever the cloud is not empty.
    for (std::size_t k = 0; k < cloud.size(); k += std::max<std::size_t>(1, stride))
        out.add(cloud.point(k));
    return out;
}

PortCloud withMargin(const PortCloud& cloud, std::size_t stride, int copies, double spread, std::uint64_t seed)
{
    // The original points come first, and the copies are appended after them.
    PortCloud out = cloud;
    std::vector<double> lo, hi;
    // The extent is taken once, from the unperturbed cloud.
    extentOf(cloud, lo, hi);
    // Draws run point by point, then copy by copy, then port by port, so the same seed and
    // arguments give the same copies.
    Rng rng(seed);
    std::vector<double> x(static_cast<std::size_t>(cloud.ports));
    for (std::size_t k = 0; k < cloud.size(); k += std::max<std::size_t>(1, stride))
        for (int copy = 0; copy < copies; ++copy)
        {
            for (int c = 0; c < cloud.ports; ++c)
                x[static_cast<std::size_t>(c)] =
                    cloud.point(k)[c]
                    + spread * (hi[static_cast<std::size_t>(c)] - lo[static_cast<std::size_t>(c)]) * rng.normal();
            out.add(x.data());
        }
    return out;
}

} // namespace ravlin::modelgen
