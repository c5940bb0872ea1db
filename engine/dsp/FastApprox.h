#pragma once

#include <cmath>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define TARNWELL_HAS_SSE2 1
#else
#define TARNWELL_HAS_SSE2 0
#endif

namespace tarnwell
{
/** Short-latency approximations for the inner loops, where a chain of
    dependent calls sets the pace and a correctly rounded result is not needed.
    Pure; any thread. */
namespace approx
{
    /** tanh as an odd [13/6] rational in x, clamped at +-7.905 (where it reaches
        1 to float precision). Largest error over all floats below 3.6e-7
        (about 3 ulp near 1); NaN gives 1. Estrin's grouping
        keeps the path from input to result short. */
    namespace tanhRational
    {
        constexpr float limit = 7.90531110763549805f;
        constexpr float n0 = 4.89352455891786e-03f, n1 = 6.37261928875436e-04f, n2 = 1.48572235717979e-05f,
                        n3 = 5.12229709037114e-08f, n4 = -8.60467152213735e-11f, n5 = 2.00018790482477e-13f,
                        n6 = -2.76076847742355e-16f;
        constexpr float d0 = 4.89352518554385e-03f, d1 = 2.26843463243900e-03f, d2 = 1.18534705686654e-04f,
                        d3 = 1.19825839466702e-06f;
    } // namespace tanhRational

    inline float tanh (float x) noexcept
    {
        using namespace tanhRational;
        const float c = x < limit ? (x > -limit ? x : -limit) : limit;
        const float z = c * c, z2 = z * z, z4 = z2 * z2;
        const float num = (n0 + n1 * z) + z2 * (n2 + n3 * z) + z4 * ((n4 + n5 * z) + z2 * n6);
        const float den = (d0 + d1 * z) + z2 * (d2 + d3 * z);
        return c / den * num;
    }

#if TARNWELL_HAS_SSE2
    /** tanh() on four lanes at once, bit for bit the scalar result of each lane. */
    inline __m128 tanh4 (__m128 x) noexcept
    {
        using namespace tanhRational;
        const auto k = [] (float v) { return _mm_set1_ps (v); };
        // min/max return their second operand for a NaN, which lands on the limit
        const auto c = _mm_max_ps (_mm_min_ps (x, k (limit)), k (-limit));
        const auto z = _mm_mul_ps (c, c);
        const auto z2 = _mm_mul_ps (z, z);
        const auto z4 = _mm_mul_ps (z2, z2);
        const auto lin = [&] (float a, float b) { return _mm_add_ps (k (a), _mm_mul_ps (k (b), z)); };
        const auto num = _mm_add_ps (_mm_add_ps (lin (n0, n1), _mm_mul_ps (z2, lin (n2, n3))),
                                     _mm_mul_ps (z4, _mm_add_ps (lin (n4, n5), _mm_mul_ps (z2, k (n6)))));
        const auto den = _mm_add_ps (lin (d0, d1), _mm_mul_ps (z2, lin (d2, d3)));
        // c / den runs beside the numerator, which takes longer
        return _mm_mul_ps (_mm_div_ps (c, den), num);
    }
#endif

    /** tan(x) for |x| <= 1.25 (a trapezoidal corner up to 0.4 of the rate): the
        Taylor series of sine and cosine in double, divided. Within 1e-10 of the
        true value, so the float result is the correctly rounded one but for
        rare ties; no library call. */
    inline float tanSmall (float x) noexcept
    {
        const double a = x, s = a * a;
        const double sine =
            a
            * (1.0
               - s / 6.0
                     * (1.0 - s / 20.0 * (1.0 - s / 42.0 * (1.0 - s / 72.0 * (1.0 - s / 110.0 * (1.0 - s / 156.0))))));
        const double cosine =
            1.0
            - s / 2.0
                  * (1.0
                     - s / 12.0
                           * (1.0
                              - s / 30.0
                                    * (1.0 - s / 56.0 * (1.0 - s / 90.0 * (1.0 - s / 132.0 * (1.0 - s / 182.0))))));
        return (float) (sine / cosine);
    }

    /** e^x, rounded to float: a degree-6 Taylor polynomial in double for
        |x| <= 1/16 (relative error below 1e-11), the library beyond. */
    inline float expSmall (float x) noexcept
    {
        if (! (std::abs (x) <= 0.0625f))
            return std::exp (x);

        const double a = x;
        return (float) (1.0
                        + a * (1.0 + a / 2.0 * (1.0 + a / 3.0 * (1.0 + a / 4.0 * (1.0 + a / 5.0 * (1.0 + a / 6.0))))));
    }
} // namespace approx
} // namespace tarnwell
