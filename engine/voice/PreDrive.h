#pragma once

#include <cstddef>

#include "engine/dsp/FastMath.h"

namespace tarnwell
{
/** The pre-drive before the filters: a memoryless blend of two offset tanh
    curves (46 % of tanh(0.94 g x - 0.62 b), 54 % of tanh(g x + b), with
    g = 1 + 4.2 drive and a small bias b that grows with the drive and the
    condition), scaled back by 1 / (0.9 + 0.44 drive). Below a drive of 1e-4 it
    only scales by 0.92. Any thread; keeps no state. */
class PreDrive
{
public:
    /** Nothing to size or clear. */
    void prepare (double) noexcept {}
    void reset() noexcept {}

    /** One sample through the curve; drive and condition 0..1. */
    static float shape (float drive, float condition, float x) noexcept
    {
        if (drive < 1e-4f)
            return 0.92f * x;

        const float xd = (drive * 4.2f + 1.0f) * x;
        const float b = drive * 0.05f + 0.014f + condition * 0.016f;
        return (fastTanh (0.94f * xd - 0.62f * b) * 0.46f + fastTanh (xd + b) * 0.54f) / (drive * 0.44f + 0.9f);
    }

    /** shape() of every sample of x, in place (four at a time where the
        processor allows; the same bits). */
    static void processRun (float* x, std::size_t length, float drive, float condition) noexcept;

    /** Both channels of a run in place; a mono run (left and right equal
        throughout) is worked out once. */
    static void process (float* left, float* right, std::size_t length, float drive, float condition) noexcept;

    /** Keeps no state: always stands still. */
    static bool standsStill() noexcept { return true; }
};

} // namespace tarnwell
