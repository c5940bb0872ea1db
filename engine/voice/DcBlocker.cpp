/*
 * Flushes tiny outputs to zero, and records or compares the blocker's remembered inputs and
 * outputs for rest checks.
 */
#include "engine/voice/DcBlocker.h"

#include <cmath>

namespace tarnwell
{
void DcBlocker::flushOutputBelow (float level) noexcept
{
    // Only outputs are flushed; remembered inputs stay, so the next sample still subtracts them.
    for (auto& y : lastOutput)
        if (std::abs (y) < level)
            y = 0.0f;
}

void DcBlocker::markRestPoint (RestPoint& point) const noexcept { point = { lastInput, lastOutput }; }

bool DcBlocker::standsStill (const RestPoint& point) const noexcept
{
    return rest::sameStates (lastInput, point.input) && rest::sameStates (lastOutput, point.output);
}

} // namespace tarnwell
