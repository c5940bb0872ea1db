#include "engine/voice/OutputLimiter.h"

#include <cmath>
#include <limits>

#include "engine/dsp/FastApprox.h"

namespace tarnwell
{
bool OutputLimiter::process (const float* left, const float* right, std::size_t length, float gain, bool limiterOn,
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

std::size_t OutputLimiter::processBelowKnee (const float* left, const float* right, std::size_t length, float gain,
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

} // namespace tarnwell
