// Margin copies move only what the network sees: the ports the block holds at a supply
// constant keep their value, so no copy asks for another current at the same network input.
#include <cmath>

#include <gtest/gtest.h>

#include "BlockLayout.h"
#include "MarginCopies.h"
#include "circuit/ReferenceChain.h"

using namespace ravlin;
using namespace ravlin::modelgen;

namespace {

template <class Model>
auto portsAt(Model& m, const double* v)
{
    for (int c = 0; c < Model::Traits::NV; ++c)
        m.v[c] = v[c];
    m.evaluateNonlinearity();
    m.storeCurrents();
    return decltype(m.p)(m.v - m.K * m.i);
}

} // namespace

TEST(MarginCopies, CopiesMoveTheNetworkInputsAndHoldTheOtherPorts)
{
    CloudOptions o;
    o.seconds = 0.16;
    const GainClouds clouds = collectClouds(ValveSet::aged, 12, o);
    const PortCloud base = thinned(clouds.block[0], 8);
    ASSERT_GT(base.size(), 200u);
    Block1Circuit m(44100.0);
    configureBlock(m, ValveSet::aged, 44100.0, 12);
    const BlockLayout layout = blockLayout(1);
    ASSERT_EQ(layout.featureCount, 3); // p0..p2 seen, p3 held

    // Every point the block meets has p3 at the same supply constant.
    const double held = portsAt(m, base.point(0))[3];
    for (std::size_t k = 0; k < base.size(); ++k)
        ASSERT_NEAR(portsAt(m, base.point(k))[3], held, 1e-6);

    const PortCloud out = withInputMargin(m, base, layout, 2, 1, 0.003, 77);
    ASSERT_EQ(out.ports, 4);
    // The played points come first, unchanged, then one copy of every second point (a solve
    // from a point 0.3 % away converges).
    for (std::size_t k = 0; k < base.size() * 4; ++k)
        ASSERT_EQ(out.v[k], base.v[k]);
    ASSERT_EQ(out.size() - base.size(), (base.size() + 1) / 2);

    // Each copy keeps p3 and moves the seen ports by about 0.3 % of their extent.
    double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (std::size_t k = 0; k < base.size(); ++k)
    {
        const auto p = portsAt(m, base.point(k));
        for (int c = 0; c < 3; ++c)
        {
            lo[c] = std::min(lo[c], p[c]);
            hi[c] = std::max(hi[c], p[c]);
        }
    }
    double moved = 0.0;
    const std::size_t copies = out.size() - base.size();
    for (std::size_t c = 0; c < copies; ++c)
    {
        const auto p = portsAt(m, out.point(base.size() + c));
        const auto origin = portsAt(m, base.point(2 * c));
        EXPECT_NEAR(p[3], held, 1e-6) << "copy " << c;
        for (int f = 0; f < 3; ++f)
            moved += std::pow((p[f] - origin[f]) / (hi[f] - lo[f]), 2);
    }
    const double rmsMove = std::sqrt(moved / static_cast<double>(3 * copies));
    EXPECT_GT(rmsMove, 0.002);
    EXPECT_LT(rmsMove, 0.0045);
}
