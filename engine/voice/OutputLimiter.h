#pragma once

#include <cmath>
#include <cstddef>
#include <limits>

#include "engine/dsp/FastApprox.h"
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

    /** One sample through the limiter. */
    static float limit (float x) noexcept { return softLimit (x, kneeLevel, ceilingLevel); }

    /** Writes gain x left and right, limited when limiterOn, into outLeft and
        outRight (either may be nullptr); a pair holding a non-finite sample is
        written as silence. Returns whether one was caught. */
    static bool process (const float* left, const float* right, std::size_t length, float gain, bool limiterOn,
                         float* outLeft, float* outRight) noexcept
    {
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

            if (! std::isfinite (yL) || ! std::isfinite (yR))
            {
                yL = yR = 0.0f;
                nonFinite = true;
            }

            if (outLeft != nullptr)
                outLeft[i] = yL;
            if (outRight != nullptr)
                outRight[i] = yR;
        }
        return nonFinite;
    }

    /** Memoryless: running on changes nothing. */
    static bool standsStill() noexcept { return true; }

private:
    /** Four samples at a time while all of them are finite and, with the limiter
        on, at or below its knee, where it passes them unchanged: then the output
        is the scaled input, as in process(). Returns where it stopped. */
    static std::size_t processBelowKnee (const float* left, const float* right, std::size_t length, float gain,
                                         bool limiterOn, float* outLeft, float* outRight) noexcept
    {
        std::size_t j = 0;
#if TARNWELL_HAS_SSE2
        const auto limitLevel = _mm_set1_ps (limiterOn ? kneeLevel : std::numeric_limits<float>::max());
        const auto signMask = _mm_set1_ps (-0.0f), gains = _mm_set1_ps (gain);
        for (; j + 4 <= length; j += 4)
        {
            const auto yL = _mm_mul_ps (_mm_loadu_ps (left + j), gains);
            const auto yR = _mm_mul_ps (_mm_loadu_ps (right + j), gains);
            const auto inside = _mm_and_ps (_mm_cmple_ps (_mm_andnot_ps (signMask, yL), limitLevel),
                                            _mm_cmple_ps (_mm_andnot_ps (signMask, yR), limitLevel));
            if (_mm_movemask_ps (inside) != 15)
                break;
            if (outLeft != nullptr)
                _mm_storeu_ps (outLeft + j, yL);
            if (outRight != nullptr)
                _mm_storeu_ps (outRight + j, yR);
        }
#else
        (void) left, (void) right, (void) length, (void) gain, (void) limiterOn, (void) outLeft, (void) outRight;
#endif
        return j;
    }
};

} // namespace tarnwell
