#pragma once

#include "engine/dsp/FastApprox.h"
#include "engine/dsp/FastMath.h"

namespace tarnwell
{
#if TARNWELL_HAS_SSE2
/** fastTanh() of four floats at once, each lane bit for bit the scalar result:
    the same segment, and the same double operations in the same order on two
    lanes of a double vector. For the output stage's saturators, where the
    samples of a run (or left and right) do not depend on one another, so four
    of them share the work of one call. Pure; any thread. */
inline __m128 fastTanh4 (__m128 x) noexcept
{
    using namespace fastTanhTable;

    // The segment index of every lane, as in fastTanh(): the exponent and the
    // top three mantissa bits of |x|, clamped to the table.
    const auto bits = _mm_castps_si128 (x);
    auto raw = _mm_sub_epi32 (_mm_srli_epi32 (_mm_slli_epi32 (bits, 1), 21),
                              _mm_set1_epi32 (((127 + lowestExponent) << 3) - 1));
    raw = _mm_andnot_si128 (_mm_cmplt_epi32 (raw, _mm_setzero_si128()), raw);
    const auto last = _mm_set1_epi32 (numSegments - 1);
    const auto above = _mm_cmpgt_epi32 (raw, last);
    raw = _mm_or_si128 (_mm_and_si128 (above, last), _mm_andnot_si128 (above, raw));
    alignas (16) int32_t index[4];
    _mm_store_si128 (reinterpret_cast<__m128i*> (index), raw);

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
        const auto d2 = _mm_mul_pd (d, d);
        const auto d4 = _mm_mul_pd (d2, d2);
        const auto p01 = _mm_add_pd (c[0], _mm_mul_pd (c[1], d));
        const auto p23 = _mm_add_pd (c[2], _mm_mul_pd (c[3], d));
        const auto p45 = _mm_add_pd (c[4], _mm_mul_pd (c[5], d));
        const auto p456 = _mm_add_pd (p45, _mm_mul_pd (d2, c[6]));
        result[h] = _mm_add_pd (_mm_add_pd (p01, _mm_mul_pd (d2, p23)), _mm_mul_pd (d4, p456));
    }
    const auto magnitudes = _mm_movelh_ps (_mm_cvtpd_ps (result[0]), _mm_cvtpd_ps (result[1]));
    return _mm_or_ps (_mm_andnot_ps (signMask, magnitudes), _mm_and_ps (signMask, x));
}
#endif
} // namespace tarnwell
