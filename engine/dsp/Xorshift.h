#pragma once

#include <cstdint>

namespace tarnwell
{
/** Marsaglia's 32-bit xorshift (13, 17, 5): advances state and returns it. A
    zero state stays zero, so seeds are never 0. Any thread. */
inline uint32_t xorshift32 (uint32_t& state) noexcept
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

/** One xorshift32 step mapped from its low 24 bits to -1..1. Any thread. */
inline float bipolarRandom (uint32_t& state) noexcept
{
    return (float) (xorshift32 (state) & 0xFFFFFFu) / 16777215.0f * 2.0f - 1.0f;
}

} // namespace tarnwell
