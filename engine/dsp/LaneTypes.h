#pragma once

#include "engine/dsp/FastApprox.h"

#include <array>
#include <cstdint>

namespace tarnwell
{
/** Lane types for kernels written once and run on four lanes (SSE2) or eight
    (AVX): Four and Eight offer the same operations under the same names, each
    one instruction (a select three: and, and-not, or), so that a kernel
    written with them computes the very operations, and so the very bits, on
    either width. Arithmetic is the operators of the vector types. A Float
    holds the lanes, a Double half of them in double precision; masks are
    Floats (Doubles) with all bits of a lane set or clear.

    Every operation takes and gives vectors by reference: a kernel instantiated
    for Eight is compiled without AVX on its own and inlined into an AVX
    function (see TARNWELL_LANE_KERNEL_AVX), and an eight-float vector passed
    by value to or from a function without AVX would change its calling
    convention. Pure; any thread. */
namespace lanes
{
    using Double2 = double __attribute__ ((vector_size (16)));
    using Double4 = double __attribute__ ((vector_size (32)));

    /** Eight all-ones lanes then eight zero lanes: read from 8 - n on, the
        mask of the first n lanes (n at most 8). */
    inline constexpr std::array<std::int32_t, 16> firstLanes32 = { -1, -1, -1, -1, -1, -1, -1, -1,
                                                                   0,  0,  0,  0,  0,  0,  0,  0 };
    inline constexpr std::array<std::int64_t, 16> firstLanes64 = { -1, -1, -1, -1, -1, -1, -1, -1,
                                                                   0,  0,  0,  0,  0,  0,  0,  0 };

#if TARNWELL_HAS_SSE2
    /** x's float truncated towards zero to an int (INT_MIN for NaN and out of range). */
    [[gnu::always_inline]] inline int truncate (float x) noexcept { return _mm_cvttss_si32 (_mm_set_ss (x)); }

    /** x truncated towards zero to a whole number, as a float (x must lie within the ints). */
    [[gnu::always_inline]] inline float wholePart (float x) noexcept
    {
        return _mm_cvtss_f32 (_mm_cvtsi32_ss (_mm_setzero_ps(), _mm_cvttss_si32 (_mm_set_ss (x))));
    }

    /** x > 0 ? x : 0, so 0 for NaN. */
    [[gnu::always_inline]] inline float positivePart (float x) noexcept
    {
        return _mm_cvtss_f32 (_mm_max_ss (_mm_set_ss (x), _mm_setzero_ps()));
    }

    /** The sum of a Float4's lanes, (x0 + x2) + (x1 + x3). */
    [[gnu::always_inline]] inline float sumAcross (const approx::Float4& x) noexcept
    {
        const auto pairs = _mm_add_ps (x, _mm_movehl_ps (x, x));
        return _mm_cvtss_f32 (_mm_add_ss (pairs, _mm_shuffle_ps (pairs, pairs, _MM_SHUFFLE (1, 1, 1, 1))));
    }

#define TARNWELL_LANE [[gnu::always_inline]] static
    /** Four lanes on SSE2. Loads and stores are aligned to 16 bytes. */
    struct Four
    {
        static constexpr int width = 4;
        using Float = approx::Float4;
        using Double = Double2;

        TARNWELL_LANE void load (const float* p, Float& out) noexcept { out = Float (_mm_load_ps (p)); }
        TARNWELL_LANE void load (const double* p, Double& out) noexcept { out = Double (_mm_load_pd (p)); }
        TARNWELL_LANE void store (float* p, const Float& x) noexcept { _mm_store_ps (p, x); }
        TARNWELL_LANE void store (double* p, const Double& x) noexcept { _mm_store_pd (p, x); }
        TARNWELL_LANE void broadcast (float x, Float& out) noexcept { out = Float (_mm_set1_ps (x)); }
        TARNWELL_LANE void broadcast (double x, Double& out) noexcept { out = Double (_mm_set1_pd (x)); }
        TARNWELL_LANE void set (float a, float b, float c, float d, Float& out) noexcept
        {
            out = Float (_mm_setr_ps (a, b, c, d));
        }

