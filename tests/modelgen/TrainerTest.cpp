// The trainer fits known functions through the clamped mapping the run-time evaluates.
#include <algorithm>
#include <array>
#include <cmath>

#include <gtest/gtest.h>

#include "Network.h"
#include "Rng.h"
#include "Trainer.h"

using namespace ravlin::modelgen;

namespace {

/// `count` points drawn by `point(rng, x, y)`, which fills the inputs x and the targets y.
template <class Point>
Dataset sampledData(int inputs, int outputs, int count, std::uint64_t seed, Point&& point)
{
    Dataset d;
    d.inputs = inputs;
    d.outputs = outputs;
    Rng rng(seed);
    for (int k = 0; k < count; ++k)
    {
        double x[4] = {}, y[4] = {};
        point(rng, x, y);
        d.add(x, y);
    }
    return d;
}

Dataset smoothTwoInputData(int count)
{
    Dataset d;
    d.inputs = 2;
    d.outputs = 2;
    Rng rng(11);
    for (int k = 0; k < count; ++k)
    {
        const double x[2] = {rng.uniform(-3.0, 5.0), rng.uniform(100.0, 300.0)};
        // A valve-like pair: a softplus power law and a smooth cross term, in amperes.
        const double t = x[0] + x[1] / 100.0;
        const double y[2] = {1e-3 * std::pow(std::log1p(std::exp(t)), 1.3),
                             2e-4 * std::tanh(0.5 * x[0]) * (x[1] / 200.0)};
        d.add(x, y);
    }
    return d;
}

/// Two stages in series, as in block 2: the second valve's current switches from
/// cut-off to full conduction within 2 % of the first input's range, the first
/// valve's current follows a soft knee.
Dataset switchingStageData(int count, std::uint64_t seed)
{
    Dataset d;
    d.inputs = 2;
    d.outputs = 2;
    Rng rng(seed);
    for (int k = 0; k < count; ++k)
    {
        const double x[2] = {rng.uniform(-20.0, 80.0), rng.uniform(300.0, 340.0)};
        const double drive = 2.0 * (x[0] - 1.0) + 0.02 * (x[1] - 320.0);
        const double y[2] = {1e-3 * std::log1p(std::exp(-0.3 * x[0])), 2.5e-3 / (1.0 + std::exp(-drive))};
        d.add(x, y);
    }
    return d;
}

/// What a one-output network gives at the points whose target current is at most `cutOff` A
/// (where a valve is cut off and the network should give exactly 0 A).
struct CutOffOutputs
{
    int points = 0;
    int exactZeros = 0;
    double summed = 0.0;  ///< the summed |current|: what a coupling capacitor would integrate
    double largest = 0.0; ///< the largest |current| at one point
};

CutOffOutputs cutOffOutputs(const TrainedNet& net, const Dataset& data, double cutOff)
{
    CutOffOutputs c;
    for (std::size_t s = 0; s < data.size(); ++s)
    {
        if (data.y[s] > cutOff)
            continue;
        double out = 1.0;
        net.evaluate(&data.x[static_cast<std::size_t>(data.inputs) * s], &out);
        ++c.points;
        c.exactZeros += out == 0.0 ? 1 : 0;
        c.summed += std::fabs(out);
        c.largest = std::max(c.largest, std::fabs(out));
    }
    return c;
}

} // namespace

