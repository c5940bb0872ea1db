#pragma once

#include <array>

#include "engine/dsp/RestTolerance.h"

namespace tarnwell
{
/** The two filters' cutoffs in Hz, each a one-pole following its target: filter
    1's rising and falling at their own rates (its sweep's attack and release),
    filter 2's at one. A follower at or below 0 (after a reset) starts on its
    target. Cheap to copy: the engine runs a local copy through a chunk.
    Audio thread, apart from prepare(). */
class CutoffFollowers
{
public:
    /** Works out the rates' factors (filter 1 rising in 1.4 ms and falling in
        0.65 ms, filter 2 in 1 ms) and clears the cutoffs. */
    void prepare (double rate) noexcept;
    void reset() noexcept { cutoff1 = cutoff2 = 0.0f; }

    /** One sample of each cutoff towards its target at the factors of prepare(). */
    float follow1 (float target) noexcept { return follow1 (target, rise1, fall1); }
    float follow2 (float target) noexcept { return follow2 (target, coefficient2); }

    /** One sample of filter 1's cutoff towards target; returns it. */
    float follow1 (float target, float riseCoef, float fallCoef) noexcept
    {
        if (cutoff1 <= 0.0f)
            cutoff1 = target;
        cutoff1 += (target > cutoff1 ? riseCoef : fallCoef) * (target - cutoff1);
        return cutoff1;
    }

    /** One sample of filter 2's cutoff towards target; returns it. */
    float follow2 (float target, float coefficient) noexcept
    {
        if (cutoff2 <= 0.0f)
            cutoff2 = target;
        cutoff2 += coefficient * (target - cutoff2);
        return cutoff2;
    }

    //==============================================================================
    using RestPoint = std::array<float, 2>;
    void markRestPoint (RestPoint& point) const noexcept;
    /** Whether both cutoffs are still those of point (see rest::sameState()). */
    bool standsStill (const RestPoint& point) const noexcept;

private:
    float rise1 = 0.0f, fall1 = 0.0f, coefficient2 = 0.0f;
    float cutoff1 = 0.0f, cutoff2 = 0.0f;
};

} // namespace tarnwell
