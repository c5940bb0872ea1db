#pragma once

#include <cstdint>

namespace tarnwell
{
/** One single-cycle table of the built-in wavetable catalog. */
struct WavetableEntry
{
    uint32_t firstSample; // index into the sample pool
    uint16_t length;      // samples in the single cycle
    uint8_t bank;         // 0..6
    const char* name;     // zero-terminated display name
};

/** Catalog size and bank layout. */
static constexpr int numWavetables = 1025;
static constexpr int numWavetableBanks = 7;
static constexpr int wavetableBankSizes[numWavetableBanks] = { 200, 200, 6, 200, 200, 200, 19 };
static constexpr int wavetableBankStarts[numWavetableBanks] = { 0, 200, 400, 406, 606, 806, 1006 };
static constexpr int wavetableBankLengths[numWavetableBanks] = { 674, 169, 169, 169, 169, 169, 2048 };
extern const char* const wavetableBankNames[numWavetableBanks];

//==============================================================================
/** Name of bank clamp (bank, 0, 6). Any thread. */
const char* getWavetableBankName (int bank) noexcept;
/** Entries of bank clamp (bank, 0, 6). Any thread. */
int getWavetableBankSize (int bank) noexcept;
/** First entry of bank clamp (bank, 0, 6). Any thread. */
int getWavetableBankStart (int bank) noexcept;
/** Bank of entry clamp (entry, 0, 1024). Any thread. */
int getWavetableBank (int entry) noexcept;
/** Display name of entry clamp (entry, 0, 1024), for example "001 Bite metallic". Any thread. */
const char* getWavetableName (int entry) noexcept;
/** The next table of the same bank, wrapping from the bank's last entry to its first. */
int nextWavetableInBank (int entry) noexcept;

//==============================================================================
/** The fold (f) and skew (s) numbers of entry j (0..199) of a "Saw", "Sin" or
    "Triangle" bank (bank 3, 4 or 5); they name the table and drive its shape. */
struct FoldSkew
{
    int fold; // 0..97
    int skew; // -99..99
};
FoldSkew getWavetableFoldSkew (int bank, int indexInBank) noexcept;

/** The noun (0..31) and adjective (0..3) that name entry j of the "Bass Complex"
    or "Complex" bank (bank 0 or 1); they drive the table's design. */
struct NounAdjective
{
    int noun;
    int adjective;
};
NounAdjective getWavetableNounAdjective (int bank, int indexInBank) noexcept;
extern const char* const wavetableNouns[32];
extern const char* const wavetableAdjectives[4];

} // namespace tarnwell
