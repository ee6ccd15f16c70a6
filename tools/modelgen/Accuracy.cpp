/*
 * Loads one valve set's model files into a SetFiles, builds the named test signals, and measures a
 * case's error-to-signal ratio by running a reference chain and a network chain side by side on
 * the same input. loadSetFiles fills the per-rate lists that block3At and gainBlockAt later
 * search, so it must succeed before measureEsr is given the SetFiles. The riff is file-level state
 * written by setRiffSignal and read by accuracySignal, so it has to be set before a "riff" case
 * runs. measureEsr runs blocks 1-3 once, keeps their output, then runs block 4 once per tone over
 * it, counting error only after the settling samples.
 */
#include "Accuracy.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "InLoop.h"
#include "NetworkBlock.h"
#include "circuit/ReferenceChain.h"
#include "fast/files/ModelFileNames.h"

namespace ravlin::modelgen {

// Rates are matched with exact equality against the doubles loadSetFiles stored; a rate that was
// not in the loaded list gives null, which measureEsr turns into an ESR of HUGE_VAL.
const BlockFileData* SetFiles::block3At(double rate) const
{
    for (const auto& [r, f] : block3)
        if (r == rate)
            return &f;
    return nullptr;
}

// Any block other than 1 is read as block 2; with no per-rate file at `rate` the plain file is
// returned, as the run-time does.
const BlockFileData& SetFiles::gainBlockAt(int block, double rate) const
{
    for (const auto& [r, f] : block == 1 ? block1Rates : block2Rates)
        if (r == rate)
            return f;
    return block == 1 ? block1 : block2;
}

namespace {

// The whole file is read into memory and checked by decodeModelFile for `block`; on failure
// `error` names the path.
bool readFile(const std::filesystem::path& path, int block, BlockFileData& data, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        error = "cannot open " + path.string();
        return false;
    }
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!decodeModelFile(bytes, block, data))
    {
        error = "malformed model file " + path.string();
        return false;
    }
    return true;
}

} // namespace

bool loadSetFiles(const std::filesystem::path& dir, ValveSet set, const std::vector<double>& rates, SetFiles& files,
                  std::string& error)
{
    // Reset first so no entries from an earlier load survive; on a false return `files` holds
    // whatever was read before the failure.
    files = {};
    files.set = set;
    // File index 1 for the aged set, 0 for any other.
    const int index = set == ValveSet::aged ? 1 : 0;
    if (!readFile(dir / plainModelFileName(1, index), 1, files.block1, error)
        || !readFile(dir / plainModelFileName(2, index), 2, files.block2, error)
        || !readFile(dir / plainModelFileName(4, index), 4, files.block4, error))
        return false;
    for (double r : rates)
    {
        // The rate is truncated to whole hertz for the file name, e.g. 44100.0 gives 44100.
        const long rate = static_cast<long>(r);
        for (int block : {1, 2})
        {
            const std::filesystem::path path = dir / rateModelFileName(block, index, rate);
            // Per-rate files of blocks 1 and 2 are optional; the block-3 file below is not,
            // because readFile fails when it cannot be opened.
            if (!std::filesystem::exists(path))
                continue;
            auto& list = block == 1 ? files.block1Rates : files.block2Rates;
            // The entry is appended first and decoded in place; if decoding fails the function
            // returns with that entry still in the list.
            list.emplace_back(r, BlockFileData{});
            if (!readFile(path, block, list.back().second, error))
                return false;
        }
        files.block3.emplace_back(r, BlockFileData{});
        if (!readFile(dir / rateModelFileName(3, index, rate), 3, files.block3.back().second, error))
            return false;
    }
    return true;
}

namespace {
// Empty until setRiffSignal is called, in which case "riff" comes out as zeros after the resize
// below.
Signal riffSamples;
double riffRate = 44100.0;
} // namespace

void setRiffSignal(Signal samples, double rate)
{
    riffSamples = std::move(samples);
    riffRate = rate;
}

