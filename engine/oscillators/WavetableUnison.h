#pragma once

#include "engine/oscillators/VoiceLanes.h"
#include "engine/tables/WavetableCatalog.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace tarnwell::oscillator
{
/** Level of the wavetable voices' sum before 1/sqrt (N). */
inline constexpr float wavetableLevel = 0.72f;

/** The three tables of a morph and the morph position, for one sample. */
struct MorphSettings
{
    const int16_t* first;
    const int16_t* second;
    const int16_t* third;
    int length;
    float amount; // morph, 0..1

    /** Whether the morph lies between the second and the third table. */
    bool upper() const noexcept { return amount >= 0.5f; }
    /** How far the morph lies from the first table of its half to the second. */
    float factor() const noexcept { return upper() ? 2.0f * amount - 1.0f : 2.0f * amount; }
};

/** The morph at `phase`: the first table towards the second over morph 0..0.5,
    the second towards the third over 0.5..1, so morph 0.5 is exactly the
    second table. The same reads as readWavetableSample, sharing the index. */
inline float renderWavetable (double phase, const MorphSettings& m) noexcept
{
    const auto p = (float) phase;

    if (m.amount < 0.5f)
    {
        const float a = readWavetableCycle (m.first, m.length, p);
        const float b = readWavetableCycle (m.second, m.length, p);
        return a + (b - a) * (2.0f * m.amount);
    }

    const float b = readWavetableCycle (m.second, m.length, p);
    const float c = readWavetableCycle (m.third, m.length, p);
    return b + (c - b) * (2.0f * m.amount - 1.0f);
}

/** The wavetable voices one by one through renderWavetable(), for builds
    without vector lanes. */
inline void renderWavetableUnisonOneByOne (VoiceLanes& voices, int numVoices, const MorphSettings& m, float& sumLeft,
                                           float& sumRight) noexcept
{
    for (int v = 0; v < numVoices; ++v)
    {
        const float s = renderWavetable (voices.phase[(size_t) v], m);
        sumLeft += s * voices.panLeft[(size_t) v];
        sumRight += s * voices.panRight[(size_t) v];
        voices.advancePhase (v);
    }
}

#if TARNWELL_HAS_SSE2
/** renderWavetable() for a phase the renderer keeps (0 <= phase <= 1, or
    NaN), with the lane kernel's index arithmetic on one lane: the whole part
    truncated instead of floored, a NaN position taken to 0 by the max. Same
    reads and the same result as renderWavetable() there, for fewer
    instructions and no branches before the reads: one voice needs no vector. */
inline float renderLoneWavetable (double phase, const MorphSettings& m) noexcept
{
    const auto p = (float) phase;
    const float position = lanes::positivePart ((p - lanes::wholePart (p)) * (float) m.length);
    int index = lanes::truncate (position);
    const float fraction = position - (float) index;
    if (index >= m.length)
        index -= m.length;
    const int next = index + 1 < m.length ? index + 1 : 0;

    const auto read = [index, next, fraction] (const int16_t* cycle)
    {
        const auto a = (float) cycle[index];
        const auto b = (float) cycle[next];
        return (a + (b - a) * fraction) * wavetableSampleScale;
    };

    if (m.amount < 0.5f)
    {
        const float a = read (m.first);
        const float b = read (m.second);
        return a + (b - a) * (2.0f * m.amount);
    }

    const float b = read (m.second);
    const float c = read (m.third);
    return b + (c - b) * (2.0f * m.amount - 1.0f);
}

/** The morph's three tables laid out as frames for eight lanes, one per index
    k of four 32-bit words: the first table's sample k in the low half and its
    sample k + 1 (the cycle's start after its last sample) in the high half,
    then the second table's, the second's again and the third's. Either half
    of the morph so finds its two tables in two neighbouring words, one
    aligned 16-byte load per voice (eight lanes have no gather). */
struct WavetableFrames
{
    /** The longest tables of the catalog; a longer one takes four lanes. */
    static constexpr int maxTableLength = 2048;

    alignas (16) std::array<std::uint32_t, 4 * maxTableLength> words{};
    const int16_t* laidOutFrom = nullptr; // the first table they were laid out from

    /** Lays the morph's tables out unless they already are: on the audio
        thread at the first eight-lane render after a table change, a few
        microseconds for the longest tables. */
    void layOut (const MorphSettings& m) noexcept
    {
        if (m.first == laidOutFrom)
            return;
        const auto pack = [] (int16_t a, int16_t b)
        { return (std::uint32_t) (std::uint16_t) a | ((std::uint32_t) (std::uint16_t) b << 16); };
        const int length = std::min (m.length, maxTableLength);
        for (int k = 0; k < length; ++k)
        {
            const int n = k + 1 < length ? k + 1 : 0;
            auto* frame = words.data() + 4 * (size_t) k;
            frame[0] = pack (m.first[k], m.first[n]);
            frame[1] = pack (m.second[k], m.second[n]);
            frame[2] = frame[1];
            frame[3] = pack (m.third[k], m.third[n]);
        }
        laidOutFrom = m.first;
    }
};

/** The wavetable path of two or more voices, one group of lanes (four
    voices, or eight with AVX) at a time, written once over the lane type:
    every lane reads its tables as readWavetableCycle() does, four lanes
    straight from the catalog, eight from WavetableFrames. The phases lie in
    0..1 (or are NaN), so every position lies in 0..length and the index
    arithmetic is exact in float. */
namespace wavetableUnison
{
    /** (a + (b - a) fraction) scaled by 1/32767: readWavetableCycle()'s last step. */
    template <typename L>
    [[gnu::always_inline]] inline void interpolate (const typename L::Float& a, const typename L::Float& b,
                                                    const typename L::Float& fraction, typename L::Float& out) noexcept
    {
        out = (a + (b - a) * fraction) * wavetableSampleScale;
    }

    /** The interpolated reads at `index` (wrapped into the cycle) from the two
        tables of the morph's half. */
    template <typename L>
    [[gnu::always_inline]] inline void reads (const MorphSettings& m, const WavetableFrames* frames,
                                              const typename L::Float& index, const typename L::Float& length,
                                              const typename L::Float& fraction, typename L::Float& from,
                                              typename L::Float& to) noexcept
    {
        using Float = typename L::Float;
        alignas (32) std::int32_t at[(size_t) L::width];
        L::storeTruncated (at, index);
        if constexpr (L::width == 4)
        {
            alignas (16) std::int32_t then[(size_t) L::width];
            Float next = index + 1.0f, inside, a, b;
            L::lessThan (next, length, inside);
            L::bitAnd (inside, next, next);
            L::storeTruncated (then, next);
            L::gather (m.upper() ? m.second : m.first, at, a);
            L::gather (m.upper() ? m.second : m.first, then, b);
            interpolate<L> (a, b, fraction, from);
            L::gather (m.upper() ? m.third : m.second, at, a);
            L::gather (m.upper() ? m.third : m.second, then, b);
            interpolate<L> (a, b, fraction, to);
        }
        else
        {
            Float fromHere, fromNext, toHere, toNext;
            L::gatherPairs (frames->words.data(), at, m.upper() ? 1 : 0, fromHere, fromNext, toHere, toNext);
            interpolate<L> (fromHere, fromNext, fraction, from);
            interpolate<L> (toHere, toNext, fraction, to);
        }
    }

    /** The voices of the group from `first` on (0 past the last voice), their
        phases moved on. */
    template <typename L, bool partial>
    [[gnu::always_inline]] inline void group (VoiceLanes& voices, const MorphSettings& m, const WavetableFrames* frames,
                                              int first, int numVoices, typename L::Float& s) noexcept
    {
        using Float = typename L::Float;
        const auto i = (size_t) first;
        typename L::Double p[2];
        Float phase, length, whole, position, index, beyond, from, to;
        loadGroupPhases<L> (voices, i, p, phase);

        // The phase's fractional part (it may round up to 1 in float), the
        // position in the cycle, the sample index and its fraction.
        L::broadcast ((float) m.length, length);
        L::wholePart (phase, whole);
        L::max ((phase - whole) * length, Float{}, position);
        L::wholePart (position, index);
        const Float fraction = position - index;
        L::lessThan (index, length, beyond);
        L::bitAndNot (beyond, length, beyond);
        index = index - beyond;

        reads<L> (m, frames, index, length, fraction, from, to);
        s = from + (to - from) * m.factor();

        const int heard = std::min (numVoices - first, L::width);
        advanceGroupPhases<L, partial> (voices, i, heard, p);
        if constexpr (partial)
        {
            Float live;
            L::firstLanes (heard, live);
            L::bitAnd (live, s, s);
        }
    }

    /** Adds the group's voices s, panned, to the four-lane sums in the four
        lanes' order: eight lanes add their high half only where it holds a
        voice, since adding its zeros could turn a sum of -0 into +0. */
    template <typename L>
    [[gnu::always_inline]] inline void addPanned (const typename L::Float& s, const float* pan, int first,
                                                  int numVoices, approx::Float4& sum) noexcept
    {
        typename L::Float gain;
        L::load (pan + first, gain);
        const typename L::Float panned = s * gain;
        if constexpr (L::width == 4)
            sum = sum + panned;
        else
        {
            approx::Float4 low, high;
            L::halves (panned, low, high);
            sum = sum + low;
            if (first + 4 < numVoices)
                sum = sum + high;
        }
    }
} // namespace wavetableUnison

/** The wavetable voices of an oscillator, two or more (on eight lanes five or
    more, with frames for tables of up to WavetableFrames::maxTableLength,
    laid out here), their sums panned added to sumLeft and sumRight, their
    phases moved on. */
template <typename L>
[[gnu::always_inline]] inline void renderWavetableUnison (VoiceLanes& voices, int numVoices, const MorphSettings& m,
                                                          WavetableFrames* frames, float& sumLeft,
                                                          float& sumRight) noexcept
{
    if constexpr (L::width == 8)
        frames->layOut (m);
    approx::Float4 left{}, right{};
    typename L::Float s;
    int first = 0;
    for (; first + L::width <= numVoices; first += L::width)
    {
        wavetableUnison::group<L, false> (voices, m, frames, first, numVoices, s);
        wavetableUnison::addPanned<L> (s, voices.panLeft.data(), first, numVoices, left);
        wavetableUnison::addPanned<L> (s, voices.panRight.data(), first, numVoices, right);
    }
    if (first < numVoices)
    {
        wavetableUnison::group<L, true> (voices, m, frames, first, numVoices, s);
        wavetableUnison::addPanned<L> (s, voices.panLeft.data(), first, numVoices, left);
        wavetableUnison::addPanned<L> (s, voices.panRight.data(), first, numVoices, right);
    }
    sumLeft += lanes::sumAcross (left);
    sumRight += lanes::sumAcross (right);
}
#endif
} // namespace tarnwell::oscillator
