#pragma once

#include <cmath>

namespace tarnwell
{
/** The factor c of a one-pole y += c (x - y) at rate whose step response
    reaches 1 - 1/e in `seconds`: 1 - e^(-1 / (rate x seconds)). Any thread. */
inline float onePoleFactor (double rate, double seconds) noexcept
{
    return (float) (1.0 - std::exp (-1.0 / (rate * seconds)));
}

} // namespace tarnwell
