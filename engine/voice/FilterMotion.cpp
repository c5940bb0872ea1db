/*
 * Turns the tempo and rate choice into a per-sample phase step, and fixes the depth's scale, wave
 * and target for the block. Rest is judged from the depth that advance() last used.
 */
#include "engine/voice/FilterMotion.h"

#include <algorithm>
#include <iterator>

namespace tarnwell
{
namespace
{
    // Period of the LFO in beats: 1/2, 1/4, 1/8, 1/16, 3/16, 1/32.
    constexpr float rateBeats[] = { 8.0f, 4.0f, 2.0f, 1.0f, 1.5f, 0.5f };
    static_assert (std::size (rateBeats) == std::size (choices::filterMotionRateNames));
} // namespace

void FilterMotion::set (double tempoBpm, int rateChoice, float newDepth, float tension, MotionShape newShape,
                        MotionTarget newTarget) noexcept
{
    const float speed = (float) (tempoBpm / 60.0);
    const int choice = std::clamp (rateChoice, 0, choices::lastIndex (choices::filterMotionRateNames));
    // Cycles per sample: at 120 BPM and 1/4 (4 beats), 2 / 4 / 44100 ≈ 0.0000113.
    increment = speed / rateBeats[choice] / (float) rate;
    // Tension 0 gives 0.55 octaves at full depth, 1 gives 1.35.
    scale = tension * 0.8f + 0.55f;
    depth = newDepth;
    shape = newShape;
    target = newTarget;
}

// Written as not above zero, so a NaN depth also counts as still.
bool FilterMotion::standsStill() const noexcept { return ! (lastDepth > 0.0f); }

} // namespace tarnwell
