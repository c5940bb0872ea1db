#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace tarnwell
{
/** Runs processChannel (float* samples) over both channels of a run in place.
    A mono run (left and right equal throughout, to the bit) is worked out once
    and copied: a memoryless unit gives both channels the same bits anyway, for
    half the work. For units that keep no state between samples. */
template <typename ProcessChannel>
void processBothChannels (float* left, float* right, std::size_t length, ProcessChannel&& processChannel) noexcept
{
    const bool mono = std::memcmp (left, right, length * sizeof (float)) == 0;
    processChannel (left);
    if (mono)
        std::copy_n (left, length, right);
    else
        processChannel (right);
}

} // namespace tarnwell
