#pragma once

#include "engine/dsp/FastApprox.h"

namespace tarnwell
{
#if TARNWELL_HAS_SSE2
/** Four-float lanes for units outside engine/dsp/: loads, stores and the few
    operations the vector types' operators do not give, each one SSE
    instruction, so code written with them keeps the operations (and so the
    bits) of the intrinsics it replaces. Arithmetic is the operators of
    approx::Float4. Pure; any thread. */
namespace lanes4
{
    using approx::Float4;

    /** Four floats from any address. */
    [[gnu::always_inline]] inline Float4 load (const float* p) noexcept { return Float4 (_mm_loadu_ps (p)); }

    /** Four floats to any address. */
    [[gnu::always_inline]] inline void store (float* p, Float4 v) noexcept { _mm_storeu_ps (p, v); }

    /** Four floats from an address aligned to 16 bytes. */
    [[gnu::always_inline]] inline Float4 loadAligned (const float* p) noexcept { return Float4 (_mm_load_ps (p)); }

    /** Four floats to an address aligned to 16 bytes. */
    [[gnu::always_inline]] inline void storeAligned (float* p, Float4 v) noexcept { _mm_store_ps (p, v); }

    /** x in every lane. */
    [[gnu::always_inline]] inline Float4 broadcast (float x) noexcept { return Float4 (_mm_set1_ps (x)); }

    /** Lane by lane a < b ? a : b, as std::min (b, a) selects (b where either is NaN). */
    [[gnu::always_inline]] inline Float4 min (Float4 a, Float4 b) noexcept { return Float4 (_mm_min_ps (a, b)); }

    /** Lane by lane a > b ? a : b, as std::max (b, a) selects (b where either is NaN). */
    [[gnu::always_inline]] inline Float4 max (Float4 a, Float4 b) noexcept { return Float4 (_mm_max_ps (a, b)); }

    /** Lane by lane |x|: the sign bit cleared. */
    [[gnu::always_inline]] inline Float4 abs (Float4 x) noexcept
    {
        return Float4 (_mm_andnot_ps (_mm_set1_ps (-0.0f), x));
    }

    /** Bit i set where lane i of a is at most b (clear where either is NaN). */
    [[gnu::always_inline]] inline int maskAtMost (Float4 a, Float4 b) noexcept
    {
        return _mm_movemask_ps (_mm_cmple_ps (a, b));
    }

    /** Bit i set where lane i of a is at least b (clear where either is NaN). */
    [[gnu::always_inline]] inline int maskAtLeast (Float4 a, Float4 b) noexcept
    {
        return _mm_movemask_ps (_mm_cmpge_ps (a, b));
    }
} // namespace lanes4
#endif

#if TARNWELL_HAS_SSE2
// The filter's run of coefficients: two more single-instruction operations.
namespace lanes4
{
    /** std::sqrt() of every lane, correctly rounded as the scalar one. */
    [[gnu::always_inline]] inline Float4 sqrt (Float4 v) noexcept { return Float4 (_mm_sqrt_ps (v)); }

    /** Bit i set where lane i of v has its sign bit set: for a mask of
        comparisons, where lane i is true. */
    [[gnu::always_inline]] inline int signBits (Float4 v) noexcept { return _mm_movemask_ps (v); }
} // namespace lanes4
#endif

} // namespace tarnwell
