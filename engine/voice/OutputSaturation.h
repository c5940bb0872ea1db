#pragma once

#include <cstddef>

#include "engine/dsp/FastMath.h"

namespace tarnwell
{
/** The saturation after the filters, with the accented VCA and the asymmetry
    stage: (tanh(g x + b) - tanh(b)) / (1 + 0.38 a) with g = 1 + 1.65 a for an
    amount a and a small bias b, times the VCA gain, then, when the asymmetry is
    on, tanh(h v + q) - tanh(q). Audio thread; keeps no state between samples,
    only the block's curve. */
class OutputSaturation
{
public:
    /** The curve's values for a block: amount 0..1, the bias and the asymmetry's
        gain and offset, with their tanh at zero input worked out once. */
    struct Shape
    {
        float amount, bias, tanhBias, asymmetryQ, asymmetryGain, tanhAsymmetryQ;
        bool asymmetryOn;
    };

    /** Nothing to size or clear. */
    void prepare (double) noexcept {}
    void reset() noexcept {}

    /** The block's curve: its amount from the filter drive, the post-filter
        saturation and the pre-drive, its bias and asymmetry from the asymmetry
        control 0..1. */
    void setShape (float filterDrive, float postFilterSaturation, float preDrive, float asymmetry) noexcept;

    /** Both channels of a run in place on the curve of setShape(). */
    void process (float* left, float* right, std::size_t length, const float* vca) const noexcept
    {
        process (left, right, length, vca, curve);
    }

    /** The saturation of one sample, tanhBias = tanh(bias) given by the caller. */
    static float saturate (float amount, float bias, float tanhBias, float x) noexcept
    {
        return (fastTanh ((1.65f * amount + 1.0f) * x + bias) - tanhBias) / (0.38f * amount + 1.0f);
    }

    /** Saturation, VCA gain vca[j] and the asymmetry stage on one channel, in
        place (four at a time where the processor allows; the same bits). */
    static void processRun (float* y, std::size_t length, const float* vca, const Shape& shape) noexcept;

    /** Both channels of a run in place; a mono run is worked out once. */
    static void process (float* left, float* right, std::size_t length, const float* vca, const Shape& shape) noexcept;

    /** Keeps no state: always stands still. */
    static bool standsStill() noexcept { return true; }

private:
    Shape curve{};
};

} // namespace tarnwell