Signal accuracySignal(const std::string& name, double rate, double seconds)
{
    if (name == "riff")
    {
        // Resampled only when the rates differ; resize then pads with zeros or cuts to
        // seconds*rate samples, e.g. 0.6 s at 48 kHz gives 28800.
        Signal s = riffRate == rate ? riffSamples : resampleLinear(riffSamples, riffRate, rate);
        s.resize(static_cast<std::size_t>(seconds * rate), 0.0);
        for (double& v : s)
            v *= 1.5; // Input at its default
        return s;
    }
    if (name.rfind("own-", 0) == 0)
    {
        // Signals of the builder's own kind, from seeds no training run uses: for choosing
        // among ways of training, so that the cases above stay measurement only.
        const std::uint64_t seed = 0x5E1EC7ull * 1000003u + std::stoul(name.substr(4));
        // std::stoul throws when the text after "own-" does not start with a number. The generated
        // part is shorter by the settling time and that many zeros are put in front, so the total
        // is still seconds*rate samples.
        Signal s = loopSignal(rate, seconds - kSettleSeconds, 3.0, seed);
        s.insert(s.begin(), static_cast<std::size_t>(kSettleSeconds * rate), 0.0);
        return s;
    }
    // Names starting "pluck-20" take 0.1 (-20 dB), other plucks about -6 dB; a name ending in
    // "max" takes the Input maximum 3.0 instead of 1.5, e.g. "pluck-6max" scales by about 1.5.
    const double dbfs = name.rfind("pluck-20", 0) == 0 ? 0.1 : 0.5011872336272722;
    const double input = name.size() > 3 && name.compare(name.size() - 3, 3, "max") == 0 ? 3.0 : 1.5;
    if (name == "sweep")
        return sineSweep(rate, seconds, 100.0, 5000.0, 0.5011872336272722 * 1.5);
    // The same phrase at every rate and level: generated at 44.1 kHz and resampled.
    Signal base = pluckedPhrase(44100.0, seconds, 1.0, 20261209);
    // Fixed rate and seed, so every rate and level hears the same phrase.
    Signal s = rate == 44100.0 ? base : resampleLinear(base, 44100.0, rate);
    for (double& v : s)
        v *= dbfs * input;
    return s;
}

