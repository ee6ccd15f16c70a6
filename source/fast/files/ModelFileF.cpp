/*
 * Supplies the std-file Format hooks that the shared walk calls, and instantiates
 * ModelFileTree<StdSetRecord> here so that ModelFileF has its parse, encode and write code. A std
 * set header carries the network dimensions and the operating-table length, which inherit copies
 * to each position. Positions carry only their sizes, a reserved field and the network count. A
 * network body holds two gains, the layer count and sizes, and the weights. Each parse hook reads
 * its fields in the same order as the matching encode hook writes them.
 */
#include "fast/files/ModelFileF.h"

#include "fast/files/ModelFileCodec.h"

namespace ravlin {

using StdFormat = FileFormat<StdSetRecord>;

// These minima let canHold refuse a count before allocating: a set count of 10 needs at least 240
// bytes left.
template <>
const std::uint64_t StdFormat::minSetBytes = 24;
template <>
const std::uint64_t StdFormat::minPositionBytes = 16;
template <>
const std::uint64_t StdFormat::minNetworkBytes = 36;

void StdNetworkRecord::resizeArrays(std::uint32_t inputs, std::uint32_t outputs,
                                    const std::vector<std::uint32_t>& sizes)
{
    codec::resizeCommonArrays(*this, inputs, outputs, sizes);
}

template <>
bool StdFormat::parseSetHeader(ByteCursor& in, Set& s)
{
    // totalSize and headerSize come first, at the offsets that closeRecord patches.
    return in.scalar(s.totalSize, "set size") && in.scalar(s.headerSize, "set header")
           && in.scalar(s.networkInputs, "network inputs") && in.scalar(s.networkOutputs, "network outputs")
           && in.scalar(s.positionCount, "position count") && in.scalar(s.tableLength, "table length");
}

template <>
void StdFormat::encodeSetHeader(ByteSink& out, const Set& s)
{
    for (auto v : {s.totalSize, s.headerSize, s.networkInputs, s.networkOutputs, s.positionCount, s.tableLength})
        out.scalar(v);
}

template <>
void StdFormat::inherit(const Set& s, Position& p)
{
    p.networkInputs = s.networkInputs;
    p.networkOutputs = s.networkOutputs;
    p.tableLength = s.tableLength;
}

template <>
void StdFormat::parsePositionHeader(ByteCursor& in, Position& p)
{
    // The result is ignored: a failure latches the cursor, and parsePosition's canHold then
    // returns false.
    in.scalar(p.totalSize, "position size") && in.scalar(p.headerSize, "position header")
        && in.scalar(p.reserved, "position header") && in.scalar(p.networkCount, "network count");
}

template <>
void StdFormat::encodePositionHeader(ByteSink& out, const Position& p)
{
    for (auto v : {p.totalSize, p.headerSize, p.reserved, p.networkCount})
        out.scalar(v);
}

template <>
bool StdFormat::parseNetworkBody(ByteCursor& in, Network& n)
{
    // A failed gain read latches the cursor, so parseLayers stops at its ok() check.
    in.scalar(n.hiddenLayerGain, "hidden layer gain") && in.scalar(n.outputLayerGain, "output layer gain");
    std::uint64_t weightCount = 0;
    // The weight count is not stored in the file; it follows from the dimensions and the layer
    // sizes.
    return codec::parseLayers(in, n, weightCount) && in.array(n.weights, weightCount, "weights");
}

template <>
void StdFormat::encodeNetworkBody(ByteSink& out, const Network& n)
{
    out.scalar(n.hiddenLayerGain);
    out.scalar(n.outputLayerGain);
    out.scalar(n.layerCount);
    out.array(n.layerSizes);
    out.array(n.weights);
}

template class ModelFileTree<StdSetRecord>;

} // namespace ravlin
