#include "engine/voice/AccentSweep.h"

#include <cmath>

namespace tarnwell
{
void AccentSweep::flushBelow (float level) noexcept
{
    if (std::abs (sweep) < level)
        sweep = 0.0f;
}

void AccentSweep::markRestPoint (RestPoint& point) const noexcept { point = sweep; }

bool AccentSweep::standsStill (RestPoint point) const noexcept { return rest::sameState (sweep, point); }

} // namespace tarnwell
