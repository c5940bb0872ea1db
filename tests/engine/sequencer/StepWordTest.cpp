/*
 * Checks packStepWord and unpackStepWord, which convert a SequencerStep to a 32-bit StepWord and
 * back. Packing clamps every field into its bit range, so the two top bits stay clear. Unpacking
 * returns the bits as stored, even where they lie outside the ranges packing allows. The tests
 * compare against words worked out from the bit layout, round-trip random in-range steps, and push
 * extremes through both directions.
 */
#include "engine/sequencer/StepWord.h"

#include <climits>

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace tarnwell
{
namespace
{
    SequencerStep makeStep (int note, int octave, bool active, bool accent, bool slide, bool tie, int gate,
                            int probability, int ratchet)
    {
        return { note, octave, active, accent, slide, tie, gate, probability, ratchet };
    }
} // namespace

TEST (StepWord, DefaultWordIsNote36InactiveGate82Probability100)
{
    // From the layout: note 36 is 0x24, and octave 0 is code 2 shifted by 7, giving 0x100. Gate 82
    // << 14 is 0x148000, probability 100 << 21 is 0x0C800000, and ratchet 1 stores 0. These sum to
    // 0x0C948124.
    EXPECT_EQ (defaultStepWord, 0x0C948124u);
    // A default SequencerStep packs to the same word, so the struct's defaults and the default
    // word agree.
    EXPECT_EQ (packStepWord (SequencerStep{}), 0x0C948124u);

    const auto step = unpackStepWord (0x0C948124u);
    EXPECT_EQ (step, makeStep (36, 0, false, false, false, false, 82, 100, 1));
}

TEST (StepWord, EachFieldLandsInItsBits)
{
    // Words worked out by hand from the layout: bits 0-6 note, 7-9 octave + 2,
    // 10 active, 11 accent, 12 slide, 13 tie, 14-20 gate, 21-27 probability,
    // 28-29 ratchet - 1. The base step (note 0, octave -2, gate 10, probability
    // 0, ratchet 1) is 10 << 14 = 0x28000.
    struct Case
    {
        SequencerStep step;
        StepWord word;
        const char* what;
    };
    // The mixed step sums 0x3C for note 60, 0x180 for octave code 3, 0x400 active, 0x800 accent,
    // 0xC8000 for gate 50, 0x9600000 for probability 75 and 0x10000000 for ratchet code 1, giving
    // 0x196C8DBC.
    const Case cases[] = {
        { makeStep (0, -2, false, false, false, false, 10, 0, 1), 0x00028000u, "all fields at their minimum" },
        { makeStep (127, -2, false, false, false, false, 10, 0, 1), 0x0002807Fu, "note 127" },
        { makeStep (0, 2, false, false, false, false, 10, 0, 1), 0x00028200u, "octave +2 (code 4)" },
        { makeStep (0, -2, true, false, false, false, 10, 0, 1), 0x00028400u, "active" },
        { makeStep (0, -2, false, true, false, false, 10, 0, 1), 0x00028800u, "accent" },
        { makeStep (0, -2, false, false, true, false, 10, 0, 1), 0x00029000u, "slide" },
        { makeStep (0, -2, false, false, false, true, 10, 0, 1), 0x0002A000u, "tie" },
        { makeStep (0, -2, false, false, false, false, 100, 0, 1), 0x00190000u, "gate 100" },
        { makeStep (0, -2, false, false, false, false, 10, 100, 1), 0x0C828000u, "probability 100" },
        { makeStep (0, -2, false, false, false, false, 10, 0, 4), 0x30028000u, "ratchet 4" },
        { makeStep (60, 1, true, true, false, false, 50, 75, 2), 0x196C8DBCu, "a mixed step" },
        { makeStep (127, 2, true, true, true, true, 100, 100, 4), 0x3C993E7Fu, "every field at its maximum" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (packStepWord (c.step), c.word) << c.what;
        // Each word must also unpack to its own step, so both directions are checked against one
        // table.
        EXPECT_EQ (unpackStepWord (c.word), c.step) << c.what;
    }
}

TEST (StepWord, RoundTripsEveryInRangeStep)
{
    juce::Random random (1234);
    for (int i = 0; i < 2000; ++i)
    {
        // The drawn ranges are the packable ones: note 0-127, octave -2 to 2, gate 10-100,
        // probability 0-100 and ratchet 1-4. The fixed seed makes the 2000 steps repeatable.
        const auto step = makeStep (random.nextInt (128), random.nextInt (5) - 2, random.nextBool(), random.nextBool(),
                                    random.nextBool(), random.nextBool(), 10 + random.nextInt (91),
                                    random.nextInt (101), 1 + random.nextInt (4));
        EXPECT_EQ (unpackStepWord (packStepWord (step)), step);
    }
}

TEST (StepWord, PackingClampsSoTheTopBitsStayClear)
{
    const int extremes[] = { INT_MIN, -1000, -1, 0, 1, 127, 128, 1000, INT_MAX };
    for (const int v : extremes)
    {
        // Every numeric field gets the same extreme, so all of them are clamped at once. Ratchet
        // clamped to 4 stores 3 in bits 28-29, the highest bits a packed word may use.
        const auto word = packStepWord (makeStep (v, v, true, true, true, true, v, v, v));
        EXPECT_EQ (word & 0xC0000000u, 0u) << v;

        const auto back = unpackStepWord (word);
        EXPECT_TRUE (back.note >= 0 && back.note <= 127) << v;
        EXPECT_TRUE (back.octave >= -2 && back.octave <= 2) << v;
        EXPECT_TRUE (back.gate >= 10 && back.gate <= 100) << v;
        EXPECT_TRUE (back.probability >= 0 && back.probability <= 100) << v;
        EXPECT_TRUE (back.ratchet >= 1 && back.ratchet <= 4) << v;
    }
}

TEST (StepWord, UnpackingReturnsOutOfRangeFieldsAsStored)
{
    // Octave code 7, gate 5, probability 127, written directly into a word.
    const StepWord word = 36u | (7u << 7) | (5u << 14) | (127u << 21);
    // Octave code 7 comes back as 7 - 2 = 5, beyond the +2 that packing allows. Gate 5 also comes
    // back below the packed minimum of 10.
    const auto step = unpackStepWord (word);
    EXPECT_EQ (step.octave, 5);
    EXPECT_EQ (step.gate, 5);
    EXPECT_EQ (step.probability, 127);
    EXPECT_EQ (step.note, 36);
}

} // namespace tarnwell
