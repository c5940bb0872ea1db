#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace tarnwell
{
/** Reads a circular delay line delaySamples behind writeIndex (the next write position),
    interpolating linearly between the two neighbouring samples; a delay of 1 is the
    sample written last.

    The delay is clamped to 1 .. length - 3 samples (a NaN delay reads 1 sample back);
    an empty line reads 0. The read position is kept in double: in float, a position
    near the end of a 4-second line at 192 kHz (about 768000) only resolves 1/16 of a
    sample, which makes slowly swept chorus and flanger delays step audibly. Any
    writeIndex is taken modulo the length. Real-time safe; any thread. */
inline float readDelayInterpolated (const std::vector<float>& line, int writeIndex, double delaySamples) noexcept
{
    if (line.empty())
        return 0.0f;

    const auto length = static_cast<std::int64_t> (line.size());
    const auto lengthSamples = static_cast<double> (length);
    const double longest = std::max (1.0, lengthSamples - 3.0);
    const double delay = delaySamples > 1.0 ? std::min (delaySamples, longest) : 1.0;

    double position = static_cast<double> (writeIndex) - delay;
    if (position < 0.0)
    {
        position += lengthSamples; // one turn is enough for any write index inside the line
        if (position < 0.0)
            position += lengthSamples * std::ceil (-position / lengthSamples);
    }

    const auto whole = static_cast<std::int64_t> (position); // position >= 0: truncation is floor
    const auto fraction = static_cast<float> (position - static_cast<double> (whole));
    const auto index0 = whole < length ? whole : whole % length;
    const auto index1 = index0 + 1 == length ? std::int64_t{ 0 } : index0 + 1;
    const float sample0 = line[static_cast<size_t> (index0)];
    return sample0 + (line[static_cast<size_t> (index1)] - sample0) * fraction;
}

} // namespace tarnwell
