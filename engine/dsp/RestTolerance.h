#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace tarnwell::rest
{
/** A state value this small (-240 dB) no longer counts: a tail that decays
    towards zero takes a long while to get there. */
inline constexpr float tinyState = 1.0e-12f;

/** The relative difference within which two state values are the same: a
    recursive filter fed a constant can settle into flipping its last bit or two
    for good. */
inline constexpr float relativeTolerance = 1.0e-6f;

/** Whether two values of a unit's running state stand for the same state: the
    same bits, or two zero-or-normal floats within relativeTolerance of the
    larger, or both tinier than tinyState. Subnormals (and NaNs) must match bit
    for bit. */
inline bool sameState (float a, float b) noexcept
{
    if (std::bit_cast<std::uint32_t> (a) == std::bit_cast<std::uint32_t> (b))
        return true;
    const auto zeroOrNormal = [] (float x) { return x == 0.0f || std::isnormal (x); };
    if (! zeroOrNormal (a) || ! zeroOrNormal (b))
        return false;
    const float larger = std::max (std::abs (a), std::abs (b));
    return larger < tinyState || std::abs (a - b) <= relativeTolerance * larger;
}

/** sameState() of every pair of values. */
template <std::size_t size>
bool sameStates (const std::array<float, size>& a, const std::array<float, size>& b) noexcept
{
    for (std::size_t i = 0; i < size; ++i)
        if (! sameState (a[i], b[i]))
            return false;
    return true;
}

} // namespace tarnwell::rest
