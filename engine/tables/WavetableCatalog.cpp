/*
 * Names and locates the wavetable entries: banks occupy consecutive ranges of one flat entry list,
 * and a bank's entries are named by index within it. Banks 0 and 1 combine a noun with a hashed
 * adjective, bank 2 uses fixed names, banks 3 to 5 print a computed fold and skew pair, and later
 * banks use the signature names. Both tables are function-local statics built on first use, the
 * name table pulling in the fold-skew table; every public lookup clamps its bank or entry first,
 * so out-of-range input gets the nearest valid answer.
 */
#include "engine/tables/WavetableCatalog.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

namespace tarnwell
{
// The NameTable switch depends on this order: 0 and 1 noun and adjective, 2 primary, 3 to 5
// shaped, the rest signature.
const char* const wavetableBankNames[numWavetableBanks] = { "Bass Complex", "Complex",  "Primary",  "Saw",
                                                            "Sin",          "Triangle", "Signature" };

const char* const wavetableNouns[32] = { "Bite",  "Drift", "Echo",  "Grind", "Howl",  "Pulse",  "Rasp",  "Shred",
                                         "Silk",  "Snarl", "Surge", "Thorn", "Tide",  "Tremor", "Vapor", "Wire",
                                         "Bloom", "Chime", "Clang", "Dust",  "Flare", "Glow",   "Growl", "Haze",
                                         "Iron",  "Knot",  "Moan",  "Rust",  "Spark", "Sting",  "Swell", "Quake" };

// The order matters only to the hash below.
const char* const wavetableAdjectives[4] = { "gritty", "hollow", "metallic", "warm" };

namespace
{
    // Bank 2 entry j is named primaryNames[j] directly.
    constexpr const char* primaryNames[6] = { "Pulse125", "Pulse25", "Saw", "Sine", "Square", "Triangle" };
    constexpr const char* signatureNames[19] = { "Core Geometry", "Umber Drift",    "Phase Mosaic",    "Spectral Fade",
                                                 "Hollow Reed",   "Liquid Current", "Harmonic Ladder", "Resonant Pluck",
                                                 "Fold Horizon",  "Velvet Noise",   "Neon Pulse",      "Width Shift",
                                                 "Fourfold Saw",  "Saw Cascade",    "Razor Stab",      "Triad Motion",
                                                 "Glass Sine",    "Folded Sine",    "Polar Noise" };

    int clampEntry (int entry) noexcept { return std::clamp (entry, 0, numWavetables - 1); }
    int clampBank (int bank) noexcept { return std::clamp (bank, 0, numWavetableBanks - 1); }

    // A small integer hash (multiply, xor-shift) spreads the four adjectives over
    // a bank so neighbouring entries differ in character; the salt keeps the
    // first and last entries of both banks on their established names.
    uint32_t adjectiveHash (uint32_t x) noexcept
    {
        constexpr uint32_t salt = 115;
        x = x * 0x9E3779B1u + salt;
        // The xor-shifts fold high bits down, so the % 4 at the call, which keeps only the low two
        // bits, depends on the whole product.
        x ^= x >> 15;
        x *= 0x85EBCA6Bu;
        x ^= x >> 13;
        return x;
    }

    // Last fold and skew numbers of each shaped bank (Saw, Sin, Triangle): the
    // bank sweeps from f0 s0 up to these.
    constexpr int lastFold[3] = { 66, 97, 49 };
    constexpr int lastSkew[3] = { 64, 99, 53 };
    // Folds wrap modulo 98, so a stored fold is always 0..97, the first dimension of used.
    constexpr int foldRange = 98;

    struct FoldSkewTables
    {
        // 200 entries per shaped bank; getWavetableFoldSkew clamps its index to 0..199 to match.
        std::array<std::array<FoldSkew, 200>, 3> values{};

        FoldSkewTables()
        {
            for (int b = 0; b < 3; ++b)
            {
                // fold grows as a power of the position (dense at the start, where
                // small folds differ most audibly); skew alternates in mirrored
                // pairs (+m, -m), (-m', +m') with a magnitude growing linearly.
                const double foldExponent = std::log ((double) lastFold[b]) / std::log (199.0);
                // skew + 99 maps -99..99 onto 0..198; the largest magnitude is lastSkew 99 times
                // pair 100 / 100, which is 99.
                bool used[foldRange][199] = {};

                for (int j = 0; j < 200; ++j)
                {
                    int fold = j == 0 ? 0 : (int) std::floor (std::pow ((double) j, foldExponent) + 0.5);
                    int skew = 0;

                    if (j > 0)
                    {
                        // Saw (lastSkew 64) gives j = 1 skew +1, j = 2 skew -1, j = 3 skew -1, j =
                        // 4 skew +1: magnitude rounds 0.64 per pair.
                        const int pair = (j + 1) / 2;
                        const int magnitude = (int) std::floor (lastSkew[b] * pair / 100.0 + 0.5);
                        const bool pairOdd = (pair % 2) == 1;
                        const bool positive = (j % 2 == 1) ? pairOdd : ! pairOdd;
                        skew = positive ? magnitude : -magnitude;
                    }

                    // Every (fold, skew) pair appears once per bank: a repeat moves
                    // on to the next fold.
                    while (used[fold][skew + 99])
                        fold = (fold + 1) % foldRange;

                    // In the Saw bank j = 2 and j = 3 both compute fold 2, skew -1, so j = 3 is
                    // bumped and stored as fold 3, skew -1.
                    used[fold][skew + 99] = true;
                    values[(size_t) b][(size_t) j] = { fold, skew };
                }
            }
        }
    };

