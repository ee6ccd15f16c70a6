#pragma once
// What a block's per-sample step reads and keeps besides the circuit model's coefficients and
// states: the selected position's networks and input projection, copied or pointed to by a
// selection on the reconfiguring thread, and what the step itself carries from sample to sample
// (the network input, block 3's last matching network). Fixed sizes; the networks it points to
// belong to the block's loaded model (LoadedBlockModel.h) and are only read here.
#include <cstdint>

#include "fast/network/net_node_eigen.h"

namespace ravlin {

template <int NV>
struct BlockStepState
{
    static_assert(NV >= 1 && NV <= 4, "one to four ports");

    // The selected position, set by a selection.
    const net_node_eigen* positionNetworks = nullptr; ///< the position's first network
    std::uint32_t positionNetworkCount = 0;
    std::uint8_t featureEnabled[NV] = {};  ///< ports the projection reads
    std::uint32_t componentCount = NV;     ///< network inputs
    double projectionMatrix[NV * NV] = {}; ///< row-major, componentCount × enabled features
    std::uint8_t projectionEnabled = 0;    ///< 0: the network input is the first ports as they are

    // Carried by the step from one sample to the next.
    const net_node_eigen* lastNetwork = nullptr; ///< block 3: the network that matched last
    double networkInput[NV] = {};
};

} // namespace ravlin
