#pragma once
// The model builder: collects the port-voltage clouds, trains every network of both
// valve sets, computes the operating-point tables and writes the model data files.
#include <string>
#include <vector>

#include "Clouds.h"
#include "InLoop.h"
#include "ModelData.h"
#include "circuit/ValveSets.h"

namespace ravlin::modelgen {

/// The builder's version: raised whenever what it writes for the same options changes, so a
/// model folder's MANIFEST names the builder that made it.
constexpr int kBuilderVersion = 5;

struct BuildOptions
{
    CloudOptions cloud;
    unsigned threads = 0;       ///< 0: all cores
    int pointsPerNet = 3000;    ///< cloud points per network fit (blocks 2 and 3)
    int pointsBlock1 = 2000;    ///< cloud points per block-1 fit
    int pointsBlock4 = 500;     ///< cloud points per block-4 fit
    int iterationsCold = 300;   ///< LM iterations of a fit from scratch
    int iterationsWarm = 45;    ///< LM iterations of a fit started from a neighbour
    int iterationsBlock2 = 150; ///< LM iterations of each block-2 fit (always from scratch)
    int iterationsBlock4 = 20;  ///< LM iterations of a warm block-4 fit
    int iterationsRate = 20;    ///< LM iterations of a block-1/2 fit started from the next lower rate
    /// Block-2 fits per Gain position at 44.1 kHz (from scratch, seeds of their own);
    /// the one whose block plays closest to the port solve on a held-out signal is kept.
    /// Block 1 has no such choice: scored at its own output or at block 2's, the choice
    /// made the chain worse at Gain 8 to 16.
    int candidates = 4;
    double heldOutSeconds = 0.4; ///< length of that held-out signal, s
    /// Targets within this many amperes of a lower clamp count as on it (FitOptions).
    double clampCurrent = 0.0;
    /// Outputs whose current spans less than this many amperes weigh in the fit in proportion
    /// to their span (FitOptions::currentFloor); 0: every output alike. Block 1's next Gain
    /// position starts from the same fit without the floor, so the floor changes only the
    /// positions where it acts (with it, Gains 1 to 4 landed elsewhere and played worse).
    /// At 1e-6 the Fresh set's Gain 0 on our own signals went from 2.3e-2 to 7.6e-3 (44.1 kHz),
    /// every other case unchanged.
    double currentFloor = 1e-6;
    /// Margin copies of blocks 1 and 3 made in the network's own inputs, the ports the network
    /// does not see held (MarginCopies.h); off: every port voltage moved (withMargin), as the
    /// data of builder 5 was made. On, block 1's pointwise error at Gain 12 (Aged, 48 kHz) fell
    /// from 2.5e-3 to 7.9e-4 of range and the chain's on our own signals by 14 % (geometric mean).
    bool marginInInputs = true;
    /// Blocks 1 and 2 at the base rates, after the pointwise fit: refined in the block's own
    /// loop (InLoop.h) on a reference run of `loopSeconds`, kept only when the block then
    /// plays closer to the port solve on a run of another signal. Window 256 steps, 80
    /// windows, residuals every 8th step, 30 iterations: at Gain 16 (Aged, 44.1 kHz) the
    /// chain's median ESR went from 5.1e-2 to 8.8e-3 with both blocks refined; 40 windows
    /// and 20 iterations reached 3.1e-2, 64-step windows made it worse (the bias states
    /// drift over longer spans than a window of 1.5 ms).
    LoopOptions loop{256, 80, 8, 30, 0.3, 0.0};
    double loopSeconds = 0.96;
    std::vector<double> loopRates = {44100.0, 48000.0};
    /// Block 3's files at the oversampled rates (88.2 kHz and up) also learn from played points
    /// of runs at this rate (every Gain position), and from every such point beyond the 44.1 kHz
    /// runs' extent: at the higher rates the second stage's fast edges drive block 3's grid and
    /// plate past anything a 44.1 kHz run reaches, and a network clamps its currents to the
    /// range it was trained on. 0: the 44.1 kHz runs only. At 176400 the Fresh set's worst
    /// sweep at 176.4 kHz went from 1.2e-1 to 2.8e-2 (block 3 then as good as the port solve).
    /// Blocks 1 and 2 do not take such points: their 176.4 kHz files played worse with them.
    double fastCloudRate = 176400.0;
    /// Hidden units of block 1's networks; 0: the layout's (BlockLayout.h). 24 played better
    /// than 16 on our own signals with the Fresh set and clearly worse with the Aged set.
    int block1Hidden = 0;
    std::vector<ValveSet> sets = {ValveSet::fresh, ValveSet::aged};
    /// Effective rates that get files of their own (block 3; blocks 1 and 2 except at
    /// 44.1 kHz, which their plain files serve); empty: all effective rates.
    std::vector<double> rates;
    /// Blocks (1..4) whose files are built; empty: all four.
    std::vector<int> blocks;
    unsigned block4Positions = 3375; ///< fewer only for tests
    bool verbose = false;
    /// Builds only a sample of these options' files, to check a model folder against the builder
    /// in minutes: Gain position kSampleGain of blocks 1 and 2 in every file, block 3 in every
    /// file and the first kSampleTones tone positions of block 4. Every sampled part is computed
    /// exactly as in the whole build (the same inputs, starts and order), so it equals the same
    /// positions of the whole build's files byte for byte. Not one of the options: a sample of a
    /// build is made with that build's options.
    bool sample = false;

    /// Text that identifies every option (part of the inputs hash).
    std::string describe() const;
};

/// The sampled Gain position (the default program's; in the whole build it starts the second
/// of block 1's two chains of warm starts, so it depends on no other position) and the number of
/// block-4 tone positions a sample holds (the start of the first chain).
constexpr unsigned kSampleGain = 8;
constexpr unsigned kSampleTones = 4;

struct BuiltFile
{
    int block = 0; ///< 1..4
    std::string name;
    std::vector<unsigned char> bytes;
    /// For a sample: the positions of the file that `bytes` encodes, in order (a file of just
    /// those positions); empty for a whole file.
    std::vector<unsigned> positions;
};

struct BuildReport
{
    std::vector<std::string> lines;   ///< per-network fit errors and warnings
    std::vector<std::string> timings; ///< thread time per kind of job
    long solveFailures = 0;           ///< reference steps and operating points that did not converge
};

/// Builds every file (deterministic: same options, same bytes).
std::vector<BuiltFile> buildModelFiles(const BuildOptions& options, BuildReport& report);

} // namespace ravlin::modelgen
