/*
 * Checks the wavetable catalog: entries grouped in seven banks, each naming one cycle of 16-bit
 * samples inside the single wavetableSamples pool through firstSample and length. The helpers read
 * an entry's cycle straight from the pool and measure its spectrum with a plain DFT. The tests
 * check layout, names and in-bank wrapping, then the samples themselves, then the interpolation
 * and phase handling of readWavetableSample. Last, they check that each spectrum agrees with the
 * adjectives and the fold and skew values the catalog gives each table. In the lookups whose edges
 * are tested, an out-of-range entry or bank index clamps to the nearest valid one.
 */
#include "engine/tables/WavetableCatalog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <numeric>
#include <string>
#include <vector>

using namespace tarnwell;

namespace
{
const int16_t* samplesOf (int entry) { return wavetableSamples + wavetableCatalog[entry].firstSample; }
int lengthOf (int entry) { return (int) wavetableCatalog[entry].length; }

// A copy of the cycle, so whole tables can be compared and used as map keys.
std::vector<int16_t> tableOf (int entry) { return { samplesOf (entry), samplesOf (entry) + lengthOf (entry) }; }

/** Power of harmonics 1..length/2 of one table, by a plain DFT over exact
    cosine and sine tables (the angle index k j wraps modulo the length). */
std::vector<double> harmonicPower (int entry)
{
    const int n = lengthOf (entry);
    const int16_t* x = samplesOf (entry);
    std::vector<double> cosine ((size_t) n), sine ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        cosine[(size_t) i] = std::cos (2.0 * M_PI * i / n);
        sine[(size_t) i] = std::sin (2.0 * M_PI * i / n);
    }

    // Index 0, the DC term, stays 0, so sums over power never include the mean. A 169-sample table
    // yields harmonics 1 to 84.
    std::vector<double> power ((size_t) n / 2 + 1, 0.0);
    for (int k = 1; k <= n / 2; ++k)
    {
        double re = 0.0, im = 0.0;
        for (int j = 0, index = 0; j < n; ++j, index = (index + k) % n)
        {
            re += x[j] * cosine[(size_t) index];
            im += x[j] * sine[(size_t) index];
        }
        // Squared magnitude in raw sample units; only ratios of these values are used below.
        power[(size_t) k] = re * re + im * im;
    }
    return power;
}

double total (const std::vector<double>& power, int fromHarmonic, int toHarmonic)
{
    double sum = 0.0;
    // The range is clamped to harmonics 1 through the last, so callers may pass power.size() as an
    // upper bound past the end.
    for (int k = std::max (1, fromHarmonic); k <= std::min (toHarmonic, (int) power.size() - 1); ++k)
        sum += power[(size_t) k];
    return sum;
}

/** Share of the energy above harmonic k. */
double shareAbove (const std::vector<double>& power, int k)
{
    // Both sums skip DC, so for a table with any energy the result lies between 0 and 1.
    return total (power, k + 1, (int) power.size()) / total (power, 1, (int) power.size());
}

// start is a bank's first entry, size its number of entries and length the number of samples in
// each of its cycles.
struct BankRow
{
    const char* name;
    int start, size, length;
};

// The catalog's layout: seven banks over one pool.
const BankRow bankRows[numWavetableBanks] = { { "Bass Complex", 0, 200, 674 }, { "Complex", 200, 200, 169 },
                                              { "Primary", 400, 6, 169 },      { "Saw", 406, 200, 169 },
                                              { "Sin", 606, 200, 169 },        { "Triangle", 806, 200, 169 },
                                              { "Signature", 1006, 19, 2048 } };
} // namespace

