#pragma once

#include <cmath>

#include "engine/dsp/RestTolerance.h"

namespace tarnwell
{
/** The accent sweep: a one-pole that follows the accent envelope's follower,
    fast on the way up and slower on the way down (both times set by the
    resonance once per block). It lifts the cutoff and the drive of accented
    notes, and the accent VCA reads it. Audio thread, apart from prepare(). */
class AccentSweep
{
public:
    /** Keeps the rate for setResonance() and clears the state. */
    void prepare (double newRate) noexcept
    {
        rate = newRate;
        reset();
    }
    void reset() noexcept { sweep = 0.0f; }

    /** The block's times from the resonance 0..1: 3.5 ms + 52 ms x resonance
        on the way up, 110 ms + 120 ms x resonance on the way down. */
    void setResonance (float resonance) noexcept;

    /** One sample towards target at the times of setResonance(); returns the sweep. */
    float advance (float target) noexcept { return advance (target, rise, fall); }

    /** One sample towards target, with riseCoef when below it and fallCoef
        otherwise; returns the sweep. */
    float advance (float target, float riseCoef, float fallCoef) noexcept
    {
        sweep += (target > sweep ? riseCoef : fallCoef) * (target - sweep);
        return sweep;
    }

    float getValue() const noexcept { return sweep; }

    /** Whether the sweep is smaller in size than level (a NaN never is). */
    bool isQuietBelow (float level) const noexcept { return std::abs (sweep) < level; }
    /** Sets a sweep smaller in size than level to exactly 0. */
    void flushBelow (float level) noexcept;

    //==============================================================================
    using RestPoint = float;
    void markRestPoint (RestPoint& point) const noexcept;
    /** Whether the sweep is still that of point (see rest::sameState()). */
    bool standsStill (RestPoint point) const noexcept;

private:
    double rate = 44100.0;
    float rise = 0.0f, fall = 0.0f; // the one-pole factors of setResonance()
    float sweep = 0.0f;
};

} // namespace tarnwell
