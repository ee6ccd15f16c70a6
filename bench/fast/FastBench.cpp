// Chain throughput at x1 and x16 with a synthetic valid model set, and the cost of one tone-position
// selection on block 4 with a 3375-position file. items_per_second counts chain steps (four block
// steps each); the real-time factor at 44.1 kHz is items_per_second / 44100 at x1 and
// items_per_second / 705600 at x16.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ChainTestSupport.h"
#include "fast/kernel/ChainKernels.h"

using namespace ravlin;
using namespace ravlin::synthetic;

// Times 256 scalar chain steps per iteration on a 0.3-amplitude sine that advances 0.01 rad per
// sample, on a synthetic chain whose files hold 8 positions.
static void ChainStepsX1(benchmark::State& state)
{
    auto chain = std::make_unique<ChannelChain>();
    // Google Benchmark does not enter the timed loop once SkipWithError has been called before it,
    // so an unloaded chain is never stepped.
    if (!loadSyntheticChain(*chain, 8, "bench1"))
        state.SkipWithError("synthetic model files did not load");
    // The phase carries over between iterations, so the chain sees one continuous sine; sink
    // collects every output so the steps cannot be optimised away.
    double phase = 0.0, sink = 0.0;
    for (auto _ : state)
    {
        for (int n = 0; n < 256; ++n)
        {
            sink += chain->processSample(0.3 * std::sin(phase));
            phase += 0.01;
        }
    }
    benchmark::DoNotOptimize(sink);
    // One item is one chain step, 256 per iteration.
    state.SetItemsProcessed(state.iterations() * 256);
    // Seconds of 44.1 kHz audio processed per wall-clock second: 4,410,000 steps a second gives a
    // realtime_x of 100.
    state.counters["realtime_x"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 256 / 44100.0, benchmark::Counter::kIsRate);
}
BENCHMARK(ChainStepsX1);

// Times the x16 oversampled path: each processOversampled<16> call takes one base-rate sample and
// makes 16 chain steps.
static void ChainStepsX16(benchmark::State& state)
{
    auto chain = std::make_unique<ChannelChain>();
    if (!loadSyntheticChain(*chain, 8, "bench16"))
        state.SkipWithError("synthetic model files did not load");
    // Set after loading, to 16 × 44100 Hz, the rate the chain steps at inside the oversampled
    // call.
    chain->setSampleRate(705600.0);
    double phase = 0.0, sink = 0.0;
    for (auto _ : state)
    {
        for (int n = 0; n < 64; ++n)
        {
            sink += chain->processOversampled<16>(0.3 * std::sin(phase));
            phase += 0.01;
        }
    }
    benchmark::DoNotOptimize(sink);
    // 64 base-rate calls of 16 steps each, so items stay chain steps and compare directly with
    // ChainStepsX1.
    state.SetItemsProcessed(state.iterations() * 64 * 16);
    // Counts only the 64 base-rate samples per iteration, so realtime_x stays in 44.1 kHz audio
    // seconds.
    state.counters["realtime_x"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 64 / 44100.0, benchmark::Counter::kIsRate);
}
BENCHMARK(ChainStepsX16);

// Times one position selection on block 4, with a file of 3375 positions.
static void SelectPositionBlock4(benchmark::State& state)
{
    auto chain = std::make_unique<ChannelChain>();
    if (!loadSyntheticChain(*chain, 3375, "bench_tone"))
        state.SkipWithError("synthetic model files did not load");
    unsigned index = 0;
    for (auto _ : state)
    {
        chain->selectPosition(4, index);
        // 1237 and 3375 share no factor, so the stride visits all 3375 indices before repeating;
        // 2474 + 1237 = 3711 wraps to 336.
        index = (index + 1237) % 3375; // spread over the file, including the last positions
    }
    // Makes the position written by the last selection observable, so the selections are kept.
    benchmark::DoNotOptimize(chain->block4().position);
}
BENCHMARK(SelectPositionBlock4);

