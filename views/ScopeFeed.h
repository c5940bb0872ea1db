#pragma once

#include <array>
#include <cmath>

#include "engine/DisplayFifo.h"

namespace tarnwell
{
/** The newest scope values a display keeps, oldest first. */
static constexpr int scopeLength = 256;
using ScopeValues = std::array<float, scopeLength>;

/** value, or 0 when it is not finite: a NaN or infinity reaching a juce::Path makes its bounds
    non-finite and the whole path vanish (or worse), so displays draw such values as 0. */
inline float finiteOrZero (float value) noexcept { return std::isfinite (value) ? value : 0.0f; }

/** Appends count values (oldest first) to scope, keeping its newest scopeLength values: with
    count >= scopeLength the scope becomes the last scopeLength of them, otherwise the older
    values move forward by count and the new ones fill the end. A null values or count <= 0 does
    nothing. */
void appendToScope (ScopeValues& scope, const float* values, int count) noexcept;

/** Empties fifo through readBuffer (readBufferSize floats), appending every chunk to scope, and
    returns how many values arrived. The producers can push more than one buffer's worth per
    display tick (every fourth sample at 192 kHz is 1600 values per 33 ms), so the FIFO is drained
    in chunks until it runs dry rather than popped once; a single pop would leave the surplus to
    pile up and the scope would show ever older data. The number of chunks is bounded by the
    FIFO's capacity plus one buffer, so a producer that keeps pushing cannot hold the loop. */
int drainDisplayFifo (DisplayFifo& fifo, float* readBuffer, int readBufferSize, ScopeValues& scope) noexcept;

} // namespace tarnwell
