/*
 * Builds and moves net_node_eigen records. allocate carves the nine zero-filled arrays out of one
 * 16-byte-aligned block that the record owns through storage. storeWeights fills weights and
 * biases in file order. setRanges then folds the input normalisation into those weights, so it
 * must run after storeWeights. buildNetwork runs the three steps from vectors, and the move
 * operations hand every pointer to the new owner and leave the source empty.
 */
#include "fast/network/net_node_eigen.h"

#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

namespace ravlin {

namespace {
// Rounds up to an even count (0→0, 3→4, 4→4), so each array in the block starts on an even double
// index.
constexpr std::size_t roundToPair(std::size_t n) { return (n + 1) & ~std::size_t(1); }
} // namespace

net_node_eigen::net_node_eigen(net_node_eigen&& other) noexcept { *this = std::move(other); }

net_node_eigen& net_node_eigen::operator=(net_node_eigen&& other) noexcept
{
    // Without this guard a self-move would call release and free the block it is about to take
    // back.
    if (this != &other)
    {
        // Frees this record's own block first; afterwards the source's pointers belong to this
        // record alone, and the source's destructor frees nothing.
        release();
        outputWeights = std::exchange(other.outputWeights, nullptr);
        hiddenWeights = std::exchange(other.hiddenWeights, nullptr);
        hiddenCount = std::exchange(other.hiddenCount, std::uint8_t(0));
        inputCount = std::exchange(other.inputCount, std::uint8_t(0));
        outputCount = std::exchange(other.outputCount, std::uint8_t(0));
        slotCount = std::exchange(other.slotCount, std::uint8_t(0));
        hiddenLayerGain = std::exchange(other.hiddenLayerGain, 0.0);
        outputLayerGain = std::exchange(other.outputLayerGain, 0.0);
        slotEnabled = std::exchange(other.slotEnabled, nullptr);
        hiddenBias = std::exchange(other.hiddenBias, nullptr);
        outputBias = std::exchange(other.outputBias, nullptr);
        regionHigh = std::exchange(other.regionHigh, nullptr);
        regionLow = std::exchange(other.regionLow, nullptr);
        outputMax = std::exchange(other.outputMax, nullptr);
        outputMin = std::exchange(other.outputMin, nullptr);
        outputScale = std::exchange(other.outputScale, nullptr);
        storage = std::exchange(other.storage, nullptr);
    }
    return *this;
}

net_node_eigen::~net_node_eigen() { release(); }

void net_node_eigen::release() noexcept
{
    if (storage != nullptr)
        ::operator delete(storage, std::align_val_t(16));
    storage = nullptr;
    outputWeights = hiddenWeights = hiddenBias = outputBias = nullptr;
    regionHigh = regionLow = outputMax = outputMin = outputScale = nullptr;
}

void allocate(net_node_eigen& r, unsigned inputCount, unsigned outputCount, unsigned hiddenCount,
              double hiddenLayerGain, double outputLayerGain)
{
    r.release();
    // Example: inputCount 3, outputCount 1, hiddenCount 5 give ni 4, no 2, nh 6 and a total of 6 +
    // 16 + 6 + 10 + 8 = 46 doubles.
    const std::size_t ni = roundToPair(inputCount), no = roundToPair(outputCount), nh = roundToPair(hiddenCount);
    // Every array starts on an even double index, so each is 16-byte aligned inside the block.
    const std::size_t total = roundToPair(outputCount * std::size_t(hiddenCount))
                              + roundToPair(hiddenCount * std::size_t(inputCount)) + nh + 5 * no + 2 * ni;
    void* block = ::operator new(total * sizeof(double), std::align_val_t(16));
    // The zero fill leaves every padding entry at zero.
    std::memset(block, 0, total * sizeof(double));
    double* at = static_cast<double*>(block);
    // Each call returns the next n doubles of the block. Every size passed is rounded to a pair,
    // which keeps each pointer 16-byte aligned.
    auto take = [&at](std::size_t n) {
        double* p = at;
        at += n;
        return p;
    };
    r.storage = block;
    r.outputWeights = take(roundToPair(outputCount * std::size_t(hiddenCount)));
    r.hiddenWeights = take(roundToPair(hiddenCount * std::size_t(inputCount)));
    r.hiddenBias = take(nh);
    r.outputBias = take(no);
    r.regionHigh = take(ni);
    r.regionLow = take(ni);
    r.outputMax = take(no);
    r.outputMin = take(no);
    r.outputScale = take(no);
    r.hiddenCount = static_cast<std::uint8_t>(hiddenCount);
    r.inputCount = static_cast<std::uint8_t>(inputCount);
    r.outputCount = static_cast<std::uint8_t>(outputCount);
    // slotCount stays 0 until the caller sets the slots, so the evaluate functions write no output
    // slot before then.
    r.slotCount = 0;
    r.hiddenLayerGain = hiddenLayerGain;
    r.outputLayerGain = outputLayerGain;
}

void storeWeights(net_node_eigen& r, const double* weights) noexcept
{
    // Reads (inputCount + 1) × hiddenCount values, then (hiddenCount + 1) × outputCount values,
    // which is the count buildNetwork checks as need.
    std::size_t at = 0;
    for (unsigned h = 0; h < r.hiddenCount; ++h)
    {
        for (unsigned k = 0; k < r.inputCount; ++k)
            r.hiddenWeights[h * r.inputCount + k] = weights[at++];
        r.hiddenBias[h] = weights[at++];
    }
    for (unsigned o = 0; o < r.outputCount; ++o)
    {
        for (unsigned h = 0; h < r.hiddenCount; ++h)
            r.outputWeights[o * r.hiddenCount + h] = weights[at++];
        r.outputBias[o] = weights[at++];
    }
}

void setRanges(net_node_eigen& r, const double* regionLow, const double* regionHigh, const double* inputMin,
               const double* inputMax, const double* outputMin, const double* outputMax)
{
    for (unsigned k = 0; k < r.inputCount; ++k)
    {
        r.regionHigh[k] = regionHigh[k];
        r.regionLow[k] = regionLow[k];
    }
    // The floor is the single-precision 1e-8 widened to double. An empty range (max equal to min)
    // keeps its scale of 0, because the first condition fails.
    const double scaleFloor = static_cast<double>(1e-8f);
    for (unsigned o = 0; o < r.outputCount; ++o)
    {
        r.outputMax[o] = outputMax[o];
        r.outputMin[o] = outputMin[o];
        const double d = outputMax[o] - outputMin[o];
        r.outputScale[o] = (outputMax[o] > outputMin[o] && d < scaleFloor) ? scaleFloor : d;
    }
    for (unsigned h = 0; h < r.hiddenCount; ++h)
    {
        for (unsigned k = 0; k < r.inputCount; ++k)
        {
            double& w = r.hiddenWeights[h * r.inputCount + k];
            const double lo = inputMin[k], hi = inputMax[k];
            // The input contributes w·(2(x − lo)/(hi − lo) − 1). Its constant part moves into the
            // bias, which must be computed from the unscaled w before w changes. Example: lo 0, hi
            // 10, w 1 gives w 0.2 and a bias lowered by 1, so x = 10 contributes 1.
            if (hi != lo)
            {
                r.hiddenBias[h] = r.hiddenBias[h] - (w * 2.0 * lo) / (hi - lo) - w;
                w = w * 2.0 / (hi - lo);
            }
            else
            {
                // With hi equal to lo the input is taken as −1: its term −w goes into the bias,
                // and the weight becomes zero instead of dividing by zero.
                r.hiddenBias[h] = r.hiddenBias[h] - w;
                w = 0.0;
            }
        }
    }
}

void buildNetwork(net_node_eigen& r, unsigned inputCount, unsigned outputCount, unsigned hiddenCount,
                  double hiddenLayerGain, double outputLayerGain, const std::vector<double>& weights,
                  const std::vector<double>& regionLow, const std::vector<double>& regionHigh,
                  const std::vector<double>& inputMin, const std::vector<double>& inputMax,
                  const std::vector<double>& outputMin, const std::vector<double>& outputMax)
{
    // allocate runs before the length check, so a throw leaves the record with fresh zeroed arrays
    // and the new counts.
    allocate(r, inputCount, outputCount, hiddenCount, hiddenLayerGain, outputLayerGain);
    // Example: 3 inputs, 5 hidden units and 1 output need 4·5 + 6·1 = 26 weights.
    const std::size_t need = (inputCount + 1) * std::size_t(hiddenCount) + (hiddenCount + 1) * std::size_t(outputCount);
    if (weights.size() < need || regionLow.size() < inputCount || regionHigh.size() < inputCount
        || inputMin.size() < inputCount || inputMax.size() < inputCount || outputMin.size() < outputCount
        || outputMax.size() < outputCount)
        throw std::length_error("buildNetwork: vectors shorter than the network's counts");
    storeWeights(r, weights.data());
    setRanges(r, regionLow.data(), regionHigh.data(), inputMin.data(), inputMax.data(), outputMin.data(),
              outputMax.data());
}

} // namespace ravlin
