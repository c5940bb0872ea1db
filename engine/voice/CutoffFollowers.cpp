/*
 * Derives the followers' one-pole factors from the rate, and records or compares both cutoffs so
 * the engine can tell when they rest.
 */
#include "engine/voice/CutoffFollowers.h"

#include "engine/dsp/OnePole.h"

namespace tarnwell
{
void CutoffFollowers::prepare (double rate) noexcept
{
    rise1 = onePoleFactor (rate, 0.0014);
    fall1 = onePoleFactor (rate, 0.00065);
    coefficient2 = onePoleFactor (rate, 0.001);
    // Cleared after the factors are set: zero cutoffs make each follower start on its first
    // target.
    reset();
}

void CutoffFollowers::markRestPoint (RestPoint& point) const noexcept { point = { cutoff1, cutoff2 }; }

bool CutoffFollowers::standsStill (const RestPoint& point) const noexcept
{
    return rest::sameStates (RestPoint{ cutoff1, cutoff2 }, point);
}

} // namespace tarnwell
