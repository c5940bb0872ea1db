/*
 * Resets one effect slot's running state to silence, zero-filling both delay lines in place, so
 * their length is kept and nothing is allocated.
 */
#include "engine/effects/FxSlot.h"

#include <algorithm>

namespace tarnwell
{
void FxSlot::clear() noexcept
{
    std::fill (delayLeft.begin(), delayLeft.end(), 0.0f);
    std::fill (delayRight.begin(), delayRight.end(), 0.0f);
    writeIndex = 0;
    lfoPhase = 0.0f;
    toneLeft = toneRight = 0.0f;
    heldLeft = heldRight = 0.0f;
    holdCounter = 0;
    allpassLeft.fill (0.0f);
    allpassRight.fill (0.0f);
}

} // namespace tarnwell
