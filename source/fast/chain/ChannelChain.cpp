/*
 * Carries out the reconfiguring thread's operations on one channel's four blocks: loading and
 * checking model files, selecting positions, setting the rate, and moving the blocks to rest.
 * Every load and selection ends by recomputing the ready flag, which is the only thing
 * processSample checks before stepping. prepareView copies raw pointers to the blocks' own state,
 * coefficients and filters into the ChainView the vector kernels read. It stamps the view with the
 * sum of the block generations, so kernelView rebuilds it only after some block has changed.
 * keepMotion must run before followRests, because the motion is measured against the old rests.
 */
#include "fast/chain/ChannelChain.h"

#include <algorithm>
#include <iterator>

namespace ravlin {

ChannelChain::ChannelChain()
{
    chainKernels(); // the instruction set is chosen here, never first on the audio thread
}

void ChannelChain::updateReady() noexcept
{
    // All four blocks must be active; a single missing block keeps the whole chain silent.
    ready = block1().active() && block2().active() && block3().active() && block4().active();
}

namespace {
template <class Block>
void backToOperatingPoint(Block& b) noexcept
{
    // States, port values and currents return to the stored point, while the outputs are cleared
    // rather than restored.
    b.x = b.storedX;
    b.p = b.storedP;
    b.i = b.storedI;
    b.y.setZero();
}
} // namespace

void ChannelChain::recover() noexcept
{
    backToOperatingPoint(block1());
    backToOperatingPoint(block2());
    backToOperatingPoint(block3());
    backToOperatingPoint(block4());
}

void recoverChain(ChannelChain& chain) noexcept { chain.recover(); }

namespace {

// The view holds pointers into the block's own members, so it stays valid only while the block is
// not moved.
template <class Block, class View>
void bindBlock(Block& b, View& v) noexcept
{
    v.x = b.x.data();
    v.u = b.u.data();
    v.p = b.p.data();
    v.i = b.i.data();
    v.y = b.y.data();
    v.z = b.networkInput;
    v.G.d = b.G.data();
    v.H.d = b.H.data();
    v.A.d = b.A.data();
    v.B.d = b.B.data();
    v.C.d = b.C.data();
    v.D.d = b.D.data();
    v.E.d = b.E.data();
    v.F.d = b.F.data();
    v.projection = b.projectionMatrix;
    v.featureEnabled = b.featureEnabled;
    v.componentCount = b.componentCount;
    v.projectionEnabled = b.projectionEnabled == 1;
    // An inactive block gets no networks and a count of 0, so the view never points at another
    // file's networks.
    if (b.active())
    {
        v.networks = b.positionNetworks;
        v.layouts = b.positionLayouts();
        v.lastNetwork = &b.lastNetwork;
        v.networkCount = b.positionNetworkCount;
    }
    else
    {
        v.networks = nullptr;
        v.layouts = nullptr;
        v.lastNetwork = nullptr;
        v.networkCount = 0;
    }
}

void bindOversampler(Upsampler& up, Downsampler& down, OversamplerView& v) noexcept
{
    v.upHistory = up.history;
    v.upWrite = &up.writeIndex;
    v.upRow = &up.row;
    v.upCoefficients = up.coefficients.data();
    // For factor 4 this gives 16·4 − 1 = 63, a mask that keeps an index below 64.
    v.upMask = 16u * up.factor() - 1u;
    v.downHistory = down.history.data();
    v.downWrite = &down.writeIndex;
    v.downRow = &down.row;
    v.downCoefficients = down.coefficients.data();
    v.downMask = down.length() - 1u;
}

} // namespace

void ChannelChain::prepareView() noexcept
{
    // The ready flag is refreshed first so that view.active matches the blocks being bound.
    updateReady();
    bindBlock(block1(), view.b1);
    bindBlock(block2(), view.b2);
    bindBlock(block3(), view.b3);
    bindBlock(block4(), view.b4);
    view.statistics = &block4().runningStatistics;
    for (int k = 0; k < 4; ++k)
        bindOversampler(upsamplers[k], downsamplers[k], view.oversamplers[k]);
    view.chain = this;
    view.active = ready;
    // kernelView compares this stamp with the current sum to decide whether to rebuild.
    view.generation = generation();
}

LoadResult ChannelChain::loadModelFile(int block, const char* path)
{
    LoadResult r;
    switch (block)
    {
    case 1: r = block1().loadModelFile(path); break;
    case 2: r = block2().loadModelFile(path); break;
    case 3: r = block3().loadModelFile(path); break;
    case 4: r = block4().loadModelFile(path); break;
    // An unknown block number changes no block and returns a failed result with a message.
    default: r.message = "no block " + std::to_string(block); break;
    }
    updateReady();
    return r;
}

LoadResult ChannelChain::checkModelFile(int block, const char* path)
{
    switch (block)
    {
    case 1: return Block1::checkModelFile(path);
    case 2: return Block2::checkModelFile(path);
    case 3: return Block3::checkModelFile(path);
    case 4: return Block4::checkModelFile(path);
    default: break;
    }
    LoadResult r;
    r.message = "no block " + std::to_string(block);
    return r;
}

void ChannelChain::selectPosition(int block, unsigned index)
{
    switch (block)
    {
    case 1: block1().selectPosition(index); break;
    case 2: block2().selectPosition(index); break;
    // Block 3 has only position 0, so the index is ignored.
    case 3: block3().selectPosition(); break;
    case 4: block4().selectPosition(index); break;
    default: break;
    }
    updateReady();
}

void ChannelChain::setSampleRate(double effectiveRate)
{
    block1().changeSampleRate(effectiveRate);
    block2().changeSampleRate(effectiveRate);
    block3().changeSampleRate(effectiveRate);
    block4().changeSampleRate(effectiveRate);
}

void ChannelChain::settleBlocks() noexcept
{
    // Block 1 rests on silence, and each later block rests on the resting output of the block
    // before it.
    const double y1 = block1().settle(0.0);
    const double y2 = block2().settle(y1);
    const double y3 = block3().settle(y2);
    block4().settle(y3);
}

void ChannelChain::keepMotion() noexcept
{
    // Each difference is taken against the stored point before followRests replaces that point
    // with the new rest.
    motion.x1 = block1().x - block1().storedX;
    motion.x2 = block2().x - block2().storedX;
    motion.x3 = block3().x - block3().storedX;
    motion.x4 = block4().x - block4().storedX;
}

void ChannelChain::followRests() noexcept
{
    // A chain that is not ready has blocks without networks, so there is nothing to settle.
    if (!ready)
        return;
    settleBlocks();
    block1().x += motion.x1;
    block2().x += motion.x2;
    block3().x += motion.x3;
    block4().x += motion.x4;
}

void ChannelChain::startAtRest() noexcept
{
    if (!ready)
        return;
    settleBlocks();
    // The filters start from silence as well; followRests leaves them as they are.
    for (Upsampler& up : upsamplers)
        std::fill(std::begin(up.history), std::end(up.history), 0.0);
    for (Downsampler& down : downsamplers)
        down.history.setZero();
}

void ChannelChain::applyOperatingPoint()
{
    // Only blocks with a selected position have an operating point to apply.
    if (block1().positionSelected == 1)
        block1().applyOperatingPoint();
    if (block2().positionSelected == 1)
        block2().applyOperatingPoint();
    if (block3().positionSelected == 1)
        block3().applyOperatingPoint();
    if (block4().positionSelected == 1)
        block4().applyOperatingPoint();
}

} // namespace ravlin
