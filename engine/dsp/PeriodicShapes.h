#pragma once

#include <cmath>

namespace tarnwell
{
/** The plain periodic waves that the modulation LFOs and the filter motion share. */
enum class PeriodicShape
{
    sine,
    triangle,
    sawUp,
    sawDown,
    square
};

/** Value -1..1 of a wave at phase 0..1 (one cycle). The triangle starts at -1
    and peaks at +1 mid-cycle; the square is +1 for the first half. Any thread. */
inline float periodicShape (PeriodicShape shape, float phase) noexcept
{
    switch (shape)
    {
        case PeriodicShape::triangle:
            return 1.0f - 4.0f * std::abs (phase - 0.5f);
        case PeriodicShape::sawUp:
            return 2.0f * phase - 1.0f;
        case PeriodicShape::sawDown:
            return 1.0f - 2.0f * phase;
        case PeriodicShape::square:
            return phase < 0.5f ? 1.0f : -1.0f;
        case PeriodicShape::sine:
        default:
            return std::sin (6.283185307179586f * phase);
    }
}

} // namespace tarnwell
