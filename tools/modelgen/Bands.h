#pragma once
// Where in frequency a trained block's error lies, against where its signal lies: the energy
// of the reference and of the error (output - reference) in frequency bands, each as a share
// of the reference's whole energy. At the lowest Gain positions the bright network in front
// of the second stage lifts the top octaves, where the first stage's own signal is 50 dB down:
// a network whose overtones are off there is heard although its error is small overall.
#include <cstddef>
#include <vector>

namespace ravlin::modelgen {

/// Band edges in Hz: 0-100, 100-500, 500-2000, 2000-5000, 5000-10000, 10000 to Nyquist.
const std::vector<double>& bandEdges();

struct BandShares
{
    std::vector<double> signal; ///< per band: the reference's energy there / its whole energy
    std::vector<double> error;  ///< per band: the error's energy there / the reference's whole energy
};

/// Both signals from sample `from` on, their means removed (a bias shift counts in the lowest
/// band only through its changes), one transform over the whole span. The error shares add up
/// to the span's ESR (with the means removed). `reference` and `output` have the same length.
/// Bands above Nyquist stay empty.
BandShares bandShares(const std::vector<double>& reference, const std::vector<double>& output, double rate,
                      std::size_t from);

} // namespace ravlin::modelgen
