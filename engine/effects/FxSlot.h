#pragma once

#include <array>
#include <vector>

namespace tarnwell
{
/** The running state of one effect slot inside one FxRack: its two delay lines and
    the LFO, one-pole, sample-hold and all-pass states every program draws on. A slot
    keeps its state across program changes. Only FxRack::prepare sizes the lines;
    everything else works in place. Audio thread, except during preparation. */
struct FxSlot
{
    /** Delay lines, ceil (4 x rack rate) + 16 samples after preparation, empty before
        (or after an allocation failure). Both always have the same length. */
    std::vector<float> delayLeft, delayRight;

    /** Next write position in both lines, 0 .. length - 1. */
    int writeIndex = 0;

    /** Phase 0..1 of the slot's LFO. */
    float lfoPhase = 0.0f;

    /** One-pole states: delay tone, filter programs and LoFi smoothing. */
    float toneLeft = 0.0f, toneRight = 0.0f;

    /** LoFi sample-and-hold values. */
    float heldLeft = 0.0f, heldRight = 0.0f;

    /** LoFi samples left until the next held pair is taken. */
    int holdCounter = 0;

    /** Phaser all-pass stage states, up to six stages per channel. */
    std::array<float, 6> allpassLeft{}, allpassRight{};

    /** Zero-fills both delay lines (keeping their length) and zeroes every other
        member. Allocates nothing; audio or message thread. */
    void clear() noexcept;
};

} // namespace tarnwell
