// The network chain against the Newton reference chain, side by side in one run: the run-time
// ChannelChain (four fast blocks stepping the trained networks of the model data) and the same
// four circuits stepped with the Newton solve of their port equations (the reference chain the
// networks are trained on and measured against, started at its DC operating point). It also times,
// in the same rounds, the chain's scalar reference step against its vector step (mono, each
// instruction-set build) at x1, two channels at x16: the scalar chains one after the other
// against the lockstep step, and at x8 and x16 the oversampled loop against the same number of
// chain steps alone (fed the interpolated signal): the share of the loop the filters take.
// Same signal (the demo riff at the default input gain), same rate, Gain 8, tone 1687.
//   ravlin-network-bench --models DIR [--rate 48000] [--seconds 2] [--rounds 3]
// Prints samples per second of each and their ratios. Non-finite output fails the run.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <filesystem>

#include "RiffSynth.h"
#include "StepLimit.h"
#include "circuit/ReferenceChain.h"
#include "dsp/Upsampler.h"
#include "fast/chain/ChannelChain.h"
#include "fast/files/ModelFileNames.h"
#include "fast/kernel/ChainKernels.h"

namespace {

// Selected on blocks 1 and 2 and passed to the Newton chain, so both chains run at the same
// setting.
constexpr unsigned gainPosition = 8;
// Block 4's position, also passed to the Newton chain.
constexpr unsigned toneIndex = 1687;
// Scales the riff before it reaches any chain.
constexpr double defaultInputGain = 1.5;

// Wall time of one pass over `in`. Summing the outputs keeps the calls alive, and the running
// finite flag lets one non-finite pass fail the run (exit 3) after everything has been printed.
template <class Step>
double timeChain(const std::vector<double>& in, Step&& step, bool& finite)
{
    double sink = 0.0;
    const auto t0 = std::chrono::steady_clock::now();
    for (double x : in)
        sink += step(x);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    finite = finite && std::isfinite(sink);
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    std::string models;
    double rate = 48000.0, seconds = 2.0;
    int rounds = 3;
    // Options come in pairs, and a trailing lone argument is ignored. "--models" alone leaves
    // models empty, which leads to the usage message.
    for (int a = 1; a + 1 < argc; a += 2)
    {
        const std::string arg = argv[a], value = argv[a + 1];
        if (arg == "--models")
            models = value;
        else if (arg == "--rate")
            rate = std::atof(value.c_str());
        else if (arg == "--seconds")
            seconds = std::atof(value.c_str());
        else if (arg == "--rounds")
            rounds = std::atoi(value.c_str());
        else
        {
            std::fprintf(stderr, "ravlin-network-bench: unknown option %s\n", arg.c_str());
            return 2;
        }
    }
    // atof gives 0 for text it cannot read, so a bad rate or duration ends here. The negated
    // comparisons also reject NaN.
    if (models.empty() || !(rate >= 8000.0) || !(seconds > 0.0) || rounds < 1)
    {
        std::fputs("usage: ravlin-network-bench --models DIR [--rate HZ] [--seconds S] [--rounds N]\n", stderr);
        return 2;
    }

    using namespace ravlin;
    std::vector<std::unique_ptr<ChannelChain>> chains;
    // Builds a chain at effectiveRate with all four files, the benchmark's positions and that
    // rate. `chains` owns it and the raw pointer is returned; it stays valid as the vector grows,
    // because each chain lives behind its own unique_ptr. Returns null after printing the reason.
    const auto makeChain = [&](double effectiveRate) -> ChannelChain* {
        auto chain = std::make_unique<ChannelChain>();
        // The rate truncated to whole hertz, as the file-name candidates take it: 48000 × 16 gives
        // 768000.
        const long r = static_cast<long>(effectiveRate);
        for (int k = 1; k <= 4; ++k)
        {
            // Each block's file as the plug-in picks it: the rate's own file where there is one.
            std::string path;
            // The first candidate that exists wins. If none exists, path keeps the last candidate,
            // and the load below reports it.
            for (const std::string& name : modelFileCandidates(k, 0, r))
            {
                path = models + "/" + name;
                if (std::filesystem::exists(path))
                    break;
            }
            if (const LoadResult res = chain->loadModelFile(k, path.c_str()); !res)
            {
                std::fprintf(stderr, "ravlin-network-bench: %s: %s\n", path.c_str(), res.message.c_str());
                return nullptr;
            }
        }
        chain->setSampleRate(effectiveRate);
        chain->selectPosition(1, gainPosition);
        chain->selectPosition(2, gainPosition);
        chain->selectPosition(3, 0);
        chain->selectPosition(4, toneIndex);
        if (!chain->active())
        {
            std::fputs("ravlin-network-bench: the chain did not become active\n", stderr);
            return nullptr;
        }
        chains.push_back(std::move(chain));
        return chains.back().get();
    };
    // Each measurement gets its own chain, so the state left by one timing never feeds another:
    // two at the base rate, and three pairs stepping at 16 times it.
    ChannelChain* chain = makeChain(rate);
    ChannelChain* vectorChain = makeChain(rate);
    ChannelChain* scalarLeft = makeChain(rate * 16);
    ChannelChain* scalarRight = makeChain(rate * 16);
    ChannelChain* lockLeft = makeChain(rate * 16);
    ChannelChain* lockRight = makeChain(rate * 16);
    ChannelChain* apartLeft = makeChain(rate * 16);
    ChannelChain* apartRight = makeChain(rate * 16);
    // Only this pair is checked here; the other six chains are checked below, after the
    // filter-share chains are built.
    if (apartLeft == nullptr || apartRight == nullptr)
        return 1;
    // Per factor 8 and 16: a chain through its filters and one stepping the interpolated signal alone.
    struct FilterShare
    {
        unsigned factor;
        ChannelChain* filtered;
        ChannelChain* alone;
        // Upsampled, this gives length × factor chain steps, about in.size(), which is what the x1
        // runs take.
        std::size_t length; ///< base-rate samples: as many chain steps as the x1 runs take
        std::vector<double> interpolated;
        // HUGE_VAL makes the first round's time the first best.
        double bestFiltered = HUGE_VAL, bestAlone = HUGE_VAL;
    };
    std::vector<FilterShare> shares;
    for (unsigned factor : {8u, 16u})
    {
        ChannelChain* filtered = makeChain(rate * factor);
        ChannelChain* alone = makeChain(rate * factor);
        if (filtered == nullptr || alone == nullptr)
            return 1;
        // length and interpolated are filled in below, once `in` exists.
        shares.push_back({factor, filtered, alone, 0, {}});
    }
    if (chain == nullptr || vectorChain == nullptr || scalarLeft == nullptr || scalarRight == nullptr
        || lockLeft == nullptr || lockRight == nullptr)
        return 1;
    auto networkStep = [&](double x) { return chain->processSample(x); };
    ReferenceChain newton;
    // Same valve set, rate, gain position and tone index as the network chains; settled reports
    // whether its DC operating point was found.
    newton.configure({ValveSet::fresh, rate, gainPosition, toneIndex});
    if (!newton.settled)
    {
        std::fputs("ravlin-network-bench: the reference chain's operating point did not converge\n", stderr);
        return 1;
    }

    const auto riff = riff::renderDefaultRiff(rate);
    // seconds × rate samples, 96000 with the defaults; the riff repeats by modulo if it is
    // shorter.
    std::vector<double> in(static_cast<std::size_t>(seconds * rate));
    for (std::size_t n = 0; n < in.size(); ++n)
        in[n] = defaultInputGain * riff[n % riff.size()];

    double bestNet = HUGE_VAL, bestNewton = HUGE_VAL;
    bool finite = true;
    // The vector builds this processor runs, the chosen one first.
    std::vector<const ChainKernels*> builds{&chainKernels()};
    for (const ChainKernels* other : chainKernelBuilds())
        if (other != &chainKernels())
            builds.push_back(other);
    std::vector<double> bestVector(builds.size(), HUGE_VAL);
    double bestScalarPair = HUGE_VAL, bestLockstep = HUGE_VAL, bestApart = HUGE_VAL;
    // Base-rate samples for the x16 stereo runs: 96000 / 16 = 6000, each making 16 steps per
    // channel, as many steps per channel as the x1 runs. At least one.
    const std::size_t pairLength = std::max<std::size_t>(1, in.size() / 16);
    std::vector<double> out(in.size()), outR(in.size());
    for (FilterShare& s : shares)
    {
        // x8 with the defaults: 12000 base samples become 96000 interpolated values, one push then
        // `factor` outputs each.
        s.length = std::max<std::size_t>(1, in.size() / s.factor);
        Upsampler up(s.factor);
        for (std::size_t n = 0; n < s.length; ++n)
        {
            up.push(in[n]);
            for (unsigned p = 0; p < s.factor; ++p)
                s.interpolated.push_back(up.next());
        }
    }
    std::vector<double> outAlone(in.size());
    const auto seconds_since = [](std::chrono::steady_clock::time_point t0) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    // Each measurement keeps its fastest round. Chains are not reset, so later rounds continue
    // from the state earlier rounds left.
    for (int r = 0; r < rounds; ++r)
    {
        bestNet = std::min(bestNet, timeChain(in, networkStep, finite));
        bestNewton = std::min(bestNewton, timeChain(
                                              in, [&](double x) { return newton.step(x); }, finite));
        for (std::size_t b = 0; b < builds.size(); ++b)
        {
            const auto t0 = std::chrono::steady_clock::now();
            builds[b]->monoDouble[0](vectorChain->kernelView(), in.data(), out.data(), static_cast<int>(in.size()));
            bestVector[b] = std::min(bestVector[b], seconds_since(t0));
            // Only the middle output is checked for the vector runs.
            finite = finite && std::isfinite(out[in.size() / 2]);
        }
        {
            const auto t0 = std::chrono::steady_clock::now();
            double sink = 0.0;
            // Both scalar chains take the same base-rate input one after the other, each making 16
            // steps per call.
            for (std::size_t n = 0; n < pairLength; ++n)
            {
                sink += scalarLeft->processOversampled<16>(in[n]);
                sink += scalarRight->processOversampled<16>(in[n]);
            }
            bestScalarPair = std::min(bestScalarPair, seconds_since(t0));
            finite = finite && std::isfinite(sink);
        }
        {
            const auto t0 = std::chrono::steady_clock::now();
            // Slot 4 is the stereo x16 kernel, compared with the processOversampled<16> pair above
            // on the same pairLength samples.
            chainKernels().stereoDouble[4](lockLeft->kernelView(), lockRight->kernelView(), in.data(), in.data(),
                                           out.data(), outR.data(), static_cast<int>(pairLength));
            bestLockstep = std::min(bestLockstep, seconds_since(t0));
            finite = finite && std::isfinite(out[pairLength / 2]);
        }
        {
            const auto t0 = std::chrono::steady_clock::now();
            // The same slot-4 work done as two mono calls, to set against the lockstep kernel.
            chainKernels().monoDouble[4](apartLeft->kernelView(), in.data(), out.data(), static_cast<int>(pairLength));
            chainKernels().monoDouble[4](apartRight->kernelView(), in.data(), outR.data(),
                                         static_cast<int>(pairLength));
            bestApart = std::min(bestApart, seconds_since(t0));
            finite = finite && std::isfinite(out[pairLength / 2]);
        }
        for (FilterShare& s : shares)
        {
            auto t0 = std::chrono::steady_clock::now();
            // The full oversampled loop, with its filters, over s.length base samples.
            chainKernels().monoDouble[factorSlot(s.factor)](s.filtered->kernelView(), in.data(), out.data(),
                                                            static_cast<int>(s.length));
            s.bestFiltered = std::min(s.bestFiltered, seconds_since(t0));
            t0 = std::chrono::steady_clock::now();
            // The same number of chain steps at slot 0 on the signal already interpolated, so the
            // difference from the line above is the filters' time.
            chainKernels().monoDouble[0](s.alone->kernelView(), s.interpolated.data(), outAlone.data(),
                                         static_cast<int>(s.interpolated.size()));
            s.bestAlone = std::min(s.bestAlone, seconds_since(t0));
            finite = finite && std::isfinite(out[s.length / 2]) && std::isfinite(outAlone[s.length / 2]);
        }
    }
    // Samples over best seconds: 96000 in 0.01 s is 9.6 M samples/s, a real-time factor of 200 at
    // 48 kHz.
    const double netRate = static_cast<double>(in.size()) / bestNet;
    const double newtonRate = static_cast<double>(in.size()) / bestNewton;
    std::printf("scalar reference chain %.0f Hz: %.0f samples/s, real-time factor %.1f\n", rate, netRate,
                netRate / rate);
    for (std::size_t b = 0; b < builds.size(); ++b)
    {
        const double v = static_cast<double>(in.size()) / bestVector[b];
        std::printf(
            "vector network chain (%s) %.0f Hz: %.0f samples/s, real-time factor %.1f, %.2fx the scalar chain\n",
            builds[b]->name, rate, v, v / rate, v / netRate);
    }
    const double vectorRate = static_cast<double>(in.size()) / bestVector[0];
    {
        const bench::StepWork work = bench::chainStepWork(vectorChain->kernelView());
        const bench::Throughput t = bench::measureThroughput(rounds);
        const double stepNs = 1e9 * bestVector[0] / static_cast<double>(in.size());
        // Zero when no four-wide build runs here, since the throughput then stays at zero.
        const double limitNs = 1e9 * bench::stepLimitSeconds(work, t);
        std::printf("vector chain step (%s): %.1f ns; its work %.0f four-wide divisions and %.0f other arithmetic "
                    "instructions; ",
                    builds[0]->name, stepNs, work.divisions, work.arithmetic);
        if (limitNs > 0.0)
            std::printf("the least this processor takes for them: %.1f ns (divisions %.1f ns, arithmetic %.1f ns), "
                        "the step at %.2fx that limit\n",
                        limitNs, 1e9 * work.divisions * t.secondsPerDivision,
                        1e9 * work.arithmetic * t.secondsPerArithmetic, stepNs / limitNs);
        else
            std::printf("no four-wide build on this processor to measure their limit\n");
    }
    // Audio seconds in each x16 stereo run, 6000 / 48000 = 0.125 s; dividing by the run's time
    // gives its real-time factor.
    const double pairSeconds = static_cast<double>(pairLength) / rate;
    std::printf("stereo x16 %.0f Hz, scalar chains one after the other: real-time factor %.2f\n", rate,
                pairSeconds / bestScalarPair);
    std::printf("stereo x16 %.0f Hz, lockstep (%s): real-time factor %.2f\n", rate, chainKernels().name,
                pairSeconds / bestLockstep);
    std::printf(
        "stereo x16 %.0f Hz, vector chains one after the other, as the stereo loops run (%s): real-time factor %.2f\n",
        rate, chainKernels().name, pairSeconds / bestApart);
    // Filters' share is 1 − alone / filtered: 0.020 s alone against 0.025 s filtered is 20 %.
    for (const FilterShare& s : shares)
        std::printf("x%u %.0f Hz (%s): oversampled loop real-time factor %.2f, its chain steps alone %.2f, filters' "
                    "share %.1f %%\n",
                    s.factor, rate, chainKernels().name, static_cast<double>(s.length) / rate / s.bestFiltered,
                    static_cast<double>(s.length) / rate / s.bestAlone, 100.0 * (1.0 - s.bestAlone / s.bestFiltered));
    std::printf("Newton reference chain %.0f Hz: %.0f samples/s, real-time factor %.1f (%ld unconverged steps)\n", rate,
                newtonRate, newtonRate / rate, newton.failures());
    std::printf("network vs Newton: %.2f\n", vectorRate / newtonRate);
    std::printf("network chain vs scalar reference: %.2f\n", vectorRate / netRate);
    // The check comes after all results are printed, so a failing run still reports its times.
    if (!finite)
    {
        std::fputs("ravlin-network-bench: a chain produced non-finite output\n", stderr);
        return 3;
    }
    return 0;
}
