#include "engine/voice/OutputLimiter.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace tarnwell
{
TEST (OutputLimiter, HoldsTheCeilingAndPassesWhatLiesBelowTheKnee)
{
    // -3 dB knee, -1 dB ceiling.
    EXPECT_NEAR (20.0 * std::log10 (OutputLimiter::kneeLevel), -3.0, 1e-4);
    EXPECT_NEAR (20.0 * std::log10 (OutputLimiter::ceilingLevel), -1.0, 1e-4);

    // A ramp from -2 to 2 at several gains, in runs long enough for the
    // four-at-a-time path: nothing reaches the ceiling, and everything at or
    // below the knee comes out as gain x input, bit for bit.
    std::vector<float> left (1000), right (1000), outL (1000), outR (1000);
    for (size_t j = 0; j < left.size(); ++j)
    {
        left[j] = -2.0f + 4.0f * (float) j / 999.0f;
        right[j] = 0.5f * left[j];
    }
    for (float gain : { 0.25f, 1.0f, 8.0f })
    {
        EXPECT_FALSE (
            OutputLimiter::process (left.data(), right.data(), left.size(), gain, true, outL.data(), outR.data()));
        for (size_t j = 0; j < left.size(); ++j)
        {
            for (auto [in, out] : { std::pair{ left[j] * gain, outL[j] }, std::pair{ right[j] * gain, outR[j] } })
            {
                EXPECT_LT (std::abs (out), OutputLimiter::ceilingLevel) << "gain " << gain << " sample " << j;
                if (std::abs (in) <= OutputLimiter::kneeLevel)
                {
                    EXPECT_EQ (out, in) << "below the knee, gain " << gain << " sample " << j;
                }
                EXPECT_EQ (std::signbit (out), std::signbit (in));
            }
        }
    }
}

TEST (OutputLimiter, OffPassesTheGainAndNothingNonFiniteGetsOut)
{
    std::vector<float> left (16, 3.0f), right (16, -3.0f), outL (16), outR (16);
    EXPECT_FALSE (OutputLimiter::process (left.data(), right.data(), 16, 0.5f, false, outL.data(), outR.data()));
    for (size_t j = 0; j < 16; ++j)
    {
        EXPECT_EQ (outL[j], 1.5f) << "off: only the gain";
        EXPECT_EQ (outR[j], -1.5f);
    }

    left[9] = std::numeric_limits<float>::infinity();
    right[3] = std::numeric_limits<float>::quiet_NaN();
    // Off, a pair holding a non-finite sample is silenced and reported.
    EXPECT_TRUE (OutputLimiter::process (left.data(), right.data(), 16, 1.0f, false, outL.data(), outR.data()));
    for (size_t j : { size_t (3), size_t (9) })
    {
        EXPECT_EQ (outL[j], 0.0f) << "sample " << j;
        EXPECT_EQ (outR[j], 0.0f) << "sample " << j;
    }
    EXPECT_EQ (outL[4], 3.0f) << "its neighbours are not";

    // On, the curve itself takes a NaN to 0 and infinity to its top.
    OutputLimiter::process (left.data(), right.data(), 16, 1.0f, true, outL.data(), outR.data());
    for (size_t j = 0; j < 16; ++j)
    {
        EXPECT_TRUE (std::isfinite (outL[j]) && std::isfinite (outR[j])) << "sample " << j;
        EXPECT_LT (std::abs (outL[j]), OutputLimiter::ceilingLevel) << "sample " << j;
    }
}

} // namespace tarnwell
