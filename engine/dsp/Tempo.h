#pragma once

#include <algorithm>

namespace tarnwell
{
/** The tempo a host reports that counts as none. */
inline constexpr double fallbackTempo = 120.0;

/** A usable tempo in beats per minute from what the host reports: a tempo above
    1 is clamped to lo..hi; 1 or less means the host has none and gives 120, and
    so does NaN (the test is written as "above 1" to catch it). Any thread. */
inline double sanitiseTempo (double bpm, double lo, double hi) noexcept
{
    return bpm > 1.0 ? std::clamp (bpm, lo, hi) : fallbackTempo;
}

} // namespace tarnwell
