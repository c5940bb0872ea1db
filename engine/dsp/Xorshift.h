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

} // namespace tarnwell
