#pragma once

#include <cmath>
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

//==============================================================================
/** Samples in the pool: every bank's entries x samples per table, back to back. */
static constexpr int wavetableSampleCount = 309926;
/** Largest absolute sample of every table: 0.95 of 16-bit full scale. */
static constexpr int wavetablePeakValue = 31129;

static_assert (
    []
        {
            int total = 0;
            for (int b = 0; b < numWavetableBanks; ++b)
                total += wavetableBankSizes[b] * wavetableBankLengths[b];
            return total;
        }()
        == wavetableSampleCount,
    "the bank layout must fill the sample pool exactly");

/** The sample pool: all 1025 single cycles in catalog order, each with its mean
    removed and its largest absolute sample at exactly 31129. Generated at build
    time (tarnwell_wavetable_generator); immutable, read from any thread. */
extern const int16_t wavetableSamples[wavetableSampleCount];

/** The 1025 entries in catalog order: each firstSample is the previous entry's
    firstSample + length, starting at 0. The names are the texts getWavetableName
    returns; they are filled in when the library loads, before any engine or
    editor code runs. Immutable after that, read from any thread. */
extern const WavetableEntry wavetableCatalog[numWavetables];

/** Scales the catalog's 16-bit samples to floats: full scale is 32767. */
constexpr float wavetableSampleScale = 1.0f / 32767.0f;

//==============================================================================
/** Linearly interpolated sample of one single cycle of `length` (>= 1) samples
    at `phase` (any real: only its fractional part counts), scaled by 1/32767.
    Any thread; real-time safe.

    Note: in single precision, phase - floor (phase) rounds up to exactly 1.0 for
    a tiny negative phase (-1e-8 does), which would put the read index on
    `length`; the index is wrapped so no read ever leaves the cycle. A NaN or
    infinite phase reads the cycle's start. */
inline float readWavetableCycle (const int16_t* cycle, int length, float phase) noexcept
{
    float position = (phase - std::floor (phase)) * (float) length;

    if (! (position >= 0.0f)) // NaN from an infinite or NaN phase
        position = 0.0f;

    auto index = (int) position; // 0..length
    const float fraction = position - (float) index;

    if (index >= length)
        index -= length;

    const int next = index + 1 < length ? index + 1 : 0;
    const auto a = (float) cycle[index];
    const auto b = (float) cycle[next];
    return (a + (b - a) * fraction) * wavetableSampleScale;
}

/** Linearly interpolated sample of entry clamp (entry, 0, 1024) at phase (any
    real; only its fractional part counts), scaled by 1/32767, so within
    +-0.95. Any thread; real-time safe. */
inline float readWavetableSample (int entry, float phase) noexcept
{
    const auto& e = wavetableCatalog[entry < 0 ? 0 : (entry >= numWavetables ? numWavetables - 1 : entry)];
    return readWavetableCycle (wavetableSamples + e.firstSample, (int) e.length, phase);
}

} // namespace tarnwell
