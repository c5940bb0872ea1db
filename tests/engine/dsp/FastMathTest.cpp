#include "engine/dsp/FastMath.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <limits>
#include <random>

#include <gtest/gtest.h>

namespace tarnwell
{
namespace
{
    /** Distance of a float result from the exact value in units of the float
        spacing at the exact value (the spacing of its binade; below the smallest
        normal, the subnormal spacing). */
    double ulpError (float result, double exact)
    {
        const auto magnitude = std::abs (exact);
        int exponent = 0;
        std::frexp (magnitude, &exponent); // magnitude = m 2^exponent, 0.5 <= m < 1
        const auto spacing =
            std::max (std::ldexp (1.0, exponent - 24), (double) std::numeric_limits<float>::denorm_min());
        return std::abs ((double) result - exact) / spacing;
    }

    /** The worst error over a set of inputs, and where it was found. */
    struct Worst
    {
        double ulps = 0.0;
        float at = 0.0f;

        void check (float x)
        {
            const auto error = ulpError (fastTanh (x), std::tanh ((double) x));
            if (error > ulps)
            {
                ulps = error;
                at = x;
            }
        }
    };

    /** Every float from first on, count of them, walking the bit patterns. */
    void checkConsecutive (Worst& worst, float first, int count)
    {
        auto bits = std::bit_cast<std::uint32_t> (first);
        for (int i = 0; i < count; ++i)
            worst.check (std::bit_cast<float> (bits++));
    }

    void report (const char* what, const Worst& worst)
    {
        std::cout << "[ fastTanh ] " << what << ": worst error " << worst.ulps << " ulp at " << std::hexfloat
                  << worst.at << std::defaultfloat << '\n';
    }
} // namespace

// Faithful means the result is one of the two floats either side of the exact
// tanh: an error below 1 ulp. fastTanh does better, the exact value rounded
// once give or take a hair: below 0.52 ulp, which every test checks. The
// reference is the C library's tanh in double, itself within a fraction of a
// double ulp, 2^-29 of a float ulp.
TEST (FastTanh, FaithfulOnADenseSweepOfTheSaturatingRange)
{
    Worst worst;
    constexpr int points = 8'000'001;
    for (int i = 0; i < points; ++i)
        worst.check ((float) (-10.0 + 20.0 * (double) i / (double) (points - 1)));

    report ("sweep of [-10, 10]", worst);
    EXPECT_LT (worst.ulps, 0.52) << std::hexfloat << worst.at;
}

TEST (FastTanh, FaithfulForRandomInputsOverTheWholeFloatRange)
{
    std::mt19937 random (20240611u);
    Worst anyFloat, moderate;

    // Random bit patterns cover every binade alike, from subnormals to the largest
    // floats; uniform values cover the range where the curve bends.
    std::uniform_int_distribution<std::uint32_t> anyBits;
    std::uniform_real_distribution<float> uniform (-20.0f, 20.0f);
    for (int i = 0; i < 3'000'000; ++i)
    {
        const auto x = std::bit_cast<float> (anyBits (random));
        if (std::isfinite (x))
            anyFloat.check (x);
        moderate.check (uniform (random));
    }

    report ("random bit patterns", anyFloat);
    report ("uniform in [-20, 20]", moderate);
    EXPECT_LT (anyFloat.ulps, 0.52) << std::hexfloat << anyFloat.at;
    EXPECT_LT (moderate.ulps, 0.52) << std::hexfloat << moderate.at;
}

TEST (FastTanh, FaithfulAcrossItsInternalSeams)
{
    // Every float around the places where the method changes gear: where the
    // series at 0 hands over to the segments (2^-5), around 4, where the
    // segments are widest for the curve's bend, where the result starts
    // rounding to 1 (9.02), where the constant takes over (10) and at the clamp
    // (16); and around 3e-4, where tanh(x) starts to differ from x.
    Worst worst;
    checkConsecutive (worst, 0.0311f, 400'000);
    checkConsecutive (worst, 3.99f, 400'000);
    checkConsecutive (worst, 3.0e-4f, 400'000);
    checkConsecutive (worst, 9.0f, 100'000);
    checkConsecutive (worst, 9.99f, 100'000);
    checkConsecutive (worst, 15.99f, 100'000);

    report ("seams", worst);
    EXPECT_LT (worst.ulps, 0.52) << std::hexfloat << worst.at;
}

TEST (FastTanh, EdgeValues)
{
    constexpr auto inf = std::numeric_limits<float>::infinity();
    constexpr auto largest = std::numeric_limits<float>::max();
    constexpr auto smallestNormal = std::numeric_limits<float>::min();
    constexpr auto subnormal = std::numeric_limits<float>::denorm_min();

    EXPECT_TRUE (std::isnan (fastTanh (std::numeric_limits<float>::quiet_NaN())));
    EXPECT_TRUE (std::isnan (fastTanh (-std::numeric_limits<float>::quiet_NaN())));
    EXPECT_EQ (fastTanh (inf), 1.0f);
    EXPECT_EQ (fastTanh (-inf), -1.0f);
    EXPECT_EQ (fastTanh (largest), 1.0f);
    EXPECT_EQ (fastTanh (-largest), -1.0f);
    // From 9.02 up the exact tanh is within half a float ulp of 1.
    EXPECT_EQ (fastTanh (9.1f), 1.0f);
    EXPECT_EQ (fastTanh (-12.0f), -1.0f);
    EXPECT_LT (fastTanh (8.5f), 1.0f);

    // Zero keeps its sign; tiny inputs come back as they are.
    EXPECT_EQ (std::bit_cast<std::uint32_t> (fastTanh (0.0f)), 0u);
    EXPECT_EQ (std::bit_cast<std::uint32_t> (fastTanh (-0.0f)), 0x80000000u);
    for (const auto x : { 1.0e-20f, -3.0e-9f, 2.0e-4f, smallestNormal, subnormal, -subnormal })
        EXPECT_EQ (fastTanh (x), x) << x;

    // Odd: the magnitude never depends on the sign.
    for (const auto x : { 0.3f, 1.7f, 4.25f, 7.0e-3f })
        EXPECT_EQ (fastTanh (-x), -fastTanh (x)) << x;
}

} // namespace tarnwell
