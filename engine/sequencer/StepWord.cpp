/*
 * Converts between SequencerStep and its packed word: packing clamps each field and shifts it into
 * place, unpacking shifts and masks each field back out, so a pack then unpack returns the step
 * with its fields clamped.
 */
#include "engine/sequencer/StepWord.h"

#include <algorithm>

namespace tarnwell
{
namespace
{
    // Field positions and widths of the packed word.
    constexpr int noteShift = 0, octaveShift = 7, activeShift = 10, accentShift = 11, slideShift = 12, tieShift = 13,
                  gateShift = 14, probabilityShift = 21, ratchetShift = 28;
    // The masks are as wide as the fields, not their ranges: an octave code can read 0..7 and gate
    // or probability 0..127.
    constexpr StepWord sevenBits = 0x7Fu, threeBits = 0x7u, twoBits = 0x3u, oneBit = 0x1u;

    constexpr StepWord field (StepWord word, int shift, StepWord mask) noexcept { return (word >> shift) & mask; }

    // Shifting as unsigned keeps the ratchet field at bit 28 out of signed overflow; every value
    // reaching here is already non-negative.
    constexpr StepWord place (int value, int shift) noexcept { return (StepWord) value << shift; }
} // namespace

StepWord packStepWord (const SequencerStep& step) noexcept
{
    // Every clamp keeps its field inside its bit width, so nothing spills into
    // a neighbour or into bits 30-31.
    return place (std::clamp (step.note, 0, 127), noteShift) | place (std::clamp (step.octave, -2, 2) + 2, octaveShift)
           | place (step.active ? 1 : 0, activeShift) | place (step.accent ? 1 : 0, accentShift)
           | place (step.slide ? 1 : 0, slideShift) | place (step.tie ? 1 : 0, tieShift)
           | place (std::clamp (step.gate, 10, 100), gateShift)
           | place (std::clamp (step.probability, 0, 100), probabilityShift)
           | place (std::clamp (step.ratchet, 1, 4) - 1, ratchetShift);
}

SequencerStep unpackStepWord (StepWord word) noexcept
{
    SequencerStep step;
    step.note = (int) field (word, noteShift, sevenBits);
    // Octave code 7 unpacks as 5; only note, the flags and ratchet always come back inside their
    // packed ranges.
    step.octave = (int) field (word, octaveShift, threeBits) - 2;
    step.active = field (word, activeShift, oneBit) != 0;
    step.accent = field (word, accentShift, oneBit) != 0;
    step.slide = field (word, slideShift, oneBit) != 0;
    step.tie = field (word, tieShift, oneBit) != 0;
    step.gate = (int) field (word, gateShift, sevenBits);
    step.probability = (int) field (word, probabilityShift, sevenBits);
    // Two bits give codes 0..3, so the ratchet is always 1..4.
    step.ratchet = (int) field (word, ratchetShift, twoBits) + 1;
    return step;
}

} // namespace tarnwell
