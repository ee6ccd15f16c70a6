#include "fast/network/NetworkBuilders.h"

namespace ravlin {

namespace {
std::vector<double> widen(const std::vector<float>& v) { return std::vector<double>(v.begin(), v.end()); }

/// Every slot written: what a unipolar network's slots are (its evaluation reads no enable byte).
constexpr std::uint8_t allSlots[4] = {1, 1, 1, 1};

/// One record per network of set 0, in file order: `allocateOne(record, position, network)` sizes
/// it and sets its gains; weights, ranges and the output slots are the same for both file kinds.
/// The networks of position k read their enable bytes at `slotEnabled + slotStride · k`.
template <class File, class Allocate>
void buildAll(const File& file, std::vector<net_node_eigen>& networks, const std::uint8_t* slotEnabled,
              std::size_t slotStride, std::uint8_t slotCount, Allocate&& allocateOne)
{
    const auto& positions = file.sets.at(0).positions;
    std::size_t total = 0;
    for (const auto& p : positions)
        total += p.networks.size();
    networks.clear();
    networks.resize(total);
    std::size_t next = 0;
    const std::uint8_t* slots = slotEnabled;
    for (const auto& p : positions)
    {
        for (const auto& n : p.networks)
        {
            net_node_eigen& r = networks[next++];
            allocateOne(r, p, n);
            storeWeights(r, widen(n.weights).data());
            setRanges(r, widen(n.regionLow).data(), widen(n.regionHigh).data(), widen(n.inputMin).data(),
                      widen(n.inputMax).data(), widen(n.outputMin).data(), widen(n.outputMax).data());
            r.slotCount = slotCount;
            r.slotEnabled = slots;
        }
        slots += slotStride;
    }
}
} // namespace

void buildNetworks(const PCAModelFileF& file, std::vector<net_node_eigen>& networks, const std::uint8_t* positionSlots)
{
    buildAll(file, networks, positionSlots, 4, 4,
             [](net_node_eigen& r, const PCAPositionRecord& p, const PCANetworkRecord& n) {
                 allocate(r, p.networkInputs, 4, n.layerSizes[0], n.hiddenLayerGains[0], n.outputLayerGains[0]);
             });
}

void buildNetworks(const ModelFileF& file, std::vector<net_node_eigen>& networks)
{
    buildAll(file, networks, allSlots, 0, 2,
             [](net_node_eigen& r, const StdPositionRecord&, const StdNetworkRecord& n) {
                 allocate(r, 2, 2, n.layerSizes[0], n.hiddenLayerGain, n.outputLayerGain);
             });
}

} // namespace ravlin