// The scalar reference step against the vector step on files shaped like the shipped data (block 1:
// 3 inputs, 16 units, 3 used outputs; block 2: 4 inputs, units fitted per output 8/8/16/16; block 3:
// 2 inputs, 16 units, 3 regions; block 4: 10 units). items_per_second counts chain steps.
namespace {

// Builds a pca file of `positions` positions, each holding `networks` networks, with as many
// hidden units as unitsPerOutput sums to ({8, 8, 16, 16} gives 48). It writes the file to a
// temporary path and returns that path.
std::string shapedPca(const std::string& tag, unsigned positions, unsigned networks, unsigned inputs,
                      std::array<std::int32_t, 4> inputFlags, std::array<std::int32_t, 4> outputFlags,
                      const std::vector<int>& unitsPerOutput, unsigned entryLength)
{
    PcaShape shape;
    shape.networksPerPosition.assign(positions, networks);
    shape.networkInputs = inputs;
    shape.inputFlags = inputFlags;
    shape.outputFlags = outputFlags;
    shape.entryLength = entryLength;
    unsigned hidden = 0;
    for (int u : unitsPerOutput)
        hidden += static_cast<unsigned>(u);
    shape.hidden = hidden;
    PCAModelFileF f = makePca(shape);
    // With four outputs listed, each output is cut down to its own span of hidden units by zeroing
    // its other output weights.
    if (unitsPerOutput.size() == 4)
        for (auto& pos : f.sets[0].positions)
            for (auto& net : pos.networks)
            {
                // Output weights follow (inputs + 1) values per hidden unit, and each output row
                // is hidden + 1 long. For block 2 that is (4 + 1) × 48 = 240, so output o starts
                // at 240 + o × 49.
                const std::size_t start = (inputs + 1) * std::size_t(hidden);
                unsigned first = 0;
                for (int o = 0; o < 4; ++o)
                {
                    // Keeps only units in [first, first + units). For output 2 of {8, 8, 16, 16},
                    // first is 16, so units 16 to 31 stay. The row's last entry (index hidden) is
                    // never zeroed.
                    for (unsigned h = 0; h < hidden; ++h)
                        if (h < first || h >= first + static_cast<unsigned>(unitsPerOutput[o]))
                            net.weights[start + std::size_t(o) * (hidden + 1) + h] = 0.0f;
                    first += static_cast<unsigned>(unitsPerOutput[o]);
                }
            }
    return writeTempFile(f.encode(), tag);
}

// Loads blocks 1 to 4 in order; && stops at the first failed load. Rate and positions are set
// whatever happened, and the result needs every load and an active chain.
bool loadShapedChain(ChannelChain& chain, double rate)
{
    StdShape tone;
    tone.hidden = 10;
    // Blocks 1 and 2 have 17 positions of one network; block 3 has one position holding three
    // networks.
    const bool ok =
        chain.loadModelFile(1, shapedPca("shaped_b1", 17, 1, 3, {1, 1, 1, 0}, {1, 1, 1, 0}, {16}, 14).c_str()).ok
        && chain
               .loadModelFile(2,
                              shapedPca("shaped_b2", 17, 1, 4, {1, 1, 1, 1}, {1, 1, 1, 1}, {8, 8, 16, 16}, 14).c_str())
               .ok
        && chain.loadModelFile(3, shapedPca("shaped_b3", 1, 3, 2, {1, 1, 0, 0}, {1, 1, 1, 0}, {16}, 11).c_str()).ok
        && chain.loadModelFile(4, writeTempFile(stdBytes(tone), "shaped_b4").c_str()).ok;
    chain.setSampleRate(rate);
    // Position 8 of the 17 on blocks 1 and 2, the only position on block 3, and position 1 on
    // block 4.
    chain.selectPosition(1, 8);
    chain.selectPosition(2, 8);
    chain.selectPosition(3, 0);
    chain.selectPosition(4, 1);
    return ok && chain.active();
}

// The same sine as the first benchmarks, computed once so that sin stays out of the timed loops.
std::vector<double> benchSignal(std::size_t n)
{
    std::vector<double> v(n);
    for (std::size_t k = 0; k < n; ++k)
        v[k] = 0.3 * std::sin(0.01 * static_cast<double>(k));
    return v;
}

} // namespace

static void ShapedScalarX1(benchmark::State& state)
{
    auto chain = std::make_unique<ChannelChain>();
    if (!loadShapedChain(*chain, 44100.0))
        state.SkipWithError("shaped model files did not load");
    const auto in = benchSignal(256);
    double sink = 0.0;
    for (auto _ : state)
        for (double x : in)
            sink += chain->processSample(x);
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(ShapedScalarX1);

// `build` is one instruction-set build of the kernels. Slot 0 of monoDouble is the one the x1 runs
// use, and it processes all 256 samples in one call.
static void ShapedVectorX1(benchmark::State& state, const ChainKernels* build)
{
    auto chain = std::make_unique<ChannelChain>();
    // A null build means that build is not available, and the benchmark is skipped.
    if (build == nullptr || !loadShapedChain(*chain, 44100.0))
        state.SkipWithError("no such build, or the shaped model files did not load");
    const auto in = benchSignal(256);
    std::vector<double> out(256);
    for (auto _ : state)
        build->monoDouble[0](chain->kernelView(), in.data(), out.data(), 256);
    benchmark::DoNotOptimize(out.data());
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK_CAPTURE(ShapedVectorX1, baseline, &baselineChainKernels());
BENCHMARK_CAPTURE(ShapedVectorX1, avx2, avx2ChainKernels());

// Two chains stepped together by the lockstep kernel, both fed the same input.
static void ShapedLockstepX1(benchmark::State& state)
{
    auto left = std::make_unique<ChannelChain>();
    auto right = std::make_unique<ChannelChain>();
    if (!loadShapedChain(*left, 44100.0) || !loadShapedChain(*right, 44100.0))
        state.SkipWithError("shaped model files did not load");
    const auto in = benchSignal(256);
    std::vector<double> outL(256), outR(256);
    for (auto _ : state)
        chainKernels().stereoDouble[0](left->kernelView(), right->kernelView(), in.data(), in.data(), outL.data(),
                                       outR.data(), 256);
    benchmark::DoNotOptimize(outL.data());
    // 256 samples per channel on two channels.
    state.SetItemsProcessed(state.iterations() * 512); // chain steps of both channels
}
BENCHMARK(ShapedLockstepX1);
