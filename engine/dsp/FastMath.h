#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

namespace tarnwell
{
/** Single-precision hyperbolic tangent for the voice chain's saturators.

    The result is the exact tanh rounded once to float, give or take a hair:
    over every finite float the error stays below 0.51 ulp (std::tanh of the
    input in double as the reference). NaN gives the input NaN back, +-infinity
    gives +-1, a signed zero keeps its sign, and tiny inputs come back
    unchanged. It is several times faster than the C library's tanhf, has no
    branch and no table (a loop of calls vectorises), and gives the same bits
    with any C library.

    Method: |x| is clamped to 10 (tanh rounds to 1 in float from 9.02 up), then
    with y = 2|x|, tanh|x| = expm1(y) / (expm1(y) + 2), worked out in double.
    expm1(y) uses the classic reduction y = n ln2 + r, |r| <= ln2 / 2, and
    expm1(y) = 2^n expm1(r) + (2^n - 1), whose two terms never cancel badly;
    expm1(r) is its Taylor series to r^8 (the rest is below 6e-10 of it).
    Double precision leaves some 29 bits of headroom over float, so the only
    error that shows is the final rounding. Pure; any thread. */
inline float fastTanh (float x) noexcept
{
    constexpr std::uint32_t signBit = 0x80000000u;
    constexpr std::uint32_t infinityBits = 0x7f800000u;
    constexpr std::uint32_t tenBits = 0x41200000u; // 10.0f
    constexpr double invLn2 = 1.4426950408889634;
    constexpr double ln2 = 0.6931471805599453;
    constexpr double roundingShift = 6755399441055744.0; // 1.5 x 2^52: adding it rounds to an integer

    const auto bits = std::bit_cast<std::uint32_t> (x);
    const auto magnitudeBits = bits & ~signBit;

    // The clamp works on the bit pattern, where non-negative floats order like
    // their values: a plain integer min, which keeps branches out, and which
    // takes infinity and NaN down the finite path as well (NaN is put back at
    // the end).
    const auto a = (double) std::bit_cast<float> (std::min (magnitudeBits, tenBits));
    const auto y = a + a;

    // y = n ln2 + r. After adding the shift, the integer n sits in the low bits
    // of the sum. n is at most 29, so n ln2 loses at most 2^-49 to rounding:
    // nothing a float can see.
    const auto shifted = y * invLn2 + roundingShift;
    const auto n = shifted - roundingShift;
    const auto r = y - n * ln2;

    // expm1(r) = r + r^2 q(r), q in Estrin's grouping for a short dependency chain.
    constexpr double c2 = 1.0 / 2.0, c3 = 1.0 / 6.0, c4 = 1.0 / 24.0, c5 = 1.0 / 120.0, c6 = 1.0 / 720.0,
                     c7 = 1.0 / 5040.0, c8 = 1.0 / 40320.0;
    const auto r2 = r * r;
    const auto r4 = r2 * r2;
    const auto q = (c2 + c3 * r) + r2 * (c4 + c5 * r) + r4 * ((c6 + c7 * r) + r2 * c8);
    const auto expm1R = r + r2 * q;

    // 2^n from the exponent field; n + 1023 fits the 11 bits, the rest of the
    // shifted sum is pushed out.
    const auto scale = std::bit_cast<double> ((std::bit_cast<std::uint64_t> (shifted) + 1023u) << 52);
    const auto expm1Y = scale * expm1R + (scale - 1.0);

    const auto magnitude = std::bit_cast<std::uint32_t> ((float) (expm1Y / (expm1Y + 2.0)));
    const auto result = magnitude | (bits & signBit);

    // A NaN (a pattern above infinity's) returns itself; a mask rather than a
    // condition, so the compiler has no reason to branch.
    const auto nanMask = 0u - (std::uint32_t) (magnitudeBits > infinityBits);
    return std::bit_cast<float> ((bits & nanMask) | (result & ~nanMask));
}

} // namespace tarnwell
