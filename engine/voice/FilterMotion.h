#pragma once

#include <cmath>
#include <utility>

#include "engine/ParameterChoices.h"
#include "engine/dsp/PeriodicShapes.h"

namespace tarnwell
{
/** The filter motion: a tempo-synced LFO that moves the two cutoffs, by
    depth x scale octaves, in one of five waves, on filter 1, filter 2, both or
    both in opposite directions. Its phase runs on whether or not it moves
    anything (also through rest), so it wakes in time with the tempo.
    Audio thread, apart from prepare(). */
class FilterMotion
{
public:
    /** Keeps the rate for set() and rewinds the phase. */
    void prepare (double newRate) noexcept
    {
        rate = newRate;
        reset();
    }
    void reset() noexcept { phase = 0.0f; }

    /** The block's settings: the tempo in BPM and the rate's choice index (its
        period in beats: 1/2, 1/4, 1/8, 1/16, 3/16, 1/32), the depth, the
        tension macro that scales it (0.55 + 0.8 x tension octaves at full
        depth), the wave and the target. */
    void set (double tempoBpm, int rateChoice, float newDepth, float tension, MotionShape newShape,
              MotionTarget newTarget) noexcept;

    /** One sample at the settings of set(). */
    std::pair<float, float> advance() noexcept { return advance (increment, depth, scale, shape, target); }
    /** Moves the phase on by one sample at the settings of set(). */
    void advancePhase() noexcept { advancePhase (increment); }

    /** Moves the phase on by step (a share of a cycle), wrapping into 0..1. */
    void advancePhase (float step) noexcept
    {
        phase += step;
        if (phase >= 1.0f)
            phase -= std::floor (phase);
    }

    /** One sample: moves the phase on, then returns the offsets of cutoff 1 and
        2 in octaves (none while depthNow is not above 0). */
    std::pair<float, float> advance (float step, float depthNow, float scaleNow, MotionShape waveShape,
                                     MotionTarget where) noexcept
    {
        advancePhase (step);
        lastDepth = depthNow;
        if (! (depthNow > 0.0f))
            return { 0.0f, 0.0f };
        return spread (wave (waveShape, phase) * depthNow * scaleNow, where);
    }

    float getPhase() const noexcept { return phase; }

    /** Whether it moves no cutoff: its phase runs on, but without depth it
        offsets nothing. */
    bool standsStill() const noexcept;

private:
    static float wave (MotionShape shape, float phase) noexcept
    {
        switch (shape)
        {
            case MotionShape::triangle:
                return periodicShape (PeriodicShape::triangle, phase);
            case MotionShape::sine:
                return periodicShape (PeriodicShape::sine, phase);
            case MotionShape::sawUp:
                return periodicShape (PeriodicShape::sawUp, phase);
            case MotionShape::sawDown:
                return periodicShape (PeriodicShape::sawDown, phase);
            case MotionShape::square:
                return periodicShape (PeriodicShape::square, phase);
            case MotionShape::count:
            default:
                return 0.0f;
        }
    }

    static std::pair<float, float> spread (float m, MotionTarget target) noexcept
    {
        switch (target)
        {
            case MotionTarget::filter1:
                return { m, 0.0f };
            case MotionTarget::filter2:
                return { 0.0f, m };
            case MotionTarget::both:
                return { m, m };
            case MotionTarget::opposed:
                return { m, -m };
            case MotionTarget::count:
            default:
                return { 0.0f, 0.0f };
        }
    }

    double rate = 44100.0;
    float increment = 0.0f, depth = 0.0f, scale = 0.0f;
    MotionShape shape{};
    MotionTarget target{};
    float phase = 0.0f, lastDepth = 0.0f;
};

} // namespace tarnwell
