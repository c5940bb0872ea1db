#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define TARNWELL_HAS_SSE2 1
#else
#define TARNWELL_HAS_SSE2 0
#endif

// Eight-lane paths for processors with AVX, chosen at run time: the build's
// baseline stays SSE2. Only AVX itself (no FMA), so every lane computes the
// very operations of the four-lane path, to the bit.
#if TARNWELL_HAS_SSE2 && defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define TARNWELL_AVX_DISPATCH 1
#define TARNWELL_TARGET_AVX __attribute__ ((target ("avx")))
#else
#define TARNWELL_AVX_DISPATCH 0
#endif

namespace tarnwell
{
/** Short-latency approximations for the inner loops, where a chain of
    dependent calls sets the pace and a correctly rounded result is not needed.
    Pure; any thread. */
namespace approx
{
    /** tanh as an odd [13/6] rational in x, clamped at +-7.905 (where it reaches
        1 to float precision). Largest error over all floats below 3.7e-7
        (about 3 ulp near 1; for |x| below 5e-35 the quotient is subnormal,
        still within 1e-38); NaN gives 1. Estrin's grouping
        keeps the path from input to result short, and so does a denominator
        whose top coefficient is 1 (no multiply before its last add). */
    namespace tanhRational
    {
        constexpr float limit = 7.90531110763549805f;

        /** The fitted coefficients, before both polynomials were divided by
            the denominator's top one. */
        namespace fit
        {
            constexpr float n0 = 4.89352455891786e-03f, n1 = 6.37261928875436e-04f, n2 = 1.48572235717979e-05f,
                            n3 = 5.12229709037114e-08f, n4 = -8.60467152213735e-11f, n5 = 2.00018790482477e-13f,
                            n6 = -2.76076847742355e-16f;
            constexpr float d0 = 4.89352518554385e-03f, d1 = 2.26843463243900e-03f, d2 = 1.18534705686654e-04f,
                            d3 = 1.19825839466702e-06f;

            /** c / d3, worked out in double and rounded to float once. */
            constexpr float overTop (float c) { return (float) ((double) c / (double) d3); }
        } // namespace fit

        constexpr float n0 = fit::overTop (fit::n0), n1 = fit::overTop (fit::n1), n2 = fit::overTop (fit::n2),
                        n3 = fit::overTop (fit::n3), n4 = fit::overTop (fit::n4), n5 = fit::overTop (fit::n5),
                        n6 = fit::overTop (fit::n6);
        // The denominator is d0 + d1 z + d2 z^2 + z^3.
        constexpr float d0 = fit::overTop (fit::d0), d1 = fit::overTop (fit::d1), d2 = fit::overTop (fit::d2);
    } // namespace tanhRational

    inline float tanh (float x) noexcept
    {
        using namespace tanhRational;
        const float c = x < limit ? (x > -limit ? x : -limit) : limit;
        const float z = c * c, z2 = z * z, z4 = z2 * z2;
        const float den = (d0 + d1 * z) + z2 * (d2 + z);
        const float num = (n0 + n1 * z) + z2 * (n2 + n3 * z) + z4 * ((n4 + n5 * z) + z2 * n6);
        return c / den * num;
    }

    /** Four and eight floats as the compiler's vector types, whose operators work
        lane by lane, each rounded as its scalar counterpart. The helpers take and
        give them by reference: inlined into AVX code, an eight-float vector
        passed by value to or from a function without AVX would have to change
        its calling convention. */
    using Float4 = float __attribute__ ((vector_size (16)));
    using Float8 = float __attribute__ ((vector_size (32)));

    template <typename V>
    constexpr int lanesOf = (int) (sizeof (V) / sizeof (float));

    /** out = the lesser of a and b, lane by lane; b where a is NaN. */
    template <typename V>
    [[gnu::always_inline]] inline void lesser (const V& a, const V& b, V& out) noexcept
    {
        out = a < b ? a : b;
    }

    /** out = the greater of a and b, lane by lane; b where a is NaN. */
    template <typename V>
    [[gnu::always_inline]] inline void greater (const V& a, const V& b, V& out) noexcept
    {
        out = a > b ? a : b;
    }

#if TARNWELL_HAS_SSE2
    // The same on four lanes in one instruction each (the compiler writes the
    // selections above out as compare, and, and-not and or on SSE2).
    template <>
    [[gnu::always_inline]] inline void lesser (const Float4& a, const Float4& b, Float4& out) noexcept
    {
        out = _mm_min_ps (a, b);
    }

    template <>
    [[gnu::always_inline]] inline void greater (const Float4& a, const Float4& b, Float4& out) noexcept
    {
        out = _mm_max_ps (a, b);
    }
#endif

