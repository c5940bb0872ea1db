#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "engine/effects/DelayLineRead.h"

using tarnwell::readDelayInterpolated;

TEST (DelayLineRead, EmptyLineReadsZero)
{
    const std::vector<float> empty;
    EXPECT_EQ (readDelayInterpolated (empty, 0, 10.0), 0.0f);
    EXPECT_EQ (readDelayInterpolated (empty, 5, std::numeric_limits<double>::quiet_NaN()), 0.0f);
}

TEST (DelayLineRead, InterpolatesClampsAndWraps)
{
    // A 64-sample line holding its own index: the value read is the fractional position.
    std::vector<float> ramp (64);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float> (i);

    struct Case
    {
        int writeIndex;
        double delay;
        float expected;
        const char* what;
    };
    const Case cases[] = {
        { 10, 1.0, 9.0f, "a delay of 1 reads the sample written last" },
        { 10, 2.25, 7.75f, "linear interpolation between samples 7 and 8" },
        { 10, 0.2, 9.0f, "delays below 1 read 1 sample back" },
        { 10, std::numeric_limits<double>::quiet_NaN(), 9.0f, "a NaN delay reads 1 sample back" },
        { 10, 100.0, 13.0f, "delays beyond the line read length - 3 samples back" },
        { 10, std::numeric_limits<double>::infinity(), 13.0f, "an infinite delay reads length - 3 back" },
        { 0, 1.5, 62.5f, "a position before index 0 wraps to the end" },
        { 1, 1.5, 31.5f, "interpolation across the wrap: halfway from line[63] to line[0]" },
        { 64 + 10, 2.25, 7.75f, "a write index past the end is taken modulo the length" },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (readDelayInterpolated (ramp, c.writeIndex, c.delay), c.expected, 1.0e-5f) << c.what;
}

TEST (DelayLineRead, LongLinePositionsKeepSubSampleResolution)
{
    // A 4-second line at 192 kHz. A step from 0 to 1 between two neighbouring samples makes the
    // value read equal to the fractional part of the read position; near the end of the line a
    // float position would only resolve 1/16 of a sample.
    constexpr int length = 4 * 192000 + 16;
    constexpr int writeIndex = 767990;
    std::vector<float> line (length, 0.0f);
    line[766990] = 1.0f; // positions 766989 .. 766990 rise from 0 to 1

    for (int tenth = 0; tenth < 10; ++tenth)
    {
        const double fraction = 0.05 + 0.1 * tenth;
        const double delay = static_cast<double> (writeIndex) - (766989.0 + fraction);
        EXPECT_NEAR (readDelayInterpolated (line, writeIndex, delay), fraction, 1.0e-4) << "fraction " << fraction;
    }
}
