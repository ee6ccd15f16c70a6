#pragma once
// What one vector chain step asks of the processor, and the least time that can take here: the
// step's divisions and other arithmetic instructions, counted from the selected networks' layouts
// and the blocks' linear formulas, against this processor's throughput of each, measured in the
// same run (independent four-wide divisions, independent multiplies and adds). The limit leaves
// out loads, stores, shuffles and every dependency between instructions, so a step can never
// beat it; how far above it the step runs is what latency and data movement cost.
#include "fast/chain/ChainView.h"

namespace ravlin::bench {

struct StepWork
{
    double divisions = 0.0;  ///< four-wide divisions (the networks' hidden units)
    double arithmetic = 0.0; ///< other arithmetic instructions, vector or scalar
};

/// The work of one step of `view` at its selected positions (block 3: its first network's shape).
StepWork chainStepWork(const ChainView& view);

struct Throughput
{
    double secondsPerDivision = 0.0;   ///< one four-wide division, many in flight
    double secondsPerArithmetic = 0.0; ///< one four-wide multiply or add, many in flight
};

/// Measured here and now: the best of `rounds` timed loops of each kind.
Throughput measureThroughput(int rounds);

/// The least time of a step: its divisions or its arithmetic, whichever takes longer.
inline double stepLimitSeconds(const StepWork& w, const Throughput& t)
{
    const double div = w.divisions * t.secondsPerDivision;
    const double arith = w.arithmetic * t.secondsPerArithmetic;
    return div > arith ? div : arith;
}

} // namespace ravlin::bench
