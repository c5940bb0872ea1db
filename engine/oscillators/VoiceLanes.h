#pragma once

#include "engine/dsp/LaneTypes.h"
#include "engine/oscillators/PhaseRun.h"

#include <array>
#include <cstddef>

namespace tarnwell::oscillator
{
/** The most unison voices an oscillator renders, and the lanes of its
    per-voice arrays: 13 voices padded to whole groups of eight (or four),
    which the kernels work on side by side. */
inline constexpr int maxVoices = 13;
inline constexpr int numLanes = 16;

/** NaN-safe clamps: a NaN fails the first comparison and lands on the lower
    bound instead of sticking in a voice's state. For every other value they
    equal std::clamp, and they compile to min/max instructions (std::fmin and
    std::fmax would be library calls here). */
inline float clampNanSafe (float x, float lo, float hi) noexcept { return x > lo ? (x < hi ? x : hi) : lo; }
inline double clampNanSafe (double x, double lo, double hi) noexcept { return x > lo ? (x < hi ? x : hi) : lo; }

/** Every per-voice array of an oscillator, one lane per voice.

    Per voice: the phase (0 <= phase < 1), the shaped saw's and the shaped
    square's one-pole states, the DC blocker's previous input and output, the
    unison tables (frequency ratio, left and right gains), and the increments
    worked out from them (see UnisonIncrements.h): in double, as floats, and
    the shaped square's slew rates. */
struct VoiceLanes
{
    alignas (16) std::array<double, numLanes> phase{};
    alignas (16) std::array<float, numLanes> squareSlew{};
    alignas (16) std::array<float, numLanes> shapeSlew{};
    alignas (16) std::array<float, numLanes> dcInput{};
    alignas (16) std::array<float, numLanes> dcOutput{};
    alignas (16) std::array<float, numLanes> ratio{};
    alignas (16) std::array<float, numLanes> panLeft{};
    alignas (16) std::array<float, numLanes> panRight{};
    alignas (16) std::array<double, numLanes> increments{};
    alignas (16) std::array<float, numLanes> incrementsFloat{};
    alignas (16) std::array<float, numLanes> squareRates{};

    /** Voice v's phase moved on by its increment (below 0.45, so one
        subtraction is the integer part). */
    void advancePhase (int v) noexcept { phase[(size_t) v] = stepPhase (phase[(size_t) v], increments[(size_t) v]); }
};

/** Moves the phases of the group of lanes from i on by their increments (the
    two halves p of the group's phases, as loaded), where the first `heard`
    lanes are live: in a partial group the others keep their phase. The same
    step as stepPhase(), one subtraction of 1 where the sum reaches 1. */
template <typename L, bool partial>
[[gnu::always_inline]] inline void advanceGroupPhases (VoiceLanes& voices, size_t i, int heard,
                                                       const typename L::Double (&p)[2]) noexcept
{
    using Double = typename L::Double;
    constexpr int half = L::width / 2;
    Double one;
    L::broadcast (1.0, one);
    for (int h = 0; h < 2; ++h)
    {
        Double increment, wrapped, next;
        L::load (voices.increments.data() + i + (size_t) (half * h), increment);
        next = p[h] + increment;
        L::atLeast (next, one, wrapped);
        L::bitAnd (wrapped, one, wrapped);
        next = next - wrapped;
        if constexpr (partial)
        {
            Double live;
            L::firstLanes (heard, h, live);
            L::select (live, next, p[h], next);
        }
        L::store (voices.phase.data() + i + (size_t) (half * h), next);
    }
}

/** Loads the phases of the group of lanes from i on, in double (two halves)
    and as floats. */
template <typename L>
[[gnu::always_inline]] inline void loadGroupPhases (const VoiceLanes& voices, size_t i, typename L::Double (&p)[2],
                                                    typename L::Float& asFloat) noexcept
{
    L::load (voices.phase.data() + i, p[0]);
    L::load (voices.phase.data() + i + (size_t) (L::width / 2), p[1]);
    L::narrow (p[0], p[1], asFloat);
}
} // namespace tarnwell::oscillator
