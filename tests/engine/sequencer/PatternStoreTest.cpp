/*
 * Tests PatternStore, which holds a packed StepWord for each memory and step. Reads and writes
 * clamp indexes; setStep clamps every field, while raw words are stored as given apart from the
 * top two bits. The tests also cover clearing, writeNote splitting long notes into tied steps, the
 * factory patterns, and rotate and transpose over the first steps of a memory. makeMarkedStore
 * gives every step of one memory a distinct note, so moved steps can be traced. FactoryLoadedStore
 * loads the factory patterns before each of its tests.
 */
#include "engine/sequencer/PatternStore.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace tarnwell
{
namespace
{
    // Arguments follow SequencerStep's field order: note, octave, active, accent, slide, tie,
    // gate, probability, ratchet.
    SequencerStep makeStep (int note, int octave, bool active, bool accent, bool slide, bool tie, int gate,
                            int probability, int ratchet)
    {
        return { note, octave, active, accent, slide, tie, gate, probability, ratchet };
    }

    // The step that an untouched or cleared slot reads back as.
    const SequencerStep defaultStep = makeStep (36, 0, false, false, false, false, 82, 100, 1);

    /** A store on the heap (it is 16 KB), with steps 0..63 of memory m holding
        notes 40 + step so that moved steps can be traced. */
    std::unique_ptr<PatternStore> makeMarkedStore (int memory)
    {
        auto store = std::make_unique<PatternStore>();
        for (int s = 0; s < PatternStore::numSteps; ++s)
            store->setStep (
                memory, s,
                makeStep (40 + s, s % 5 - 2, s % 2 == 0, s % 3 == 0, false, s % 7 == 0, 10 + s, 100 - s, 1 + s % 4));
        return store;
    }
} // namespace

//==============================================================================
TEST (PatternStore, StartsWithDefaultStepsAndZeroGeneratorSettings)
{
    auto store = std::make_unique<PatternStore>();
    EXPECT_EQ (store->getRootKey(), 0);
    EXPECT_EQ (store->getScale(), 0);
    EXPECT_EQ (store->getStyle(), 0);

    EXPECT_EQ (store->getStep (20, 0), defaultStep);
    for (int m = 0; m < PatternStore::numMemories; ++m)
        for (int s = 0; s < PatternStore::numSteps; ++s)
            ASSERT_EQ (store->getStepWord (m, s), 0x0C948124u) << m << "/" << s;
}

TEST (PatternStore, IndexesAreClampedOnReadAndWrite)
{
    auto store = std::make_unique<PatternStore>();
    const auto marker = makeStep (61, 1, true, false, true, false, 55, 70, 3);

    store->setStep (0, 63, marker);
    // Memory and step indexes are clamped into 0..63 on reads as well as on writes.
    EXPECT_EQ (store->getStep (-5, 70), marker) << "memory -5, step 70 reads memory 0, step 63";

    store->setStep (64, -1, marker);
    EXPECT_EQ (store->getStep (63, 0), marker) << "memory 64, step -1 writes memory 63, step 0";

    // Even the int extremes clamp without wrapping: INT_MAX gives 63 and INT_MIN gives 0.
    store->setStepWord (INT_MAX, INT_MIN, 0x1234u);
    EXPECT_EQ (store->getStepWord (63, 0), 0x1234u);
    store->setStepWord (INT_MIN, INT_MAX, 0x4321u);
    EXPECT_EQ (store->getStepWord (0, 63), 0x4321u);
}

TEST (PatternStore, SetStepClampsEveryField)
{
    struct Case
    {
        SequencerStep written, stored;
        const char* what;
    };
    // Clamp ranges shown by these cases: note 0..127, octave -2..2, gate 10..100, probability
    // 0..100, ratchet 1..4.
    const Case cases[] = {
        { makeStep (200, -7, true, false, false, false, 0, 250, 9),
          makeStep (127, -2, true, false, false, false, 10, 100, 4),
          "note 200, octave -7, gate 0, probability 250, ratchet 9" },
        { makeStep (-5, 9, false, true, true, true, 300, -3, 0), makeStep (0, 2, false, true, true, true, 100, 0, 1),
          "note -5, octave 9, gate 300, probability -3, ratchet 0" },
        { makeStep (64, 1, true, true, false, true, 10, 0, 1), makeStep (64, 1, true, true, false, true, 10, 0, 1),
          "in range: stored as written" },
    };

    auto store = std::make_unique<PatternStore>();
    for (const auto& c : cases)
    {
        store->setStep (5, 9, c.written);
        EXPECT_EQ (store->getStep (5, 9), c.stored) << c.what;
        // Whatever is written, the top two bits of the stored word are zero.
        EXPECT_EQ (store->getStepWord (5, 9) & 0xC0000000u, 0u) << c.what;
    }
}

TEST (PatternStore, RawWordsKeepTheirFieldsButNeverTheTopBits)
{
    auto store = std::make_unique<PatternStore>();

    // Octave code 7 and gate 5 stay as written: reading does not clamp.
    const StepWord oddWord = 36u | (7u << 7) | (1u << 10) | (5u << 14) | (100u << 21);
    // The top two bits are dropped and the rest of the word is kept as given.
    store->setStepWord (3, 4, oddWord | 0xC0000000u);
    EXPECT_EQ (store->getStepWord (3, 4), oddWord);
    // Reading decodes code 7 as octave 5, which setStep would never store, so reads do not clamp.
    EXPECT_EQ (store->getStep (3, 4).octave, 5);
    EXPECT_EQ (store->getStep (3, 4).gate, 5);
}

TEST (PatternStore, ClearingResetsOnlyTheStepsItNames)
{
    auto store = makeMarkedStore (7);
    store->setRootKey (5);
    const auto untouched = store->getStep (8, 0);
    // Memory 8 is changed so that clearing memory 7 can be seen to leave it alone.
    store->setStep (8, 0, makeStep (50, 0, true, false, false, false, 50, 50, 1));

    store->clearMemory (7);
    for (int s = 0; s < PatternStore::numSteps; ++s)
        EXPECT_EQ (store->getStepWord (7, s), defaultStepWord) << s;
    EXPECT_NE (store->getStep (8, 0), untouched) << "another memory keeps its steps";

    store->clearAllMemories();
    EXPECT_EQ (store->getStepWord (8, 0), defaultStepWord);
    // clearAllMemories resets steps only and keeps the generator settings.
    EXPECT_EQ (store->getRootKey(), 5) << "root key is not a step";
}

//==============================================================================
TEST (PatternStore, WriteNoteSplitsLongNotesIntoTiedSteps)
{
    struct Case
    {
        int length;
        std::vector<int> gates; // one per written step
        const char* what;
    };
    // Length is in percent of a step: each full step gets gate 100 and a tie, and the rest goes to
    // the last step, with a 10 % minimum. 267 gives 100, 100, 67.
    const Case cases[] = {
        { 75, { 75 }, "shorter than a step" },
        { 100, { 100 }, "exactly one step" },
        { 150, { 100, 50 }, "one and a half steps" },
        { 267, { 100, 100, 67 }, "two and two thirds" },
        { 205, { 100, 100, 10 }, "a 5 % tail becomes the 10 % minimum gate" },
    };

    for (const auto& c : cases)
    {
        auto store = std::make_unique<PatternStore>();
        // Memory 2, start step 10, note 55, and accent true, which marks only the first step.
        store->writeNote (2, 10, 55, c.length, true);

        const int n = (int) c.gates.size();
        for (int i = 0; i < n; ++i)
        {
            const auto s = store->getStep (2, 10 + i);
            EXPECT_EQ (s, makeStep (55, 0, true, i == 0, false, i < n - 1, c.gates[(size_t) i], 100, 1))
                << c.what << ", step " << i;
        }
        EXPECT_EQ (store->getStepWord (2, 10 + n), defaultStepWord) << c.what << ": nothing after the note";
        EXPECT_EQ (store->getStepWord (2, 9), defaultStepWord) << c.what << ": nothing before the note";
    }
}

TEST (PatternStore, WriteNoteNeverRunsPastTheLastStep)
{
    auto store = std::make_unique<PatternStore>();
    // 150 % from step 63 writes only step 63, still tied, because there is no step after it.
    store->writeNote (0, 63, 60, 150, false);
    EXPECT_EQ (store->getStep (0, 63), makeStep (60, 0, true, false, false, true, 100, 100, 1));
    EXPECT_EQ (store->getStepWord (0, 0), defaultStepWord) << "nothing wraps to step 0";

    // An INT_MAX length still stops at step 63 without wrapping.
    store->writeNote (1, 62, 60, INT_MAX, false);
    EXPECT_TRUE (store->getStep (1, 63).tie);
    EXPECT_EQ (store->getStepWord (1, 0), defaultStepWord);

    // A zero or negative length writes nothing.
    store->writeNote (4, 5, 60, 0, false);
    store->writeNote (4, 6, 60, -100, false);
    // Start step 64 writes nothing; it is not clamped to 63 as setStep indexes are.
    store->writeNote (4, 64, 60, 100, false);
    for (int s = 0; s < PatternStore::numSteps; ++s)
        EXPECT_EQ (store->getStepWord (4, s), defaultStepWord) << "no-op writes; step " << s;
}

//==============================================================================
class FactoryLoadedStore : public ::testing::Test
{
protected:
    void SetUp() override { store->loadFactoryPatterns(); }

    std::unique_ptr<PatternStore> store = std::make_unique<PatternStore>();
};

TEST_F (FactoryLoadedStore, Pattern3StartsWithAnAccentedTiedStab)
{
    // (0, F3, 267 %, accent): gates 100 tied, 100 tied, 67; the accent only on the first.
    EXPECT_EQ (store->getStep (3, 0), makeStep (53, 0, true, true, false, true, 100, 100, 1));
    EXPECT_EQ (store->getStep (3, 1), makeStep (53, 0, true, false, false, true, 100, 100, 1));
    EXPECT_EQ (store->getStep (3, 2), makeStep (53, 0, true, false, false, false, 67, 100, 1));
    // (3, F4, 167 %, accent), then (5, F3, 67 %).
    EXPECT_EQ (store->getStep (3, 3), makeStep (65, 0, true, true, false, true, 100, 100, 1));
    EXPECT_EQ (store->getStep (3, 4), makeStep (65, 0, true, false, false, false, 67, 100, 1));
    EXPECT_EQ (store->getStep (3, 5), makeStep (53, 0, true, false, false, false, 67, 100, 1));
}

TEST_F (FactoryLoadedStore, Pattern0PlaysEveryStepAt75Percent)
{
    const int firstNotes[] = { 58, 58, 70, 70 };
    for (int s = 0; s < 4; ++s)
        EXPECT_EQ (store->getStep (0, s).note, firstNotes[s]) << s;

    for (int s = 0; s < PatternStore::numSteps; ++s)
    {
        const auto step = store->getStep (0, s);
        EXPECT_TRUE (step.active && ! step.tie && ! step.accent && step.gate == 75) << s;
    }
}

TEST_F (FactoryLoadedStore, Pattern14StartsWithLegatoEighths)
{
    const int notes[] = { 50, 62, 50, 48 };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (store->getStep (14, 2 * i), makeStep (notes[i], 0, true, false, false, true, 100, 100, 1)) << i;
        EXPECT_EQ (store->getStep (14, 2 * i + 1), makeStep (notes[i], 0, true, false, false, false, 92, 100, 1)) << i;
    }
}