TEST(Trainer, PerOutputFitFollowsASwitchingStageAndAssemblesOneNetwork)
{
    const Dataset data = switchingStageData(1500, 3), check = switchingStageData(800, 4);
    FitOptions o;
    o.maxIterations = 150;
    o.steepest = 300.0;
    TrainedNet split;
    split.shape(2, 16, 2, Clamp::bipolar);
    setRangesFromData(split, data, o);
    const FitReport r = fitNetworkPerOutput(split, data, o, false, {6, 10});
    EXPECT_LT(r.rms, 2e-2);
    EXPECT_LT(measure(split, check).rms, 2e-2); // between the training points too
    // One ordinary network: output 0 reads only units 0-5, output 1 only units 6-15.
    const std::size_t outBase = 3 * 16;
    for (int j = 0; j < 16; ++j)
    {
        EXPECT_EQ(split.weights[outBase + static_cast<std::size_t>(j)] == 0.0, j >= 6) << j;
        EXPECT_EQ(split.weights[outBase + 17 + static_cast<std::size_t>(j)] == 0.0, j < 6) << j;
    }
    // A warm start from the assembled network keeps its fit.
    o.maxIterations = 5;
    EXPECT_LE(fitNetworkPerOutput(split, data, o, true, {6, 10}).rms, r.rms * 1.01);
}

TEST(Trainer, CurrentsThatAreExactlyZeroComeOutExactlyZero)
{
    // A grid current: zero below the cathode voltage, a power law above it.
    const Dataset data = sampledData(2, 1, 800, 21, [](Rng& rng, double* x, double* y) {
        x[0] = rng.uniform(-10.0, 2.0);
        x[1] = rng.uniform(0.0, 1.0);
        y[0] = x[0] > 0.0 ? 1e-4 * std::pow(x[0], 1.5) * (1.0 + 0.2 * x[1]) : 0.0;
    });
    TrainedNet net;
    net.shape(2, 8, 1, Clamp::bipolar);
    FitOptions o;
    o.maxIterations = 150;
    setRangesFromData(net, data, o);
    net.roundToFloat();
    // The lower clamp maps to exactly 0 A the way the run-time computes it.
    const double scale = net.outputMax[0] - net.outputMin[0];
    EXPECT_EQ(-1.0 * scale + net.outputMin[0], 0.0);
    const FitReport r = fitNetwork(net, data, o, false);
    net.roundToFloat();
    EXPECT_LT(r.rms, 5e-3);
    const CutOffOutputs c = cutOffOutputs(net, data, 0.0);
    ASSERT_GT(c.points, 0);
    EXPECT_LT(c.largest, 2e-6); // never a stray current where the valve is cut off
    EXPECT_GT(c.exactZeros, c.points * 9 / 10);
}

TEST(Trainer, CurrentsJustBelowConductionAreMetByStayingBelowTheClamp)
{
    // A grid current as the valve law gives it: a softplus power law that is not exactly
    // zero just below conduction (1e-12 A and less), only far below it (as where a large
    // swing drives the grid a hundred volts negative).
    Dataset data;
    data.inputs = 1;
    data.outputs = 1;
    Rng rng(23);
    for (int k = 0; k < 600; ++k)
    {
        const double x = k % 10 == 0 ? rng.uniform(-120.0, -80.0) : rng.uniform(-8.0, 2.0);
        const double y = 6e-4 * std::pow(std::log1p(std::exp(9.9 * x)) / 9.9, 1.314);
        data.add(&x, &y);
    }
    // Over the points whose current is below 1e-10 A (where a network should give exactly
    // 0 A): what the network gives there.
    const auto strayCurrents = [&data](double clampCurrent) {
        TrainedNet net;
        net.shape(1, 8, 1, Clamp::bipolar);
        FitOptions o;
        o.maxIterations = 150;
        o.clampCurrent = clampCurrent;
        setRangesFromData(net, data, o);
        net.roundToFloat();
        fitNetwork(net, data, o, false);
        net.roundToFloat();
        return cutOffOutputs(net, data, 1e-10);
    };
    const CutOffOutputs atEdge = strayCurrents(0.0);
    const CutOffOutputs below = strayCurrents(1e-10);
    const int cutOff = below.points;
    ASSERT_GT(cutOff, 200);
    // Asked to sit on the clamp's edge, the network rides it with a ripple of stray current;
    // allowed below it, it stays there: fewer points with a stray current, and less current
    // in all that a coupling capacitor would integrate.
    EXPECT_GT(below.exactZeros, cutOff * 9 / 10);
    EXPECT_LT(cutOff - below.exactZeros, (cutOff - atEdge.exactZeros) / 4);
    EXPECT_LT(below.summed, atEdge.summed);
}

