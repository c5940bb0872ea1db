#pragma once

#include "engine/dsp/FastApprox.h"
#include "engine/dsp/FastMath.h"

namespace tarnwell
{
#if TARNWELL_HAS_SSE2
namespace fastTanhLanes
{
    /** The table segment of every lane, as fastTanh() picks it: the exponent
        and the top three mantissa bits of |x|, clamped to the table. */
    inline __m128i segmentIndices (__m128 x) noexcept
    {
        using namespace fastTanhTable;
        const auto bits = _mm_castps_si128 (x);
        auto raw = _mm_sub_epi32 (_mm_srli_epi32 (_mm_slli_epi32 (bits, 1), 21),
                                  _mm_set1_epi32 (((127 + lowestExponent) << 3) - 1));
        raw = _mm_andnot_si128 (_mm_cmplt_epi32 (raw, _mm_setzero_si128()), raw);
        const auto last = _mm_set1_epi32 (numSegments - 1);
        const auto above = _mm_cmpgt_epi32 (raw, last);
        return _mm_or_si128 (_mm_and_si128 (above, last), _mm_andnot_si128 (above, raw));
    }
} // namespace fastTanhLanes

/** fastTanh() of four floats at once, each lane bit for bit the scalar result:
    the same segment, and the same double operations in the same order on two
    lanes of a double vector. For the output stage's saturators, where the
    samples of a run (or left and right) do not depend on one another, so four
    of them share the work of one call. fastTanh4() picks this or the AVX
    version. Pure; any thread. */
inline __m128 fastTanh4OnSse2 (__m128 x) noexcept
{
    using namespace fastTanhTable;
    alignas (16) int32_t index[4];
    _mm_store_si128 (reinterpret_cast<__m128i*> (index), fastTanhLanes::segmentIndices (x));

    const auto signMask = _mm_set1_ps (-0.0f);
    const auto absMask = _mm_castsi128_pd (_mm_set1_epi64x (0x7fffffffffffffffLL));
    const auto top = _mm_set1_pd (16.0);
    __m128d result[2];
    for (size_t h = 0; h < 2; ++h)
    {
        // Each row holds the centre then the seven coefficients, in pairs.
        const auto* a = &segments[(size_t) index[2 * h]].centre;
        const auto* b = &segments[(size_t) index[2 * h + 1]].centre;
        __m128d column[8];
        for (size_t i = 0; i < 8; i += 2)
        {
            const auto rowA = _mm_load_pd (a + i), rowB = _mm_load_pd (b + i);
            column[i] = _mm_unpacklo_pd (rowA, rowB);
            column[i + 1] = _mm_unpackhi_pd (rowA, rowB);
        }
        const auto* c = column + 1;

        const auto wide = _mm_cvtps_pd (h == 0 ? x : _mm_movehl_ps (x, x));
        // "16 < |x| ? 16 : |x|": a NaN stays NaN, as in the scalar comparison.
        const auto magnitude = _mm_min_pd (top, _mm_and_pd (wide, absMask));
        const auto d = _mm_sub_pd (magnitude, column[0]);
        fastTanhPolynomial (d, c, result[h]);
    }
    const auto magnitudes = _mm_movelh_ps (_mm_cvtpd_ps (result[0]), _mm_cvtpd_ps (result[1]));
    return _mm_or_ps (_mm_andnot_ps (signMask, magnitudes), _mm_and_ps (signMask, x));
}

#if TARNWELL_AVX_DISPATCH
/** fastTanh4OnSse2() with the four lanes' doubles in one AVX vector, the
    segments' rows turned into columns four at a time: the same operations,
    the same bits, for about two thirds of the work. Only where
    approx::cpuHasAvx. */
TARNWELL_TARGET_AVX inline __m128 fastTanh4OnAvx (__m128 x) noexcept
{
    using namespace fastTanhTable;
    const auto index = fastTanhLanes::segmentIndices (x);
    // The indices are below 2^15: each lane's low 16 bits are the whole index.
    const auto* table = &segments[0].centre;
    constexpr int rowLength = (int) (sizeof (Segment) / sizeof (double));
    const double* row[4] = { table + rowLength * _mm_cvtsi128_si32 (index),
                             table + rowLength * _mm_extract_epi16 (index, 2),
                             table + rowLength * _mm_extract_epi16 (index, 4),
                             table + rowLength * _mm_extract_epi16 (index, 6) };

    // column[0] holds the four centres, column[1 + n] the coefficients of d^n.
    __m256d column[8];
    for (int half = 0; half < 2; ++half)
    {
        const auto r0 = _mm256_load_pd (row[0] + 4 * half), r1 = _mm256_load_pd (row[1] + 4 * half);
        const auto r2 = _mm256_load_pd (row[2] + 4 * half), r3 = _mm256_load_pd (row[3] + 4 * half);
        const auto t0 = _mm256_unpacklo_pd (r0, r1), t1 = _mm256_unpackhi_pd (r0, r1);
        const auto t2 = _mm256_unpacklo_pd (r2, r3), t3 = _mm256_unpackhi_pd (r2, r3);
        column[4 * half] = _mm256_permute2f128_pd (t0, t2, 0x20);
        column[4 * half + 1] = _mm256_permute2f128_pd (t1, t3, 0x20);
        column[4 * half + 2] = _mm256_permute2f128_pd (t0, t2, 0x31);
        column[4 * half + 3] = _mm256_permute2f128_pd (t1, t3, 0x31);
    }
    const auto* c = column + 1;

    const auto absMask = _mm256_castsi256_pd (_mm256_set1_epi64x (0x7fffffffffffffffLL));
    const auto magnitude = _mm256_min_pd (_mm256_set1_pd (16.0), _mm256_and_pd (_mm256_cvtps_pd (x), absMask));
    const auto d = _mm256_sub_pd (magnitude, column[0]);
    __m256d p;
    fastTanhPolynomial (d, c, p);
    const auto signMask = _mm_set1_ps (-0.0f);
    return _mm_or_ps (_mm_andnot_ps (signMask, _mm256_cvtpd_ps (p)), _mm_and_ps (signMask, x));
}
#endif

/** fastTanh() of four floats on the widest lanes the processor offers (see
    fastTanh4OnSse2()); every way gives the same bits. Pure; any thread. */
inline __m128 fastTanh4 (__m128 x) noexcept
{
#if TARNWELL_AVX_DISPATCH
    if (approx::cpuHasAvx)
        return fastTanh4OnAvx (x);
#endif
    return fastTanh4OnSse2 (x);
}

namespace lanes4
{
    /** fastTanh() lane by lane on four-float lanes (see fastTanh4()). */
    [[gnu::always_inline]] inline approx::Float4 tanh (approx::Float4 x) noexcept
    {
        return approx::Float4 (fastTanh4 (x));
    }
} // namespace lanes4
#endif
} // namespace tarnwell