//==============================================================================
TEST (WavetableCatalog, BanksEntriesAndPoolLieBackToBack)
{
    for (int b = 0; b < numWavetableBanks; ++b)
    {
        SCOPED_TRACE (bankRows[b].name);
        EXPECT_STREQ (getWavetableBankName (b), bankRows[b].name);
        EXPECT_EQ (getWavetableBankStart (b), bankRows[b].start);
        EXPECT_EQ (getWavetableBankSize (b), bankRows[b].size);

        // Every entry of the bank must map back to it and share the bank's cycle length.
        for (int e = bankRows[b].start; e < bankRows[b].start + bankRows[b].size; ++e)
        {
            EXPECT_EQ (getWavetableBank (e), b) << e;
            EXPECT_EQ ((int) wavetableCatalog[e].bank, b) << e;
            EXPECT_EQ ((int) wavetableCatalog[e].length, bankRows[b].length) << e;
        }
    }

    // Each cycle must begin exactly where the previous one ends.
    uint32_t expectedFirst = 0;
    for (int e = 0; e < numWavetables; ++e)
    {
        ASSERT_EQ (wavetableCatalog[e].firstSample, expectedFirst) << e;
        expectedFirst += wavetableCatalog[e].length;
    }
    // 200 x 674 + 4 x 200 x 169 + 6 x 169 + 19 x 2048 = 134800 + 135200 + 1014 + 38912 = 309926
    // samples.
    EXPECT_EQ (expectedFirst, 309926u);

    // indexes out of range are clamped, never rejected
    EXPECT_EQ (getWavetableBankSize (-1), 200);
    EXPECT_STREQ (getWavetableBankName (99), "Signature");
    EXPECT_EQ (getWavetableBank (-7), 0);
    EXPECT_EQ (getWavetableBank (5000), 6);
}

TEST (WavetableCatalog, NamesMatchTheirAnchorsAndTheCatalogPointsAtThem)
{
    const std::map<int, const char*> anchors = {
        { 0, "001 Bite metallic" },
        { 1, "002 Drift gritty" },
        { 199, "200 Shred hollow" },
        { 200, "001 Drift warm" },
        { 399, "200 Silk warm" },
        { 400, "Pulse125" },
        { 401, "Pulse25" },
        { 402, "Saw" },
        { 403, "Sine" },
        { 404, "Square" },
        { 405, "Triangle" },
        { 406, "001 Saw f0 s0" },
        { 407, "002 Saw f1 s+1" },
        { 408, "003 Saw f2 s-1" },
        { 605, "200 Saw f66 s-64" },
        { 606, "001 Sine f0 s0" },
        { 1005, "200 Triangle f49 s-53" },
        { 1006, "Core Geometry" },
        { 1024, "Polar Noise" },
    };

    for (const auto& [entry, name] : anchors)
        EXPECT_STREQ (getWavetableName (entry), name) << entry;

    for (int e = 0; e < numWavetables; ++e)
    {
        ASSERT_NE (wavetableCatalog[e].name, nullptr) << e;
        // This compares pointers, so the catalog must hold the very string that getWavetableName
        // returns.
        EXPECT_EQ (wavetableCatalog[e].name, getWavetableName (e)) << e;
    }
}

