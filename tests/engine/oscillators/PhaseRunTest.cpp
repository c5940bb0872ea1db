/*
 * Checks that runPhase returns, bit for bit, the same phase as n single add-then-wrap steps, which
 * singleSteps writes out as the reference. Each test passes phases, increments and counts to
 * expectSameBits, mostly drawing counts from the shared list: sums that land halfway between
 * doubles, increments beside powers of two, tiny and subnormal values, random draws, and
 * non-finite or out-of-range inputs.
 */
#include "engine/oscillators/PhaseRun.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

using namespace tarnwell;

namespace
{
/** The phase after n single steps, each written out here as the oscillator
    has always taken it. */
double singleSteps (double phase, double increment, std::int64_t n)
{
    for (std::int64_t j = 0; j < n; ++j)
    {
        phase += increment;
        // At most 1.0 is subtracted per step, so a phase starting at 7.0 or an increment above 1.0
        // stays out of range, and NaN never wraps because the comparison is false.
        if (phase >= 1.0)
            phase -= 1.0;
    }
    return phase;
}

/** Compares bit patterns, so that NaNs and signed zeros count too. */
void expectSameBits (double phase, double increment, std::int64_t n)
{
    // With n of 0 the reference returns phase untouched, so runPhase must too.
    const double expected = singleSteps (phase, increment, n), got = runPhase (phase, increment, n);
    // Bit comparison makes -0.0 and 0.0 differ and lets a NaN match only a NaN with the same bits.
    EXPECT_EQ (std::bit_cast<std::uint64_t> (expected), std::bit_cast<std::uint64_t> (got))
        << std::hexfloat << "phase " << phase << " increment " << increment << " n " << n << ": expected " << expected
        << " got " << got;
}

// Counts sit on and beside several powers of two, with 4099 and 100000 for long runs.
const std::vector<std::int64_t> counts{ 0, 1, 2, 3, 7, 8, 9, 31, 32, 127, 128, 511, 512, 4099, 100000 };
} // namespace

TEST (PhaseRun, HalfwaySumsRoundByParityAsSingleStepsDo)
{
    // Increments of an odd number of half ulps of the phase's binade: every
    // sum in that binade lies exactly between two doubles (down to binades
    // whose half ulp is subnormal).
    for (int binade : { -1, -2, -5, -20, -969, -970, -971, -1000, -1020, -1021, -1022 })
    {
        const double ulp = std::ldexp (1.0, binade - 52);
        for (double wholeUlps : { 0.0, 1.0, 2.0, 3.0, 1000.0, 1001.0, 123456789.0, 123456788.0 })
        {
            // An odd number of half ulps, e.g. wholeUlps 1 gives 1.5 ulp, so phase plus increment
            // falls exactly midway and ties-to-even decides the result.
            const double increment = (2.0 * wholeUlps + 1.0) * ulp * 0.5;
            for (double lastBits : { 0.0, 1.0, 2.0, 3.0 })
            {
                // Adding 0 to 3 ulps gives the phase's last bit both parities, so halfway sums
                // round up in some cases and down in others.
                const double phase = std::ldexp (1.0, binade) + lastBits * ulp;
                for (auto n : counts)
                    expectSameBits (phase, increment, n);
            }
        }
    }
}

TEST (PhaseRun, EdgeIncrementsAndPhasesMatchSingleSteps)
{
    std::vector<double> increments{ 1.0e-7,
                                    1.0e-9,
                                    1.0e-12,
                                    1.0e-300,
                                    std::numeric_limits<double>::denorm_min(),
                                    4.9e-324 * 7.0,
                                    0.45,
                                    0.4999999999999999,
                                    0.1,
                                    1.0 / 3.0 };
    // For each exponent from -30 to -2, the increment just below, at and just above 2^e.
    for (int e = -30; e <= -2; ++e)
        for (double near : { std::nextafter (std::ldexp (1.0, e), 0.0), std::ldexp (1.0, e),
                             std::nextafter (std::ldexp (1.0, e), 1.0) })
            increments.push_back (near);
    const std::vector<double> phases{ 0.0,
                                      -0.0,
                                      std::nextafter (1.0, 0.0),
                                      0.5,
                                      std::nextafter (0.5, 0.0),
                                      0.25,
                                      1.0e-300,
                                      std::numeric_limits<double>::denorm_min(),
                                      0.999,
                                      0.123456789 };
    for (double increment : increments)
        for (double phase : phases)
            for (auto n : counts)
                expectSameBits (phase, increment, n);
}

TEST (PhaseRun, RandomPhasesIncrementsAndCountsMatchSingleSteps)
{
    // Fixed seed, so any failure repeats on every run.
    std::mt19937_64 rng (21);
    std::uniform_real_distribution<double> unit (0.0, 1.0), logIncrement (std::log (1.0e-8), std::log (0.45));
    std::uniform_int_distribution<std::int64_t> count (0, 100000), shortCount (0, 600);
    for (int i = 0; i < 3000; ++i)
    {
        double phase = unit (rng);
        if (i % 5 == 0)
            phase = std::ldexp (phase, -(int) (rng() % 40)); // small phases, deep binades
        // Log-uniform, so each decade between 1e-8 and 0.45 is drawn about equally.
        const double increment = std::exp (logIncrement (rng));
        expectSameBits (phase, increment, i % 4 == 0 ? count (rng) : shortCount (rng));
    }
}

TEST (PhaseRun, NonFiniteAndOutOfRangeInputsMatchSingleSteps)
{
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    // Phases 1.0, 1.5 and 7.0 and increments 1.0 and 2.0 start at or beyond the wrap point.
    for (double phase : { nan, inf, -inf, 0.3, 1.0, 1.5, -0.25, 7.0 })
        for (double increment : { nan, inf, -inf, 0.0, -0.0, -0.01, 0.5, 0.75, 1.0, 2.0, 0.01 })
            for (std::int64_t n : { 0, 1, 9, 513 })
                expectSameBits (phase, increment, n);
}
