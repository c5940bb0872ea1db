#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "engine/dsp/FastApprox.h"
#include "engine/filters/LadderLanes.h"

using namespace tarnwell;

namespace
{
std::uint32_t bitsOf (float x) { return std::bit_cast<std::uint32_t> (x); }

/** The ladder's tanh, put back together, on four lanes at once. */
std::array<float, 4> ladderTanh (float a, float b, float c, float d)
{
    ladder::Float4 q, n;
    ladder::tanhParts (ladder::Float4{ a, b, c, d }, q, n);
    const ladder::Float4 t = q * n;
    return { t[0], t[1], t[2], t[3] };
}
} // namespace

TEST (LadderLanes, TanhPartsMultiplyToTheScalarTanhBitForBit)
{
    // The clamp and the clamped square around the limit, where the two ways of
    // clamping could part, the far range, non-finite inputs and signed zeros.
    constexpr auto limit = approx::tanhRational::limit;
    constexpr auto inf = std::numeric_limits<float>::infinity();
    std::vector<float> inputs{ 0.0f,
                               -0.0f,
                               1.0e-30f,
                               0.5f,
                               -3.0f,
                               limit,
                               -limit,
                               std::nextafter (limit, 0.0f),
                               std::nextafter (-limit, 0.0f),
                               std::nextafter (limit, inf),
                               std::nextafter (-limit, -inf),
                               1.0e19f,
                               -1.0e19f,
                               3.0e38f,
                               inf,
                               -inf,
                               std::numeric_limits<float>::quiet_NaN() };

    std::mt19937 rng (11);
    std::uniform_real_distribution<float> wide (-12.0f, 12.0f);
    for (int i = 0; i < 20000; ++i)
        inputs.push_back (wide (rng));

    for (size_t i = 0; i + 3 < inputs.size(); i += 4)
    {
        const auto t = ladderTanh (inputs[i], inputs[i + 1], inputs[i + 2], inputs[i + 3]);
        for (size_t l = 0; l < 4; ++l)
            ASSERT_EQ (bitsOf (t[l]), bitsOf (approx::tanh (inputs[i + l]))) << "tanh (" << inputs[i + l] << ")";
    }
    // The rest, one lane at a time.
    for (size_t i = inputs.size() / 4 * 4; i < inputs.size(); ++i)
        EXPECT_EQ (bitsOf (ladderTanh (inputs[i], 0, 0, 0)[0]), bitsOf (approx::tanh (inputs[i])));
}
