// ravlin-modelgen: trains the networks of both valve sets and writes the model data
// folder. Usage: ravlin-modelgen --out DIR [--jobs N] [--set eh|rsd] [--rate HZ] [--blocks LIST] [--small] [--force] [--verbose]
// --set and --rate build a subset: one valve set, and the files of one effective rate (with the
// plain files of blocks 1, 2 and 4 every folder holds), for a first sound sooner.
// Skips the work when DIR already holds files made by this same builder binary with
// the same options (the hash of both is stored in DIR/.modelgen-stamp).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "BaselineMath.h"
#include "Builder.h"
#include "CommandLine.h"
#include "Rates.h"
#include "SampleCheck.h"
#include "Stamp.h"

using namespace ravlin;
using namespace ravlin::modelgen;
namespace fs = std::filesystem;

// Parses the command line, then does one of four things: prints the options (--describe), compares
// a sample with a folder (--check-sample), writes a sample (--sample), or builds the whole folder
// unless its stamp already matches. Exit status 0 means success or already up to date, 1 a failed
// write or a differing sample, and 2 a missing --out. Parse errors and --help return whatever the
// parser returns.
int main(int argc, char** argv)
{
    runOnBaselineMath(argv);
    std::string out;
    BuildOptions options;
    bool force = false, small = false;
    std::string set;
    double rate = 0.0;
    CLI::App app("Trains the networks of both valve sets and writes the model data folder; skips the work when "
                 "the folder already holds files made by this builder with the same options.",
                 "ravlin-modelgen");
    app.add_option("--out", out, "model data folder to write");
    // When not given, threads keeps its default 0, which the build takes as all cores; a given
    // value must lie in 1 to 256.
    app.add_option("--jobs", options.threads, "training threads (default: one per core)")
        ->check(ravlin::cli::wholeIn(1, 256));
    app.add_option("--set", set, "build one valve set only")->check(CLI::IsMember({"eh", "rsd"}));
    const std::vector<double> all = effectiveRates();
    // Accepts text only if it parses as a number equal to one of the effective rates: 88200
    // passes, while 88200.5 and 1000 do not. An empty return means the value is valid.
    const CLI::Validator effectiveRate(
        [&all](std::string& text) -> std::string {
            double r = 0.0;
            if (!CLI::detail::lexical_cast(text, r) || std::find(all.begin(), all.end(), r) == all.end())
                return text + " is not an effective rate";
            return {};
        },
        "HZ");
    app.add_option("--rate", rate,
                   "build the files of one effective rate only (host rate 44100, 48000, 88200, "
                   "96000, 176400 or 192000 Hz times 1, 2, 4, 8 or 16)")
        ->check(effectiveRate);
    // The delimiter splits one argument such as 44100,48000 into separate values, and each is
    // checked against the effective rates.
    app.add_option("--loop-rates", options.loopRates,
                   "effective rates at which blocks 1 and 2 are refined in their own loop, e.g. 44100,48000,88200 "
                   "(default 44100,48000)")
        ->delimiter(',')
        ->check(effectiveRate);
    app.add_option("--blocks", options.blocks,
                   "build only these blocks' files, e.g. 1,2 (a quick rebuild while "
                   "working on their training)")
        ->delimiter(',')
        ->check(CLI::Range(1, 4));
    app.add_option("--clamp-current", options.clampCurrent,
                   "amperes within which a target counts as on a lower clamp (0: only a target exactly on it)")
        ->check(CLI::Range(0.0, 1e-6));
    app.add_option("--current-floor", options.currentFloor,
                   "amperes below which an output's span makes it weigh less in the fit, in proportion (0: every "
                   "output alike)")
        ->check(CLI::Range(0.0, 1e-3));
    app.add_option("--fast-cloud-rate", options.fastCloudRate,
                   "block 3's oversampled files also learn from runs at this rate, Hz (0: off)")
        ->check(CLI::Range(0.0, 3072000.0));
    app.add_option("--block1-hidden", options.block1Hidden, "hidden units of block 1's networks (0: the layout's)")
        ->check(CLI::Range(0, 64));
    // The negated name sets the same variable to false, so the default true can be switched off.
    app.add_flag("--margin-in-inputs,!--no-margin-in-inputs", options.marginInInputs,
                 "blocks 1 and 3: margin copies move only the network's inputs, the other ports held "
                 "(default; --no-margin-in-inputs moves every port voltage)");
    app.add_flag("--small", small, "a small, quick build (tests)");
    app.add_flag("--force", force, "build even when the folder is up to date");
    app.add_flag("--verbose", options.verbose, "print the training report");
    bool describe = false, sample = false;
    std::string checkDir, sampleFrom;
    app.add_flag("--sample", sample,
                 "build only the builder's sample of the files (some positions of every file, each computed "
                 "as in the whole build) and write it to --out");
    app.add_option("--check-sample", checkDir,
                   "build the sample (or read it from --sample-from) and compare it byte for byte with the "
                   "same positions of the files in DIR; exit status 1 when any differs");
    app.add_option("--sample-from", sampleFrom, "a sample written before with --sample --out");
    app.add_flag("--describe", describe,
                 "print the builder's version and the options (with the other flags given) as a model "
                 "folder's MANIFEST records them, and exit");
    // A returned value means parsing ended the run (help or an error), and it becomes the exit
    // status.
    if (const auto exit = ravlin::cli::parse(app, argc, argv))
        return *exit;
    // Without --set both valve sets stay; eh selects the Fresh set and rsd the Aged set.
    if (!set.empty())
        options.sets = {set == "eh" ? ValveSet::fresh : ValveSet::aged};
    // A rate of 0 means --rate was not given, so rates stays empty and the build takes all
    // effective rates.
    if (rate > 0.0)
        options.rates = {rate};
    // --small replaces every option with the small build's options. Only threads and the five
    // choices copied back below survive, so other values given on the command line, such as
    // --current-floor or --loop-rates, are dropped.
    if (small)
    {
        // The requested options are copied first, because options is overwritten on the next line.
        const BuildOptions asked = options;
        options = smallBuildOptions(options.threads);
        options.verbose = asked.verbose;
        options.sets = asked.sets;
        options.rates = asked.rates;
        options.blocks = asked.blocks;
        options.marginInInputs = asked.marginInInputs;
    }

    // This is handled after --small and the subset flags, so the printed options are the ones a
    // build would use; no --out is needed.
    if (describe)
    {
        std::printf("builder %d\noptions %s\n", kBuilderVersion, options.describe().c_str());
        return 0;
    }
    // The check ignores --out and writes nothing. The sample is read from --sample-from or built
    // here with the same options a whole build would use.
    if (!checkDir.empty())
    {
        std::vector<BuiltFile> files;
        std::string error;
        if (!sampleFrom.empty())
        {
            if (!readSample(sampleFrom, files, error))
            {
                std::fprintf(stderr, "ravlin-modelgen: %s\n", error.c_str());
                return 1;
            }
        }
        else
        {
            options.sample = true;
            BuildReport report;
            files = buildModelFiles(options, report);
        }
        int differing = 0;
        std::size_t positions = 0;
        // Positions are summed over every compared file, equal or not, for the summary line.
        for (const SampleComparison& c : compareSample(files, checkDir))
        {
            positions += c.positions;
            if (!c.equal)
            {
                ++differing;
                std::printf("sample: %s: %s\n", c.name.c_str(), c.why.c_str());
            }
        }
        std::printf("sample: %zu files (%zu positions) compared with %s: %s\n", files.size(), positions,
                    checkDir.c_str(), differing == 0 ? "all equal" : (std::to_string(differing) + " differ").c_str());
        return differing == 0 ? 0 : 1;
    }
    // Only the build and --sample paths need --out. Leaving it out is a usage error, status 2,
    // unlike the status 1 of a failed write.
    if (out.empty())
    {
        std::fprintf(stderr, "ravlin-modelgen: --out DIR is required (see --help)\n");
        return 2;
    }

    const auto start = std::chrono::steady_clock::now();
    // The stamp is taken while options.sample is still false, so it describes the whole build's
    // options.
    const std::string stamp = inputsStamp(options);
    std::error_code ec;
    // Creating a folder that already exists is not an error, and the error_code form reports
    // failures without throwing.
    fs::create_directories(out, ec);
    if (ec)
    {
        std::fprintf(stderr, "ravlin-modelgen: cannot create %s: %s\n", out.c_str(), ec.message().c_str());
        return 1;
    }
    // A sample is always built because the stamp does not record it, and --force also skips this
    // check.
    if (!force && !sample && stampMatches(out, stamp))
    {
        std::printf("ravlin-modelgen: %s is up to date\n", out.c_str());
        return 0;
    }
    BuildReport report;
    options.sample = sample;
    const std::vector<BuiltFile> files = buildModelFiles(options, report);
    if (sample)
    {
        // A sample goes through writeSample and leaves the folder's stamp untouched.
        if (!writeSample(out, files))
        {
            std::fprintf(stderr, "ravlin-modelgen: cannot write the sample into %s\n", out.c_str());
            return 1;
        }
        std::printf("ravlin-modelgen: sample of %zu files in %s, %.0f s\n", files.size(), out.c_str(),
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        return 0;
    }
    std::uintmax_t bytes = 0;
    for (const BuiltFile& f : files)
    {
        // The first file that fails ends the run with status 1; files written before it stay, and
        // no new stamp is written.
        if (!writeFileAtomically(fs::path(out) / f.name, f.bytes))
        {
            std::fprintf(stderr, "ravlin-modelgen: cannot write %s\n", (fs::path(out) / f.name).c_str());
            return 1;
        }
        bytes += f.bytes.size();
    }
    // The stamp is written only after every file, so a run that fails before this point writes no
    // new stamp.
    if (!writeStamp(out, stamp, files))
    {
        std::fprintf(stderr, "ravlin-modelgen: cannot write the stamp in %s\n", out.c_str());
        return 1;
    }
    // The report is printed only after every file and the stamp have been written.
    if (options.verbose)
    {
        for (const std::string& line : report.lines)
            std::printf("%s\n", line.c_str());
        for (const std::string& line : report.timings)
            std::printf("%s\n", line.c_str());
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Dividing bytes by 1e6 gives decimal megabytes, so 25,300,000 bytes print as 25.3 MB.
    std::printf("ravlin-modelgen: %zu files, %.1f MB in %s, %.0f s, %ld unconverged reference solves\n", files.size(),
                static_cast<double>(bytes) / 1e6, out.c_str(), seconds, report.solveFailures);
    return 0;
}
