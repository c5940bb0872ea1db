/*
 * Carries out the step-level work of one lane: rewinding and resetting, restarting when the memory
 * or length changes, choosing the next index per play mode, and starting a step. advance() calls
 * startStep whenever the lane has no current step or the current one has run its length; startStep
 * reads the packed word from the PatternStore, draws the step's probability, fills the Tick and
 * sets the gate, the level target and the next step's length.
 */
#include "engine/sequencer/SequencerLane.h"

#include <algorithm>

#include "engine/dsp/Xorshift.h"

namespace tarnwell
{
namespace
{
    // What the lane plays before its first step, and after a reset.
    const SequencerStep restingStep = []
    {
        SequencerStep s;
        s.note = 36;
        s.octave = 0;
        s.active = true;
        s.accent = s.slide = s.tie = false;
        s.gate = 82;
        s.probability = 100;
        s.ratchet = 1;
        return s;
    }();
} // namespace

// The one seed feeds both the probability draws and Random mode, so restoring seedStart repeats
// the same draws after every rewind; lastMemory -1 makes the next restartIfChanged see a change
// for any memory other than -1.
void SequencerLane::rewind() noexcept
{
    phase = 0.0;
    stepLength = 0.0;
    index = -1;
    direction = 1;
    invertCounter = 0;
    lastMemory = -1;
    lastLength = 16;
    ratchetIndex = 0;
    stepPlays = false;
    seed = seedStart;
}

void SequencerLane::reset() noexcept
{
    rewind();
    level = levelTarget = 0.0f;
    gate = false;
    accentLevel = 0.0f;
    step = restingStep;
}

// Unlike rewind, the seed and the level stay: only the target drops to 0, so the level falls
// smoothly, and with index -1 the next step starts without glide or tie.
void SequencerLane::restartIfChanged (const Settings& s) noexcept
{
    if (s.memory == lastMemory && s.length == lastLength)
        return;

    lastMemory = s.memory;
    lastLength = s.length;
    index = -1;
    direction = 1;
    invertCounter = 0;
    phase = 0.0;
    stepLength = 0.0;
    ratchetIndex = 0;
    stepPlays = false;
    gate = false;
    levelTarget = 0.0f;
}

// direction, invertCounter and ratchetIndex stay as they are; the next startStep resets them,
// through nextStepIndex's start branch and its own ratchetIndex = 0.
void SequencerLane::stop() noexcept
{
    index = -1;
    phase = 0.0;
    stepLength = 0.0;
    gate = false;
    levelTarget = 0.0f;
}

int SequencerLane::nextStepIndex (int length, PlayMode playMode) noexcept
{
    // A length of 0 or below walks a single step and keeps every modulo below off zero.
    const int n = std::max (length, 1);
    const int cur = index;

    if (cur < 0)
    {
        direction = 1;
        invertCounter = 0;
        return playMode == PlayMode::reverse ? n - 1 : 0;
    }

    switch (playMode)
    {
        case PlayMode::reverse:
            return (cur + n - 1) % n;

        case PlayMode::forwardAndReverse:
            return bounceStep (cur, n);

        case PlayMode::invert:
            return outsideInStep (n);

        case PlayMode::random:
            return (int) (xorshift32 (seed) % (uint32_t) n);

        case PlayMode::forward:
        case PlayMode::count:
        default:
            return (cur + 1) % n;
    }
}

// With n = 4 the walk runs 0 1 2 3 2 1 0 1 ...; with n = 1 it stays on 0.
int SequencerLane::bounceStep (int cur, int n) noexcept
{
    // The end steps are not repeated.
    const int c = cur + direction;
    if (c >= n)
    {
        direction = -1;
        return std::max (n - 2, 0);
    }
    if (c < 0)
    {
        direction = 1;
        return std::min (n - 1, 1);
    }
    return c;
}

// With n = 4 the counter runs 1 to 4 and the steps go 0 (from the start branch), 3, 1, 2; on the
// fourth call the reset returns 0 and the cycle repeats.
int SequencerLane::outsideInStep (int n) noexcept
{
    const int e = ++invertCounter;
    const int h = e / 2;
    const int candidate = (e % 2 == 1) ? n - h - 1 : h;
    if (h >= (n + 1) / 2)
    {
        invertCounter = 0;
        return 0;
    }
    return std::clamp (candidate, 0, n - 1);
}

void SequencerLane::startStep (Tick& tick, const Settings& s, const PatternStore& patterns, float accentAmount,
                               float accentVca) noexcept
{
    const bool hadPrevious = index >= 0;
    if (hadPrevious)
        phase -= stepLength; // the overshoot carries over: no drift

    // Read before step is overwritten: the previous step's slide and tie decide whether the new
    // note is legato or glides, even when that step did not play.
    const bool previousSlide = step.slide;
    const bool previousTie = step.tie;

    index = nextStepIndex (s.length, s.playMode);
    step = unpackStepWord (patterns.getStepWord (std::clamp (s.memory, 0, 63), std::clamp (index, 0, 63)));
    ratchetIndex = 0;

    // A draw is taken for every step, played or not; probability 100 always plays, 0 never, and 30
    // plays when draw % 100 is 0..29.
    const uint32_t draw = xorshift32 (seed);
    stepPlays = step.active && (int) (draw % 100u) + 1 <= step.probability;

    if (stepPlays)
    {
        const bool glide = hadPrevious && previousSlide;
        const bool tie = hadPrevious && previousTie;
        tick.stepStarted = true;
        tick.note = std::clamp (s.transpose + step.octave * 12 + step.note, 0, 127);
        tick.accent = step.accent;
        tick.accentLevel = step.accent ? std::clamp (accentAmount, 0.0f, 1.0f) : 0.0f;
        tick.legato = glide || tie;
        tick.glide = glide;

        gate = true;
        accentLevel = tick.accentLevel;
        levelTarget = openLevel (accentVca);
    }
    else
    {
        gate = false;
        levelTarget = 0.0f;
    }

    // Swing 0.5 with stepBase 6000 gives even indices 4500 and odd ones 7500 samples; the parity
    // is the index's, so in Reverse or Random mode long and short need not alternate in time.
    const double swingFactor = (index % 2 == 1) ? 1.0 + s.swing * 0.5 : 1.0 - s.swing * 0.5;
    stepLength = std::max (1.0, s.stepBase * swingFactor);
}

} // namespace tarnwell
