#include "engine/voice/PreDrive.h"

#include "engine/dsp/FastTanhLanes.h"
#include "engine/dsp/Lanes.h"
#include "engine/dsp/StereoRun.h"

namespace tarnwell
{
void PreDrive::processRun (float* x, std::size_t length, float d, float cond) noexcept
{
    // No sample depends on another, so four share each tanh: the lanes take the
    // scalar operations one for one, to the bit.
    std::size_t j = 0;
#if TARNWELL_HAS_SSE2
    if (d >= 1e-4f)
    {
        const float gain = d * 4.2f + 1.0f, b = d * 0.05f + 0.014f + cond * 0.016f, scale = d * 0.44f + 0.9f;
        for (; j + 4 <= length; j += 4)
        {
            const auto xd = gain * lanes4::load (x + j);
            const auto lower = lanes4::tanh (0.94f * xd - 0.62f * b);
            const auto upper = lanes4::tanh (xd + b);
            lanes4::store (x + j, (lower * 0.46f + upper * 0.54f) / scale);
        }
    }
#endif
    for (; j < length; ++j)
        x[j] = shape (d, cond, x[j]);
}

void PreDrive::process (float* left, float* right, std::size_t length, float drive, float condition) noexcept
{
    processBothChannels (left, right, length, [=] (float* x) { processRun (x, length, drive, condition); });
}

} // namespace tarnwell