    /** tanh() as its two factors on every lane, tanh = quotient * numerator, each
        lane bit for bit those of the scalar function (whose last step is that
        product). The clamp is written as "less than the limit or the limit",
        which sends NaN to the limit as the scalar function does, and the square
        of the clamped input is taken as the clamped square of the input: the
        same number, one step sooner. The denominator and the division come
        first in the code: the processor starts ready work oldest first, so the
        numerator, which has time to spare, does not hold up the division. */
    template <typename V>
    [[gnu::always_inline]] inline void tanhParts (const V& x, V& quotient, V& numerator) noexcept
    {
        using namespace tanhRational;
        const V high = V{} + limit, low = V{} - limit, highSquared = V{} + limit * limit;
        V below, c, z;
        lesser (x * x, highSquared, z);
        const V z2 = z * z;
        const V den = z2 * (d2 + z) + (d0 + d1 * z);
        lesser (x, high, below);
        greater (below, low, c);
        quotient = c / den;
        const V z4 = z2 * z2;
        numerator = ((n0 + n1 * z) + z2 * (n2 + n3 * z)) + z4 * ((n4 + n5 * z) + z2 * n6);
    }

#if TARNWELL_HAS_SSE2
    /** tanh() on four lanes at once, bit for bit the scalar result of each lane. */
    inline __m128 tanh4 (__m128 x) noexcept
    {
        Float4 quotient, numerator;
        tanhParts (Float4 (x), quotient, numerator);
        return quotient * numerator;
    }
#endif

#if TARNWELL_AVX_DISPATCH
    /** True when the processor and the system run AVX code; worked out while
        the library loads, so the audio thread only reads it. */
    inline const bool cpuHasAvx = (__builtin_cpu_init(), __builtin_cpu_supports ("avx") != 0);

    /** tanh4() on eight lanes, bit for bit: tanhParts() written with the AVX
        minimum and maximum, which the generic helpers cannot use outside AVX
        code. Only where cpuHasAvx. */
    TARNWELL_TARGET_AVX inline __m256 tanh8 (__m256 x) noexcept
    {
        using namespace tanhRational;
        const auto c = _mm256_max_ps (_mm256_min_ps (x, _mm256_set1_ps (limit)), _mm256_set1_ps (-limit));
        const auto z = _mm256_mul_ps (c, c);
        const auto z2 = _mm256_mul_ps (z, z);
        const auto z4 = _mm256_mul_ps (z2, z2);
        const auto n01 = _mm256_add_ps (_mm256_set1_ps (n0), _mm256_mul_ps (_mm256_set1_ps (n1), z));
        const auto n23 = _mm256_add_ps (_mm256_set1_ps (n2), _mm256_mul_ps (_mm256_set1_ps (n3), z));
        const auto n45 = _mm256_add_ps (_mm256_set1_ps (n4), _mm256_mul_ps (_mm256_set1_ps (n5), z));
        const auto d01 = _mm256_add_ps (_mm256_set1_ps (d0), _mm256_mul_ps (_mm256_set1_ps (d1), z));
        const auto d23 = _mm256_add_ps (_mm256_set1_ps (d2), z);
        const auto num =
            _mm256_add_ps (_mm256_add_ps (n01, _mm256_mul_ps (z2, n23)),
                           _mm256_mul_ps (z4, _mm256_add_ps (n45, _mm256_mul_ps (z2, _mm256_set1_ps (n6)))));
        const auto den = _mm256_add_ps (d01, _mm256_mul_ps (z2, d23));
        return _mm256_mul_ps (_mm256_div_ps (c, den), num);
    }
#endif

    /** The Taylor terms of tanSmall() and expSmall(), highest power first, for
        code that evaluates the same series on vector lanes. */
    namespace seriesTerms
    {
        // sin (a) / a and cos (a) as polynomials in s = a^2
        inline constexpr double sine[] = {
            1.0 / 6227020800.0, -1.0 / 39916800.0, 1.0 / 362880.0, -1.0 / 5040.0, 1.0 / 120.0, -1.0 / 6.0, 1.0
        };
        inline constexpr double cosine[] = { -1.0 / 87178291200.0,
                                             1.0 / 479001600.0,
                                             -1.0 / 3628800.0,
                                             1.0 / 40320.0,
                                             -1.0 / 720.0,
                                             1.0 / 24.0,
                                             -0.5,
                                             1.0 };
        // e^a
        inline constexpr double exp[] = { 1.0 / 720.0, 1.0 / 120.0, 1.0 / 24.0, 1.0 / 6.0, 0.5, 1.0, 1.0 };
    } // namespace seriesTerms

