#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

namespace tarnwell
{
namespace fastTanhTable
{
    /** One segment of the piecewise polynomial: tanh(centre + d) = sum of
        coefficient[n] d^n for n = 0..6. One cache line each. */
    struct alignas (64) Segment
    {
        double centre = 0.0;
        std::array<double, 7> coefficient{};
    };

    constexpr int segmentsPerBinade = 8;
    constexpr int lowestExponent = -5;                              // segments start at 2^-5
    constexpr int numBinades = 9;                                   // 2^-5 .. 2^4 = 16
    constexpr int numSegments = numBinades * segmentsPerBinade + 2; // + one below, one above
    constexpr double saturatedFrom = 10.0;                          // from 9.02 up tanh rounds to 1 in float

    /** e^y for 0 <= y <= 32 in plain double arithmetic, so the table does not
        depend on a C library: the Taylor series of e^(y / 64), squared six
        times (relative error below 2^-46). */
    constexpr double exponential (double y)
    {
        const double z = y / 64.0;
        double term = 1.0, sum = 1.0;
        for (int n = 1; n < 30; ++n)
        {
            term *= z / n;
            sum += term;
        }
        for (int i = 0; i < 6; ++i)
            sum *= sum;
        return sum;
    }

    constexpr double power2 (int exponent)
    {
        double p = 1.0;
        for (int i = 0; i < exponent; ++i)
            p *= 2.0;
        for (int i = 0; i > exponent; --i)
            p *= 0.5;
        return p;
    }

    /** The Taylor polynomial of degree 6 of tanh around centre. The n-th
        derivative of tanh is a polynomial P_n in t = tanh(centre): P_0 = t and,
        since tanh' = 1 - tanh^2, P_(n+1) = P_n'(t) (1 - t^2). The n-th
        coefficient is P_n(t) / n!. */
    constexpr Segment taylorSegment (double centre)
    {
        const double e = exponential (2.0 * centre);
        const double t = (e - 1.0) / (e + 1.0);

        Segment segment;
        segment.centre = centre;
        std::array<double, 16> p{}; // P_n by powers of t
        p[1] = 1.0;
        double factorial = 1.0;

        for (int n = 0; n < 7; ++n)
        {
            double value = 0.0;
            for (int i = 15; i >= 0; --i)
                value = value * t + p[(size_t) i];
            segment.coefficient[(size_t) n] = value / factorial;
            factorial *= n + 1;

            std::array<double, 16> next{};
            for (int i = 1; i < 15; ++i)
            {
                next[(size_t) i - 1] += i * p[(size_t) i];
                next[(size_t) i + 1] -= i * p[(size_t) i];
            }
            p = next;
        }
        return segment;
    }

    /** Segment 0 covers |x| < 2^-5 with the series at 0, x - x^3 / 3 + 2 x^5 / 15
        (the next term is below 2^-30 of the value); segments 1..72 are the
        eighths of the binades from 2^-5 to 16, each with its Taylor polynomial
        around its centre; from 10 on, and in the last segment (16 and above,
        infinity, NaN), the value is 1. */
    constexpr std::array<Segment, numSegments> makeSegments()
    {
        std::array<Segment, numSegments> segments{};
        segments[0].coefficient = { 0.0, 1.0, 0.0, -1.0 / 3.0, 0.0, 2.0 / 15.0, 0.0 };

        for (int b = 0; b < numBinades; ++b)
        {
            const double binadeStart = power2 (lowestExponent + b);
            const double width = binadeStart / segmentsPerBinade;

            for (int k = 0; k < segmentsPerBinade; ++k)
            {
                const double start = binadeStart + k * width;
                auto& segment = segments[(size_t) (1 + b * segmentsPerBinade + k)];

                if (start >= saturatedFrom)
                    segment.coefficient[0] = 1.0;
                else
                    segment = taylorSegment (start + 0.5 * width);
            }
        }

        segments[numSegments - 1].coefficient[0] = 1.0;
        return segments;
    }

    inline constexpr std::array<Segment, numSegments> segments = makeSegments();
} // namespace fastTanhTable

/** A fastTanh() segment's polynomial in d (its offset from the segment's
    centre) with coefficients c[0..6], in the grouping fastTanh() uses: on a
    double, or on the lanes of a vector of doubles with c[k] the lanes'
    coefficients of d^k (the same operations, so the same bits). */
template <typename D, typename Coefficients>
[[gnu::always_inline]] inline void fastTanhPolynomial (const D& d, const Coefficients& c, D& p) noexcept
{
    const D d2 = d * d;
    const D d4 = d2 * d2;
    p = (c[0] + c[1] * d) + d2 * (c[2] + c[3] * d) + d4 * ((c[4] + c[5] * d) + d2 * c[6]);
}

/** Single-precision hyperbolic tangent for the voice chain's saturators.

    The result is the exact tanh rounded once to float, give or take a hair:
    over every finite float the error stays below 0.52 ulp (std::tanh of the
    input in double as the reference). NaN gives NaN, +-infinity gives +-1, a
    signed zero keeps its sign, and tiny inputs come back unchanged. It has no
    branch, its table is worked out at compile time, and it gives the same bits
    with any C library.

    Method: a piecewise polynomial in double. The exponent and the top three
    mantissa bits of |x| pick a segment (an eighth of a binade, see
    fastTanhTable), and tanh|x| is that segment's degree-6 Taylor polynomial in
    d = |x| - centre, evaluated in Estrin's grouping. Double precision leaves
    some 29 bits of headroom, so the only error that shows is the truncation of
    the series (below 0.012 ulp) and the final rounding.

    Why a table rather than tanh = expm1(2x) / (expm1(2x) + 2): the filter's
    stages form a long chain of dependent tanh calls, so the latency of one
    call sets the engine's pace. The exponential's range reduction, its longer
    polynomial and the division take about twice as long from input to result
    as one table read and one short polynomial. Pure; any thread. */
inline float fastTanh (float x) noexcept
{
    using namespace fastTanhTable;

    // (bits << 1) >> 21 drops the sign and keeps the 8 exponent bits and the
    // top 3 mantissa bits: 8 segments per binade, numbered from 2^-5 on.
    const auto bits = std::bit_cast<std::uint32_t> (x);
    const int raw = (int) ((bits << 1) >> 21) - ((127 + lowestExponent) << 3) + 1;
    const int index = raw < 0 ? 0 : (raw > numSegments - 1 ? numSegments - 1 : raw);
    const auto& segment = segments[(size_t) index];

    // Above 16 the value is the constant 1; the clamp keeps infinity out of d
    // (where infinity x 0 would give NaN). A NaN fails the comparison and
    // stays NaN to the end.
    const double magnitude = std::abs ((double) x);
    const double a = magnitude > 16.0 ? 16.0 : magnitude;
    const double d = a - segment.centre; // exact: both are floats of nearby size

    double p;
    fastTanhPolynomial (d, segment.coefficient, p);
    return std::copysign ((float) p, x);
}

} // namespace tarnwell
