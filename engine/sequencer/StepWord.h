#pragma once

#include <cstdint>

namespace tarnwell
{
/** One packed sequencer step, as the lanes read it and the state code saves it:
    bits 0-6 note, 7-9 octave + 2, 10 active, 11 accent, 12 slide, 13 tie,
    14-20 gate in percent, 21-27 probability in percent, 28-29 ratchet count - 1;
    bits 30-31 are always 0. */
using StepWord = uint32_t;

/** The step every memory starts from: note 36, octave 0, not active, no accent,
    slide or tie, gate 82, probability 100, ratchet 1. */
static constexpr StepWord defaultStepWord = 0x0C948124u;

/** Bits 0-29: everything a step word may hold; bits 30-31 stay clear. */
static constexpr StepWord stepWordUsedBits = 0x3FFFFFFFu;

//==============================================================================
/** The unpacked form of a StepWord, used by the step editor, the state code and
    the running lanes. A default-constructed step equals defaultStepWord. */
struct SequencerStep
{
    int note = 36;         // MIDI note number, 0..127 once packed
    int octave = 0;        // -2..2 once packed
    bool active = false;   // the step plays
    bool accent = false;   // accented
    bool slide = false;    // glide into the next step and keep the gate open
    bool tie = false;      // hold the gate into the next step
    int gate = 82;         // percent of the step, 10..100 once packed
    int probability = 100; // percent chance that the step plays, 0..100 once packed
    int ratchet = 1;       // hits per step, 1..4 once packed

    bool operator== (const SequencerStep&) const = default;
};

//==============================================================================
/** Packs a step into a word, clamping note 0..127, octave -2..2, gate 10..100,
    probability 0..100 and ratchet 1..4, so bits 30-31 always come out 0.
    Any thread; no allocation. */
StepWord packStepWord (const SequencerStep& step) noexcept;

/** Unpacks a word field by field (octave = stored field - 2, ratchet = stored
    field + 1) without clamping: a word written with an out-of-range field, such
    as octave code 7 or gate 5, returns it as stored. Any thread, including the
    audio thread; no allocation. */
SequencerStep unpackStepWord (StepWord word) noexcept;

} // namespace tarnwell
