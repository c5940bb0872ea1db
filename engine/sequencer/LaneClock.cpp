/*
 * Passes each clock-wide operation to the four lanes in order, lane k taking s.lanes[k].
 * Construction fills every pattern store with factory patterns, and quietBelow pairs the static
 * runs() test with each lane's own stopped-and-below check.
 */
#include "engine/sequencer/LaneClock.h"

namespace tarnwell
{
LaneClock::LaneClock()
{
    for (auto& store : patterns)
        store.loadFactoryPatterns();
}

void LaneClock::reset() noexcept
{
    for (auto& l : lanes)
        l.reset();
}

void LaneClock::rewind() noexcept
{
    for (auto& l : lanes)
        l.rewind();
}

void LaneClock::restartIfChanged (const BlockSettings& s) noexcept
{
    for (size_t k = 0; k < 4; ++k)
        lanes[k].restartIfChanged (s.lanes[k]);
}

// Returns false at the first lane failing either test, and true only when all four pass.
bool LaneClock::quietBelow (const BlockSettings& s, bool hostPlaying, float level) const noexcept
{
    // A running lane plays its next step on time only when it is rendered.
    for (size_t k = 0; k < 4; ++k)
        if (runs (s.lanes[k], hostPlaying) || ! lanes[k].isStoppedBelow (level))
            return false;
    return true;
}

void LaneClock::settleIfBelow (float level) noexcept
{
    for (auto& l : lanes)
        l.settleIfBelow (level);
}

} // namespace tarnwell