EsrResult measureEsr(const SetFiles& files, const EsrCase& c, double seconds)
{
    EsrResult result;
    double& peakOut = result.peak;
    const Signal in = accuracySignal(c.signal, c.rate, seconds);
    const std::size_t settle = static_cast<std::size_t>(kSettleSeconds * c.rate);
    // Blocks 1-3 do not depend on the tone: run them once for every tone.
    ReferenceChain ref;
    ChainSetting s;
    s.set = c.set;
    s.rate = c.rate;
    s.gain = c.gain;
    s.tone = c.tones.empty() ? 0 : c.tones[0];
    ref.configure(s);
    NetworkBlock<Block1Circuit> n1;
    NetworkBlock<Block2Circuit> n2;
    NetworkBlock<Block3Circuit> n3;
    // Without a block-3 file the network chain is not stepped at all, netMid stays zero and every
    // tone's ESR becomes HUGE_VAL.
    const BlockFileData* f3 = files.block3At(c.rate);
    n1.configure(files.gainBlockAt(1, c.rate), c.gain, c.rate);
    n2.configure(files.gainBlockAt(2, c.rate), c.gain, c.rate);
    if (f3)
        n3.configure(*f3, 0, c.rate);
    if (c.solvedPorts[0] != 0)
        n1.solveCurrents(c.solvedPorts[0], c.set);
    if (c.solvedPorts[1] != 0)
        n2.solveCurrents(c.solvedPorts[1], c.set);
    if (c.solvedPorts[2] != 0)
        n3.solveCurrents(c.solvedPorts[2], c.set);
    ReferenceChain exact; // the blocks of the network chain that `exactBlocks` hands to Newton
    if (c.exactBlocks != 0)
        exact.configure(s);
    // Bit block-1 of exactBlocks; e.g. exactBlocks 5 (binary 101) runs blocks 1 and 3 by Newton
    // and blocks 2 and 4 by their networks.
    const auto uses = [&c](int block) { return (c.exactBlocks >> (block - 1) & 1u) != 0; };
    std::vector<double> refMid(in.size()), netMid(in.size());
    // Blocks 1 and 2's outputs, kept for the bands.
    const std::size_t kept = c.bands ? in.size() : 0;
    std::vector<double> ref1(kept), net1(kept), ref2(kept), net2(kept);
    for (std::size_t n = 0; n < in.size(); ++n)
    {
        // Every block keeps state, so each sample must pass through all stages in order before the
        // next one.
        const double r1 = ref.b1.step(in[n]);
        const double r2 = ref.b2.step(r1);
        refMid[n] = ref.b3.step(r2);
        if (!f3)
            continue;
        const double y1 = uses(1) ? exact.b1.step(in[n]) : n1.step(in[n]);
        const double y2 = uses(2) ? exact.b2.step(y1) : n2.step(y1);
        netMid[n] = uses(3) ? exact.b3.step(y2) : n3.step(y2);
        if (c.bands)
        {
            ref1[n] = r1;
            net1[n] = y1;
            ref2[n] = r2;
            net2[n] = y2;
        }
    }
    if (c.bands)
    {
        result.bands.push_back(bandShares(ref1, net1, c.rate, settle));
        result.bands.push_back(bandShares(ref2, net2, c.rate, settle));
    }
    std::vector<double>& esr = result.esr;
    // Adds one more when the reference did not settle, so a case can be marked unconverged without
    // any failed step.
    result.unconverged =
        ref.failures() + (ref.settled ? 0 : 1) + n1.solveFailures + n2.solveFailures + n3.solveFailures;
    for (unsigned tone : c.tones)
    {
        ChainSetting t = s;
        t.tone = tone;
        // Built fresh per tone so block 4 starts from rest for each tone while reusing the stored
        // block-3 outputs.
        ReferenceChain ref4; // block 4 alone, at the chain's resting input
        ref4.configure(t);
        NetworkBlock<Block4Circuit> n4;
        n4.configure(files.block4, tone, c.rate);
        if (c.solvedPorts[3] != 0)
            n4.solveCurrents(c.solvedPorts[3], c.set);
        ReferenceChain exact4;
        if (uses(4))
            exact4.configure(t);
        double num = 0.0, den = 0.0;
        std::vector<double> refOut(kept), netOut(kept);
        for (std::size_t n = 0; n < in.size(); ++n)
        {
            const double yr = ref4.b4.step(refMid[n]);
            const double yn = uses(4) ? exact4.b4.step(netMid[n]) : n4.step(netMid[n]);
            if (c.bands)
            {
                refOut[n] = yr;
                netOut[n] = yn;
            }
            peakOut = std::max(peakOut, std::fabs(yn));
            // A non-finite output forces the peak to HUGE_VAL, since std::max would not reliably
            // keep a NaN.
            if (!std::isfinite(yn))
                peakOut = HUGE_VAL;
            // Samples before `settle` feed the peak but not the ratio.
            if (n >= settle)
            {
                num += (yn - yr) * (yn - yr);
                den += yr * yr;
            }
        }
        // A silent reference (den 0) or an overflowed error sum also reports HUGE_VAL rather than
        // a ratio.
        esr.push_back(f3 && den > 0.0 && std::isfinite(num) ? num / den : HUGE_VAL);
        if (c.bands)
            result.bands.push_back(bandShares(refOut, netOut, c.rate, settle));
        result.unconverged += ref4.failures() + (ref4.settled ? 0 : 1) + n4.solveFailures;
    }
    return result;
}

} // namespace ravlin::modelgen
