#pragma once

#include <cstddef>

#include "engine/effects/SoftLimit.h"

namespace tarnwell
{
/** The last stage of the voice chain: the output gain, the soft safety limiter
    (softLimit() with its knee at -3 dB and its ceiling at -1 dB) and the guard
    that keeps anything non-finite from the host. Memoryless: it always stands
    still. Audio thread. */
class OutputLimiter
{
public:
    static constexpr float kneeLevel = 0.70794576f;    // -3 dB
    static constexpr float ceilingLevel = 0.89125097f; // -1 dB

    /** Nothing to size or clear: the limiter keeps no state. */
    void prepare (double) noexcept {}
    void reset() noexcept {}

    /** The block's gain from the output gain control: 0.84 x outputGain. */
    void setOutputGain (float outputGain) noexcept { blockGain = outputGain * 0.84f; }
    float getGain() const noexcept { return blockGain; }

    /** One sample through the limiter. */
    static float limit (float x) noexcept { return softLimit (x, kneeLevel, ceilingLevel); }

    /** Writes gain x left and right, limited when limiterOn, into outLeft and
        outRight (either may be nullptr); a pair holding a non-finite sample is
        written as silence. Returns whether one was caught. */
    static bool process (const float* left, const float* right, std::size_t length, float gain, bool limiterOn,
                         float* outLeft, float* outRight) noexcept;

    /** Memoryless: running on changes nothing. */
    static bool standsStill() noexcept { return true; }

private:
    float blockGain = 0.0f;

    /** Four samples at a time while all of them are finite and, with the limiter
        on, at or below its knee, where it passes them unchanged: then the output
        is the scaled input, as in process(). Returns where it stopped. */
    static std::size_t processBelowKnee (const float* left, const float* right, std::size_t length, float gain,
                                         bool limiterOn, float* outLeft, float* outRight) noexcept;
};

} // namespace tarnwell
