#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>

#include <juce_core/juce_core.h>

#include "engine/BlockSettings.h"
#include "engine/sequencer/PatternStore.h"
#include "engine/sequencer/SequencerLane.h"

namespace tarnwell
{
/** The four step-sequencer lanes on the sample clock, each with its pattern
    store (lane k plays oscillator k): which of them run in a block, their
    advance sample by sample, and their gates. What a step does to the voice
    (pitch, accent, envelopes) is the caller's, handed each step's Tick.
    Audio thread, apart from the pattern stores' editing (see PatternStore). */
class LaneClock
{
public:
    /** Fills every pattern store with the factory patterns. Message thread. */
    LaneClock();

    /** The lanes a chunk advances (bit k for lane k), and which of them run. */
    struct Visits
    {
        unsigned visit = 0, running = 0;
    };

    /** Stops every lane and clears its gate and level. */
    void reset() noexcept;
    /** Every lane back to the start of its pattern. */
    void rewind() noexcept;
    /** Restarts each lane whose settings ask for it (a new memory, mode or length). */
    void restartIfChanged (const BlockSettings& s) noexcept;

    /** Whether a lane runs: on, and not waiting for a stopped host's transport. */
    static bool runs (const SequencerLane::Settings& lane, bool hostPlaying) noexcept
    {
        return lane.on && ! (lane.hostSync && ! hostPlaying);
    }

    /** The lanes to visit over a chunk: only a lane's own advance() moves it,
        so one that neither runs nor moves towards rest at the chunk's start
        stays so to its end. Nothing runs while mayRun is false. */
    Visits toVisit (const BlockSettings& s, bool hostPlaying, bool mayRun) const noexcept
    {
        Visits v;
        for (size_t k = 0; k < 4; ++k)
        {
            const bool running = mayRun && runs (s.lanes[k], hostPlaying);
            v.running |= (running ? 1u : 0u) << k;
            v.visit |= (running || ! lanes[k].isAtRest() ? 1u : 0u) << k;
        }
        return v;
    }

    /** One sample of the visited lanes; onTick (k, tick) for each lane whose
        step starts or whose ratchet hits at it. accentVca is the accent
        circuit's VCA amount. Inline: it runs on every sample. */
    template <typename OnTick>
    forcedinline void advance (const BlockSettings& s, Visits v, float accentVca, OnTick&& onTick) noexcept
    {
        const SequencerLane::LevelCoefficients levels{ s.levelUp, s.levelDown, s.levelAccentDown };
        for (unsigned bits = v.visit; bits != 0; bits &= bits - 1)
        {
            const auto k = (size_t) std::countr_zero (bits);
            const bool running = ((v.running >> k) & 1u) != 0;
            if (! running && lanes[k].isAtRest())
                continue; // a lane that is off, come to rest in this chunk

            const auto tick = lanes[k].advance (s.lanes[k], running, patterns[k], s.accentAmount, accentVca, levels);
            if (tick.stepStarted || tick.ratchetHit)
                onTick (k, tick);
        }
    }

    forcedinline bool anyGateOpen() const noexcept
    {
        return std::any_of (lanes.begin(), lanes.end(), [] (const SequencerLane& lane) { return lane.isGateOpen(); });
    }

    /** Whether no lane runs and every one has stopped with its level below level. */
    bool quietBelow (const BlockSettings& s, bool hostPlaying, float level) const noexcept;
    /** Sets each stopped lane's level below level to exactly 0. */
    void settleIfBelow (float level) noexcept;

    /** Lane k (0..3, unchecked). */
    const SequencerLane& lane (size_t k) const noexcept { return lanes[k]; }
    PatternStore& patternStore (size_t k) noexcept { return patterns[k]; }

private:
    std::array<PatternStore, 4> patterns;
    // Each lane draws its probabilities from a seed of its own.
    std::array<SequencerLane, 4> lanes{ SequencerLane (0x7F4A7C15u), SequencerLane (0x41C64E6Du),
                                        SequencerLane (0x9E3779B9u), SequencerLane (0x6A09E667u) };
};

} // namespace tarnwell
