#include "engine/voice/OutputSaturation.h"

#include <algorithm>
#include <cstring>

#include "engine/dsp/FastApprox.h"
#include "engine/dsp/FastTanhLanes.h"

namespace tarnwell
{
void OutputSaturation::processRun (float* y, std::size_t length, const float* vca, const Shape& k) noexcept
{
    // No sample depends on another, so four share each tanh: the lanes take the
    // scalar operations one for one, to the bit.
    const float satGain = 1.65f * k.amount + 1.0f, satScale = 0.38f * k.amount + 1.0f;
    std::size_t j = 0;
#if TARNWELL_HAS_SSE2
    const auto lanes = [] (const float* p) { return approx::Float4 (_mm_loadu_ps (p)); };
    for (; j + 4 <= length; j += 4)
    {
        approx::Float4 v =
            (approx::Float4 (fastTanh4 (satGain * lanes (y + j) + k.bias)) - k.tanhBias) / satScale * lanes (vca + j);
        if (k.asymmetryOn)
            v = approx::Float4 (fastTanh4 (k.asymmetryGain * v + k.asymmetryQ)) - k.tanhAsymmetryQ;
        _mm_storeu_ps (y + j, v);
    }
#endif
    for (; j < length; ++j)
    {
        float v = saturate (k.amount, k.bias, k.tanhBias, y[j]) * vca[j];
        if (k.asymmetryOn)
            v = fastTanh (k.asymmetryGain * v + k.asymmetryQ) - k.tanhAsymmetryQ;
        y[j] = v;
    }
}

void OutputSaturation::process (float* left, float* right, std::size_t length, const float* vca,
                                const Shape& shape) noexcept
{
    const bool mono = std::memcmp (left, right, length * sizeof (float)) == 0;
    processRun (left, length, vca, shape);
    if (mono)
        std::copy_n (left, length, right);
    else
        processRun (right, length, vca, shape);
}

} // namespace tarnwell