TEST (WavetableCatalog, NextTableWrapsInsideItsBank)
{
    struct Case
    {
        int entry, next;
        const char* what;
    };
    // Out-of-range entries clamp first and then advance: -5 becomes 0 and moves to 1, while 5000
    // becomes 1024 and wraps to 1006, the start of Signature.
    const Case cases[] = {
        { 0, 1, "inside a bank" },
        { 199, 0, "last of Bass Complex" },
        { 399, 200, "last of Complex" },
        { 405, 400, "last of Primary" },
        { 402, 403, "Saw to Sine" },
        { 605, 406, "last of Saw" },
        { 805, 606, "last of Sin" },
        { 1005, 806, "last of Triangle" },
        { 1024, 1006, "last of Signature" },
        { -5, 1, "clamped up to entry 0" },
        { 5000, 1006, "clamped down to entry 1024" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (nextWavetableInBank (c.entry), c.next) << c.what;
}

//==============================================================================
TEST (WavetableCatalog, EveryTableHasZeroMeanAndPeak31129)
{
    for (int e = 0; e < numWavetables; ++e)
    {
        const auto t = tableOf (e);
        const double sum = std::accumulate (t.begin(), t.end(), 0.0);
        int peak = 0;
        for (auto v : t)
            peak = std::max (peak, std::abs ((int) v));

        // The mean may be off by at most one sample unit, while the peak must be exactly 31129 in
        // every table.
        EXPECT_LE (std::abs (sum / (double) t.size()), 1.0) << "mean of " << getWavetableName (e);
        EXPECT_EQ (peak, 31129) << getWavetableName (e);
    }
}

TEST (WavetableCatalog, PrimaryShapes)
{
    const auto pulse125 = tableOf (400), pulse25 = tableOf (401), saw = tableOf (402);
    const auto sine = tableOf (403), square = tableOf (404), triangle = tableOf (405);

    // the pulses and the square are two-level: high for j/169 below their width
    auto expectTwoLevels = [] (const std::vector<int16_t>& t, int highCount, int high, int low, const char* what)
    {
        for (int j = 0; j < 169; ++j)
            EXPECT_EQ (t[(size_t) j], j < highCount ? high : low) << what << " sample " << j;
    };
    // 22 of 169 samples are high. The low level -4659 is -22 x 31129 / 147 rounded down, which
    // brings the mean close to 0.
    expectTwoLevels (pulse125, 22, 31129, -4659, "Pulse125");
    // Square has 85 high and 84 low samples, with a high level of 30762. Its mean, (85 x 30762 -
    // 84 x 31129) / 169, is about -0.4.
    expectTwoLevels (square, 85, 30762, -31129, "Square");

    // 25 %: 43 high samples; after the mean removal the low level is -(43/126) of the high one
    expectTwoLevels (pulse25, 43, 31129, (int) std::floor (-31129.0 * 43.0 / 126.0), "Pulse25");

    // saw: a straight ramp from -31129 to +31128, steps of 2 x 31129 / 168
    EXPECT_EQ (saw.front(), -31129);
    EXPECT_EQ (saw.back(), 31128);
    // There are 168 intervals from sample 0 to sample 168, each about 370.6 units, and each may
    // differ by one unit.
    for (int j = 1; j < 169; ++j)
        EXPECT_NEAR (saw[(size_t) j] - saw[(size_t) j - 1], 2.0 * 31129.0 / 168.0, 1.0) << j;

    // sine: starts at 0 and rises, peaks a quarter of the way in, antisymmetric around the middle
    EXPECT_EQ (sine[0], 0);
    EXPECT_GT (sine[1], 0);
    // Sample 42 lies nearest a quarter of 169 (42.25), and the expected curve is scaled so that
    // sample 42 reaches exactly 31129.
    EXPECT_EQ (std::max_element (sine.begin(), sine.end()) - sine.begin(), 42);
    for (int j = 1; j < 169; ++j)
        EXPECT_NEAR (sine[(size_t) j],
                     31129.0 * std::sin (2.0 * M_PI * j / 169.0) / std::sin (2.0 * M_PI * 42.0 / 169.0), 1.0)
            << j;

    // triangle: minimum at the start, maximum at mid-cycle, straight sides
    EXPECT_EQ (triangle[0], -31129);
    EXPECT_EQ (std::max_element (triangle.begin(), triangle.end()) - triangle.begin(), 84);
    // With an odd length the maximum is shared by samples 84 and 85, and sample 169 - j mirrors
    // sample j.
    EXPECT_EQ (triangle[84], triangle[85]);
    // The rise per sample is taken from the table itself rather than from the peak.
    const double step = (triangle[84] - triangle[0]) / 84.0;
    for (int j = 1; j <= 84; ++j)
    {
        EXPECT_NEAR (triangle[(size_t) j] - triangle[(size_t) j - 1], step, 1.0) << j;
        EXPECT_NEAR (triangle[(size_t) (169 - j)], triangle[(size_t) j], 1.0) << j;
    }
}

TEST (WavetableCatalog, ShapedBanksStartWithTheirPrimaryShapeAndNoOtherTablesRepeat)
{
    EXPECT_EQ (tableOf (406), tableOf (402)) << "Saw f0 s0";
    EXPECT_EQ (tableOf (606), tableOf (403)) << "Sine f0 s0";
    EXPECT_EQ (tableOf (806), tableOf (405)) << "Triangle f0 s0";

    // Keys compare whole sample vectors, so a second identical table fails to insert and
    // it->second names the entry that holds it first. The three copies of primary shapes checked
    // above are skipped.
    std::map<std::vector<int16_t>, int> seen;
    for (int e = 0; e < numWavetables; ++e)
    {
        if (e == 406 || e == 606 || e == 806)
            continue;
        const auto [it, inserted] = seen.emplace (tableOf (e), e);
        EXPECT_TRUE (inserted) << getWavetableName (it->second) << " and " << getWavetableName (e) << " are the same";
    }
}

//==============================================================================
TEST (WavetableCatalog, ReadInterpolatesAndWrapsTheCycle)
{
    // One entry each from Bass Complex, Complex, Primary and Signature, covering cycle lengths
    // 674, 169 and 2048.
    for (int e : { 0, 250, 402, 1015 })
    {
        const int n = lengthOf (e);
        const int16_t* x = samplesOf (e);
        // Reads return samples scaled by 1/32767, so the peak 31129 reads as about 0.95.
        constexpr float scale = 1.0f / 32767.0f;

        EXPECT_FLOAT_EQ (readWavetableSample (e, 0.0f), x[0] * scale);
        // halfway between samples 3 and 4
        EXPECT_NEAR (readWavetableSample (e, 3.5f / (float) n), 0.5f * (x[3] + x[4]) * scale, 1.0e-5f);
        // halfway between the last sample and the cycle's own first one
        EXPECT_NEAR (readWavetableSample (e, ((float) n - 0.5f) / (float) n), 0.5f * (x[n - 1] + x[0]) * scale,
                     1.0e-4f);
    }

    // out-of-range entries are clamped
    EXPECT_EQ (readWavetableSample (-3, 0.3f), readWavetableSample (0, 0.3f));
    // 4000 clamps to the last entry, 1024.
    EXPECT_EQ (readWavetableSample (4000, 0.3f), readWavetableSample (1024, 0.3f));
}

TEST (WavetableCatalog, OnlyThePhasesFractionalPartCounts)
{
    for (int e = 0; e < numWavetables; ++e)
    {
        // Exact equality: a phase and the same phase moved by whole cycles must give bit-identical
        // reads.
        EXPECT_EQ (readWavetableSample (e, 1.0f), readWavetableSample (e, 0.0f)) << e;
        EXPECT_EQ (readWavetableSample (e, -0.25f), readWavetableSample (e, 0.75f)) << e;
        EXPECT_EQ (readWavetableSample (e, 7.125f), readWavetableSample (e, 0.125f)) << e;

        // In float, -1e-8 - floor (-1e-8) rounds to 1.0: the read must wrap to the
        // cycle's own start instead of reading the next table (or past the pool).
        EXPECT_EQ (readWavetableSample (e, -1.0e-8f), readWavetableSample (e, 0.0f)) << e;
    }
}

TEST (WavetableCatalog, ReadsStayWithinTheScaledPeakForAnyPhase)
{
    // NaN, both infinities, values so large that float holds no fraction for them, and a negative
    // value so small that adding one cycle rounds to 1.0.
    const float odd[] = { std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(),
                          3.0e38f,
                          -3.0e38f,
                          -1.0e-30f };

    for (int e : { 0, 199, 405, 1024 })
    {
        for (float phase : odd)
        {
            const float v = readWavetableSample (e, phase);
            EXPECT_TRUE (std::isfinite (v)) << e << " at " << phase;
            // Whatever the phase, a read may not exceed the scaled peak 31129 / 32767.
            EXPECT_LE (std::abs (v), 31129.0f / 32767.0f) << e << " at " << phase;
        }

        for (int i = 0; i < 4000; ++i)
        {
            // Phases from -2.0 up to 1.999 in steps of 0.001 pass the cycle boundaries at -1, 0
            // and 1.
            const float phase = -2.0f + (float) i * 0.001f;
            EXPECT_LE (std::abs (readWavetableSample (e, phase)), 31129.0f / 32767.0f) << e << " at " << phase;
        }
    }
}

//==============================================================================
// The "Bass Complex" and "Complex" adjectives must be heard: each one is a
// property of every table that carries it.
TEST (WavetableCatalog, ComplexAdjectivesShapeTheSpectrum)
{
    struct BankScale
    {
        int bank;
        int warmLimit; // harmonics above which a warm table keeps almost nothing
        int upperBand; // where a gritty table's dense upper partials live
    };
    // The bass bank's tables play lower, so its bands sit on higher harmonics.
    const BankScale banks[] = { { 0, 16, 30 }, { 1, 8, 10 } };

    for (const auto& b : banks)
    {
        for (int j = 0; j < 200; ++j)
        {
            const int e = getWavetableBankStart (b.bank) + j;
            const auto power = harmonicPower (e);
            // The adjective comes from the catalog's noun and adjective pair for the slot, and the
            // name must contain it, so the name and the spectrum are judged by the same word.
            const std::string adjective = wavetableAdjectives[getWavetableNounAdjective (b.bank, j).adjective];
            const auto name = getWavetableName (e);
            ASSERT_NE (std::strstr (name, adjective.c_str()), nullptr) << name;

            if (adjective == "hollow")
            {
                double odd = 0.0, even = 0.0;
                // The loop starts at harmonic 1, so the DC term plays no part.
                for (int k = 1; k < (int) power.size(); ++k)
                    (k % 2 == 1 ? odd : even) += power[(size_t) k];
                EXPECT_GT (odd, 10.0 * even) << name << ": odd harmonics should carry it";
            }
            else if (adjective == "warm")
            {
                // For the bass bank, less than 10 % of the energy may lie above harmonic 16; for
                // Complex the limit is harmonic 8.
                EXPECT_LT (shareAbove (power, b.warmLimit), 0.1) << name << ": highs should be rolled off";
            }
            else if (adjective == "gritty")
            {
                // More than 8 % of the energy must lie above harmonic 30 for the bass bank and
                // above harmonic 10 for Complex.
                EXPECT_GT (shareAbove (power, b.upperBand), 0.08) << name << ": needs dense upper partials";
            }
            else // metallic: most energy above the third harmonic, in a few strong partials
            {
                // Any adjective other than the three above is held to the metallic rule.
                const double above = total (power, 4, (int) power.size());
                // upper starts at harmonic 4 and is sorted largest first through reverse
                // iterators, so its first ten entries are the ten strongest partials from harmonic
                // 4 up. A 169-sample table has 81 such partials.
                std::vector<double> upper (power.begin() + 4, power.end());
                std::sort (upper.rbegin(), upper.rend());
                const double strongest = std::accumulate (upper.begin(), upper.begin() + 10, 0.0);
                EXPECT_GT (above / total (power, 1, (int) power.size()), 0.3) << name;
                EXPECT_GT (strongest / above, 0.85) << name << ": partials should cluster, not fill the series";
            }
        }
    }
}

TEST (WavetableCatalog, FoldAndSkewDriveTheShapedBanks)
{
    // Folding adds turning points to the cycle; count them (circularly, ignoring flat steps).
    auto turningPoints = [] (int e)
    {
        const int n = lengthOf (e);
        const int16_t* x = samplesOf (e);
        int count = 0, lastDirection = 0;
        // The walk makes two laps. The first lap only primes lastDirection, and turns are counted
        // in the second, so the turn across the wrap from the last sample to the first counts
        // once.
        for (int j = 0; j < 2 * n; ++j)
        {
            const int d = x[(j + 1) % n] - x[j % n];
            const int direction = (d > 0) - (d < 0);
            // Flat steps are skipped, so a plateau between a rise and a fall still counts as one
            // turn.
            if (direction == 0)
                continue;
            if (j >= n && lastDirection != 0 && direction != lastDirection)
                ++count;
            lastDirection = direction;
        }
        return count;
    };

    // Banks 3 to 5 are Saw, Sin and Triangle.
    for (int bank = 3; bank <= 5; ++bank)
    {
        SCOPED_TRACE (getWavetableBankName (bank));
        int maxFold = 0;
        for (int j = 0; j < 200; ++j)
            maxFold = std::max (maxFold, getWavetableFoldSkew (bank, j).fold);

        double lightSum = 0.0, heavySum = 0.0;
        int light = 0, heavy = 0;
        for (int j = 0; j < 200; ++j)
        {
            const int fold = getWavetableFoldSkew (bank, j).fold;
            const int points = turningPoints (getWavetableBankStart (bank) + j);
            // Integer thresholds: with a largest fold of 40, light tables have folds 0 to 4 and
            // heavy ones 30 or more. Tables in between are left out.
            if (fold <= maxFold / 10)
                lightSum += points, ++light;
            else if (fold >= maxFold * 3 / 4)
                heavySum += points, ++heavy;
        }
        ASSERT_GT (light, 0);
        ASSERT_GT (heavy, 0);
        // Heavy tables must average more than 1.5 times the turning points of light ones.
        EXPECT_GT (heavySum / heavy, 1.5 * lightSum / light) << "heavy folds should add turning points";
    }

    // A sine and a triangle repeat inverted after half a cycle, so they hold only
    // odd harmonics, and folding keeps that; skewing the phase breaks it.
    for (int bank : { 4, 5 })
    {
        for (int j = 0; j < 200; ++j)
        {
            const auto fs = getWavetableFoldSkew (bank, j);
            const auto power = harmonicPower (getWavetableBankStart (bank) + j);
            double even = 0.0;
            for (int k = 2; k < (int) power.size(); k += 2)
                even += power[(size_t) k];
            const double evenShare = even / total (power, 1, (int) power.size());

            // Skews of size 1 to 9 are not checked either way.
            if (fs.skew == 0)
            {
                EXPECT_LT (evenShare, 0.001) << getWavetableName (getWavetableBankStart (bank) + j);
            }
            else if (std::abs (fs.skew) >= 10)
            {
                EXPECT_GT (evenShare, 0.01) << getWavetableName (getWavetableBankStart (bank) + j);
            }
        }
    }
}

TEST (WavetableCatalog, SignatureTablesMatchTheirNames)
{
    // Share of a table's energy carried by the even harmonics 2, 4, 6 and so on.
    auto evenShare = [] (int e)
    {
        const auto power = harmonicPower (e);
        double even = 0.0;
        for (int k = 2; k < (int) power.size(); k += 2)
            even += power[(size_t) k];
        return even / total (power, 1, (int) power.size());
    };

    // Hollow Reed and Polar Noise (point-symmetric) are odd-harmonic tables.
    EXPECT_LT (evenShare (1010), 0.01) << "Hollow Reed";
    EXPECT_LT (evenShare (1024), 0.001) << "Polar Noise";

    // The noises spread their energy wide; Glass Sine is nearly pure.
    EXPECT_GT (shareAbove (harmonicPower (1015), 16), 0.5) << "Velvet Noise";
    EXPECT_GT (shareAbove (harmonicPower (1024), 16), 0.3) << "Polar Noise";
    // Glass Sine must keep over 95 % of its energy in the fundamental.
    EXPECT_LT (shareAbove (harmonicPower (1022), 1), 0.05) << "Glass Sine";

    // Triad Motion: harmonics 4, 5 and 6 (a major triad) stand out from their neighbours.
    const auto triad = harmonicPower (1021);
    // Each of harmonics 4, 5 and 6 must exceed 100 times the summed power of harmonics 3 and 7.
    for (int k : { 4, 5, 6 })
        EXPECT_GT (triad[(size_t) k], 100.0 * (triad[3] + triad[7])) << "Triad Motion harmonic " << k;

    // Every showcase table is band-limited: nothing above the 128th harmonic.
    for (int e = 1006; e <= 1024; ++e)
        EXPECT_LT (shareAbove (harmonicPower (e), 128), 1.0e-6) << getWavetableName (e);
}