TEST_F (FactoryLoadedStore, OtherMemoriesAndSettingsStayAtTheirDefaults)
{
    EXPECT_EQ (store->getStep (20, 0), defaultStep);
    // Only memories 0 to 19 hold factory patterns.
    for (int m = 20; m < PatternStore::numMemories; ++m)
        for (int s = 0; s < PatternStore::numSteps; ++s)
            ASSERT_EQ (store->getStepWord (m, s), defaultStepWord) << m << "/" << s;

    EXPECT_EQ (store->getRootKey(), 0);
    EXPECT_EQ (store->getScale(), 0);
    EXPECT_EQ (store->getStyle(), 0);
}

TEST_F (FactoryLoadedStore, ReloadingReplacesEditsInTheFactoryMemories)
{
    const auto original = store->getStep (5, 0);
    // Both steps get values a factory load would not give, so the reload has to overwrite them.
    store->setStep (5, 0, makeStep (100, 2, false, true, true, true, 10, 0, 4));
    store->setStep (5, 1, makeStep (100, 2, true, true, true, true, 10, 0, 4)); // a rest in pattern 5
    store->loadFactoryPatterns();
    EXPECT_EQ (store->getStep (5, 0), original);
    // Step 1 is a rest in pattern 5, so it returns to the default word only if loading clears the
    // memory first.
    EXPECT_EQ (store->getStepWord (5, 1), defaultStepWord) << "the memory is cleared before its events";
}