        /** a < b ? a : b lane by lane (b where either is NaN); max likewise. */
        TARNWELL_LANE void min (const Float& a, const Float& b, Float& out) noexcept { out = _mm_min_ps (a, b); }
        TARNWELL_LANE void min (const Double& a, const Double& b, Double& out) noexcept { out = _mm_min_pd (a, b); }
        TARNWELL_LANE void max (const Float& a, const Float& b, Float& out) noexcept { out = _mm_max_ps (a, b); }

        TARNWELL_LANE void lessThan (const Float& a, const Float& b, Float& out) noexcept { out = _mm_cmplt_ps (a, b); }
        TARNWELL_LANE void greaterThan (const Float& a, const Float& b, Float& out) noexcept
        {
            out = _mm_cmpgt_ps (a, b);
        }
        TARNWELL_LANE void greaterThan (const Double& a, const Double& b, Double& out) noexcept
        {
            out = _mm_cmpgt_pd (a, b);
        }
        TARNWELL_LANE void atLeast (const Double& a, const Double& b, Double& out) noexcept
        {
            out = _mm_cmpge_pd (a, b);
        }

        TARNWELL_LANE void bitAnd (const Float& a, const Float& b, Float& out) noexcept { out = _mm_and_ps (a, b); }
        TARNWELL_LANE void bitAnd (const Double& a, const Double& b, Double& out) noexcept { out = _mm_and_pd (a, b); }
        /** ~mask & x. */
        TARNWELL_LANE void bitAndNot (const Float& mask, const Float& x, Float& out) noexcept
        {
            out = _mm_andnot_ps (mask, x);
        }
        TARNWELL_LANE void bitOr (const Float& a, const Float& b, Float& out) noexcept { out = _mm_or_ps (a, b); }
        /** a where mask is set, b elsewhere. */
        TARNWELL_LANE void select (const Float& mask, const Float& a, const Float& b, Float& out) noexcept
        {
            out = _mm_or_ps (_mm_and_ps (mask, a), _mm_andnot_ps (mask, b));
        }
        TARNWELL_LANE void select (const Double& mask, const Double& a, const Double& b, Double& out) noexcept
        {
            out = _mm_or_pd (_mm_and_pd (mask, a), _mm_andnot_pd (mask, b));
        }
        /** Whether any lane of the mask is set. */
        TARNWELL_LANE bool any (const Float& mask) noexcept { return _mm_movemask_ps (mask) != 0; }
        TARNWELL_LANE void firstLanes (int n, Float& out) noexcept
        {
            out = _mm_castsi128_ps (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (firstLanes32.data() + 8 - n)));
        }
        /** Half h of firstLanes (n) as a mask of doubles. */
        TARNWELL_LANE void firstLanes (int n, int h, Double& out) noexcept
        {
            out = _mm_castsi128_pd (
                _mm_loadu_si128 (reinterpret_cast<const __m128i*> (firstLanes64.data() + 8 - n + 2 * h)));
        }

        TARNWELL_LANE void tanh (const Float& x, Float& out) noexcept { out = approx::tanh4 (x); }
        /** x truncated towards zero to a whole number (x must lie within the ints). */
        TARNWELL_LANE void wholePart (const Float& x, Float& out) noexcept
        {
            out = _mm_cvtepi32_ps (_mm_cvttps_epi32 (x));
        }
        /** x truncated towards zero into ints, to an address aligned to 16 bytes. */
        TARNWELL_LANE void storeTruncated (std::int32_t* p, const Float& x) noexcept
        {
            _mm_store_si128 (reinterpret_cast<__m128i*> (p), _mm_cvttps_epi32 (x));
        }
        /** The lanes of two Doubles as one Float, low then high. */
        TARNWELL_LANE void narrow (const Double& low, const Double& high, Float& out) noexcept
        {
            out = _mm_movelh_ps (_mm_cvtpd_ps (low), _mm_cvtpd_ps (high));
        }
        /** Half h of x's lanes in double. */
        TARNWELL_LANE void widen (const Float& x, int h, Double& out) noexcept
        {
            out = _mm_cvtps_pd (h == 0 ? x : _mm_movehl_ps (x, x));
        }
        /** table[index[i]] in lane i, as floats. */
        TARNWELL_LANE void gather (const std::int16_t* table, const std::int32_t* index, Float& out) noexcept
        {
            out = _mm_cvtepi32_ps (_mm_setr_epi32 (table[index[0]], table[index[1]], table[index[2]], table[index[3]]));
        }
    };
#undef TARNWELL_LANE
#endif

#if TARNWELL_AVX_DISPATCH
#define TARNWELL_LANE TARNWELL_TARGET_AVX static
    /** Four's operations on eight lanes with AVX, for kernels inlined into
        AVX functions only (where approx::cpuHasAvx). Loads and stores are
        unaligned but for storeTruncated(). Not always_inline: a kernel that
        uses them is compiled for AVX only where it is inlined, into a
        function that is flattened. */
    struct Eight
    {
        static constexpr int width = 8;
        using Float = approx::Float8;
        using Double = Double4;

