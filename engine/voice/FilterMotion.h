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
    /** The increment comes with each sample: only rewinds the phase. */
    void prepare (double) noexcept { reset(); }
    void reset() noexcept { phase = 0.0f; }

    /** Moves the phase on by increment (a share of a cycle), wrapping into 0..1. */
    void advancePhase (float increment) noexcept
    {
        phase += increment;
        if (phase >= 1.0f)
            phase -= std::floor (phase);
    }

    /** One sample: moves the phase on, then returns the offsets of cutoff 1 and
        2 in octaves (none while depth is not above 0). */
    std::pair<float, float> advance (float increment, float depth, float scale, MotionShape shape,
                                     MotionTarget target) noexcept
    {
        advancePhase (increment);
        lastDepth = depth;
        if (! (depth > 0.0f))
            return { 0.0f, 0.0f };
        return spread (wave (shape, phase) * depth * scale, target);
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

    float phase = 0.0f, lastDepth = 0.0f;
};

} // namespace tarnwell