TEST_F (FactoryLoadedStore, EveryFactoryMemoryIsAPlayableLine)
{
    for (int m = 0; m < 20; ++m)
    {
        int active = 0, accents = 0;
        for (int s = 0; s < PatternStore::numSteps; ++s)
        {
            const auto step = store->getStep (m, s);
            active += step.active ? 1 : 0;
            accents += step.accent ? 1 : 0;
            EXPECT_TRUE (step.octave == 0 && step.probability == 100 && step.ratchet == 1 && ! step.slide) << m;
            EXPECT_TRUE (step.gate >= 10 && step.gate <= 100) << m;
        }
        EXPECT_TRUE (store->getStep (m, 0).active) << "pattern " << m << " starts on the downbeat";
        EXPECT_GE (active, 32) << "pattern " << m;
        // Pattern 3 has 22 accents and every other factory pattern has none.
        EXPECT_EQ (accents, m == 3 ? 22 : 0) << "pattern " << m;
    }
}

//==============================================================================
TEST (PatternStore, RotateMovesTheStepsInUseAroundByOnePlace)
{
    auto store = makeMarkedStore (9);
    const auto before = makeMarkedStore (9);

    // rotate (memory, count, direction) moves the first count steps; +1 shifts each step up one
    // place and wraps the last step to step 0.
    store->rotate (9, 16, +1);
    EXPECT_EQ (store->getStep (9, 0), before->getStep (9, 15)) << "the last step wraps to step 0";
    EXPECT_EQ (store->getStep (9, 1), before->getStep (9, 0));
    for (int s = 1; s < 16; ++s)
        EXPECT_EQ (store->getStep (9, s), before->getStep (9, s - 1)) << s;
    for (int s = 16; s < 64; ++s)
        EXPECT_EQ (store->getStepWord (9, s), before->getStepWord (9, s)) << "step " << s << " is outside the count";

    // The mirror rotation restores every word.
    store->rotate (9, 16, -1);
    for (int s = 0; s < 64; ++s)
        EXPECT_EQ (store->getStepWord (9, s), before->getStepWord (9, s)) << "left undoes right; step " << s;
}

