#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace tarnwell
{
/** One step of an oscillator phase: the increment added in double, and 1
    taken off once the sum reaches 1. */
inline double stepPhase (double phase, double increment) noexcept
{
    phase += increment;
    if (phase >= 1.0)
        phase -= 1.0;
    return phase;
}

/** Whether a step from the bits `from` to the bits `to`, both in one binade of
    normal numbers, rounded a sum that lay exactly halfway between two of its
    doubles: the increment then differs from the step by half an ulp (the
    difference of the two phases and that of the increment and the step are
    both exact). */
inline bool halfwaySum (std::uint64_t from, std::uint64_t to, double increment) noexcept
{
    const auto exponent = to >> 52;
    if (exponent < 2)
        return false; // half an ulp of the lowest binade is no double, nor a sum's error
    const auto halfUlp = exponent > 53 ? (exponent - 53) << 52 : std::uint64_t{ 1 } << (exponent - 2);
    const double step = std::bit_cast<double> (to) - std::bit_cast<double> (from);
    return std::abs (increment - step) == std::bit_cast<double> (halfUlp);
}

/** stepPhase() n times over, with the very same result bits, in far fewer
    operations where the phase has long stretches to run.

    While the phase and its sum stay in one binade [2^e, 2^(e+1)) every sum is
    rounded to that binade's grid of ulps, so each step adds the same whole
    number of ulps: the increment's own whole ulps, plus one where its
    remainder rounds up. Only an exact half ulp of remainder rounds by the
    parity of the phase's last bit; a phase that is itself the result of a step
    within the binade is even there (ties go to even), and stays even, so from
    the second step within a binade on the count is fixed. One single step in
    the binade thus gives the stride (two where its sum was halfway), and the
    steps that stay below the binade's top are taken at once in integer
    arithmetic on the grid. The step that leaves the binade, and with it the
    wrap at 1 (the top of the last binade below 1), is taken singly. A zero or
    subnormal phase takes single steps until it is normal; a phase outside
    0..1, a non-finite value, an increment outside (0, 0.5) or a short run go
    the single steps all the way. */
inline double runPhase (double phase, double increment, std::int64_t n) noexcept
{
    constexpr std::int64_t shortRun = 8; // no stretch worth the set-up
    if (n < shortRun || ! (increment > 0.0 && increment < 0.5) || ! (phase >= 0.0 && phase < 1.0))
    {
        for (std::int64_t j = 0; j < n; ++j)
            phase = stepPhase (phase, increment);
        return phase;
    }

    // Bits of a phase in 0..1 with its exponent field at 1..1022: on its
    // binade's grid it sits at the 52 low bits plus the hidden bit 2^52.
    constexpr std::uint64_t mantissaBits = (std::uint64_t{ 1 } << 52) - 1;
    int stepsInBinade = 0;
    while (n > 0)
    {
        const double next = stepPhase (phase, increment);
        --n;
        const auto from = std::bit_cast<std::uint64_t> (phase), to = std::bit_cast<std::uint64_t> (next);
        const bool sameBinade = (from >> 52) == (to >> 52) && (to >> 52) != 0;
        stepsInBinade = sameBinade ? stepsInBinade + 1 : 0;
        phase = next;
        if (stepsInBinade == 0 || n == 0 || (stepsInBinade == 1 && halfwaySum (from, to, increment)))
            continue;

        // The last step's stride is every further step's while the sum stays
        // below the binade's top: its sum was not halfway, or it started from
        // a phase made within this binade.
        const std::uint64_t stride = to - from;
        if (stride == 0)
            return phase; // the increment is lost in rounding, now and always
        const std::uint64_t room = mantissaBits - (to & mantissaBits);
        const std::uint64_t steps = std::min<std::uint64_t> ((std::uint64_t) n, room / stride);
        phase = std::bit_cast<double> (to + steps * stride);
        n -= (std::int64_t) steps;
        stepsInBinade = 0; // the next step leaves the binade (or none is left)
    }
    return phase;
}
} // namespace tarnwell