        TARNWELL_LANE void load (const float* p, Float& out) noexcept { out = Float (_mm256_loadu_ps (p)); }
        TARNWELL_LANE void load (const double* p, Double& out) noexcept { out = Double (_mm256_loadu_pd (p)); }
        TARNWELL_LANE void store (float* p, const Float& x) noexcept { _mm256_storeu_ps (p, x); }
        TARNWELL_LANE void store (double* p, const Double& x) noexcept { _mm256_storeu_pd (p, x); }
        TARNWELL_LANE void broadcast (float x, Float& out) noexcept { out = Float (_mm256_set1_ps (x)); }
        TARNWELL_LANE void broadcast (double x, Double& out) noexcept { out = Double (_mm256_set1_pd (x)); }

        TARNWELL_LANE void min (const Float& a, const Float& b, Float& out) noexcept { out = _mm256_min_ps (a, b); }
        TARNWELL_LANE void min (const Double& a, const Double& b, Double& out) noexcept { out = _mm256_min_pd (a, b); }
        TARNWELL_LANE void max (const Float& a, const Float& b, Float& out) noexcept { out = _mm256_max_ps (a, b); }

        TARNWELL_LANE void lessThan (const Float& a, const Float& b, Float& out) noexcept
        {
            out = _mm256_cmp_ps (a, b, _CMP_LT_OS);
        }
        TARNWELL_LANE void greaterThan (const Float& a, const Float& b, Float& out) noexcept
        {
            out = _mm256_cmp_ps (a, b, _CMP_GT_OS);
        }
        TARNWELL_LANE void greaterThan (const Double& a, const Double& b, Double& out) noexcept
        {
            out = _mm256_cmp_pd (a, b, _CMP_GT_OS);
        }
        TARNWELL_LANE void atLeast (const Double& a, const Double& b, Double& out) noexcept
        {
            out = _mm256_cmp_pd (a, b, _CMP_GE_OS);
        }