    // C++ builds a function-local static once, even when first reached from two threads; the cost
    // falls on whichever thread calls first.
    const FoldSkewTables& foldSkewTables()
    {
        static const FoldSkewTables tables;
        return tables;
    }

    struct NameTable
    {
        // The strings never change after construction, so the pointers getWavetableName hands out
        // stay valid for the program's lifetime.
        std::array<std::string, numWavetables> names;

        NameTable()
        {
            char buffer[64];

            for (int bank = 0; bank < numWavetableBanks; ++bank)
            {
                for (int j = 0; j < wavetableBankSizes[bank]; ++j)
                {
                    // A bank's entry j sits at its start plus j in the flat list.
                    auto& name = names[(size_t) (wavetableBankStarts[bank] + j)];

                    switch (bank)
                    {
                        case 0:
                        case 1:
                        {
                            const auto na = getWavetableNounAdjective (bank, j);
                            // %03d numbers from 1 with zero padding: j = 4 prints "005".
                            std::snprintf (buffer, sizeof (buffer), "%03d %s %s", j + 1, wavetableNouns[na.noun],
                                           wavetableAdjectives[na.adjective]);
                            name = buffer;
                            break;
                        }
                        case 2:
                            name = primaryNames[j];
                            break;
                        case 3:
                        case 4:
                        case 5:
                        {
                            static constexpr const char* shapes[3] = { "Saw", "Sine", "Triangle" };
                            const auto fs = getWavetableFoldSkew (bank, j);
                            // The explicit branch prints s0, where %+d would print s+0; other
                            // skews print s+5 or s-3.
                            if (fs.skew == 0)
                                std::snprintf (buffer, sizeof (buffer), "%03d %s f%d s0", j + 1, shapes[bank - 3],
                                               fs.fold);
                            else
                                std::snprintf (buffer, sizeof (buffer), "%03d %s f%d s%+d", j + 1, shapes[bank - 3],
                                               fs.fold, fs.skew);
                            name = buffer;
                            break;
                        }
                        default:
                            name = signatureNames[j];
                            break;
                    }
                }
            }
        }
    };

    const NameTable& nameTable()
    {
        static const NameTable table;
        return table;
    }
} // namespace

// Each accessor clamps the bank, so -1 answers for bank 0.
const char* getWavetableBankName (int bank) noexcept { return wavetableBankNames[clampBank (bank)]; }
int getWavetableBankSize (int bank) noexcept { return wavetableBankSizes[clampBank (bank)]; }
int getWavetableBankStart (int bank) noexcept { return wavetableBankStarts[clampBank (bank)]; }

// Walks forward while the next bank starts at or before the entry, which relies on the starts
// ascending.
int getWavetableBank (int entry) noexcept
{
    const int e = clampEntry (entry);
    int bank = 0;
    while (bank + 1 < numWavetableBanks && e >= wavetableBankStarts[bank + 1])
        ++bank;
    return bank;
}

const char* getWavetableName (int entry) noexcept { return nameTable().names[(size_t) clampEntry (entry)].c_str(); }

int nextWavetableInBank (int entry) noexcept
{
    const int e = clampEntry (entry);
    const int b = getWavetableBank (e);
    const int start = wavetableBankStarts[b];
    // Wraps within the bank: with a start of 10 and size 6, entry 15 gives 10 + (5 + 1) % 6 = 10.
    return start + (e - start + 1) % wavetableBankSizes[b];
}

FoldSkew getWavetableFoldSkew (int bank, int indexInBank) noexcept
{
    // A bank below 3 reads the Saw table and one above 5 the Triangle table.
    const int b = std::clamp (bank, 3, 5) - 3;
    return foldSkewTables().values[(size_t) b][(size_t) std::clamp (indexInBank, 0, 199)];
}

// The hash input b * 256 + j differs between the two banks for every j, so the same index draws
// its adjective independently in each; the noun repeats every 32 entries, so j = 0 and j = 32
// share one.
NounAdjective getWavetableNounAdjective (int bank, int indexInBank) noexcept
{
    const int b = std::clamp (bank, 0, 1);
    const int j = std::clamp (indexInBank, 0, 199);
    // "Complex" starts one noun later than "Bass Complex".
    return { (j + b) % 32, (int) (adjectiveHash ((uint32_t) (b * 256 + j)) % 4u) };
}

} // namespace tarnwell