TEST(Trainer, FitsASmoothFunctionWithBothClampMappings)
{
    const Dataset data = smoothTwoInputData(600);
    for (Clamp clamp : {Clamp::bipolar, Clamp::unipolar})
    {
        TrainedNet net;
        net.shape(2, 10, 2, clamp);
        FitOptions o;
        o.maxIterations = 200;
        setRangesFromData(net, data, o);
        const FitReport r = fitNetwork(net, data, o, false);
        EXPECT_LT(r.rms, 2e-3) << "clamp " << static_cast<int>(clamp);
        EXPECT_LT(r.maxError, 2e-2);
    }
}

TEST(Trainer, WarmStartKeepsAGoodFitAndRoundingToFloatCostsLittle)
{
    const Dataset data = smoothTwoInputData(400);
    TrainedNet net;
    net.shape(2, 8, 2, Clamp::bipolar);
    FitOptions o;
    setRangesFromData(net, data, o);
    const FitReport cold = fitNetwork(net, data, o, false);
    o.maxIterations = 5;
    const FitReport warm = fitNetwork(net, data, o, true);
    EXPECT_LE(warm.rms, cold.rms * 1.01);
    net.roundToFloat();
    EXPECT_LT(measure(net, data).rms, cold.rms * 1.5 + 1e-6);
    for (double w : net.weights)
        EXPECT_EQ(w, static_cast<double>(static_cast<float>(w)));
}

TEST(Trainer, NewRangesKeepTheFunctionAWarmStartBeginsFrom)
{
    // A fitted network moved to the ranges of another data set (as a warm start across
    // Gain positions, rates or tones does) computes the same currents from the same raw
    // inputs, so the warm fit starts where the neighbour ended.
    const Dataset data = smoothTwoInputData(400);
    TrainedNet net;
    net.shape(2, 8, 2, Clamp::bipolar);
    FitOptions o;
    o.maxIterations = 60;
    setRangesFromData(net, data, o);
    fitNetwork(net, data, o, false);
    Dataset shifted = data;
    for (std::size_t s = 0; s < shifted.size(); ++s)
    {
        shifted.x[2 * s] = 1.7 * shifted.x[2 * s] - 4.0; // other input ranges
        shifted.y[2 * s + 1] *= 3.0;                     // other output ranges
    }
    TrainedNet ranges = net;
    setRangesFromData(ranges, shifted, o);
    ASSERT_NE(ranges.inputMin[0], net.inputMin[0]);
    ASSERT_NE(ranges.outputMax[1], net.outputMax[1]);
    TrainedNet moved = net;
    moved.adoptRanges(ranges);
    EXPECT_EQ(moved.inputMin, ranges.inputMin);
    EXPECT_EQ(moved.outputMax, ranges.outputMax);
    Rng rng(5);
    for (int trial = 0; trial < 200; ++trial)
    {
        const double x[2] = {rng.uniform(-6.0, 8.0), rng.uniform(50.0, 350.0)};
        double before[2], after[2];
        net.evaluateUnclamped(x, before);
        moved.evaluateUnclamped(x, after);
        for (int o2 = 0; o2 < 2; ++o2)
            EXPECT_NEAR(after[o2], before[o2], 1e-12 + 1e-9 * std::fabs(before[o2])) << trial;
    }
    // Keeping the weights with the new ranges (the old warm start) is another function.
    TrainedNet kept = net;
    kept.inputMin = ranges.inputMin;
    kept.inputMax = ranges.inputMax;
    kept.outputMin = ranges.outputMin;
    kept.outputMax = ranges.outputMax;
    EXPECT_GT(measure(kept, data).rms, 10.0 * measure(moved, data).rms);
}