TEST (PatternStore, RotateTakesTheDirectionModuloTheCount)
{
    struct Case
    {
        int count, direction, equivalentDirection;
        const char* what;
    };
    const Case cases[] = {
        { 16, -17, -1, "-17 over 16 steps acts as -1" },
        { 16, 33, 1, "33 over 16 steps acts as +1" },
        { 16, 16, 0, "a whole turn changes nothing" },
        { 100, 1, 1, "a count above 64 rotates all 64" },
        { 5, INT_MIN, -3, "the most negative direction (-2147483648 = -429496729 x 5 - 3)" },
    };

    for (const auto& c : cases)
    {
        auto rotated = makeMarkedStore (2);
        auto expected = makeMarkedStore (2);
        rotated->rotate (2, c.count, c.direction);

        // The equivalent rotation, done one place at a time.
        const int n = std::min (c.count, 64);
        // The direction reduced to 0..n-1 right moves: -1 over 16 steps gives 15.
        const int places = ((c.equivalentDirection % n) + n) % n;
        for (int i = 0; i < places; ++i)
            expected->rotate (2, n, +1);

        for (int s = 0; s < 64; ++s)
            EXPECT_EQ (rotated->getStepWord (2, s), expected->getStepWord (2, s)) << c.what << ", step " << s;
    }
}

