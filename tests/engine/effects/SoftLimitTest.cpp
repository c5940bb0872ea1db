/*
 * Checks softLimit with the engine's knee and ceiling. It checks fixed input/output pairs,
 * including infinities, and a sweep from 0 to 4 that must never fall, never pass the flat top and
 * stay odd-symmetric. It also covers a zero-width knee and NaN input.
 */
#include "engine/effects/SoftLimit.h"

#include <cmath>

#include <gtest/gtest.h>

namespace tarnwell
{
namespace
{
    // The engine's limiter: knee at -3 dB, ceiling at -1 dB.
    constexpr float threshold = 0.70794576f;
    constexpr float ceiling = 0.89125097f;
    // threshold + 0.59 x (ceiling - threshold): the curve's flat top.
    constexpr float top = 0.8160958f;
} // namespace

TEST (SoftLimit, EngineCurveValues)
{
    struct Case
    {
        float x, expected;
    };

    // Inputs up to the threshold pass unchanged, and everything from the ceiling upward, infinity
    // included, lands on top with the input's sign.
    for (const auto& c : { Case{ 0.0f, 0.0f }, Case{ 0.5f, 0.5f }, Case{ -0.7f, -0.7f }, Case{ threshold, threshold },
                           Case{ 0.75f, 0.75187735f }, Case{ 0.8f, 0.78929476f }, Case{ 0.85f, 0.81061880f },
                           Case{ -0.8f, -0.78929476f }, Case{ 2.0f, top }, Case{ -2.0f, -top }, Case{ ceiling, top },
                           Case{ INFINITY, top }, Case{ -INFINITY, -top } })
        EXPECT_NEAR (softLimit (c.x, threshold, ceiling), c.expected, 2.0e-7f) << "x = " << c.x;
}

TEST (SoftLimit, RisesSmoothlyToItsTopAndNeverBeyond)
{
    // Slope 1.18 just above the knee, monotonic, flat from the ceiling on.
    const auto slope = (softLimit (threshold + 1.0e-3f, threshold, ceiling) - threshold) / 1.0e-3f;
    EXPECT_NEAR (slope, 1.18f, 0.01f);

    auto previous = 0.0f;
    for (int i = 0; i <= 40000; ++i)
    {
        const auto x = (float) i * 1.0e-4f; // 0..4
        const auto y = softLimit (x, threshold, ceiling);
        ASSERT_GE (y, previous) << x;
        ASSERT_LE (y, top) << x;
        // An exact comparison, so the negative half must mirror the positive half bit for bit.
        ASSERT_EQ (softLimit (-x, threshold, ceiling), -y) << x;
        previous = y;
    }
}

TEST (SoftLimit, ZeroKneeNeverExceedsTheCeiling)
{
    for (const auto x : { 0.5f, 0.5000001f, 0.6f, 3.0f, 1.0e30f })
    {
        // With threshold equal to ceiling, the two bounds below together demand exactly 0.5 for
        // every input at or past it.
        const auto y = softLimit (x, 0.5f, 0.5f);
        EXPECT_LE (y, 0.5f) << x;
        EXPECT_GE (y, 0.5f) << x;
    }
}

// NaN must come out as zero rather than pass through.
TEST (SoftLimit, NaNGivesSilence) { EXPECT_EQ (softLimit (std::nanf (""), threshold, ceiling), 0.0f); }

} // namespace tarnwell