        TARNWELL_LANE void bitAnd (const Float& a, const Float& b, Float& out) noexcept { out = _mm256_and_ps (a, b); }
        TARNWELL_LANE void bitAnd (const Double& a, const Double& b, Double& out) noexcept
        {
            out = _mm256_and_pd (a, b);
        }
        TARNWELL_LANE void bitAndNot (const Float& mask, const Float& x, Float& out) noexcept
        {
            out = _mm256_andnot_ps (mask, x);
        }
        TARNWELL_LANE void bitOr (const Float& a, const Float& b, Float& out) noexcept { out = _mm256_or_ps (a, b); }
        TARNWELL_LANE void select (const Float& mask, const Float& a, const Float& b, Float& out) noexcept
        {
            out = _mm256_or_ps (_mm256_and_ps (mask, a), _mm256_andnot_ps (mask, b));
        }
        TARNWELL_LANE void select (const Double& mask, const Double& a, const Double& b, Double& out) noexcept
        {
            out = _mm256_or_pd (_mm256_and_pd (mask, a), _mm256_andnot_pd (mask, b));
        }
        TARNWELL_LANE bool any (const Float& mask) noexcept { return _mm256_movemask_ps (mask) != 0; }
        TARNWELL_LANE void firstLanes (int n, Float& out) noexcept
        {
            out = _mm256_castsi256_ps (
                _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (firstLanes32.data() + 8 - n)));
        }
        TARNWELL_LANE void firstLanes (int n, int h, Double& out) noexcept
        {
            out = _mm256_castsi256_pd (
                _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (firstLanes64.data() + 8 - n + 4 * h)));
        }

        TARNWELL_LANE void tanh (const Float& x, Float& out) noexcept { out = approx::tanh8 (x); }
        TARNWELL_LANE void wholePart (const Float& x, Float& out) noexcept
        {
            out = _mm256_cvtepi32_ps (_mm256_cvttps_epi32 (x));
        }
        /** To an address aligned to 32 bytes. */
        TARNWELL_LANE void storeTruncated (std::int32_t* p, const Float& x) noexcept
        {
            _mm256_store_si256 (reinterpret_cast<__m256i*> (p), _mm256_cvttps_epi32 (x));
        }
        TARNWELL_LANE void narrow (const Double& low, const Double& high, Float& out) noexcept
        {
            out = _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm256_cvtpd_ps (low)), _mm256_cvtpd_ps (high), 1);
        }
        TARNWELL_LANE void widen (const Float& x, int h, Double& out) noexcept
        {
            out = _mm256_cvtps_pd (h == 0 ? _mm256_castps256_ps128 (x) : _mm256_extractf128_ps (x, 1));
        }
        /** The low and the high four lanes. */
        TARNWELL_LANE void halves (const Float& x, approx::Float4& low, approx::Float4& high) noexcept
        {
            low = _mm256_castps256_ps128 (x);
            high = _mm256_extractf128_ps (x, 1);
        }

        /** Records of four 32-bit words, each word two int16 (low and high
            half): lane i reads the record at records + 4 index[i] (aligned to
            16 bytes), takes its words 2 pair and 2 pair + 1, and gives their
            halves as floats: firstLow, firstHigh from the first word,
            secondLow, secondHigh from the second. */
        TARNWELL_LANE void gatherPairs (const std::uint32_t* records, const std::int32_t* index, int pair,
                                        Float& firstLow, Float& firstHigh, Float& secondLow, Float& secondHigh) noexcept
        {
            __m128i words[2][2]; // [first, second word][lanes 0..3, 4..7]
            for (int q = 0; q < 2; ++q)
            {
                const auto record = [records, index, q] (int k)
                { return _mm_load_si128 (reinterpret_cast<const __m128i*> (records + 4 * index[4 * q + k])); };
                const auto r0 = record (0), r1 = record (1), r2 = record (2), r3 = record (3);
                const auto x01 = pair != 0 ? _mm_unpackhi_epi32 (r0, r1) : _mm_unpacklo_epi32 (r0, r1);
                const auto x23 = pair != 0 ? _mm_unpackhi_epi32 (r2, r3) : _mm_unpacklo_epi32 (r2, r3);
                words[0][q] = _mm_unpacklo_epi64 (x01, x23);
                words[1][q] = _mm_unpackhi_epi64 (x01, x23);
            }
            lowHalves (words[0][0], words[0][1], firstLow);
            highHalves (words[0][0], words[0][1], firstHigh);
            lowHalves (words[1][0], words[1][1], secondLow);
            highHalves (words[1][0], words[1][1], secondHigh);
        }

        /** The sign-extended low (high) 16 bits of the words of a and b as eight floats. */
        TARNWELL_LANE void lowHalves (__m128i a, __m128i b, Float& out) noexcept
        {
            out = _mm256_cvtepi32_ps (
                _mm256_insertf128_si256 (_mm256_castsi128_si256 (_mm_srai_epi32 (_mm_slli_epi32 (a, 16), 16)),
                                         _mm_srai_epi32 (_mm_slli_epi32 (b, 16), 16), 1));
        }
        TARNWELL_LANE void highHalves (__m128i a, __m128i b, Float& out) noexcept
        {
            out = _mm256_cvtepi32_ps (
                _mm256_insertf128_si256 (_mm256_castsi128_si256 (_mm_srai_epi32 (a, 16)), _mm_srai_epi32 (b, 16), 1));
        }
    };
#undef TARNWELL_LANE

/** Marks a function that runs a lane kernel on Eight: compiled for AVX, with
    every call in it inlined (the kernel and Eight's operations), so the kernel
    takes the AVX encoding of the very operations it has on Four. */
#define TARNWELL_LANE_KERNEL_AVX __attribute__ ((target ("avx"), flatten))
#endif
} // namespace lanes
} // namespace tarnwell
