#include "engine/dsp/FastTanhLanes.h"

#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace tarnwell
{
#if TARNWELL_HAS_SSE2
namespace
{
    /** Runs the inputs through a four-lane tanh four at a time and counts the
        lanes whose bits differ from fastTanh() of the same input. */
    int lanesDifferingFromScalar (__m128 (*tanh4) (__m128), const std::vector<float>& inputs)
    {
        int differing = 0;
        for (size_t i = 0; i + 4 <= inputs.size(); i += 4)
        {
            alignas (16) float out[4];
            _mm_store_ps (out, tanh4 (_mm_loadu_ps (inputs.data() + i)));
            for (size_t lane = 0; lane < 4; ++lane)
                if (std::bit_cast<std::uint32_t> (out[lane])
                    != std::bit_cast<std::uint32_t> (fastTanh (inputs[i + lane])))
                    ++differing;
        }
        return differing;
    }
} // namespace

TEST (FastTanhLanes, EveryLaneIsTheScalarResultBitForBit)
{
    // Random bit patterns (every binade, NaNs and infinities among them),
    // uniform values where the curve bends, and the edges, mixed within a
    // vector so that neighbouring lanes read different segments.
    std::mt19937 random (31337u);
    std::uniform_int_distribution<std::uint32_t> anyBits;
    std::uniform_real_distribution<float> uniform (-20.0f, 20.0f);
    std::vector<float> inputs;
    for (int i = 0; i < 400'000; ++i)
        inputs.push_back (i % 2 == 0 ? std::bit_cast<float> (anyBits (random)) : uniform (random));

    constexpr auto inf = std::numeric_limits<float>::infinity();
    for (const float x :
         { 0.0f, -0.0f, inf, -inf, std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
           std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min(),
           -std::numeric_limits<float>::min(), 0.03125f, -0.0311f, 9.02f, 10.0f, -16.0f, 16.0001f, 3.0e-4f })
        inputs.push_back (x);
    while (inputs.size() % 4 != 0)
        inputs.push_back (1.0f);

    EXPECT_EQ (lanesDifferingFromScalar ([] (__m128 x) { return fastTanh4OnSse2 (x); }, inputs), 0);
    EXPECT_EQ (lanesDifferingFromScalar ([] (__m128 x) { return fastTanh4 (x); }, inputs), 0);
#if TARNWELL_AVX_DISPATCH
    if (approx::cpuHasAvx)
    {
        EXPECT_EQ (lanesDifferingFromScalar ([] (__m128 x) { return fastTanh4OnAvx (x); }, inputs), 0);
    }
#endif
}
#endif
} // namespace tarnwell