    /** tan(x) for |x| <= 1.25 (a trapezoidal corner up to 0.4 of the rate): the
        Taylor series of sine and cosine in double (their factors multiplied as reciprocals), divided once. Within 1e-10
       of the true value, so the float result is the correctly rounded one but for rare ties; no library call. */
    inline float tanSmall (float x) noexcept
    {
        const double a = x, s = a * a;
        double sine = 0.0, cosine = 0.0;
        for (const auto c : seriesTerms::sine)
            sine = sine * s + c;
        for (const auto c : seriesTerms::cosine)
            cosine = cosine * s + c;
        sine *= a;
        return (float) (sine / cosine);
    }

    /** e^x, rounded to float: a degree-6 Taylor polynomial in double for
        |x| <= 1/16 (relative error below 1e-11), the library beyond. */
    inline float expSmall (float x) noexcept
    {
        if (! (std::abs (x) <= 0.0625f))
            return std::exp (x);

        const double a = x;
        const auto& c = seriesTerms::exp;
        double sum = c[0];
        for (std::size_t i = 1; i < std::size (c); ++i)
            sum = sum * a + c[i];
        return (float) sum;
    }

    /** e^(f ln 2) for |f| <= 1/2 as exp2() works it out: the Taylor series to the
        9th power, 1 + f q(f) with q in Estrin's grouping, on a double or on the
        lanes of a vector of doubles (the same operations, so the same bits). */
    template <typename D>
    [[gnu::always_inline]] inline void exp2Series (const D& f, D& sum) noexcept
    {
        // c[k]: the factor of f^k, (ln 2)^k / k! rounded
        constexpr double c[] = { 1.0,
                                 0.69314718055994529,
                                 0.24022650695910069,
                                 0.055504108664821576,
                                 0.0096181291076284769,
                                 0.0013333558146428441,
                                 0.00015403530393381606,
                                 1.5252733804059838e-05,
                                 1.3215486790144305e-06,
                                 1.0178086009239696e-07 };
        const D f2 = f * f, f4 = f2 * f2;
        const D low = (c[1] + c[2] * f) + f2 * (c[3] + c[4] * f);
        const D high = (c[5] + c[6] * f) + f2 * (c[7] + c[8] * f);
        sum = c[0] + f * (low + f4 * (high + f4 * c[9]));
    }

    /** 2^x rounded to float, without a library call for |x| < 126: 2^n for the
        nearest whole n times the Taylor series of e^(f ln 2), |f| <= 1/2, to
        the 9th power in double (relative error below 1e-11, so the result is
        the correctly rounded one but for rare ties). The library elsewhere
        (NaN and infinities included).

        The series is 1 + f q(f), with q of degree 8 in Estrin's grouping: its
        path from input to result is half as long as Horner's rule, which the
        cutoffs and pitches, worked out every sample, wait on. Over every float
        with |x| < 126 the result is bit for bit that of Horner's rule. */
    inline float exp2 (float x) noexcept
    {
        if (! (std::abs (x) < 126.0f))
            return std::exp2 (x);

        const double d = x;
        const int n = (int) (d + 128.5) - 128; // floor (d + 1/2): the sum is positive
        const double f = d - (double) n;
        double sum;
        exp2Series (f, sum);
        const auto scale = std::bit_cast<double> ((std::uint64_t) (n + 1023) << 52);
        return (float) (sum * scale);
    }

    //==============================================================================
    /** exp2() on four lanes, each lane bit for bit the scalar result: the same
        operations in double on every lane (two vector registers of two on
        SSE2). A lane outside the fast range (NaN and infinities included)
        takes the library's exp2 alone, as the scalar function does; the others
        are worked out from 0 meanwhile, so no lane meets an out-of-range
        conversion. For the four oscillators' pitches, which move together. */
    [[gnu::always_inline]] inline void exp2Lanes (const Float4& x, Float4& out) noexcept
    {
        using Int4 = std::int32_t __attribute__ ((vector_size (16)));
        using Double4 = double __attribute__ ((vector_size (32)));
        using Long4 = std::int64_t __attribute__ ((vector_size (32)));

        const Int4 fast = (x < 126.0f) & (x > -126.0f);
        const Double4 d = __builtin_convertvector(fast ? x : Float4{}, Double4);
        const Int4 n = __builtin_convertvector(d + 128.5, Int4) - 128;
        const Double4 f = d - __builtin_convertvector(n, Double4);
        Double4 sum;
        exp2Series (f, sum);
        const auto scale = (Double4) (__builtin_convertvector(n + 1023, Long4) << 52);
        out = __builtin_convertvector(sum * scale, Float4);

        if ((fast[0] & fast[1] & fast[2] & fast[3]) == 0)
            for (int i = 0; i < 4; ++i)
                if (fast[i] == 0)
                    out[i] = std::exp2 (x[i]);
    }
} // namespace approx
} // namespace tarnwell