TEST(Network, ClampedEvaluationMapsOutputsAsTheRunTime)
{
    TrainedNet net;
    net.shape(1, 1, 1, Clamp::bipolar);
    net.inputMin = {0.0};
    net.inputMax = {2.0};
    net.outputMin = {1.0};
    net.outputMax = {3.0};
    // hidden: w=1, b=0 on the normalised input; output: w=0, bias=b.
    net.weights = {1.0, 0.0, 0.0, 1.7};
    double x = 1.0, y = 0.0;
    net.evaluate(&x, &y);
    EXPECT_DOUBLE_EQ(y, 3.0); // 1.7 clamps to 1: outputMax
    net.weights[3] = -5.0;
    net.evaluate(&x, &y);
    EXPECT_DOUBLE_EQ(y, -1.0); // clamps to -1: outputMin - scale
    net.clamp = Clamp::unipolar;
    net.evaluate(&x, &y);
    EXPECT_DOUBLE_EQ(y, 1.0); // clamps to 0: outputMin
    net.weights = {2.0, 0.0, 1.0, 0.0};
    net.clamp = Clamp::bipolar;
    x = 2.0; // normalised +1, hidden sum 2 -> softsign 2/3
    net.evaluate(&x, &y);
    EXPECT_NEAR(y, 2.0 * (2.0 / 3.0) + 1.0, 1e-15);
}

TEST(Trainer, ACurrentThatBarelyConductsGivesWayToTheSignalCurrent)
{
    // Block 1 at the lowest Gain: a plate current of milliamperes the signal runs through, and
    // a grid that only just conducts, a few tens of nanoamperes switching on sharply at the top
    // of the swing. Normalised by its own span the grid current is as loud as the plate
    // current, and the shared units spend themselves on it.
    const Dataset data = sampledData(2, 2, 1200, 29, [](Rng& rng, double* x, double* y) {
        x[0] = rng.uniform(-4.0, 1.0);
        x[1] = rng.uniform(150.0, 250.0);
        const double drive = x[0] + x[1] / 100.0;
        y[0] = 1.5e-3 * std::pow(std::log1p(std::exp(1.5 * drive)), 1.4);
        y[1] = 5e-8 * std::pow(std::log1p(std::exp(40.0 * (x[0] - 0.6))) / 40.0, 1.5);
    });
    // Each output's rms error in amperes, fitted from one seed with or without the floor.
    const auto errors = [&data](double currentFloor, std::uint64_t seed) {
        TrainedNet net;
        net.shape(2, 6, 2, Clamp::bipolar);
        FitOptions o;
        o.maxIterations = 200;
        o.seed = seed;
        o.currentFloor = currentFloor;
        setRangesFromData(net, data, o);
        net.roundToFloat();
        fitNetwork(net, data, o, false);
        net.roundToFloat();
        double sum[2] = {0.0, 0.0};
        for (std::size_t s = 0; s < data.size(); ++s)
        {
            double out[2];
            net.evaluate(&data.x[2 * s], out);
            for (int k = 0; k < 2; ++k)
                sum[k] += std::pow(out[k] - data.y[2 * s + static_cast<std::size_t>(k)], 2.0);
        }
        return std::array<double, 2>{std::sqrt(sum[0] / static_cast<double>(data.size())),
                                     std::sqrt(sum[1] / static_cast<double>(data.size()))};
    };
    // Which local optimum a fit finds depends on its start, so the comparison is over four
    // starts: the plate current comes out clearly closer (geometric mean), and the grid
    // current's error stays far below any current that would move a grid (a nanoampere
    // through a megohm is a millivolt).
    double logRatio = 0.0;
    for (std::uint64_t seed = 1; seed <= 4; ++seed)
    {
        const auto alike = errors(0.0, seed), floored = errors(1e-6, seed);
        logRatio += std::log(floored[0] / alike[0]) / 4.0;
        EXPECT_LT(floored[1], 2e-9) << seed;
    }
    EXPECT_LT(std::exp(logRatio), 0.6);
}
