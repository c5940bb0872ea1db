#include "engine/dsp/LaneTypes.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tarnwell
{
#if TARNWELL_HAS_SSE2
namespace
{
    constexpr int maxWidth = 8;
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();

    /** Operand rows of eight lanes: NaN on either side, signed zeros, ties,
        infinities and plain values, so that an operation with its operands
        the wrong way round (or the wrong comparison) shows in some lane. */
    const float rowA[][maxWidth] = { { nan, 1.0f, -0.0f, 2.5f, -3.0f, inf, 0.25f, 7.0f },
                                     { 1.0f, nan, 0.0f, -2.5f, -3.0f, -inf, 1.0e-30f, -7.5f } };
    const float rowB[][maxWidth] = { { 1.0f, nan, 0.0f, 2.5f, 4.0f, 1.0f, -0.25f, 7.5f },
                                     { nan, 2.0f, -0.0f, -2.0f, -3.5f, 0.0f, 0.0f, -7.0f } };

    /** Every lane operation's result on one row, as the bits of its lanes. */
    struct Results
    {
        std::uint32_t min[maxWidth], max[maxWidth], less[maxWidth], greater[maxWidth], select[maxWidth],
            andNot[maxWidth], whole[maxWidth], roundTrip[maxWidth];
        std::uint64_t wide[maxWidth], minDouble[maxWidth], greaterDouble[maxWidth], atLeastDouble[maxWidth],
            selectDouble[maxWidth];
        bool anyLess;
    };

    template <typename V>
    void keep (const V& v, std::uint32_t* out, int offset)
    {
        for (int i = 0; i < (int) (sizeof (V) / sizeof (float)); ++i)
            out[offset + i] = std::bit_cast<std::uint32_t> ((float) v[i]);
    }

    template <typename D>
    void keepDouble (const D& v, std::uint64_t* out, int offset)
    {
        for (int i = 0; i < (int) (sizeof (D) / sizeof (double)); ++i)
            out[offset + i] = std::bit_cast<std::uint64_t> ((double) v[i]);
    }

    /** The operations on lanes from `first` on of a row (a in range for wholePart's sake where finite). */
    template <typename L>
    [[gnu::always_inline]] inline void probe (const float* a, const float* b, int first, Results& r)
    {
        using Float = typename L::Float;
        using Double = typename L::Double;
        alignas (32) float at[maxWidth], bt[maxWidth];
        for (int i = 0; i < L::width; ++i)
        {
            at[i] = a[first + i];
            bt[i] = b[first + i];
        }
        Float x, y, out, mask;
        L::load (at, x);
        L::load (bt, y);
        L::min (x, y, out);
        keep (out, r.min, first);
        L::max (x, y, out);
        keep (out, r.max, first);
        L::lessThan (x, y, mask);
        keep (mask, r.less, first);
        r.anyLess = r.anyLess || L::any (mask);
        L::select (mask, x, y, out);
        keep (out, r.select, first);
        L::bitAndNot (mask, x, out);
        keep (out, r.andNot, first);
        L::greaterThan (x, y, mask);
        keep (mask, r.greater, first);
        L::wholePart (y, out);
        keep (out, r.whole, first);

        Double dx[2], dy[2], dout, dmask;
        for (int h = 0; h < 2; ++h)
        {
            const int lane = first + h * L::width / 2;
            L::widen (x, h, dx[h]);
            L::widen (y, h, dy[h]);
            keepDouble (dx[h], r.wide, lane);
            L::min (dx[h], dy[h], dout);
            keepDouble (dout, r.minDouble, lane);
            L::greaterThan (dx[h], dy[h], dmask);
            keepDouble (dmask, r.greaterDouble, lane);
            L::atLeast (dx[h], dy[h], dmask);
            keepDouble (dmask, r.atLeastDouble, lane);
            L::select (dmask, dx[h], dy[h], dout);
            keepDouble (dout, r.selectDouble, lane);
        }
        L::narrow (dx[0], dx[1], out);
        keep (out, r.roundTrip, first);
    }

    /** The masks of the first n lanes, as floats and as doubles, for n = 0..width. */
    template <typename L>
    [[gnu::always_inline]] inline void probeFirstLanes (std::vector<std::uint32_t>& floats,
                                                        std::vector<std::uint64_t>& doubles)
    {
        for (int n = 0; n <= L::width; ++n)
        {
            typename L::Float mask;
            L::firstLanes (n, mask);
            for (int i = 0; i < L::width; ++i)
                floats.push_back (std::bit_cast<std::uint32_t> (mask[i]));
            for (int h = 0; h < 2; ++h)
            {
                typename L::Double half;
                L::firstLanes (n, h, half);
                for (int i = 0; i < L::width / 2; ++i)
                    doubles.push_back (std::bit_cast<std::uint64_t> (half[i]));
            }
        }
    }

    void runFour (const float* a, const float* b, Results& r)
    {
        probe<lanes::Four> (a, b, 0, r);
        probe<lanes::Four> (a, b, 4, r);
    }

    void firstLanesFour (std::vector<std::uint32_t>& f, std::vector<std::uint64_t>& d)
    {
        probeFirstLanes<lanes::Four> (f, d);
    }

#if TARNWELL_AVX_DISPATCH
    TARNWELL_LANE_KERNEL_AVX void runEight (const float* a, const float* b, Results& r)
    {
        probe<lanes::Eight> (a, b, 0, r);
    }

    TARNWELL_LANE_KERNEL_AVX void firstLanesEight (std::vector<std::uint32_t>& f, std::vector<std::uint64_t>& d)
    {
        probeFirstLanes<lanes::Eight> (f, d);
    }

    /** gatherPairs() of eight lanes, its four results one after another into out. */
    TARNWELL_LANE_KERNEL_AVX void gatherPairsOnEight (const std::uint32_t* records, const std::int32_t* index, int pair,
                                                      float* out)
    {
        lanes::Eight::Float halves[4];
        lanes::Eight::gatherPairs (records, index, pair, halves[0], halves[1], halves[2], halves[3]);
        for (int h = 0; h < 4; ++h)
            lanes::Eight::store (out + h * maxWidth, halves[h]);
    }
#endif

    std::uint32_t bits (float x) { return std::bit_cast<std::uint32_t> (x); }
    std::uint64_t bits (double x) { return std::bit_cast<std::uint64_t> (x); }
    constexpr std::uint32_t set32 = 0xffffffffu;
    constexpr std::uint64_t set64 = ~std::uint64_t{ 0 };

    /** Checks every lane of r against the operations' scalar definitions. */
    void expectScalarDefinitions (const float* a, const float* b, const Results& r, const std::string& what)
    {
        bool anyLess = false;
        for (int i = 0; i < maxWidth; ++i)
        {
            SCOPED_TRACE (what + ", lane " + std::to_string (i));
            const float x = a[i], y = b[i];
            const double dx = x, dy = y;
            anyLess = anyLess || x < y;
            EXPECT_EQ (r.min[i], bits (x < y ? x : y));
            EXPECT_EQ (r.max[i], bits (x > y ? x : y));
            EXPECT_EQ (r.less[i], x < y ? set32 : 0u);
            EXPECT_EQ (r.greater[i], x > y ? set32 : 0u);
            EXPECT_EQ (r.select[i], bits (x < y ? x : y));
            EXPECT_EQ (r.andNot[i], x < y ? 0u : bits (x));
            if (std::isfinite (y))
            {
                EXPECT_EQ (r.whole[i], bits ((float) (int) y)); // +0 for -0.25: a whole int
            }
            EXPECT_EQ (r.wide[i], bits (dx));
            EXPECT_EQ (r.roundTrip[i], bits (x));
            EXPECT_EQ (r.minDouble[i], bits (dx < dy ? dx : dy));
            EXPECT_EQ (r.greaterDouble[i], dx > dy ? set64 : 0u);
            EXPECT_EQ (r.atLeastDouble[i], dx >= dy ? set64 : 0u);
            EXPECT_EQ (r.selectDouble[i], bits (dx >= dy ? dx : dy));
        }
        EXPECT_EQ (r.anyLess, anyLess) << what;
    }

    void expectFirstLanes (int width, const std::vector<std::uint32_t>& floats,
                           const std::vector<std::uint64_t>& doubles)
    {
        ASSERT_EQ (floats.size(), (size_t) ((width + 1) * width));
        ASSERT_EQ (doubles.size(), floats.size());
        for (int n = 0; n <= width; ++n)
            for (int i = 0; i < width; ++i)
            {
                const auto k = (size_t) (n * width + i);
                EXPECT_EQ (floats[k], i < n ? set32 : 0u) << "width " << width << ", n " << n << ", lane " << i;
                EXPECT_EQ (doubles[k], i < n ? set64 : 0u) << "width " << width << ", n " << n << ", lane " << i;
            }
    }
} // namespace

TEST (LaneTypes, EveryOperationIsItsScalarDefinitionOnEveryLane)
{
    // A kernel written once over the lane types keeps the bits of the scalar
    // code only if each operation is, lane by lane, the scalar expression it
    // stands for, NaN and signed zeros included: min and max return the
    // second operand where either is NaN, the comparisons are false there.
    struct Width
    {
        const char* name;
        void (*run) (const float*, const float*, Results&);
    };
    std::vector<Width> widths{ { "four lanes", runFour } };
#if TARNWELL_AVX_DISPATCH
    if (approx::cpuHasAvx)
        widths.push_back ({ "eight lanes", runEight });
#endif

    for (const auto& w : widths)
        for (size_t row = 0; row < std::size (rowA); ++row)
        {
            Results r{};
            w.run (rowA[row], rowB[row], r);
            expectScalarDefinitions (rowA[row], rowB[row], r, std::string (w.name) + ", row " + std::to_string (row));
        }
}

TEST (LaneTypes, FirstLanesMasksExactlyTheFirstN)
{
    // The masks that keep the lanes past the last voice still: an off-by-one
    // would let a silent voice's state run on or drop a heard one.
    std::vector<std::uint32_t> floats;
    std::vector<std::uint64_t> doubles;
    firstLanesFour (floats, doubles);
    expectFirstLanes (4, floats, doubles);

#if TARNWELL_AVX_DISPATCH
    if (! approx::cpuHasAvx)
        return;
    floats.clear();
    doubles.clear();
    firstLanesEight (floats, doubles);
    expectFirstLanes (8, floats, doubles);
#endif
}

TEST (LaneTypes, GathersReadTheIndexedSamples)
{
    // Four lanes gather int16 samples by index; eight lanes read records of
    // four words, each two int16, and give the halves of the chosen pair of
    // words. Both must hand each lane its own sample, sign and all.
    std::array<std::int16_t, 64> table{};
    for (size_t k = 0; k < table.size(); ++k)
        table[k] = (std::int16_t) ((k % 2 == 0 ? -1 : 1) * (int) (k * 511 + 3));

    alignas (32) const std::int32_t index[maxWidth] = { 5, 0, 63, 17, 17, 40, 2, 31 };
    lanes::Four::Float four;
    lanes::Four::gather (table.data(), index, four);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (four[i], (float) table[(size_t) index[i]]) << "lane " << i;

#if TARNWELL_AVX_DISPATCH
    if (! approx::cpuHasAvx)
        return;
    // record k: words (table[k], table[k + 1]), (table[k + 2], table[k + 3]), ...
    alignas (16) std::array<std::uint32_t, 4 * 64> records{};
    const auto sample = [&table] (size_t k) { return table[k % table.size()]; };
    for (size_t k = 0; k < 64; ++k)
        for (size_t w = 0; w < 4; ++w)
            records[4 * k + w] = (std::uint32_t) (std::uint16_t) sample (k + 2 * w)
                                 | ((std::uint32_t) (std::uint16_t) sample (k + 2 * w + 1) << 16);

    for (int pair : { 0, 1 })
    {
        std::array<float, 4 * maxWidth> got{};
        gatherPairsOnEight (records.data(), index, pair, got.data());
        for (size_t i = 0; i < (size_t) maxWidth; ++i)
            for (size_t h = 0; h < 4; ++h) // first low, first high, second low, second high
                EXPECT_EQ (got[h * maxWidth + i], (float) sample ((size_t) index[i] + 4 * (size_t) pair + h))
                    << "pair " << pair << ", lane " << i << ", half " << h;
    }
#endif
}
#endif
} // namespace tarnwell
