#pragma once

#include <algorithm>
#include <cmath>

namespace tarnwell
{
/** The safety limiter's soft-knee curve, memoryless.

    Inputs up to the threshold pass unchanged. Above it the curve leaves with a
    slope of 1.18 and bends over a parabola, flattening once |x| has gone one knee
    width (ceiling - threshold) past the threshold, at threshold + 0.59 x knee:
    the ceiling itself is never reached. With the engine's -3 dB threshold
    (0.70794576) and -1 dB ceiling (0.89125097) the largest output is 0.8160958.
    A knee narrower than 1e-6 is widened to 1e-6; the result never exceeds the
    ceiling. NaN gives 0. Any thread; pure. */
inline float softLimit (float x, float threshold, float ceiling) noexcept
{
    if (std::isnan (x))
        return 0.0f;

    const auto magnitude = std::abs (x);
    if (magnitude <= threshold)
        return x;

    const auto knee = std::max (ceiling - threshold, 1.0e-6f);
    const auto g = std::clamp ((magnitude - threshold) / knee, 0.0f, 1.0f);
    // 1.18 (g - g^2 / 2): slope 1.18 at the threshold, flat at g = 1 (h = 0.59).
    const auto h = 1.18f * (g - g * g / 2.0f);
    return std::copysign (std::min (ceiling, threshold + std::min (h, 1.0f) * knee), x);
}

} // namespace tarnwell
