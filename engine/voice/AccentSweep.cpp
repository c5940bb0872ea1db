/*
 * Sets the sweep's per-block one-pole factors from the resonance, and flushes, records and
 * compares its value for rest checks.
 */
#include "engine/voice/AccentSweep.h"

#include <cmath>

#include "engine/dsp/OnePole.h"

namespace tarnwell
{
void AccentSweep::setResonance (float resonance) noexcept
{
    // A resonance of 0.5 gives 29.5 ms rising and 170 ms falling.
    rise = onePoleFactor (rate, resonance * 0.052f + 0.0035f);
    fall = onePoleFactor (rate, resonance * 0.12f + 0.11f);
}

void AccentSweep::flushBelow (float level) noexcept
{
    if (std::abs (sweep) < level)
        sweep = 0.0f;
}

void AccentSweep::markRestPoint (RestPoint& point) const noexcept { point = sweep; }

bool AccentSweep::standsStill (RestPoint point) const noexcept { return rest::sameState (sweep, point); }

} // namespace tarnwell
