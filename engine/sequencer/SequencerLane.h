#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/ParameterChoices.h"
#include "engine/sequencer/PatternStore.h"
#include "engine/sequencer/StepWord.h"

namespace tarnwell
{
/** One step-sequencer lane: its clock, the walk through the steps in the play
    mode, swing, probability, ratchets, ties and slides, the gate and the gate's
    smoothed level. It plays one oscillator; what a step does to the rest of the
    voice (pitch, envelopes, modulation) is reported in the Tick that advance()
    returns and carried out by the engine. Audio thread, except where noted. */
class SequencerLane
{
public:
    /** What the lane reads of its parameters, once per block. */
    struct Settings
    {
        bool on = false, hostSync = true;
        int division = 2, transpose = 0, memory = 0, length = 64;
        PlayMode playMode = PlayMode::forward;
        float swing = 0.0f, slideTime = 0.06f;
        double tempo = 120.0, stepBase = 0.0; // stepBase: samples of one unswung step
    };

    /** One-pole factors the gate level moves by: rising, falling, and falling
        after an accented step. */
    struct LevelCoefficients
    {
        float up = 1.0f, down = 1.0f, accentDown = 1.0f;
    };

    /** What happened on one sample. */
    struct Tick
    {
        /** A step started and plays: its note sounds. */
        bool stepStarted = false;
        int note = 0;
        bool accent = false;
        /** Accent strength 0..1 of the started step (0 when not accented). */
        float accentLevel = 0.0f;
        /** The note continues the previous one (after a slide or a tie)... */
        bool legato = false;
        /** ... and glides to its pitch (after a slide). */
        bool glide = false;

        /** A ratchet hit after the first restarts the envelopes. */
        bool ratchetHit = false;
        bool ratchetAccent = false;
    };

    /** Seed of the lane's random draws (probability, Random play mode). */
    explicit SequencerLane (uint32_t firstSeed) noexcept : seedStart (firstSeed) { reset(); }

    /** Everything back to rest, the last step forgotten. */
    void reset() noexcept;

    /** The clock and the walk back to their start; the gate level and the last
        step stay. */
    void rewind() noexcept;

    /** Starts again from the first step when the memory or the length changed. */
    void restartIfChanged (const Settings& s) noexcept;

    /** Advances one sample. A lane that does not run (off, a host-linked lane
        while the host is stopped) stops and lets its level fall. */
    Tick advance (const Settings& s, bool running, const PatternStore& patterns, float accentAmount, float accentVca,
                  const LevelCoefficients& level) noexcept;

    /** Next step index for the play mode; -1 as the current index means the
        lane is starting. Exposed for tests. */
    int nextStepIndex (int length, PlayMode playMode) noexcept;

    /** Stopped with its level at 0: a lane that does not run and is at rest
        stays so, and advance() would change nothing. */
    bool isAtRest() const noexcept { return index < 0 && ! gate && level == 0.0f && levelTarget == 0.0f; }

    /** Stopped, with its level fallen below `tiny`: a one-pole never reaches zero
        on its own, settleIfBelow() takes it there. */
    bool isStoppedBelow (float tiny) const noexcept
    {
        return index < 0 && ! gate && levelTarget == 0.0f && std::abs (level) < tiny;
    }
    void settleIfBelow (float tiny) noexcept
    {
        if (isStoppedBelow (tiny))
            level = 0.0f;
    }

    int getIndex() const noexcept { return index; }
    bool isGateOpen() const noexcept { return gate; }
    float getLevel() const noexcept { return level; }

private:
    void stop() noexcept;
    /** Forward and reverse after step cur of n, turning at the ends without repeating them. */
    int bounceStep (int cur, int n) noexcept;
    /** Outside-in over n steps: first, last, second, second to last and so on, then from the start. */
    int outsideInStep (int n) noexcept;
    void startStep (Tick& tick, const Settings& s, const PatternStore& patterns, float accentAmount,
                    float accentVca) noexcept;
    void followStep (Tick& tick, float accentVca) noexcept;
    float openLevel (float accentVca) const noexcept { return accentLevel * 0.18f * accentVca + 0.64f; }

    // A step ends on the sample where its length is reached; the small tolerance
    // keeps float parameter values (a swing of 0.6 stored as 0.59999996) from
    // pushing a boundary a whole sample late.
    static constexpr double stepEndToleranceSamples = 1.0e-3;

    uint32_t seedStart;

    double phase = 0.0, stepLength = 0.0; // samples into the step, and the step's length
    int index = -1, direction = 1, invertCounter = 0;
    int lastMemory = -1, lastLength = 16;
    int ratchetIndex = 0;
    bool stepPlays = false;
    uint32_t seed = 0;
    SequencerStep step;

    bool gate = false;
    float level = 0.0f, levelTarget = 0.0f, accentLevel = 0.0f;
};

//==============================================================================
// advance() runs on every sample of a running lane: inline, with only the start
// of a step out of line.
inline void SequencerLane::followStep (Tick& tick, float accentVca) noexcept
{
    const double pos = std::clamp (phase / std::max (stepLength, 1.0), 0.0, 1.0);
    const int r = std::clamp (step.ratchet, 1, 4);
    const int hit = std::min ((int) (r * pos), r - 1);
    const bool held = step.tie || step.slide;

    if (hit > ratchetIndex && ! held)
    {
        ratchetIndex = hit;
        tick.ratchetHit = true;
        tick.ratchetAccent = step.accent;
        levelTarget = openLevel (accentVca);
    }

    if (! held && pos >= std::clamp (step.gate, 10, 100) / 100.0)
    {
        gate = false;
        levelTarget = 0.0f;
    }
}

inline SequencerLane::Tick SequencerLane::advance (const Settings& s, bool running, const PatternStore& patterns,
                                                   float accentAmount, float accentVca,
                                                   const LevelCoefficients& coefficients) noexcept
{
    Tick tick;

    if (! running)
    {
        // A lane already at rest stays at rest: nothing to stop, no level to move.
        if (isAtRest())
            return tick;

        stop();
    }
    else
    {
        if (index < 0 || phase >= stepLength - stepEndToleranceSamples)
            startStep (tick, s, patterns, accentAmount, accentVca);

        phase += 1.0;

        if (index >= 0 && stepPlays)
            followStep (tick, accentVca);
    }

    const float c =
        levelTarget > level ? coefficients.up : (accentLevel > 0.001f ? coefficients.accentDown : coefficients.down);
    level += (levelTarget - level) * c;
    return tick;
}

} // namespace tarnwell
