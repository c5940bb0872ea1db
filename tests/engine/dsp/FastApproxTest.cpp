#include "engine/dsp/FastApprox.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using namespace tarnwell;

namespace
{
/** Distance in units in the last place between two finite floats of one sign. */
long ulpDistance (float a, float b)
{
    return std::abs ((long) std::bit_cast<std::int32_t> (a) - (long) std::bit_cast<std::int32_t> (b));
}
} // namespace

TEST (FastApprox, Exp2IsWithinOneUlpOfTheExactPower)
{
    // Pitch (note - 69) / 12 and cutoff exponents live in -12..12; the sweep
    // covers the whole range the fast path takes, including whole numbers,
    // halves (where the reduction switches power) and the ends.
    for (int i = -125 * 4096; i <= 125 * 4096; i += 7)
    {
        const auto x = (float) i / 4096.0f;
        const auto exact = (float) std::exp2 ((double) x);
        ASSERT_LE (ulpDistance (approx::exp2 (x), exact), 1) << x;
    }

    for (const float x : { 0.0f, 1.0f, -1.0f, 0.5f, -0.5f, 10.0f, -10.0f })
        EXPECT_EQ (approx::exp2 (x), (float) std::exp2 ((double) x)) << "exact powers and halves: " << x;
}

TEST (FastApprox, Exp2OutsideTheFastRangeFollowsTheLibrary)
{
    EXPECT_TRUE (std::isnan (approx::exp2 (std::numeric_limits<float>::quiet_NaN())));
    EXPECT_EQ (approx::exp2 (std::numeric_limits<float>::infinity()), std::numeric_limits<float>::infinity());
    EXPECT_EQ (approx::exp2 (-std::numeric_limits<float>::infinity()), 0.0f);
    EXPECT_EQ (approx::exp2 (200.0f), std::numeric_limits<float>::infinity());
    EXPECT_EQ (approx::exp2 (-140.0f), std::exp2 (-140.0f)) << "a subnormal result";
}

TEST (FastApprox, TanhIsWithinItsStatedErrorOfTheExactValue)
{
    // Every 61st float from 1e-30 to 12 (the clamp at 7.905 included), and the
    // negative side by the function's oddness.
    constexpr double bound = 3.7e-7;
    const auto first = std::bit_cast<std::uint32_t> (1.0e-30f), last = std::bit_cast<std::uint32_t> (12.0f);
    for (auto bits = first; bits <= last; bits += 61)
    {
        const auto x = std::bit_cast<float> (bits);
        const auto exact = std::tanh ((double) x);
        ASSERT_LE (std::abs ((double) approx::tanh (x) - exact), bound) << x;
        ASSERT_EQ (approx::tanh (-x), -approx::tanh (x)) << x;
    }

    constexpr auto inf = std::numeric_limits<float>::infinity();
    EXPECT_NEAR (approx::tanh (inf), 1.0, bound);
    EXPECT_NEAR (approx::tanh (-inf), -1.0, bound);
    EXPECT_EQ (approx::tanh (std::numeric_limits<float>::quiet_NaN()), approx::tanh (inf)) << "NaN goes to the limit";
    EXPECT_EQ (std::bit_cast<std::uint32_t> (approx::tanh (0.0f)), 0u);
}

TEST (FastApprox, Exp2LanesGiveTheScalarBitsOnEveryLane)
{
    // Every lane must be the scalar function's result to the bit, whatever its
    // neighbours hold: a sweep of the fast range with its ends and halves, the
    // library's range (NaN, infinities, huge and subnormal inputs) and random
    // bit patterns, each lane fed a different input of the list.
    constexpr float inf = std::numeric_limits<float>::infinity();
    std::vector<float> inputs{ std::numeric_limits<float>::quiet_NaN(),
                               -std::numeric_limits<float>::quiet_NaN(),
                               inf,
                               -inf,
                               std::numeric_limits<float>::max(),
                               std::numeric_limits<float>::lowest(),
                               std::numeric_limits<float>::denorm_min(),
                               -std::numeric_limits<float>::denorm_min(),
                               0.0f,
                               -0.0f,
                               126.0f,
                               -126.0f,
                               std::nextafter (126.0f, 0.0f),
                               std::nextafter (-126.0f, 0.0f),
                               127.5f,
                               -149.0f,
                               -160.0f,
                               1e30f };
    for (int i = -126 * 64; i <= 126 * 64; ++i)
        inputs.push_back ((float) i / 64.0f + (i % 3 == 0 ? 0.0f : 1.0f / 7.0f));
    std::uint32_t state = 12345u;
    for (int i = 0; i < 20000; ++i)
    {
        state = state * 1664525u + 1013904223u;
        inputs.push_back (std::bit_cast<float> (state));
    }

    for (std::size_t i = 0; i < inputs.size(); ++i)
    {
        const approx::Float4 x{ inputs[i], inputs[(i + 7) % inputs.size()], inputs[(i + 131) % inputs.size()],
                                inputs[(i * 31) % inputs.size()] };
        approx::Float4 y;
        approx::exp2Lanes (x, y);
        for (int lane = 0; lane < 4; ++lane)
            ASSERT_EQ (std::bit_cast<std::uint32_t> (y[lane]), std::bit_cast<std::uint32_t> (approx::exp2 (x[lane])))
                << "lane " << lane << " of input " << x[lane];
    }
}
