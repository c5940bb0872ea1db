#pragma once

#include <array>

#include "engine/ParameterChoices.h"
#include "engine/filters/MultimodeFilter.h"

namespace tarnwell
{
struct BlockSettings;

/** The voice's two stereo multimode filters and how they are wired: filter 1
    alone while filter 2 is off, otherwise both in series (filter 2 on filter
    1's output) or in parallel (both on the filter input), filter 2's share
    crossfaded in by its mix. Filter 2 takes a softer character than filter 1
    and no trim. Each run's coefficients are worked out from its cutoffs in one
    pass before the filters run over it. Audio thread, apart from prepare(). */
class FilterPair
{
public:
    /** The longest run process() takes: one run of coefficients. */
    static constexpr int maxRunLength = MultimodeFilter::ParameterRun::maxLength;

    void prepare (double rate) noexcept;
    /** Clears the filters' states; the settings stay. */
    void reset() noexcept;

    /** The block's settings: both filters' drive, character, model and
        resonance, the routing, filter 2's switch and mix. */
    void set (const BlockSettings& s) noexcept;

    /** One run of both channels: the filter input, each filter's cutoff per
        sample (Hz) and where the mixed output goes; length 1..maxRunLength. */
    struct Run
    {
        const float* inL;
        const float* inR;
        const float* cutoff1;
        const float* cutoff2;
        float* outL;
        float* outR;
        int length;
    };
    void process (const Run& run) noexcept;

    //==============================================================================
    /** The four filters' states, to compare with later. */
    using RestPoint = std::array<MultimodeFilter::RestPoint, 4>;
    void markRestPoint (RestPoint& point) const noexcept;
    /** Whether every filter still stands where point recorded it. */
    bool standsStill (const RestPoint& point) const noexcept;

private:
    /** Both filters on the filter input, filter 2's share mixed in. */
    void processParallel (const Run& run) noexcept;
    /** Filter 2 on filter 1's output, its share mixed in. */
    void processSerial (const Run& run) noexcept;
    std::array<const MultimodeFilter*, 4> filters() const noexcept
    {
        return { &filter1Left, &filter1Right, &filter2Left, &filter2Right };
    }

    MultimodeFilter filter1Left, filter1Right, filter2Left, filter2Right;
    float resonance1 = 0.0f, resonance2 = 0.0f, mix2 = 1.0f;
    bool secondOn = false;
    FilterRouting routing = FilterRouting::serial;
};

} // namespace tarnwell
