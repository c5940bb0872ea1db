#include "tests/daw/PitchDetector.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tarnwell::daw
{
namespace
{
    /** Share of the highest key maximum that the chosen period must reach (the
        "k" constant of McLeod and Wyvill, who suggest 0.8 to 1.0). */
    constexpr double keyMaximumShare = 0.9;

    /** Vertex of the parabola through (i-1, i, i+1): the sub-sample peak lag. */
    double interpolatePeak (const std::vector<double>& n, int i)
    {
        if (i <= 0 || i + 1 >= static_cast<int> (n.size()))
            return i;
        const auto a = n[static_cast<std::size_t> (i - 1)];
        const auto b = n[static_cast<std::size_t> (i)];
        const auto c = n[static_cast<std::size_t> (i + 1)];
        const auto denominator = a - 2.0 * b + c;
        return denominator == 0.0 ? i : i + 0.5 * (a - c) / denominator;
    }
} // namespace

PitchDetector::Estimate PitchDetector::estimate (const float* samples, int numSamples, double sampleRate, double minHz,
                                                 double maxHz)
{
    Estimate result;
    if (samples == nullptr || numSamples < 16 || sampleRate <= 0.0 || minHz <= 0.0 || maxHz <= minHz)
        return result;

    const int maxLag = std::min (numSamples / 2, static_cast<int> (std::ceil (sampleRate / minHz)) + 2);
    const int minLag = std::max (2, static_cast<int> (std::floor (sampleRate / maxHz)) - 1);
    if (maxLag <= minLag + 2)
        return result;

    // NSDF over the whole lag range up to half the stretch; the refinement below
    // looks at multiples of the period beyond the search range.
    const int lastLag = numSamples / 2;
    std::vector<double> nsdf (static_cast<std::size_t> (lastLag + 1), 0.0);
    for (int tau = 0; tau <= lastLag; ++tau)
    {
        double r = 0.0, m = 0.0;
        for (int j = 0; j + tau < numSamples; ++j)
        {
            const double a = samples[j];
            const double b = samples[j + tau];
            r += a * b;
            m += a * a + b * b;
        }
        nsdf[static_cast<std::size_t> (tau)] = m > 0.0 ? 2.0 * r / m : 0.0;
    }

    // Key maxima: the highest point of each positive lobe after the lobe around lag 0.
    std::vector<int> keyMaxima;
    int tau = 1;
    while (tau <= maxLag && nsdf[static_cast<std::size_t> (tau)] > 0.0)
        ++tau;
    while (tau <= maxLag)
    {
        while (tau <= maxLag && nsdf[static_cast<std::size_t> (tau)] <= 0.0)
            ++tau;
        int best = -1;
        while (tau <= lastLag && nsdf[static_cast<std::size_t> (tau)] > 0.0)
        {
            if (best < 0 || nsdf[static_cast<std::size_t> (tau)] > nsdf[static_cast<std::size_t> (best)])
                best = tau;
            ++tau;
        }
        if (best >= minLag && best <= maxLag)
            keyMaxima.push_back (best);
    }
    if (keyMaxima.empty())
        return result;

    double highest = 0.0;
    for (auto k : keyMaxima)
        highest = std::max (highest, nsdf[static_cast<std::size_t> (k)]);
    if (highest <= 0.0)
        return result;

    int chosen = keyMaxima.front();
    for (auto k : keyMaxima)
        if (nsdf[static_cast<std::size_t> (k)] >= keyMaximumShare * highest)
        {
            chosen = k;
            break;
        }

    const double period = interpolatePeak (nsdf, chosen);

    // Refine at the largest multiple of the period that still lies in the NSDF:
    // the interpolation error is then divided by the multiple.
    double refined = period;
    const int multiple = static_cast<int> (std::floor ((lastLag - 2) / period));
    if (multiple >= 2)
    {
        const auto centre = static_cast<int> (std::lround (multiple * period));
        const auto reach = std::max (2, static_cast<int> (period / 4.0));
        int peak = centre;
        for (int i = std::max (1, centre - reach); i <= std::min (lastLag - 1, centre + reach); ++i)
            if (nsdf[static_cast<std::size_t> (i)] > nsdf[static_cast<std::size_t> (peak)])
                peak = i;
        refined = interpolatePeak (nsdf, peak) / multiple;
    }

    result.valid = refined > 0.0;
    result.frequencyHz = result.valid ? sampleRate / refined : 0.0;
    result.clarity = nsdf[static_cast<std::size_t> (chosen)];
    return result;
}

} // namespace tarnwell::daw
