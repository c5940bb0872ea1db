/*
 * Applies the output gain, then the optional limiter, and zeroes non-finite frames. An SSE2 pass
 * first copies groups of four frames straight through while every scaled sample stays within the
 * knee; the scalar loop finishes from where that pass stopped.
 */
#include "engine/voice/OutputLimiter.h"

#include <cmath>
#include <limits>

#include "engine/dsp/Lanes.h"

namespace tarnwell
{
bool OutputLimiter::process (const float* left, const float* right, std::size_t length, float gain, bool limiterOn,
                             float* outLeft, float* outRight) noexcept
{
    // The vector pass covers a prefix; the scalar loop picks up at j, which is 0 without SSE2.
    const std::size_t j = processBelowKnee (left, right, length, gain, limiterOn, outLeft, outRight);
    bool nonFinite = false;
    for (std::size_t i = j; i < length; ++i)
    {
        float yL = left[i] * gain;
        float yR = right[i] * gain;
        if (limiterOn)
        {
            yL = limit (yL);
            yR = limit (yR);
        }

        // Either channel not finite silences both for this frame; the return value reports that
        // one was found.
        if (! std::isfinite (yL) || ! std::isfinite (yR))
        {
            yL = yR = 0.0f;
            nonFinite = true;
        }

        // Either output may be null, so a caller can measure without storing.
        if (outLeft != nullptr)
            outLeft[i] = yL;
        if (outRight != nullptr)
            outRight[i] = yR;
    }
    return nonFinite;
}

std::size_t OutputLimiter::processBelowKnee (const float* left, const float* right, std::size_t length, float gain,
                                             bool limiterOn, float* outLeft, float* outRight) noexcept
{
    std::size_t j = 0;
#if TARNWELL_HAS_SSE2
    // With the limiter off, the bound is the largest float, so only infinite or NaN samples leave
    // the fast path.
    const auto limitLevel = lanes4::broadcast (limiterOn ? kneeLevel : std::numeric_limits<float>::max());
    const auto gains = lanes4::broadcast (gain);
    for (; j + 4 <= length; j += 4)
    {
        const auto yL = lanes4::load (left + j) * gains;
        const auto yR = lanes4::load (right + j) * gains;
        // A NaN compares false, so it leaves the run too.
        const int inside =
            lanes4::maskAtMost (lanes4::abs (yL), limitLevel) & lanes4::maskAtMost (lanes4::abs (yR), limitLevel);
        // 15 means all four lanes of both channels passed; otherwise this group is not stored, and
        // the scalar loop redoes it from j.
        if (inside != 15)
            break;
        if (outLeft != nullptr)
            lanes4::store (outLeft + j, yL);
        if (outRight != nullptr)
            lanes4::store (outRight + j, yR);
    }
#else
    (void) left, (void) right, (void) length, (void) gain, (void) limiterOn, (void) outLeft, (void) outRight;
#endif
    return j;
}

} // namespace tarnwell