TEST (PatternStore, RotateOfFewerThanTwoStepsChangesNothing)
{
    for (const int count : { 1, 0, -4 })
    {
        auto store = makeMarkedStore (0);
        const auto before = makeMarkedStore (0);
        // A count of 0 or below, or a count of 1, leaves every step as it was.
        store->rotate (0, count, 1);
        for (int s = 0; s < 64; ++s)
            EXPECT_EQ (store->getStepWord (0, s), before->getStepWord (0, s)) << count;
    }
}

TEST (PatternStore, RotateRepacksWithTheStepClamps)
{
    auto store = std::make_unique<PatternStore>();
    store->setStepWord (6, 0, 36u | (7u << 7) | (1u << 10) | (5u << 14) | (100u << 21)); // octave code 7, gate 5
    // Rotating unpacks and repacks the word through setStep's clamps, so octave 5 becomes 2 and
    // gate 5 becomes 10, while the active bit survives.
    store->rotate (6, 2, 1);
    const auto moved = store->getStep (6, 1);
    EXPECT_EQ (moved.octave, 2);
    EXPECT_EQ (moved.gate, 10);
    EXPECT_TRUE (moved.active);
}

TEST (PatternStore, TransposeMovesOnlyTheNotesOfTheStepsInUse)
{
    auto store = makeMarkedStore (4);
    const auto before = makeMarkedStore (4);

    // transpose (memory, count, semitones) adds the semitones to the notes of the first count
    // steps only.
    store->transpose (4, 16, 12);
    for (int s = 0; s < 16; ++s)
    {
        auto expected = before->getStep (4, s);
        expected.note += 12;
        EXPECT_EQ (store->getStep (4, s), expected) << "step " << s << ": only the note moves";
    }
    for (int s = 16; s < 64; ++s)
        EXPECT_EQ (store->getStepWord (4, s), before->getStepWord (4, s)) << "step " << s << " is outside the count";
}

TEST (PatternStore, TransposeStopsAtTheEndsOfTheNoteRange)
{
    struct Case
    {
        int note, count, semitones, expectedNote;
        const char* what;
    };
    // Notes stop at 0 and 127 with no wrap, even for INT_MAX or INT_MIN semitones, and count 0
    // still transposes step 0.
    const Case cases[] = {
        { 120, 1, 12, 127, "120 + 12 stops at 127" },         { 5, 1, -12, 0, "5 - 12 stops at 0" },
        { 60, 0, 12, 72, "count 0 transposes step 0" },       { 60, 1, INT_MAX, 127, "any semitone count" },
        { 60, 1, INT_MIN, 0, "any negative semitone count" },
    };

    for (const auto& c : cases)
    {
        auto store = std::make_unique<PatternStore>();
        store->setStep (1, 0, makeStep (c.note, 1, true, false, false, false, 50, 100, 1));
        store->transpose (1, c.count, c.semitones);
        EXPECT_EQ (store->getStep (1, 0).note, c.expectedNote) << c.what;
        EXPECT_EQ (store->getStep (1, 0).octave, 1) << c.what << ": the octave never changes";
        EXPECT_EQ (store->getStepWord (1, 1), defaultStepWord) << c.what << ": step 1 is not in use";
    }
}

} // namespace tarnwell
