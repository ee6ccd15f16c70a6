// ravlin-accuracy: ESR of the trained chain against the reference chain.
// Usage: ravlin-accuracy --models DIR [--quick] [--jobs N] [--report FILE] [--riff WAV]
//        [--exact BLOCKS] [--solve-currents B.P,..] [--bands] [--gain N] [--rate HZ] [--set eh|rsd]
// One line per case, "ESR set=.. rate=.. gain=.. tone=.. signal=.. value=..", and
// last "worst ESR base=<44.1/48 kHz x1> all=<any rate>". With --bands, after each case's line
// one line per node (block 1's output, block 2's, the chain's) with the signal's and the
// error's energy per frequency band.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#if RAVLIN_ACCURACY_SNDFILE
#include <sndfile.h>
#endif

#include "Accuracy.h"
#include "BlockLayout.h"
#include "CommandLine.h"
#include "Jobs.h"
#include "Rates.h"
#include "Rng.h"

using namespace ravlin;
using namespace ravlin::modelgen;

int main(int argc, char** argv)
{
    std::string dir, reportPath, riffPath;
    bool quick = false;
    // `exact` becomes a bit mask of blocks, bit b-1 for block b.
    unsigned threads = 0, exact = 0;
    std::vector<int> exactBlocks;
    int onlyGain = -1;     // --gain N: only that Gain position
    double onlyRate = 0.0; // --rate HZ: only that effective rate
    std::string onlySet;   // --set eh|rsd: only that valve set
    CLI::App app("ESR of the trained chain against the reference chain: one line per case, then the worst ESR "
                 "at the base rates and at any rate.",
                 "ravlin-accuracy");
    app.add_option("--models", dir, "model data folder")->required();
    app.add_option("--report", reportPath, "also write the lines to FILE");
    app.add_option("--jobs", threads, "threads (default: one per core)")->check(ravlin::cli::wholeIn(1, 256));
    app.add_flag("--quick", quick, "fewer cases");
    bool own = false;
    app.add_flag("--own", own,
                 "signals of the builder's own kind instead of the measurement's, at every Gain "
                 "position (for choosing how to train; the measurement's cases stay out of it)");
    app.add_option("--riff", riffPath, "a recorded riff (WAV) as one more signal");
    app.add_option("--exact", exactBlocks,
                   "blocks the network chain solves by Newton, e.g. 1,2 (where the error "
                   "comes from)")
        ->delimiter(',')
        ->check(CLI::Range(1, 4));
    std::vector<std::string> solvedCurrents;
    app.add_option("--solve-currents", solvedCurrents,
                   "port currents the network chain takes from its blocks' port solve instead of from "
                   "the networks, as BLOCK.PORT, e.g. 1.1,2.1 (which current's error the chain hears)")
        ->delimiter(',');
    bool bands = false;
    app.add_flag("--bands", bands,
                 "also where each case's error lies in frequency, at blocks 1 and 2's outputs and the chain's "
                 "(which overtones are off)");
    app.add_option("--gain", onlyGain, "only this Gain position")->check(CLI::Range(0, 16));
    app.add_option("--rate", onlyRate, "only this effective rate, Hz");
    app.add_option("--set", onlySet, "only this valve set")->check(CLI::IsMember({"eh", "rsd"}));
    if (const auto exit = ravlin::cli::parse(app, argc, argv))
        return *exit;
    // E.g. --exact 1,2 gives exact = 3.
    for (int b : exactBlocks)
        exact |= 1u << (b - 1);
    std::array<unsigned, 4> solvedPorts{};
    for (const std::string& bp : solvedCurrents)
    {
        int block = 0, port = -1;
        char end = 0;
        // Exactly two fields must match: a trailing character fills `end` and makes the count 3,
        // so "1.1x" is rejected. Block 1's layout is taken only to have one when parsing failed.
        const bool parsed = std::sscanf(bp.c_str(), "%d.%d%c", &block, &port, &end) == 2 && block >= 1 && block <= 4;
        const BlockLayout layout = blockLayout(parsed ? block : 1);
        // The port must be among the first outputCount entries of the block's outputs, i.e. a
        // current the network gives; "2.1" then sets bit 1 of solvedPorts[1].
        const bool produced = parsed
                              && std::find(layout.outputs.begin(), layout.outputs.begin() + layout.outputCount, port)
                                     != layout.outputs.begin() + layout.outputCount;
        if (!produced)
        {
            std::fprintf(stderr,
                         "ravlin-accuracy: --solve-currents %s: not BLOCK.PORT with a port whose current the "
                         "block's network gives\n",
                         bp.c_str());
            return 2;
        }
        solvedPorts[static_cast<std::size_t>(block - 1)] |= 1u << port;
    }
    // Both valve sets are loaded up front; a missing or damaged file of either ends the run with
    // exit code 1.
    const std::vector<double> rates = effectiveRates();
    std::vector<std::unique_ptr<SetFiles>> sets;
    for (ValveSet set : {ValveSet::fresh, ValveSet::aged})
    {
        auto files = std::make_unique<SetFiles>();
        std::string error;
        if (!loadSetFiles(dir, set, rates, *files, error))
        {
            std::fprintf(stderr, "ravlin-accuracy: %s\n", error.c_str());
            return 1;
        }
        sets.push_back(std::move(files));
    }

    // Every case measures 0.5 s after the settling time, at every rate. The base rates
    // (44.1 and 48 kHz without oversampling) take the whole case list; the higher rates
    // Gain 0, 8 and 16 at three tones with the loud pluck, the sweep and the riff.
    // --quick: the base rates at Gain 0, 8, 16 and three tones; every higher rate at
    // Gain 8, tone 1687, with the loud pluck.
    std::vector<unsigned> tones = {0, 1687, 3374};
    // Ten more tones from a fixed seed, so every run measures the same list.
    Rng rng(4242);
    for (int k = 0; k < 10; ++k)
        tones.push_back(static_cast<unsigned>(rng.below(3375)));
    std::vector<unsigned> gains = {0, 4, 8, 12, 16};
    std::vector<std::string> signals = {"pluck-20", "pluck-6", "pluck-20max", "pluck-6max", "sweep"};
    std::vector<unsigned> highGains = {0, 8, 16}, highTones = {0, 1687, 3374};
    std::vector<std::string> highSignals = {"pluck-6max", "sweep"};
    const double seconds = kSettleSeconds + 0.5;
    if (quick)
    {
        tones = {0, 1687, 3374};
        gains = {0, 8, 16};
        signals = {"pluck-6", "pluck-6max", "sweep"};
        highGains = {8};
        highTones = {1687};
        highSignals = {"pluck-6max"};
    }
    // Applied after --quick and so overrides its lists; the riff is dropped so only the builder's
    // own signals are measured.
    if (own)
    {
        tones = {1687};
        gains.clear();
        for (unsigned g = 0; g <= 16; ++g)
            gains.push_back(g);
        signals = {"own-1", "own-2"};
        highGains = {0, 8, 16};
        highTones = {1687};
        highSignals = {"own-1", "own-2"};
        riffPath.clear();
    }
    if (!riffPath.empty())
    {
#if RAVLIN_ACCURACY_SNDFILE
        SF_INFO info{};
        SNDFILE* f = sf_open(riffPath.c_str(), SFM_READ, &info);
        if (!f || info.channels < 1 || info.frames < 1)
        {
            std::fprintf(stderr, "ravlin-accuracy: cannot read the riff %s\n", riffPath.c_str());
            return 1;
        }
        // libsndfile returns interleaved frames; only the first channel of each frame is kept.
        std::vector<double> frames(static_cast<std::size_t>(info.frames * info.channels));
        const sf_count_t got = sf_readf_double(f, frames.data(), info.frames);
        sf_close(f);
        Signal mono(static_cast<std::size_t>(got));
        for (sf_count_t n = 0; n < got; ++n)
            mono[static_cast<std::size_t>(n)] = frames[static_cast<std::size_t>(n * info.channels)];
        setRiffSignal(std::move(mono), static_cast<double>(info.samplerate));
        signals.push_back("riff");
        if (!quick)
            highSignals.push_back("riff");
#else
        std::fprintf(stderr, "ravlin-accuracy: built without libsndfile, cannot read %s\n", riffPath.c_str());
        return 1;
#endif
    }
    std::vector<EsrCase> cases;
    for (const auto& files : sets)
        for (double rate : rates)
        {
            // Only these two exact rates take the full case lists; all others take the high lists.
            const bool base = rate == 44100.0 || rate == 48000.0;
            // --rate must equal an effective rate exactly to select anything.
            if ((onlyRate > 0.0 && rate != onlyRate) || (!onlySet.empty() && onlySet != valveSetName(files->set)))
                continue;
            for (unsigned g : base ? gains : highGains)
                for (const std::string& sig : base ? signals : highSignals)
                {
                    if (onlyGain >= 0 && static_cast<int>(g) != onlyGain)
                        continue;
                    EsrCase c;
                    c.set = files->set;
                    c.rate = rate;
                    c.gain = g;
                    c.tones = base ? tones : highTones;
                    c.signal = sig;
                    c.exactBlocks = exact;
                    c.solvedPorts = solvedPorts;
                    c.bands = bands;
                    cases.push_back(c);
                }
        }
    std::vector<EsrResult> results(cases.size());
    std::vector<Job> jobs;
    for (std::size_t k = 0; k < cases.size(); ++k)
    {
        const SetFiles* files = cases[k].set == ValveSet::fresh ? sets[0].get() : sets[1].get();
        // The weight is the sample count times 1 + 0.2 per tone, e.g. 0.6 s at 44.1 kHz with 13
        // tones gives 26460 * 3.6 = 95256.
        jobs.push_back({"case", seconds * cases[k].rate * (1.0 + 0.2 * static_cast<double>(cases[k].tones.size())),
                        [&, k, files] { results[k] = measureEsr(*files, cases[k], seconds); }});
    }
    runJobs(jobs, threads, "accuracy");

    // If the report cannot be opened, report stays null and lines go to stdout only.
    std::FILE* report = reportPath.empty() ? nullptr : std::fopen(reportPath.c_str(), "w");
    double worstBase = 0.0, worstAll = 0.0, peak = 0.0;
    auto emit = [&](const char* line) {
        std::printf("%s\n", line);
        if (report)
            std::fprintf(report, "%s\n", line);
    };
    char line[256];
    long unmeasured = 0;
    for (std::size_t k = 0; k < cases.size(); ++k)
    {
        const EsrCase& c = cases[k];
        const EsrResult& r = results[k];
        peak = std::max(peak, r.peak);
        if (r.unconverged > 0)
            ++unmeasured;
        for (std::size_t t = 0; t < c.tones.size(); ++t)
        {
            const double e = r.esr[t];
            char value[64];
            // A reference with unconverged steps measures nothing: the case counts as failed.
            if (r.unconverged > 0)
                std::snprintf(value, sizeof value, "unmeasured");
            else
                std::snprintf(value, sizeof value, "%.3e", e);
            std::snprintf(line, sizeof line, "ESR set=%s rate=%ld gain=%u tone=%u signal=%s value=%s unconverged=%ld",
                          valveSetName(c.set), static_cast<long>(c.rate), c.gain, c.tones[t], c.signal.c_str(), value,
                          r.unconverged);
            emit(line);
            if (c.bands)
            {
                const auto emitBands = [&](const char* node, const BandShares& b) {
                    std::string text = std::string("  bands at=") + node + " tone=" + std::to_string(c.tones[t]);
                    const std::vector<double>& edges = bandEdges();
                    for (std::size_t q = 0; q < edges.size(); ++q)
                    {
                        // The last band runs up to half the case's rate.
                        const double top = q + 1 < edges.size() ? edges[q + 1] : 0.5 * c.rate;
                        char band[96];
                        std::snprintf(band, sizeof band, " %.0f-%.0f Hz: signal %.1e error %.1e", edges[q], top,
                                      b.signal[q], b.error[q]);
                        text += band;
                    }
                    emit(text.c_str());
                };
                // Blocks 1 and 2 once per case (they do not depend on the tone), the chain per tone.
                if (t == 0)
                {
                    emitBands("block1", r.bands[0]);
                    emitBands("block2", r.bands[1]);
                }
                emitBands("chain", r.bands[2 + t]);
            }
            // Unmeasured or non-finite values count as HUGE_VAL, so a single such case makes the
            // worst ESR print as inf.
            const double v = r.unconverged == 0 && std::isfinite(e) ? e : HUGE_VAL;
            worstAll = std::max(worstAll, v);
            if (c.rate == 44100.0 || c.rate == 48000.0)
                worstBase = std::max(worstBase, v);
        }
    }
    if (unmeasured > 0)
    {
        std::snprintf(line, sizeof line, "%ld case(s) unmeasured: the reference left steps unconverged", unmeasured);
        emit(line);
    }
    // The peak line goes to stderr and the report, not to stdout.
    std::snprintf(line, sizeof line, "peak network output %.3g V", peak);
    if (report)
        std::fprintf(report, "%s\n", line);
    std::fprintf(stderr, "%s\n", line);
    std::snprintf(line, sizeof line, "worst ESR base=%.3e all=%.3e", worstBase, worstAll);
    emit(line);
    if (report)
        std::fclose(report);
    // Returns 0 even with unmeasured cases; those show only in the printed lines.
    return 0;
}
