/*
 * Measures how a reference's energy and its error's energy (output minus reference) spread over
 * fixed frequency bands, both as shares of the reference's total. bandShares cuts both signals at
 * `from`, forms the error, and passes each span to bandEnergies, which removes the mean, takes one
 * FFT and adds each bin's power to its band.
 */
#include "Bands.h"

#include <algorithm>
#include <complex>

#include <unsupported/Eigen/FFT>

namespace ravlin::modelgen {

const std::vector<double>& bandEdges()
{
    static const std::vector<double> edges{0.0, 100.0, 500.0, 2000.0, 5000.0, 10000.0};
    return edges;
}

namespace {

/// Energy per band of `x` (one-sided spectrum: every bin between DC and Nyquist counts twice).
std::vector<double> bandEnergies(std::vector<double> x, double rate)
{
    const std::vector<double>& edges = bandEdges();
    std::vector<double> energy(edges.size(), 0.0);
    if (x.empty())
        return energy;
    double mean = 0.0;
    for (double v : x)
        mean += v;
    mean /= static_cast<double>(x.size());
    for (double& v : x)
        v -= mean;
    Eigen::FFT<double> fft;
    std::vector<std::complex<double>> spectrum;
    fft.fwd(spectrum, x);
    const std::size_t n = x.size();
    for (std::size_t k = 0; k <= n / 2; ++k)
    {
        const double f = static_cast<double>(k) * rate / static_cast<double>(n);
        // DC and, for even n, the Nyquist bin have no mirror, so they count once: n=8 counts k=0
        // and k=4 once, and k=1 to 3 twice.
        const double twice = k == 0 || 2 * k == n ? 1.0 : 2.0;
        const std::size_t band =
            static_cast<std::size_t>(std::upper_bound(edges.begin(), edges.end(), f) - edges.begin()) - 1;
        energy[band] += twice * std::norm(spectrum[k]);
    }
    return energy;
}

} // namespace

BandShares bandShares(const std::vector<double>& reference, const std::vector<double>& output, double rate,
                      std::size_t from)
{
    from = std::min(from, reference.size());
    std::vector<double> ref(reference.begin() + static_cast<std::ptrdiff_t>(from), reference.end());
    std::vector<double> err(ref.size());
    for (std::size_t k = 0; k < ref.size(); ++k)
        err[k] = output[from + k] - ref[k];
    BandShares s;
    s.signal = bandEnergies(ref, rate);
    s.error = bandEnergies(err, rate);
    double total = 0.0;
    for (double e : s.signal)
        total += e;
    for (std::size_t b = 0; b < s.signal.size(); ++b)
    {
        // A silent reference gives all zero shares rather than dividing by zero.
        s.signal[b] = total > 0.0 ? s.signal[b] / total : 0.0;
        s.error[b] = total > 0.0 ? s.error[b] / total : 0.0;
    }
    return s;
}

} // namespace ravlin::modelgen
