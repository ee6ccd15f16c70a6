#pragma once
// Builds the evaluation records of every network of set 0, position by position in file order.
// The file must have passed checkForBlock().
#include <cstdint>
#include <vector>

#include "fast/files/ModelFileF.h"
#include "fast/files/PCAModelFileF.h"
#include "fast/network/net_node_eigen.h"

namespace ravlin {

/// Blocks 1 to 3: four outputs, bipolar evaluation. The networks of position k read their four
/// enable bytes at positionSlots + 4k, which must outlive them.
void buildNetworks(const PCAModelFileF& file, std::vector<net_node_eigen>& networks, const std::uint8_t* positionSlots);
/// Block 4: two inputs, two outputs, unipolar evaluation (every slot written).
void buildNetworks(const ModelFileF& file, std::vector<net_node_eigen>& networks);

} // namespace ravlin
