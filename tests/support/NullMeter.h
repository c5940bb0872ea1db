#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace tarnwell::test
{
/** Residual energy of a signal against its reference, over the reference's
    energy, in dB: how far below the signal the difference lies. */
struct NullMeter
{
    double signal = 0.0, error = 0.0;

    void add (float reference, float actual)
    {
        signal += (double) reference * reference;
        error += ((double) actual - reference) * ((double) actual - reference);
    }

    double db() const { return 10.0 * std::log10 (std::max (error, 1.0e-300) / std::max (signal, 1.0e-300)); }
};

/** The null of actual against reference over their common length, in dB. */
inline double nullDb (const std::vector<float>& reference, const std::vector<float>& actual)
{
    NullMeter meter;
    for (size_t i = 0; i < std::min (reference.size(), actual.size()); ++i)
        meter.add (reference[i], actual[i]);
    return meter.db();
}
} // namespace tarnwell::test
