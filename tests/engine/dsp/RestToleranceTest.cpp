/*
 * Checks rest::sameState on pairs of floats, each pair in both orders, so the expected result must
 * hold whichever argument comes first.
 */
#include "engine/dsp/RestTolerance.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace tarnwell
{
TEST (RestTolerance, SameStateAllowsLastBitsAndTinyValuesOnly)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float subnormal = std::numeric_limits<float>::denorm_min();
    struct Case
    {
        float a, b;
        bool same;
        const char* what;
    };
    // A gap of two units in the last place still matches, while 4e-6 at 1.0 does not; -240 dB is
    // an amplitude of 1e-12, so 1e-13 and -5e-13 match despite their signs.
    const Case cases[] = {
        { 0.25f, 0.25f, true, "equal" },
        { 0.0f, -0.0f, true, "the two zeros" },
        { 1.0f, std::nextafter (std::nextafter (1.0f, 2.0f), 2.0f), true, "two units in the last place" },
        { 1.0f, 1.0f + 4.0e-6f, false, "a few parts in a million" },
        { 0.5f, -0.5f, false, "opposite signs" },
        { 1.0e-13f, -5.0e-13f, true, "both below -240 dB" },
        { 1.0e-13f, 2.0e-12f, false, "one of them above -240 dB" },
        { subnormal, 0.0f, false, "a subnormal matches only itself" },
        { subnormal, subnormal, true, "the same subnormal" },
        { nan, 1.0f, false, "a NaN against a number" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (rest::sameState (c.a, c.b), c.same) << c.what;
        // Catches a tolerance measured from one argument only.
        EXPECT_EQ (rest::sameState (c.b, c.a), c.same) << c.what << " (swapped)";
    }
}

} // namespace tarnwell
