/*
 * Turns the block's controls into a saturation curve once, then applies it sample by sample: a
 * biased tanh waveshaper, times the VCA gain, then an optional asymmetry tanh. The member
 * process() uses whatever setShape() last stored (all zeros before the first call).
 */
#include "engine/voice/OutputSaturation.h"

#include <algorithm>

#include "engine/dsp/FastTanhLanes.h"
#include "engine/dsp/Lanes.h"
#include "engine/dsp/StereoRun.h"

namespace tarnwell
{
void OutputSaturation::setShape (float filterDrive, float postFilterSaturation, float preDrive,
                                 float asymmetry) noexcept
{
    // Example: filterDrive 1, postFilterSaturation 0.5 and preDrive 1 give 0.16 + 0.5 + 0.06 =
    // 0.72; the clamp keeps any sum within 0..1.
    curve.amount = std::clamp (filterDrive * 0.16f + postFilterSaturation + preDrive * 0.06f, 0.0f, 1.0f);
    curve.bias = asymmetry * 0.028f + 0.01f;
    curve.tanhBias = fastTanh (curve.bias);
    curve.asymmetryQ = asymmetry * 0.045f;
    curve.asymmetryGain = asymmetry * 0.36f + 1.0f;
    curve.tanhAsymmetryQ = fastTanh (curve.asymmetryQ);
    // Near zero asymmetry the second tanh is skipped; with q = 0 it would still be tanh(v), not v.
    curve.asymmetryOn = asymmetry > 0.001f;
}

void OutputSaturation::processRun (float* y, std::size_t length, const float* vca, const Shape& shape) noexcept
{
    // No sample depends on another, so four share each tanh: the lanes take the
    // scalar operations one for one, to the bit.
    const float satGain = 1.65f * shape.amount + 1.0f, satScale = 0.38f * shape.amount + 1.0f;
    std::size_t j = 0;
#if TARNWELL_HAS_SSE2
    // Leaves up to three samples for the scalar loop, which takes the whole run without SSE2.
    for (; j + 4 <= length; j += 4)
    {
        auto v = (lanes4::tanh (satGain * lanes4::load (y + j) + shape.bias) - shape.tanhBias) / satScale
                 * lanes4::load (vca + j);
        if (shape.asymmetryOn)
            v = lanes4::tanh (shape.asymmetryGain * v + shape.asymmetryQ) - shape.tanhAsymmetryQ;
        lanes4::store (y + j, v);
    }
#endif
    for (; j < length; ++j)
    {
        // saturate() forms satGain and satScale from amount with the same expressions as above.
        float v = saturate (shape.amount, shape.bias, shape.tanhBias, y[j]) * vca[j];
        if (shape.asymmetryOn)
            v = fastTanh (shape.asymmetryGain * v + shape.asymmetryQ) - shape.tanhAsymmetryQ;
        y[j] = v;
    }
}

void OutputSaturation::process (float* left, float* right, std::size_t length, const float* vca,
                                const Shape& shape) noexcept
{
    processBothChannels (left, right, length, [&] (float* y) { processRun (y, length, vca, shape); });
}

} // namespace tarnwell
