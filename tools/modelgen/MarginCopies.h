#pragma once
// Training points just off the trajectories the reference chain played, made in the
// network's own inputs. A block whose linear part holds some port at a supply constant
// (block 1's p3, block 3's p2 and p3) gives its network no input for that port: every
// point the run-time meets has that port's p at the constant. Copies made by moving every
// port voltage v (withMargin) move that p too, and so ask for other currents at nearly the
// same network input, a contradiction no fit can meet; here only the network's inputs move,
// the held ports keep their value, and the port equations v = p + K f(v) are solved for
// the copy's voltages (from the unperturbed point's), so every copy is a point the block can
// be at.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "BlockLayout.h"
#include "Clouds.h"
#include "Pairs.h"
#include "Rng.h"
#include "circuit/PortSolver.h"

namespace ravlin::modelgen {

/// `cloud` with `copies` copies of every `stride`-th point added: each of the network's
/// inputs p[f] moved by a normal deviate of `spread` times that input's extent over the
/// cloud, the other ports' p held, v solved from the point's own. `model` must be
/// configured (its K is the one the held ports' constants follow). A copy whose solve does
/// not converge is left out. Deterministic.
template <class Model>
PortCloud withInputMargin(Model& model, const PortCloud& cloud, const BlockLayout& layout, std::size_t stride,
                          int copies, double spread, std::uint64_t seed)
{
    using VecV = std::decay_t<decltype(model.v)>;
    constexpr int NV = VecV::RowsAtCompileTime;
    // Each point's p = v - K f(v), and the extent of every port's p over the cloud.
    std::vector<VecV> ports(cloud.size());
    VecV lo = VecV::Constant(HUGE_VAL), hi = VecV::Constant(-HUGE_VAL);
    for (std::size_t k = 0; k < cloud.size(); ++k)
    {
        ports[k] = portsOfPoint(model, cloud, k);
        lo = lo.cwiseMin(ports[k]);
        hi = hi.cwiseMax(ports[k]);
    }
    PortCloud out = cloud;
    Rng rng(seed);
    double v[NV];
    for (std::size_t k = 0; k < cloud.size(); k += std::max<std::size_t>(1, stride))
    {
        const VecV& base = ports[k];
        for (int copy = 0; copy < copies; ++copy)
        {
            VecV p = base;
            for (int f = 0; f < layout.featureCount; ++f)
            {
                const int c = layout.features[static_cast<std::size_t>(f)];
                p[c] += spread * (hi[c] - lo[c]) * rng.normal();
            }
            for (int c = 0; c < NV; ++c)
                model.v[c] = cloud.point(k)[c];
            if (!solvePorts(model, p, model.K, 1e-10, 100).converged)
                continue;
            for (int c = 0; c < NV; ++c)
                v[c] = model.v[c];
            out.add(v);
        }
    }
    return out;
}

} // namespace ravlin::modelgen
