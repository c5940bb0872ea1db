#include "tests/daw/OnsetDetector.h"

#include <algorithm>
#include <cmath>

#include "tests/daw/PitchDetector.h"

namespace tarnwell::daw
{
namespace
{
    /** Stretch before the search range in which the previous note's period is found. */
    constexpr double periodSpanSeconds = 0.050;
    /** Window used when what comes before has no clear period. */
    constexpr double fallbackPeriodSeconds = 0.005;
    /** How far before and after the coarse onset the refined one may lie. */
    constexpr double refineBeforeSeconds = 0.015;
    constexpr double refineAfterSeconds = 0.005;

    /** Period in samples of the stretch [a, b), or 0 when it has no clear pitch. */
    int periodOf (const std::vector<float>& x, int a, int b, double sampleRate)
    {
        a = std::max (a, 0);
        b = std::min (b, static_cast<int> (x.size()));
        if (b - a < 64)
            return 0;
        const auto e = PitchDetector::estimate (x.data() + a, b - a, sampleRate, 40.0, 2000.0);
        return e.valid && e.clarity >= 0.8 ? static_cast<int> (std::lround (sampleRate / e.frequencyHz)) : 0;
    }
} // namespace

int OnsetDetector::refine (const std::vector<float>& mono, int coarse, double sampleRate, const Settings& settings)
{
    const auto n = static_cast<int> (mono.size());
    const auto span = static_cast<int> (periodSpanSeconds * sampleRate);
    const auto first = std::max (0, coarse - static_cast<int> (refineBeforeSeconds * sampleRate));
    const auto last = std::min (n, coarse + static_cast<int> (refineAfterSeconds * sampleRate));

    // the period of whatever sounds before the onset; silence (no period) makes
    // the trailing power 0 up to the onset, whatever the window
    auto period = periodOf (mono, first - span, first, sampleRate);
    if (period <= 0)
        period = static_cast<int> (fallbackPeriodSeconds * sampleRate);

    const auto origin = std::max (0, first - period);
    std::vector<double> s (static_cast<std::size_t> (last - origin) + 1, 0.0);
    for (std::size_t i = 1; i < s.size(); ++i)
    {
        const double v = mono[static_cast<std::size_t> (origin) + i - 1];
        s[i] = s[i - 1] + v * v;
    }

    // trailing power over one period: falls (or stays at 0) up to the onset and
    // rises once the attack outweighs the oldest sample; keep the last minimum
    int best = coarse;
    double lowest = -1.0;
    for (int t = first; t <= last; ++t)
    {
        const auto a = std::max (origin, t - period);
        const auto power =
            t > a ? (s[static_cast<std::size_t> (t - origin)] - s[static_cast<std::size_t> (a - origin)]) / (t - a)
                  : 0.0;
        if (lowest < 0.0 || power <= lowest * (1.0 + 1.0e-9) + settings.floorRms * settings.floorRms * 1.0e-6)
        {
            lowest = std::min (lowest < 0.0 ? power : lowest, power);
            best = t;
        }
    }
    return best;
}

std::vector<int> OnsetDetector::detect (const std::vector<float>& mono, double sampleRate, const Settings& settings)
{
    std::vector<int> onsets;
    const auto n = static_cast<int> (mono.size());
    const auto w = std::max (1, static_cast<int> (std::lround (settings.windowSeconds * sampleRate)));
    if (n < w)
        return onsets;

    // prefix sums of squares: energy of [a, b) = s[b] - s[a]
    std::vector<double> s (static_cast<std::size_t> (n) + 1, 0.0);
    for (int i = 0; i < n; ++i)
        s[static_cast<std::size_t> (i) + 1] = s[static_cast<std::size_t> (i)] + double (mono[i]) * double (mono[i]);
    const auto energy = [&s] (int a, int b)
    { return s[static_cast<std::size_t> (b)] - s[static_cast<std::size_t> (a)]; };

    const double floorEnergy = w * settings.floorRms * settings.floorRms;
    const auto minSpacing = static_cast<int> (std::lround (settings.minSpacingSeconds * sampleRate));

    struct Candidate
    {
        int position;
        double riseDb;
    };
    std::vector<Candidate> peaks;
    Candidate current{ -1, 0.0 };

    for (int t = 0; t + w <= n; ++t)
    {
        const double after = energy (t, t + w);
        const double before = energy (std::max (0, t - w), t);
        const double riseDb = 10.0 * std::log10 ((after + floorEnergy) / (before + floorEnergy));

        if (riseDb >= settings.thresholdDb)
        {
            if (current.position < 0 || riseDb > current.riseDb)
                current = { t, riseDb };
        }
        else if (current.position >= 0)
        {
            peaks.push_back (current);
            current = { -1, 0.0 };
        }
    }
    if (current.position >= 0)
        peaks.push_back (current);

    // of two peaks closer than the minimum spacing, keep the stronger
    std::vector<Candidate> kept;
    for (const auto& p : peaks)
    {
        if (! kept.empty() && p.position - kept.back().position < minSpacing)
        {
            if (p.riseDb > kept.back().riseDb)
                kept.back() = p;
            continue;
        }
        kept.push_back (p);
    }
    for (const auto& k : kept)
        onsets.push_back (refine (mono, k.position, sampleRate, settings));
    return onsets;
}

} // namespace tarnwell::daw
